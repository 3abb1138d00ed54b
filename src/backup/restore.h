#pragma once
// Restoring the data files from a backup archive, protected by a safety archive.
//
// The steps: ask; save the current files into the safety archive Backup/temp.zip; extract the
// backup's data files into temporaries in the data folder; check that the database among them
// is a usable client database; only then close the store and rename the temporaries over the
// data files (the old templates file, when the backup has none, is removed last); open the
// store; delete the safety archive. The data folder is never without the user's data: until the
// database is renamed into place the current files are untouched, so a refused archive leaves
// them as they were. Only when the files were swapped in part (a rename failed after the
// database had been replaced) are they put back from the safety archive, the same way; when even
// that fails, the safety archive is kept under a dated name in the backup folder (it then holds
// the only copy of the data) and the "Fatal Error" box says where.
#include <functional>
#include <string>

#include "backup/backup.h"
#include "backup/extract.h"

namespace vt {

inline constexpr const char* kSafetyArchiveName = "temp.zip";
std::string SafetyArchivePath(const Paths& paths);

enum class RestoreStep {
  SafetyWritten,  // the safety archive is complete
  Extracted,      // the backup's files are in temporaries and checked; nothing replaced yet
  HalfSwapped,    // the database has been replaced, the templates file not yet
};

enum class RestoreOutcome {
  Cancelled,     // "&No, Don't Proceed" or the box closed: nothing changed
  SafetyFailed,  // "Restoration Error": the current files untouched
  Restored,      // "Restoration Complete"
  Preserved,     // "Restoration Failed", then "Client Files Preserved"
  Fatal,         // "Restoration Failed", then "Fatal Error"
  Interrupted,   // stopped by RestoreOptions::stopAfter, as if the program had died there
};

struct RestoreResult {
  RestoreOutcome outcome = RestoreOutcome::Cancelled;
  int restored = 0;  // data files in place afterwards; > 0: refill the main list, close the form
  std::string keptSafety;  // Fatal: where the previous data are kept
};

struct RestoreOptions {
  uint64_t maxFileBytes = kMaxRestoredFileBytes;
  // Free space of the data folder's disk; empty: asked of the file system.
  std::function<uint64_t(const std::string& folder)> freeSpace;
  // Called while the archive is read; the window processes its events here.
  std::function<void()> progress;
  // Asked after each step; true stops the restore right there, leaving everything as a crash
  // at that moment would (no further step, no clean-up, the store left as it is).
  std::function<bool(RestoreStep)> stopAfter;
};

// At start-up, before the store opens. A safety archive "Backup/temp.zip" means a restore did
// not finish; with no client database at all, the newest kept "*-Safety.zip" may hold the only
// copy of the clients. Either is offered: "&Bring Them Back" restores it the same safe way
// (temporaries, checked, renamed into place; the store stays closed), the other answer keeps
// what is in place and sets "temp.zip" aside under a kept name, so it is asked once.
enum class SafetyRecovery { NothingFound, Restored, Declined, Failed };
SafetyRecovery RecoverFromSafetyArchive(BackupEnv& env);

// The restore page's "&Restore" with the archive path of its path box.
RestoreResult RestoreBackup(BackupEnv& env, const std::string& zipPath,
                            const RestoreOptions& options = {});

}  // namespace vt
