#include "backup/backup.h"

#include "backup/archive.h"
#include "backup/backup_names.h"
#include "backup/file_ops.h"
#include "core/day_serial.h"
#include "core/ini_file.h"

namespace vt {

int BackupArchive(BackupEnv& env, const std::string& zipPath, bool showErrors) {
  // The database file must be complete and not in use while it is copied.
  if (env.store.IsOpen()) env.store.Checkpoint();
  env.store.Close();

  const std::string clients = env.paths.ClientsPath();
  ArchiveWriter writer;
  int code = kFileNotFound;
  if (PathExists(clients)) {
    code = writer.AddToArchive(clients, zipPath, kClientsEntry);
    if (code != 0 && showErrors) ShowBackupError(env.messages, code);
  }
  if (code == 0 && PathExists(env.paths.ExportsPath)) {
    code = writer.AddToArchive(env.paths.ExportsPath, zipPath, kExportsEntry);
    if (code == kFileNotFound) code = 0;  // gone since it was seen: a backup without templates
  }
  const int closed = writer.Close(code == 0);
  if (code == 0 && closed != 0) {
    code = closed;
    if (showErrors) ShowBackupError(env.messages, code);
  }

  static_cast<void>(env.store.Open(clients));  // a failure shows its own box
  return code;
}

bool RunBackup(BackupEnv& env, const std::string& path) {
  if (PathExists(path) && !ConfirmOverwrite(env.messages, path)) return false;
  if (BackupArchive(env, path, true) != 0) return false;

  IniPut(env.paths.IniPath, kBackupSection, kLastBackupKey, path);
  IniPut(env.paths.IniPath, kBackupSection, kLastDateKey, SystemDateText(env.clock));
  MarkupArgs a;
  a.parent = "";
  a.title = "Backup Complete";
  a.message = "All data have been backed up to the file:{f7}";
  a.detail = path + "{f7,t4}";
  a.buttons = "&OK{G,f7}";
  a.preset = 1;
  a.style = "C";
  env.messages.MarkupMsgBox(a);
  return true;
}

}  // namespace vt
