#pragma once
// Reading the data files back out of a backup archive.
//
// An archive is outside input. Only entries whose base name (after the last "/" or "\") is
// exactly "Clients.db3" or "Exports.dat" are written, and only into the data folder, whatever
// folders the entry names: archives of this program ("Data/Clients.db3") and of the earlier
// installations ("C:\...\Data\Clients.db3") restore alike. Each file is written to a temporary
// name beside its target, gets the entry's time and is renamed into place.
#include <cstdint>
#include <functional>
#include <string>

namespace vt {

// Largest data file the restore writes (checked against the declared size and again while
// inflating, so an archive that lies about its sizes cannot fill the disk).
constexpr uint64_t kMaxRestoredFileBytes = 2ull << 30;

struct ExtractOptions {
  uint64_t maxFileBytes = kMaxRestoredFileBytes;
  // Called after each file has been put in place with the number written so far; returning
  // false stops the extraction at once (used to interrupt a restore in tests).
  std::function<bool(int written)> afterFile;
};

struct ExtractResult {
  bool opened = false;   // the archive could be opened as a zip archive
  int written = 0;       // data files put in place
  bool clients = false;  // "Clients.db3" was among them
  bool exports = false;  // "Exports.dat" was among them
  int refused = 0;       // entries named like a data file but refused: a name leading upwards
                         // (".."), encrypted, too large, damaged or unreadable
  int skipped = 0;       // other entries (folders, other files, empty data files)
  bool stopped = false;  // afterFile asked to stop
};

// Whether an entry name is one of the data files, and which; "" when it is not.
// Names with a ".." part are not (they are refused).
std::string DataFileOfEntry(const std::string& entryName);
bool EntryLeadsUpward(const std::string& entryName);

// Writes the data files of the archive at zipPath into dataFolder (ending with "/").
[[nodiscard]] ExtractResult ExtractArchive(const std::string& zipPath,
                                           const std::string& dataFolder,
                                           const ExtractOptions& options = {});

}  // namespace vt
