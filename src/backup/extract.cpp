/*
 * Reads a zip archive in two passes. The first walks the whole directory, saving the positions of
 * entries named like a data file and refusing the archive at once when a base name repeats. The
 * second goes back to each saved entry, and Extraction inflates it into a temporary in the data
 * folder. Extraction adds to the caller's ExtractResult directly. Once anything is refused, no
 * further entry is extracted and every temporary already written is removed.
 */
#include "backup/extract.h"

#include <minizip/unzip.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <vector>

#include "backup/archive.h"
#include "backup/file_ops.h"
#include "core/text_util.h"

namespace vt {
namespace {

// Zip compression method number of an entry stored without compression; deflated entries use
// zlib's Z_DEFLATED.
constexpr int kStored = 0;
// The first bytes of every SQLite database file.
const std::string kSqliteHeader("SQLite format 3\0", 16);

// Either separator is cut, so "Data/Clients.db3" and "C:\x\Data\Clients.db3" both give
// "Clients.db3"; a folder entry ending in "/" gives "".
std::string BaseName(const std::string& entryName) {
  const size_t cut = entryName.find_last_of("/\\");
  return cut == std::string::npos ? entryName : entryName.substr(cut + 1);
}

// write may store fewer bytes than asked, hence the loop; an interrupted call is retried, any
// other failure leaves errno for the caller's message.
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

// Rounds up so a nonzero size never reads as 0: 1 byte gives "1 MB", 1048577 bytes give "2 MB".
std::string MiB(uint64_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MB"; }

// A data entry found in the directory: where it is and what its header declares.
struct DataEntry {
  std::string which;  // kClientsFileName or kExportsFileName
  unz64_file_pos pos{};
  unz_file_info64 info{};
};

// Refused means the reason is already recorded in the result; Skipped means nothing was written.
enum class EntryOutcome { Written, Skipped, Refused };

// Keeps references to the caller's folder, options and result, so it must not outlive them; one
// instance serves every entry in turn.
class Extraction {
 public:
  Extraction(unzFile uz, const std::string& dataFolder, const ExtractOptions& options,
             ExtractResult& r)
      : uz_(uz), folder_(dataFolder), o_(options), r_(r) {}

  // Inflates the current entry into a new temporary in the data folder.
  EntryOutcome Extract(const DataEntry& e, std::string& tempPath) {
    const unz_file_info64& info = e.info;
    // Bit 0 of the general-purpose flag marks an encrypted entry.
    if ((info.flag & 1) != 0) return Refuse(e.which + " is encrypted.");
    if (info.compression_method != Z_DEFLATED && info.compression_method != kStored)
      return Refuse(e.which + " is compressed in a way this program cannot read.");
    const uint64_t most = e.which == kExportsFileName
                              ? std::min(o_.maxFileBytes, kMaxTemplatesBytes)
                              : o_.maxFileBytes;
    if (info.uncompressed_size > most)
      return Refuse(e.which + " is too large (" + MiB(info.uncompressed_size) + ").");
    const uint64_t free = o_.freeSpace ? o_.freeSpace(folder_) : FreeDiskSpace(folder_);
    // Testing free against the margin first keeps the subtraction from wrapping: with 100 MB free
    // and a 64 MB margin, entries up to 36 MB pass; with 0, which FreeDiskSpace gives when it
    // cannot ask, every entry is refused.
    if (free < kFreeSpaceMargin || info.uncompressed_size > free - kFreeSpaceMargin)
      return Refuse("There is not enough free space on the disk for " + e.which + " (" +
                    MiB(info.uncompressed_size) + ").");
    // Checked after the limits, so an empty entry is counted as skipped and leaves no temporary.
    if (info.uncompressed_size == 0) return EntryOutcome::Skipped;

    // The entry's bytes are read as stored and inflated here, so that the declared size and
    // checksum are held to: not one byte past the size the header declares is written.
    int method = 0, level = 0;
    // The last argument asks minizip for the raw stored bytes, so Copy inflates them itself and
    // can stop at the declared size.
    if (unzOpenCurrentFile2(uz_, &method, &level, 1) != UNZ_OK)
      return Refuse(e.which + " cannot be read.");
    TempFile tf = CreateTempBeside(folder_ + e.which);
    if (tf.fd < 0) {
      unzCloseCurrentFile(uz_);
      return Refuse(e.which + " cannot be written: " + std::strerror(tf.error));
    }
    const std::string problem = Copy(e, tf.fd);
    unzCloseCurrentFile(uz_);
    if (problem.empty()) {
      FileStamp s;
      s.year = static_cast<int>(info.tmu_date.tm_year);
      s.month = static_cast<int>(info.tmu_date.tm_mon) + 1;
      s.day = static_cast<int>(info.tmu_date.tm_mday);
      s.hour = static_cast<int>(info.tmu_date.tm_hour);
      s.minute = static_cast<int>(info.tmu_date.tm_min);
      s.second = static_cast<int>(info.tmu_date.tm_sec);
      // Zip months count from 0, hence the + 1; the result of setting the time is not checked.
      SetFileTime(tf.fd, StampToTime(s));
    }
    ::close(tf.fd);
    if (!problem.empty()) {
      RemoveFile(tf.path);
      return Refuse(problem);
    }
    tempPath = tf.path;
    return EntryOutcome::Written;
  }

 private:
  EntryOutcome Refuse(const std::string& why) {
    if (r_.reason.empty()) r_.reason = why;
    return EntryOutcome::Refused;
  }

  bool Out(int fd, const unsigned char* data, size_t n, std::string& problem) {
    // A database shows what it is in its first bytes: anything else is refused at once,
    // however large it claims to be.
    if (checkHead_ && head_.size() < kSqliteHeader.size()) {
      // Only as many bytes as the header still lacks are taken, then everything gathered is
      // compared with that much of the header: a first piece of 10 bytes is held to the header's
      // first 10.
      head_.append(reinterpret_cast<const char*>(data),
                   std::min(n, kSqliteHeader.size() - head_.size()));
      if (head_ != kSqliteHeader.substr(0, head_.size())) {
        problem = kClientsFileName + std::string(" in the archive is not a database.");
        return false;
      }
    }
    const uint64_t before = r_.inflated;
    r_.inflated += n;
    if (!WriteAll(fd, reinterpret_cast<const char*>(data), n)) {
      problem = std::string("writing failed: ") + std::strerror(errno);
      return false;
    }
    // Reports once whenever the running total crosses a multiple of the interval: going from
    // 1,000,000 to 1,100,000 bytes with an interval of 1,048,576 reports; one write crossing
    // several multiples still reports once.
    if (o_.progress && before / kProgressInterval != r_.inflated / kProgressInterval)
      o_.progress(r_.inflated);
    return true;
  }

  // Copies the open entry into fd; "" or what was wrong with it.
  std::string Copy(const DataEntry& e, int fd) {
    const unz_file_info64& info = e.info;
    // Only the clients database is held to the SQLite header; head_ is cleared because one
    // Extraction copies several entries.
    checkHead_ = e.which == kClientsFileName;
    head_.clear();
    std::string damaged = e.which + " is damaged in the archive.";
    std::string overlong = e.which + " holds more data than the archive declares.";
    std::vector<unsigned char> in(kCopyPiece), out(kCopyPiece);
    uint64_t total = 0;
    uLong crc = crc32(0, nullptr, 0);
    std::string problem;

    if (info.compression_method == kStored) {
      if (info.compressed_size != info.uncompressed_size) return damaged;
      for (;;) {
        const int n = unzReadCurrentFile(uz_, in.data(), static_cast<unsigned>(in.size()));
        if (n < 0) return damaged;
        if (n == 0) break;
        total += static_cast<uint64_t>(n);
        // Stops as soon as more than the declared size has been read, before those bytes are
        // written.
        if (total > info.uncompressed_size) return overlong;
        crc = crc32(crc, in.data(), static_cast<uInt>(n));
        if (!Out(fd, in.data(), static_cast<size_t>(n), problem)) return problem;
      }
    } else {
      z_stream zs{};
      // Negative window bits select raw deflate without a zlib header, matching the raw bytes read
      // from minizip.
      if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return damaged;
      int zrc = Z_OK;
      while (zrc != Z_STREAM_END) {
        const int n = unzReadCurrentFile(uz_, in.data(), static_cast<unsigned>(in.size()));
        if (n <= 0) break;  // the compressed data ended (or could not be read) before the stream
        zs.next_in = in.data();
        zs.avail_in = static_cast<uInt>(n);
        // Until this input is used up and no output is left waiting in the inflater.
        do {
          zs.next_out = out.data();
          zs.avail_out = static_cast<uInt>(out.size());
          zrc = inflate(&zs, Z_NO_FLUSH);
          if (zrc == Z_BUF_ERROR) break;  // no progress possible without more input
          if (zrc != Z_OK && zrc != Z_STREAM_END) {
            inflateEnd(&zs);
            return damaged;
          }
          const size_t produced = out.size() - zs.avail_out;
          total += produced;
          if (total > info.uncompressed_size) {
            inflateEnd(&zs);
            return overlong;
          }
          crc = crc32(crc, out.data(), static_cast<uInt>(produced));
          if (produced > 0 && !Out(fd, out.data(), produced, problem)) {
            inflateEnd(&zs);
            return problem;
          }
        } while (zrc != Z_STREAM_END && (zs.avail_in > 0 || zs.avail_out == 0));
      }
      inflateEnd(&zs);
      if (zrc != Z_STREAM_END) return damaged;
    }
    // Both paths end here: the byte count and the CRC-32 of the written bytes must equal what the
    // header declares.
    if (total != info.uncompressed_size || crc != info.crc) return damaged;
    // A database shorter than the header never finished the check in Out, so it is refused here.
    if (checkHead_ && head_.size() < kSqliteHeader.size())
      return kClientsFileName + std::string(" in the archive is not a database.");
    return "";
  }

  bool checkHead_ = false;
  std::string head_;  // the first bytes of the database entry
  unzFile uz_;
  const std::string& folder_;
  const ExtractOptions& o_;
  ExtractResult& r_;
};

}  // namespace

// A part counts only when it is exactly "..": "a/../b" and "..\x" lead upward, "a..b" does not;
// the last part runs to the end of the name.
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

// The base name must match exactly, case included; "Data/../Clients.db3" gives "", and the caller
// refuses such a name instead of skipping it.
std::string DataFileOfEntry(const std::string& entryName) {
  std::string base = BaseName(entryName);
  if (base != kClientsFileName && base != kExportsFileName) return "";
  if (EntryLeadsUpward(entryName)) return "";
  return base;
}

// Blocks available to unprivileged users times the fragment size; an empty folder means the
// working directory.
uint64_t FreeDiskSpace(const std::string& folder) {
  struct statvfs st;
  if (statvfs(folder.empty() ? "." : folder.c_str(), &st) != 0) return 0;
  return static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
}

void DiscardExtracted(ExtractResult& x) {
  for (std::string* temp : {&x.clientsTemp, &x.exportsTemp}) {
    if (!temp->empty()) RemoveFile(*temp);
    temp->clear();
  }
  x.written = 0;
}

ExtractResult ExtractArchive(const std::string& zipPath, const std::string& dataFolder,
                             const ExtractOptions& options) {
  ExtractResult r;
  unzFile uz = unzOpen64(zipPath.c_str());
  if (uz == nullptr) {
    r.reason = "The file cannot be opened as a zip archive.";
    return r;
  }
  r.opened = true;

  // First the whole directory: the data entries, and whether any base name comes twice.
  std::vector<DataEntry> data;
  std::set<std::string> names;
  int rc = unzGoToFirstFile(uz);
  while (rc == UNZ_OK) {
    DataEntry e;
    // The first call learns the name's length, the second reads the name into a buffer one byte
    // longer.
    rc = unzGetCurrentFileInfo64(uz, &e.info, nullptr, 0, nullptr, 0, nullptr, 0);
    if (rc != UNZ_OK) break;
    std::vector<char> buf(e.info.size_filename + 1);
    rc = unzGetCurrentFileInfo64(uz, &e.info, buf.data(), static_cast<uLong>(buf.size()), nullptr,
                                 0, nullptr, 0);
    if (rc != UNZ_OK) break;
    const std::string name(buf.data(), e.info.size_filename);
    const std::string base = BaseName(name);
    // Base names of every entry, data or not, are compared in lower case: "Clients.db3" beside
    // "data/CLIENTS.DB3" refuses the archive before anything is written; folder entries have an
    // empty base name and are not counted.
    if (!base.empty() && !names.insert(ToLowerAscii(base)).second) {
      r.sameNames = true;
      r.reason = "The archive holds more than one file named " + base + ".";
      unzClose(uz);
      return r;
    }
    e.which = DataFileOfEntry(name);
    if (!e.which.empty()) {
      unzGetFilePos64(uz, &e.pos);
      data.push_back(e);
    } else if (base == kClientsFileName || base == kExportsFileName) {
      ++r.refused;  // a data file's name that leads out of where it belongs
      if (r.reason.empty()) r.reason = "The archive names " + base + " outside its folder.";
    } else {
      ++r.skipped;
    }
    rc = unzGoToNextFile(uz);
  }
  // A directory that cannot be walked to its end is damaged.
  if (rc != UNZ_OK && rc != UNZ_END_OF_LIST_OF_FILE) {
    ++r.refused;
    r.reason = "The archive is damaged.";
  }

  Extraction extraction(uz, dataFolder, options, r);
  for (const DataEntry& e : data) {
    if (r.refused > 0) break;  // the archive is refused anyway: nothing more is written
    if (options.progress) options.progress(r.inflated);
    std::string temp;
    if (unzGoToFilePos64(uz, &e.pos) != UNZ_OK) {
      ++r.refused;
      r.reason = "The archive is damaged.";
      break;
    }
    switch (extraction.Extract(e, temp)) {
      case EntryOutcome::Written:
        ++r.written;
        (e.which == kClientsFileName ? r.clientsTemp : r.exportsTemp) = temp;
        break;
      case EntryOutcome::Skipped: ++r.skipped; break;
      case EntryOutcome::Refused: ++r.refused; break;
    }
  }
  unzClose(uz);
  // A refusal in either pass removes the temporaries already written, so no temporary is left once
  // refused is above 0.
  if (r.refused > 0) DiscardExtracted(r);
  return r;
}

}  // namespace vt
