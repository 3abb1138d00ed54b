/*
 * Derives the file names and dialog starting points for backups and restores from the clock, the
 * settings file and the file system. DatedFreeName is the shared core: a date stamp followed by
 * the first suffix whose path does not exist. AutoBackupName and KeptSafetyName use it with their
 * own folders and tails. The dialog and initial-path helpers read LastBackup from the backup
 * section.
 */
#include "backup/backup_names.h"

#include <cstdio>

#include "backup/file_ops.h"
#include "core/ini_file.h"

namespace vt {
namespace {

// The n-th suffix: "" for 0, then a .. z, aa .. az, aaa .. aaz, ...
std::string Suffix(long n) {
  if (n == 0) return "";
  const long k = n - 1;
  // Worked values: n = 1 gives k = 0, so "a"; n = 26 gives "z"; n = 27 gives k = 26, so one 'a'
  // and then 'a', which is "aa"; n = 53 gives "aaa".
  std::string s(static_cast<size_t>(k / 26), 'a');
  s += static_cast<char>('a' + k % 26);
  return s;
}

DialogStart StartFrom(const std::string& path) {
  DialogStart d;
  if (path.empty()) {
    d.folder = kRootFolder;
    return d;
  }
  d.folder = FolderOf(path);
  d.file = FileNameOf(path);
  // A bare file name has no folder, so the dialog starts at kRootFolder.
  if (d.folder.empty()) d.folder = kRootFolder;
  return d;
}

}  // namespace

std::string DatedFreeName(const std::string& folder, const Clock& clock, const std::string& tail) {
  const LocalTime now = clock.Now();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d", now.year, now.month, now.day);
  // For a stamp S, this tries S-Backup.zip, then Sa-Backup.zip, Sb-Backup.zip and so on, until a
  // name is free.
  for (long n = 0;; ++n) {
    std::string name = folder + stamp + Suffix(n) + tail;
    if (!PathExists(name)) return name;
  }
}

std::string AutoBackupName(const std::string& currentPath, const Paths& paths, const Clock& clock) {
  std::string folder = FolderOf(currentPath);
  if (folder.empty()) folder = paths.BackupFolder;
  return DatedFreeName(folder, clock, "-Backup.zip");
}

std::string KeptSafetyName(const Paths& paths, const Clock& clock) {
  return DatedFreeName(paths.BackupFolder, clock, "-Safety.zip");
}

std::string ChosenArchivePath(const std::string& chosen) {
  const std::string name = FileNameOf(chosen);
  return FolderOf(chosen) + name.substr(0, name.find('.')) + ".zip";
}

DialogStart BackupDialogStart(const std::string& pathBoxText, const std::string& iniPath,
                              bool autoNames) {
  return StartFrom(autoNames ? pathBoxText : IniGet(iniPath, kBackupSection, kLastBackupKey, ""));
}

DialogStart RestoreDialogStart(const std::string& iniPath, const Paths& paths) {
  DialogStart d = StartFrom(IniGet(iniPath, kBackupSection, kLastBackupKey, paths.BackupFolder));
  // The restore dialog opens in the last backup's folder without naming a file.
  d.file.clear();
  return d;
}

std::string InitialBackupPath(const Paths& paths, bool autoNames, const Clock& clock) {
  std::string path =
      IniGet(paths.IniPath, kBackupSection, kLastBackupKey, paths.BackupFolder + "Backup.zip");
  if (autoNames) path = AutoBackupName(path, paths, clock);
  return path;
}

std::string InitialRestorePath(const Paths& paths) {
  const std::string path =
      IniGet(paths.IniPath, kBackupSection, kLastBackupKey, paths.BackupFolder);
  // A stored path that is not a regular file, such as the backup-folder fallback, gives an empty
  // path, which leaves Restore disabled.
  return IsRegularFile(path) ? path : std::string();
}

}  // namespace vt
