#pragma once
// The program's temporary files. Every whole-file rewrite (settings, templates, exports,
// archives, restored data files) writes a temporary file beside its target and renames it into
// place. They all carry one name pattern,
//     "." + target's file name + "." + process id + "." + 8 hex digits + ".vt-tmp"
// so that what an interrupted run leaves behind can be recognised and removed: at start-up in
// the program's own folders, and in any folder before the program writes the same target there
// again. A file whose process is still running is never removed.
//
// Unnamed temporary files (O_TMPFILE with linkat) would leave nothing behind, but linkat cannot
// replace an existing file, so the rename through a visible name would still be needed, and not
// every file system offers them.
#include <string>

#include "core/paths.h"

namespace vt {

inline constexpr const char* kTempSuffix = ".vt-tmp";

// A new, empty file with a unique temporary name in the folder of target, opened for writing
// (close-on-exec, mode 0666 before the umask). fd is -1 (and error the errno) when it cannot be
// created. Stale temporaries of the same target are removed first.
struct TempFile {
  int fd = -1;
  std::string path;
  int error = 0;
};
TempFile CreateTempBeside(const std::string& target);

// Whether a file name has the pattern; pid then gets the process that made it.
bool IsTempName(const std::string& fileName, long* pid = nullptr);

// Removes the temporaries in folder whose process no longer runs (only those of target's file
// name when target is not empty). Returns how many were removed.
int RemoveStaleTemporaries(const std::string& folder, const std::string& targetName = "");

// What start-up clears: the settings folder, the data folder and the backup folder.
void StartupCleanup(const Paths& paths);

}  // namespace vt
