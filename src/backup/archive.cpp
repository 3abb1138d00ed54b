#include "backup/archive.h"

#include <minizip/zip.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

#include "backup/file_ops.h"

namespace vt {
namespace {

struct FileErrorRow {
  int code;
  const char* text;
};
constexpr FileErrorRow kFileErrors[] = {
    {52, "Bad file name or number"}, {53, "File not found"},
    {54, "Bad file mode"},           {55, "File is open"},
    {57, "Device I/O error"},        {58, "File already exists"},
    {61, "Disk full"},               {62, "Input past end"},
    {64, "Bad file name"},           {67, "Too many files"},
    {68, "Device unavailable"},      {70, "Permission denied"},
    {71, "Disk not ready"},          {72, "Disk media error"},
    {75, "Path/file access error"},  {76, "Path not found"},
};

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The entry name a file gets when the caller names none: its folder's name and its own.
std::string DefaultEntryName(const std::string& filePath) {
  std::string folder = FolderOf(filePath);
  const std::string name = FileNameOf(filePath);
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  const std::string parent = FileNameOf(folder);
  return parent.empty() ? name : parent + "/" + name;
}

// A zip entry's time: the local time, held within what the archive format can store.
tm_zip ZipTime(std::time_t t) {
  FileStamp s = LocalStamp(t);
  if (s.year < 1980) s = FileStamp{};
  if (s.year > 2107) s = FileStamp{2107, 12, 31, 23, 59, 58};
  tm_zip z{};
  z.tm_year = static_cast<uInt>(s.year);
  z.tm_mon = static_cast<uInt>(s.month - 1);
  z.tm_mday = static_cast<uInt>(s.day);
  z.tm_hour = static_cast<uInt>(s.hour);
  z.tm_min = static_cast<uInt>(s.minute);
  z.tm_sec = static_cast<uInt>(s.second);
  return z;
}

// An error of the zip library while writing: the system's reason when there is one.
int WriteErrorCode(int savedErrno) { return savedErrno != 0 ? FileErrorCode(savedErrno) : 57; }

}  // namespace

std::string FileErrorText(int code) {
  for (const auto& row : kFileErrors)
    if (row.code == code) return row.text;
  return "";
}

ArchiveWriter::~ArchiveWriter() { Close(false); }

int ArchiveWriter::AddToArchive(const std::string& filePath, const std::string& zipPath,
                                const std::string& entryName) {
  if (filePath.empty()) return Close(firstError_ == 0);

  if (zip_ == nullptr) {
    if (zipPath.empty()) return kCannotCreateArchive;
    TempFile tf = CreateTempBeside(zipPath);
    if (tf.fd < 0) return kCannotCreateArchive;
    ::close(tf.fd);
    zip_ = zipOpen64(tf.path.c_str(), APPEND_STATUS_CREATE);
    if (zip_ == nullptr) {
      RemoveFile(tf.path);
      return kCannotCreateArchive;
    }
    target_ = zipPath;
    temp_ = tf.path;
    firstError_ = 0;
  }

  // Open the file before the entry is started, so a file that cannot be read leaves the
  // archive without a half entry.
  errno = 0;
  FilePtr in(std::fopen(filePath.c_str(), "rb"));
  if (!in) return FileErrorCode(errno);
  struct stat st;
  if (fstat(fileno(in.get()), &st) != 0) return FileErrorCode(errno);
  if (!S_ISREG(st.st_mode)) return FileErrorCode(EISDIR);

  zip_fileinfo info{};
  info.tmz_date = ZipTime(st.st_mtime);
  const std::string name = entryName.empty() ? DefaultEntryName(filePath) : entryName;
  const int zip64 = static_cast<uint64_t>(st.st_size) >= 0xFFFFFFFFull ? 1 : 0;
  errno = 0;
  if (zipOpenNewFileInZip64(zip_, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                            Z_DEFAULT_COMPRESSION, zip64) != ZIP_OK) {
    firstError_ = WriteErrorCode(errno);
    return firstError_;
  }

  std::vector<char> piece(kCopyPiece);
  int code = 0;
  for (;;) {
    errno = 0;
    const size_t got = std::fread(piece.data(), 1, piece.size(), in.get());
    if (got > 0) {
      errno = 0;
      if (zipWriteInFileInZip(zip_, piece.data(), static_cast<unsigned>(got)) != ZIP_OK) {
        code = WriteErrorCode(errno);
        break;
      }
    }
    if (got < piece.size()) {
      if (std::ferror(in.get())) code = errno != 0 ? FileErrorCode(errno) : 57;
      break;
    }
  }
  errno = 0;
  if (zipCloseFileInZip(zip_) != ZIP_OK && code == 0) code = WriteErrorCode(errno);
  if (code != 0 && firstError_ == 0) firstError_ = code;
  return code;
}

int ArchiveWriter::Close(bool keep) {
  if (zip_ == nullptr) return 0;
  errno = 0;
  const int closed = zipClose(zip_, nullptr);
  const int closeErrno = errno;
  zip_ = nullptr;
  int code = 0;
  if (keep && firstError_ == 0) {
    if (closed != ZIP_OK) {
      code = WriteErrorCode(closeErrno);
    } else if (int rc = CommitTemp(temp_, target_)) {
      code = FileErrorCode(rc);
    }
  } else if (keep) {
    code = firstError_;
  }
  RemoveFile(temp_);  // gone after a rename; otherwise the unfinished archive goes
  temp_.clear();
  target_.clear();
  firstError_ = 0;
  return code;
}

void ShowBackupError(Messages& messages, int code) {
  MarkupArgs a;
  a.parent = messages.CurrentForm();
  a.title = "Backup Error";
  std::string text = code == kCannotCreateArchive ? "Unable to open zip file." : FileErrorText(code);
  if (text.empty()) text = FileErrorText(75);  // every code the writer returns is in the table
  a.message = text + "{f10}";
  a.buttons = "&OK{G,f7}";
  a.preset = 1;
  a.style = "C";
  messages.MarkupMsgBox(a);
}

bool ConfirmOverwrite(Messages& messages, const std::string& path) {
  MarkupArgs a;
  a.parent = messages.CurrentForm();
  a.title = "Warning!";
  a.message = "You are about to overwrite the file|\"" + path + "\".{f10,t4}";
  a.detail = "Are you SURE you want to proceed?{f7}";
  a.buttons = "*{G,f7}|&Yes|&No|";
  a.preset = 2;
  a.style = "C";
  return messages.MarkupMsgBox(a) == 1;
}

}  // namespace vt
