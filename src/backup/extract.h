#pragma once
// Reading the data files out of a backup archive into temporary files beside them.
//
// An archive is outside input. Only entries whose base name (after the last "/" or "\") is
// exactly "Clients.db3" or "Exports.dat" are written, and only into the data folder, whatever
// folders the entry names: archives of this program ("Data/Clients.db3") and of the earlier
// installations ("C:\...\Data\Clients.db3") restore alike. Each file is written to a temporary
// name in the data folder and given the entry's time; the current data files are never
// touched here: the restore checks the temporaries and then renames them into place.
//
// The whole archive is refused, and nothing is written, when two of its entries have the same
// base name (in any folders, in any case): which of them was meant cannot be known. Sizes are
// held to before anything is inflated (the declared size against a limit and the free space of
// the data folder's disk) and while inflating (not one byte past the declared size); a database
// entry that does not begin as an SQLite database does is refused at its first bytes.
#include <cstdint>
#include <functional>
#include <string>

namespace vt {

// Largest data file the restore writes.
constexpr uint64_t kMaxRestoredFileBytes = 2ull << 30;
// Largest templates file the restore writes (a templates file is a few lines of field names).
constexpr uint64_t kMaxTemplatesBytes = 16ull << 20;
// Room a restore leaves free on the data folder's disk.
constexpr uint64_t kFreeSpaceMargin = 64ull << 20;
// How often (in bytes written) the extraction reports progress.
constexpr uint64_t kProgressInterval = 1ull << 20;

struct ExtractOptions {
  uint64_t maxFileBytes = kMaxRestoredFileBytes;
  // Bytes free for the user on the disk of a folder; empty: asked of the file system.
  std::function<uint64_t(const std::string& folder)> freeSpace;
  // Called before each data file and after every kProgressInterval bytes written, with the
  // bytes written so far; the window processes its events here.
  std::function<void(uint64_t written)> progress;
};

struct ExtractResult {
  bool opened = false;      // the archive could be opened as a zip archive
  int written = 0;          // data files written to temporaries
  std::string clientsTemp;  // the temporary holding "Clients.db3", "" when none
  std::string exportsTemp;  // the temporary holding "Exports.dat", "" when none
  int refused = 0;          // entries named like a data file but refused (a name leading upwards,
                            // encrypted, too large, no room, damaged, unreadable), or a damaged
                            // directory
  int skipped = 0;          // other entries (folders, other files, empty data files)
  bool sameNames = false;   // two entries share a base name: the archive was refused whole
  std::string reason;       // why the archive (or its first refused entry) was refused
  uint64_t inflated = 0;    // bytes written in all
};

// Whether an entry name is one of the data files, and which; "" when it is not.
// Names with a ".." part are not (they are refused).
std::string DataFileOfEntry(const std::string& entryName);
bool EntryLeadsUpward(const std::string& entryName);

// Writes the data files of the archive at zipPath into temporaries in dataFolder (ending with
// "/"). When anything was refused, no temporary is left.
[[nodiscard]] ExtractResult ExtractArchive(const std::string& zipPath,
                                           const std::string& dataFolder,
                                           const ExtractOptions& options = {});

// Removes the temporaries of an extraction (and forgets them).
void DiscardExtracted(ExtractResult& x);

// Bytes free for the user on the disk that holds folder (0 when it cannot be asked).
uint64_t FreeDiskSpace(const std::string& folder);

}  // namespace vt
