#pragma once
// Restoring the data files from a backup archive, protected by a safety archive.
//
// The steps: ask; save the current files into the safety archive Backup/temp.zip; close the
// store and delete the data files; extract the backup; when that yields no sound database put
// the files back from the safety archive; open the store; delete the safety archive. When even
// the safety archive yields nothing, it is kept under a dated name in the backup folder (it
// then holds the only copy of the data) and the "Fatal Error" box says where.
#include <functional>
#include <string>

#include "backup/backup.h"
#include "backup/extract.h"

namespace vt {

inline constexpr const char* kSafetyArchiveName = "temp.zip";
std::string SafetyArchivePath(const Paths& paths);

enum class RestoreStep {
  SafetyWritten,       // the safety archive is complete
  FilesDeleted,        // the store is closed and the data files are gone
  ExtractionHalfDone,  // the first file of the backup is in place, the rest not yet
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
  int restored = 0;        // files written; > 0: refill the main list and close the form
  std::string keptSafety;  // Fatal: where the previous data are kept
};

struct RestoreOptions {
  uint64_t maxFileBytes = kMaxRestoredFileBytes;
  // Asked after each step; true stops the restore right there, leaving everything as a crash
  // at that moment would (no further step, no clean-up, the store left closed).
  std::function<bool(RestoreStep)> stopAfter;
};

// The restore page's "&Restore" with the archive path of its path box.
RestoreResult RestoreBackup(BackupEnv& env, const std::string& zipPath,
                            const RestoreOptions& options = {});

}  // namespace vt
