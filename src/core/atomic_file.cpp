#include "core/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace vt {
namespace {

constexpr size_t kBufferSize = 1 << 18;

// The folder part of a path with its last "/" ("" when it has none).
std::string FolderPart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file a symbolic link at path leads to (path itself when it is no link or leads nowhere).
std::string FollowLink(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  std::error_code ec;
  const auto real = std::filesystem::weakly_canonical(path, ec);
  return ec ? path : real.string();
}

int SyncPath(const std::string& path, bool folder) {
  const int fd = open(path.empty() ? "." : path.c_str(),
                      (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return errno;
  int rc = fsync(fd) == 0 ? 0 : errno;
  // Some file systems cannot flush a folder; that does not make the rename unsafe.
  if (folder && rc == EINVAL) rc = 0;
  close(fd);
  return rc;
}

}  // namespace

int SyncFile(const std::string& path) { return SyncPath(path, false); }

int RenameInto(const std::string& tempPath, const std::string& target) {
  if (rename(tempPath.c_str(), target.c_str()) != 0) return errno;
  SyncPath(FolderPart(target), true);  // best effort: the data are already complete on disk
  return 0;
}

int CommitTemp(const std::string& tempPath, const std::string& target) {
  if (int rc = SyncFile(tempPath)) return rc;
  return RenameInto(tempPath, target);
}

AtomicFileWriter::~AtomicFileWriter() { Abandon(); }

int AtomicFileWriter::Open(const std::string& target) {
  Abandon();
  error_ = 0;
  target_ = FollowLink(target);
  if (target_.empty()) return error_ = ENOENT;

  struct stat st {};
  const bool exists = stat(target_.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return error_ = EISDIR;
  if (target_.back() == '/') return error_ = EISDIR;
  // A file the user may not write to is not replaced behind their back.
  if (exists && access(target_.c_str(), W_OK) != 0) return error_ = errno;

  TempFile tf = CreateTempBeside(target_);
  if (tf.fd < 0) return error_ = tf.error;
  fd_ = tf.fd;
  temp_ = std::move(tf.path);
  // A replaced file keeps its permissions.
  if (exists) fchmod(fd_, st.st_mode & 07777);
  buffer_.clear();
  buffer_.reserve(kBufferSize);
  return 0;
}

int AtomicFileWriter::Flush() {
  size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t n = write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      break;
    }
    done += static_cast<size_t>(n);
  }
  buffer_.clear();
  return error_;
}

int AtomicFileWriter::Write(std::string_view data) {
  if (error_ != 0) return error_;
  if (fd_ < 0) return error_ = EBADF;
  buffer_.append(data);
  if (buffer_.size() >= kBufferSize) Flush();
  return error_;
}

int AtomicFileWriter::Commit() {
  if (fd_ < 0 && error_ == 0) error_ = EBADF;
  if (error_ == 0) Flush();
  if (fd_ >= 0) {
    if (close(fd_) != 0 && error_ == 0) error_ = errno;
    fd_ = -1;
  }
  if (error_ == 0) error_ = CommitTemp(temp_, target_);
  if (error_ != 0) {
    Abandon();
    return error_;
  }
  temp_.clear();
  return 0;
}

void AtomicFileWriter::Abandon() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    unlink(temp_.c_str());
    temp_.clear();
  }
  buffer_.clear();
}

int WriteFileAtomically(const std::string& path, std::string_view bytes) {
  AtomicFileWriter out;
  if (const int err = out.Open(path)) return err;
  if (const int err = out.Write(bytes)) return err;
  return out.Commit();
}

}  // namespace vt
