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

// Raw deflate at the library's default level, as the zip library itself would compress.
struct Deflater {
  Deflater() {
    ok = deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) ==
         Z_OK;
  }
  ~Deflater() {
    if (ok) deflateEnd(&zs);
  }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // Compresses data (all of it when last) and hands each filled output piece to sink, which
  // returns 0 or an error code.
  template <class Sink>
  int Push(const unsigned char* data, size_t size, bool last, Sink&& sink) {
    zs.next_in = const_cast<Bytef*>(data);
    zs.avail_in = static_cast<uInt>(size);
    const int flush = last ? Z_FINISH : Z_NO_FLUSH;
    for (;;) {
      zs.next_out = out.data();
      zs.avail_out = static_cast<uInt>(out.size());
      const int rc = deflate(&zs, flush);
      if (rc == Z_STREAM_ERROR) return 57;
      const size_t produced = out.size() - zs.avail_out;
      if (produced > 0) {
        if (int code = sink(out.data(), produced)) return code;
      }
      if (last ? rc == Z_STREAM_END : zs.avail_out != 0) return 0;
    }
  }

  z_stream zs{};
  bool ok = false;
  std::vector<unsigned char> out = std::vector<unsigned char>(kCopyPiece);
};

}  // namespace

ArchiveWriter::~ArchiveWriter() { static_cast<void>(Close(false)); }

int ArchiveWriter::AddToArchive(const std::string& filePath, const std::string& zipPath,
                                const std::string& entryName) {
  if (filePath.empty()) return Close(firstError_ == 0);

  if (zip_ == nullptr) {
    openError_ = 0;
    if (zipPath.empty()) {
      openError_ = ENOENT;
      return kCannotCreateArchive;
    }
    TempFile tf = CreateTempBeside(zipPath);
    if (tf.fd < 0) {
      openError_ = tf.error;
      return kCannotCreateArchive;
    }
    ::close(tf.fd);
    zip_ = zipOpen64(tf.path.c_str(), APPEND_STATUS_CREATE);
    if (zip_ == nullptr) {
      openError_ = errno != 0 ? errno : EIO;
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
  // The entry is written raw: the data are deflated here, so the entry's attributes stay 0
  // (the zip library would otherwise mark text-like data as text).
  errno = 0;
  if (zipOpenNewFileInZip2_64(zip_, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                              Z_DEFLATED, Z_DEFAULT_COMPRESSION, 1, zip64) != ZIP_OK) {
    firstError_ = WriteErrorCode(errno);
    return firstError_;
  }
  Deflater deflater;
  std::vector<unsigned char> piece(kCopyPiece);
  uLong crc = crc32(0L, Z_NULL, 0);
  uint64_t total = 0;
  int code = deflater.ok ? 0 : 57;
  while (code == 0) {
    errno = 0;
    const size_t got = std::fread(piece.data(), 1, piece.size(), in.get());
    if (got < piece.size() && std::ferror(in.get())) {
      code = errno != 0 ? FileErrorCode(errno) : 57;
      break;
    }
    const bool last = got < piece.size();
    crc = crc32(crc, piece.data(), static_cast<uInt>(got));
    total += got;
    code = deflater.Push(piece.data(), got, last, [&](const unsigned char* out, size_t n) {
      errno = 0;
      return zipWriteInFileInZip(zip_, out, static_cast<unsigned>(n)) == ZIP_OK
                 ? 0
                 : WriteErrorCode(errno);
    });
    if (last) break;
  }
  errno = 0;
  if (zipCloseFileInZipRaw64(zip_, total, crc) != ZIP_OK && code == 0) code = WriteErrorCode(errno);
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

void ShowBackupError(Messages& messages, int code, const std::string& detail) {
  MarkupArgs a;
  a.parent = messages.CurrentForm();
  a.title = "Backup Error";
  std::string text =
      code == kCannotCreateArchive ? "Unable to open zip file." : FileErrorText(code);
  if (text.empty()) text = FileErrorText(75);  // every code the writer returns is in the table
  a.message = text + "{f10}";
  a.detail = detail;
  a.buttons = "&OK{G,f7}";
  a.preset = 1;
  a.style = "C";
  messages.MarkupMsgBox(a);
}

}  // namespace vt
