#include "backup/extract.h"

#include <minizip/unzip.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "backup/archive.h"
#include "backup/file_ops.h"

namespace vt {
namespace {

std::string BaseName(const std::string& entryName) {
  const size_t cut = entryName.find_last_of("/\\");
  return cut == std::string::npos ? entryName : entryName.substr(cut + 1);
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

enum class EntryOutcome { Written, Skipped, Refused };

// Inflates the current entry into a temporary file beside target and puts it in place.
EntryOutcome ExtractCurrent(unzFile uz, const unz_file_info64& info, const std::string& target,
                            uint64_t maxBytes) {
  if ((info.flag & 1) != 0) return EntryOutcome::Refused;  // encrypted
  if (info.uncompressed_size > maxBytes) return EntryOutcome::Refused;
  if (unzOpenCurrentFile(uz) != UNZ_OK) return EntryOutcome::Refused;

  TempFile tf = CreateTempBeside(target);
  if (tf.fd < 0) {
    unzCloseCurrentFile(uz);
    return EntryOutcome::Refused;
  }
  std::vector<char> piece(kCopyPiece);
  uint64_t total = 0;
  bool ok = true;
  for (;;) {
    const int n = unzReadCurrentFile(uz, piece.data(), static_cast<unsigned>(piece.size()));
    if (n == 0) break;
    if (n < 0) {
      ok = false;
      break;
    }
    total += static_cast<uint64_t>(n);
    if (total > maxBytes || !WriteAll(tf.fd, piece.data(), static_cast<size_t>(n))) {
      ok = false;
      break;
    }
  }
  // A checksum error on closing means the data are damaged: they must not replace anything.
  if (unzCloseCurrentFile(uz) != UNZ_OK) ok = false;

  EntryOutcome outcome = EntryOutcome::Written;
  if (!ok) {
    outcome = EntryOutcome::Refused;
  } else if (total == 0) {
    outcome = EntryOutcome::Skipped;  // an empty entry is neither written nor counted
  } else {
    FileStamp s;
    s.year = static_cast<int>(info.tmu_date.tm_year);
    s.month = static_cast<int>(info.tmu_date.tm_mon) + 1;
    s.day = static_cast<int>(info.tmu_date.tm_mday);
    s.hour = static_cast<int>(info.tmu_date.tm_hour);
    s.minute = static_cast<int>(info.tmu_date.tm_min);
    s.second = static_cast<int>(info.tmu_date.tm_sec);
    SetFileTime(tf.fd, StampToTime(s));
  }
  ::close(tf.fd);
  if (outcome == EntryOutcome::Written && CommitTemp(tf.path, target) != 0)
    outcome = EntryOutcome::Refused;
  if (outcome != EntryOutcome::Written) RemoveFile(tf.path);
  return outcome;
}

}  // namespace

bool EntryLeadsUpward(const std::string& entryName) {
  size_t start = 0;
  for (;;) {
    const size_t cut = entryName.find_first_of("/\\", start);
    const std::string part = entryName.substr(start, cut == std::string::npos ? cut : cut - start);
    if (part == "..") return true;
    if (cut == std::string::npos) return false;
    start = cut + 1;
  }
}

std::string DataFileOfEntry(const std::string& entryName) {
  std::string base = BaseName(entryName);
  if (base != kClientsFileName && base != kExportsFileName) return "";
  if (EntryLeadsUpward(entryName)) return "";
  return base;
}

ExtractResult ExtractArchive(const std::string& zipPath, const std::string& dataFolder,
                             const ExtractOptions& options) {
  ExtractResult r;
  unzFile uz = unzOpen64(zipPath.c_str());
  if (uz == nullptr) return r;
  r.opened = true;

  int rc = unzGoToFirstFile(uz);
  while (rc == UNZ_OK) {
    unz_file_info64 info{};
    rc = unzGetCurrentFileInfo64(uz, &info, nullptr, 0, nullptr, 0, nullptr, 0);
    if (rc != UNZ_OK) break;
    std::vector<char> buf(info.size_filename + 1);
    rc = unzGetCurrentFileInfo64(uz, &info, buf.data(), static_cast<uLong>(buf.size()), nullptr, 0,
                                 nullptr, 0);
    if (rc != UNZ_OK) break;
    const std::string name(buf.data(), info.size_filename);
    const std::string which = DataFileOfEntry(name);
    if (which.empty()) {
      const std::string base = BaseName(name);
      if (base == kClientsFileName || base == kExportsFileName) {
        ++r.refused;  // a data file's name that leads out of where it belongs
      } else {
        ++r.skipped;
      }
    } else {
      switch (ExtractCurrent(uz, info, dataFolder + which, options.maxFileBytes)) {
        case EntryOutcome::Written:
          ++r.written;
          (which == kClientsFileName ? r.clients : r.exports) = true;
          if (options.afterFile && !options.afterFile(r.written)) {
            r.stopped = true;
            unzClose(uz);
            return r;
          }
          break;
        case EntryOutcome::Skipped: ++r.skipped; break;
        case EntryOutcome::Refused: ++r.refused; break;
      }
    }
    rc = unzGoToNextFile(uz);
  }
  // A directory that cannot be walked to its end is damaged.
  if (rc != UNZ_OK && rc != UNZ_END_OF_LIST_OF_FILE) ++r.refused;
  unzClose(uz);
  return r;
}

}  // namespace vt
