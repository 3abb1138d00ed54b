/*
 * Unpacks a release zip into the target folder with minizip, one entry at a time, and stops at the
 * first entry that leaves the folder, is a link or encrypted, or breaks the limits on entry count,
 * name length or sizes. Top-level items named in kUserItems are skipped, so user data is left as
 * it is. Folders are made by MakeFolders, which will not pass through anything but a folder, and
 * files are written through descriptors opened with O_NOFOLLOW. Success needs the program file at
 * the top level. A failure logs one line and returns false; files already written stay.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "core/text_util.h"
#include "updater/updater.h"

namespace vt::updater {
namespace {

// The host byte of a zip's "version made by"; only for 3 (Unix) are the high 16 bits of the
// external attributes read as mode bits.
constexpr unsigned kMadeOnUnix = 3;

// Deleter for unique_ptr, so the archive is closed on every return.
struct UnzCloser {
  void operator()(void* zip) const { unzClose(static_cast<unzFile>(zip)); }
};

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Ownership is dropped before closing, so the destructor never closes twice; a failed close can
  // report a write that failed late.
  bool Close() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// The parts of an entry name, "\" read as "/"; empty when the name leads anywhere but below
// the target folder (absolute, a drive, "..").
bool SafeParts(const std::string& name, std::vector<std::string>& parts, bool& isFolder) {
  // E.g. "a\\./b//c" gives a, b, c; "a/../b", "/x" and "C:x" are refused, and "./" leaves no parts
  // and is refused too.
  std::string n = name;
  std::replace(n.begin(), n.end(), '\\', '/');
  parts.clear();
  isFolder = !n.empty() && n.back() == '/';
  if (n.empty() || n[0] == '/') return false;
  if (n.size() >= 2 && n[1] == ':') return false;
  for (const std::string& p : Split(n, '/')) {
    if (p.empty() || p == ".") continue;
    if (p == "..") return false;
    parts.push_back(p);
  }
  return !parts.empty();
}

fs::path Join(const fs::path& root, const std::vector<std::string>& parts) {
  fs::path p = root;
  for (const std::string& s : parts) p /= s;
  return p;
}

bool IsUserItem(const std::string& topLevel) {
  return std::find(kUserItems.begin(), kUserItems.end(), topLevel) != kUserItems.end();
}

// Creates the folders of parts below root, refusing to go through anything but a folder.
bool MakeFolders(const fs::path& root, const std::vector<std::string>& parts, std::size_t count,
                 Log& log) {
  fs::path p = root;
  for (std::size_t i = 0; i < count; ++i) {
    p /= parts[i];
    struct stat st;
    if (::lstat(p.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) {
        log.Line("The archive uses " + p.string() + " both as a file and as a folder.");
        return false;
      }
      continue;
    }
    if (::mkdir(p.c_str(), 0755) != 0) {
      log.Line("Cannot create " + p.string() + ": " + std::strerror(errno));
      return false;
    }
  }
  return true;
}

}  // namespace

bool ExtractRelease(const fs::path& archive, const fs::path& target, Log& log) {
  std::unique_ptr<void, UnzCloser> zip(unzOpen64(archive.c_str()));
  if (!zip) {
    log.Line("The download is not a zip archive.");
    return false;
  }
  unzFile z = static_cast<unzFile>(zip.get());
  unz_global_info64 global{};
  if (unzGetGlobalInfo64(z, &global) != UNZ_OK) {
    log.Line("The archive's directory cannot be read.");
    return false;
  }
  // The entry count is checked before any entry is read.
  if (global.number_entry > kMaxEntries) {
    log.Line("The archive holds more than " + std::to_string(kMaxEntries) + " entries.");
    return false;
  }

  std::uint64_t unpacked = 0;
  bool hasProgram = false;
  std::vector<char> buffer(64 * 1024);
  for (int rc = unzGoToFirstFile(z); rc != UNZ_END_OF_LIST_OF_FILE; rc = unzGoToNextFile(z)) {
    if (rc != UNZ_OK) {
      log.Line("The archive's directory is damaged.");
      return false;
    }
    unz_file_info64 info{};
    char name[kMaxEntryName + 1];
    // minizip truncates a name longer than the buffer, so size_filename is compared as well; the
    // terminator is then written explicitly.
    if (unzGetCurrentFileInfo64(z, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
        info.size_filename > kMaxEntryName) {
      log.Line("An entry name of the archive is too long or unreadable.");
      return false;
    }
    name[kMaxEntryName] = '\0';
    const std::string entry(name);

    std::vector<std::string> parts;
    bool isFolder = false;
    if (!SafeParts(entry, parts, isFolder)) {
      log.Line("The archive holds an entry outside the program folder: \"" + entry + "\"");
      return false;
    }
    const bool madeOnUnix = (info.version >> 8) == kMadeOnUnix;
    const unsigned mode = static_cast<unsigned>(info.external_fa >> 16);
    // Link and folder bits are read only for Unix-made entries.
    if (madeOnUnix && S_ISLNK(mode)) {
      log.Line("The archive holds a link: \"" + entry + "\"");
      return false;
    }
    // Bit 0 of the general purpose flag marks an encrypted entry.
    if (info.flag & 1) {
      log.Line("The archive holds an encrypted entry: \"" + entry + "\"");
      return false;
    }
    if (madeOnUnix && S_ISDIR(mode)) isFolder = true;
    // Only the first part is compared; skipped entries add nothing to the unpacked total.
    if (IsUserItem(parts[0])) {
      log.Line("Skipped \"" + entry + "\": the user's own data is kept.");
      continue;
    }
    if (isFolder) {
      if (!MakeFolders(target, parts, parts.size(), log)) return false;
      continue;
    }
    // Both the entry and the running total are checked against the stated size before writing; the
    // bytes actually read are checked again at the read loop.
    if (info.uncompressed_size > kMaxEntryBytes ||
        unpacked + info.uncompressed_size > kMaxUnpackedBytes) {
      log.Line("The archive is too large when unpacked (\"" + entry + "\").");
      return false;
    }
    if (!MakeFolders(target, parts, parts.size() - 1, log)) return false;

    const bool executable =
        (madeOnUnix && (mode & 0111) != 0) ||
        (parts.size() == 1 && (parts[0] == kProgramFile || parts[0] == kUpdaterFile));
    const fs::path dest = Join(target, parts);
    // O_TRUNC overwrites an existing file; O_NOFOLLOW refuses a link in the last component.
    Fd out(::open(dest.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                  executable ? 0755 : 0644));
    if (out.get() < 0) {
      log.Line("Cannot create " + dest.string() + ": " + std::strerror(errno));
      return false;
    }
    if (unzOpenCurrentFile(z) != UNZ_OK) {
      log.Line("Cannot read \"" + entry + "\" from the archive.");
      return false;
    }
    std::uint64_t written = 0;
    bool ok = true;
    for (;;) {
      const int n = unzReadCurrentFile(z, buffer.data(), static_cast<unsigned>(buffer.size()));
      if (n == 0) break;
      if (n < 0) {
        log.Line("The entry \"" + entry + "\" is damaged.");
        ok = false;
        break;
      }
      written += static_cast<std::uint64_t>(n);
      if (written > info.uncompressed_size) {
        log.Line("The entry \"" + entry + "\" is larger than its stated size.");
        ok = false;
        break;
      }
      std::size_t done = 0;
      while (done < static_cast<std::size_t>(n)) {
        const ssize_t w =
            ::write(out.get(), buffer.data() + done, static_cast<std::size_t>(n) - done);
        // A write cut short by a signal is retried; a zero-byte write counts as a failure, so the
        // loop cannot spin.
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
          log.Line("Cannot write " + dest.string() + ": " + std::strerror(errno));
          ok = false;
          break;
        }
        done += static_cast<std::size_t>(w);
      }
      if (!ok) break;
    }
    // The current entry is always closed; its checksum error counts only if nothing failed before.
    const int closeRc = unzCloseCurrentFile(z);
    if (ok && closeRc == UNZ_CRCERROR) {
      log.Line("The entry \"" + entry + "\" fails its checksum.");
      ok = false;
    }
    if (ok && written != info.uncompressed_size) {
      log.Line("The entry \"" + entry + "\" is shorter than its stated size.");
      ok = false;
    }
    // The descriptor is closed even after a failure, but the message is logged only if no earlier
    // one was.
    if (!out.Close()) {
      if (ok) log.Line("Cannot write " + dest.string());
      ok = false;
    }
    if (!ok) return false;
    unpacked += written;
    // Only a top-level file with the program's name counts.
    if (parts.size() == 1 && parts[0] == kProgramFile) hasProgram = true;
  }
  if (!hasProgram) {
    log.Line(std::string("The archive holds no program file \"") + kProgramFile + "\".");
    return false;
  }
  return true;
}

}  // namespace vt::updater
