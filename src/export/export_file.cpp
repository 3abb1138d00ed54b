#include "export/export_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/temp_files.h"

namespace vt::xp {
namespace {

constexpr size_t kBufferSize = 1 << 18;

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The file a symbolic link at path leads to (path itself when it is no link or leads nowhere).
std::string FollowLink(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  std::error_code ec;
  const auto real = std::filesystem::weakly_canonical(path, ec);
  return ec ? path : real.string();
}

void SyncFolder(const std::string& folder) {
  const int dfd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return;
  fsync(dfd);  // durability of the rename; a failure here cannot undo it
  close(dfd);
}

}  // namespace

FileError FileErrorFromErrno(int err) {
  switch (err) {
    case 0: return {};
    case ENOENT:
    case ENOTDIR: return {76, "Path not found"};
    case EACCES:
    case EPERM:
    case EROFS: return {70, "Permission denied"};
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return {61, "Disk full"};
    case EIO: return {57, "Device I/O error"};
    case EMFILE:
    case ENFILE: return {67, "Too many files"};
    case ENAMETOOLONG:
    case EINVAL: return {64, "Bad file name"};
    case EBUSY:
    case ETXTBSY: return {55, "File is open"};
    case ENXIO:
    case ENODEV: return {68, "Device unavailable"};
    case EEXIST: return {58, "File already exists"};
    default: return {75, "Path/file access error"};
  }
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
  if (error_ == 0 && fsync(fd_) != 0) error_ = errno;
  if (fd_ >= 0) {
    if (close(fd_) != 0 && error_ == 0) error_ = errno;
    fd_ = -1;
  }
  if (error_ == 0 && rename(temp_.c_str(), target_.c_str()) != 0) error_ = errno;
  if (error_ != 0) {
    Abandon();
    return error_;
  }
  temp_.clear();
  SyncFolder(FolderOf(target_));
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

void ShowFileError(Messages& messages, const std::string& parent, const std::string& procedure,
                   const FileError& error, const std::string& path) {
  MarkupArgs box;
  box.parent = parent;
  box.title = "File Error";
  box.message = "An error has occurred in the procedure " + procedure + "{f10,t4}";
  box.detail = "Error " + std::to_string(error.code) + " (" + error.text + ")|" + "accessing " +
               MarkupLiteral(path) + "{f7}";
  box.buttons = "&OK{G,f7}";
  box.preset = 1;
  box.style = "C";
  messages.MarkupMsgBox(box);
}

bool IsWindowsStylePath(std::string_view path) {
  if (path.find('\\') != std::string_view::npos) return true;
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  return path.size() >= 2 && letter(path[0]) && path[1] == ':';
}

std::string FileNameOfAnyPath(std::string_view path) {
  const size_t cut = path.find_last_of("/\\");
  std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
  if (cut == std::string_view::npos && IsWindowsStylePath(name)) name.remove_prefix(2);  // "D:x"
  return std::string(name);
}

void ShowWindowsPathRefused(Messages& messages, const std::string& parent,
                            const std::string& path) {
  MarkupArgs box;
  box.parent = parent;
  box.title = "Export Path Not Usable";
  box.message =
      "The export file|\"" + MarkupLiteral(path) + "\"|is a path on a Windows computer.{f10,t4}";
  box.detail = "Please click Browse and choose a folder on this computer.{f7}";
  box.buttons = "&OK{G,f7}";
  box.preset = 1;
  box.style = "C";
  messages.MarkupMsgBox(box);
}

int WriteFileAtomically(const std::string& path, std::string_view bytes) {
  AtomicFileWriter out;
  if (const int err = out.Open(path)) return err;
  if (const int err = out.Write(bytes)) return err;
  return out.Commit();
}

}  // namespace vt::xp
