#pragma once
// Names of backup archives: the date-stamped proposal, the path taken from a file dialog and
// where the backup and restore pages and their dialogs start.
#include <string>

#include "core/clock.h"
#include "core/paths.h"

namespace vt {

// folder + YYYYMMDD + suffix + tail for the first suffix ("", a .. z, aa .. az, aaa ..) whose
// name is free. folder must end with "/" (or be "").
std::string DatedFreeName(const std::string& folder, const Clock& clock, const std::string& tail);

// The proposal of the backup page: the folder of currentPath (BackupFolder when currentPath
// has no folder) + "20090301-Backup.zip", or 20090301a-Backup.zip and on while taken.
std::string AutoBackupName(const std::string& currentPath, const Paths& paths, const Clock& clock);

// Where a safety archive that holds the only copy of the data is kept: BackupFolder +
// "20090301-Safety.zip" (with a letter suffix while taken).
std::string KeptSafetyName(const Paths& paths, const Clock& clock);

// The path a file dialog's choice puts into the path box: its file name cut at the name's
// first "." and ".zip" appended ("old.backup.zip" gives "old.zip" in the same folder).
std::string ChosenArchivePath(const std::string& chosen);

// Folder and file name a file dialog starts with.
struct DialogStart {
  std::string folder;  // ends with "/"
  std::string file;
};
// The root a dialog starts in when there is no path to start from.
inline constexpr const char* kRootFolder = "/";

// The backup page's ". . .": with AutoNames from the path box's text, otherwise from
// "LastBackup" (default "").
DialogStart BackupDialogStart(const std::string& pathBoxText, const std::string& iniPath,
                              bool autoNames);
// The restore page's ". . .": the folder of "LastBackup" (default BackupFolder).
DialogStart RestoreDialogStart(const std::string& iniPath, const Paths& paths);

// The backup page's path box when the form loads: "LastBackup" (default BackupFolder +
// "Backup.zip"), with AutoNames turned into AutoBackupName.
std::string InitialBackupPath(const Paths& paths, bool autoNames, const Clock& clock);
// The restore page's path box when the form loads: "LastBackup" (default BackupFolder) when a
// file of that name exists, otherwise "" (and "&Restore" stays disabled).
std::string InitialRestorePath(const Paths& paths);

// Section and keys of the settings file the backup uses.
inline constexpr const char* kBackupSection = "Backup";
inline constexpr const char* kLastBackupKey = "LastBackup";
inline constexpr const char* kLastDateKey = "LastDate";

}  // namespace vt
