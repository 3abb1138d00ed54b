/*
 * Backs the client database and the export templates up into a zip archive, and guards where that
 * archive may be written. BackupArchive closes the store, passes each data file to a single
 * ArchiveWriter, and closes the writer so that the archive is kept only when every step succeeded;
 * it then reopens the store. RefusedBackupTarget compares the chosen path with the data folder,
 * the data files and the safety archive, both as resolved paths and by device and inode. RunBackup
 * runs the refusal check, the overwrite question and BackupArchive in that order, and records the
 * path and date only after success.
 */
#include "backup/backup.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "backup/archive.h"
#include "backup/backup_names.h"
#include "backup/file_ops.h"
#include "backup/restore.h"
#include "core/day_serial.h"
#include "core/ini_file.h"
#include "core/store_messages.h"
#include "msgbox/markup.h"

namespace vt {

namespace {

// Why an archive could not be created, in the words of the file-error table; a missing folder
// says so rather than "File not found".
std::string ArchiveOpenReason(const std::string& zipPath, int error) {
  // ENOENT alone cannot tell a missing folder from a missing file, so when zipPath names a folder
  // that does not exist, the text of code 76 replaces the table's text for ENOENT.
  if (error == ENOENT && !FolderOf(zipPath).empty() && !PathExists(FolderOf(zipPath)))
    return FileErrorText(76);  // Path not found
  return FileErrorText(FileErrorCode(error));
}

}  // namespace

int BackupArchive(BackupEnv& env, const std::string& zipPath, bool showErrors) {
  // The database file must be complete and not in use while it is copied.
  if (env.store.IsOpen()) env.store.Checkpoint();
  // The store is checkpointed only when open, but it is closed in every case before its file is
  // read; OpenClientStore at the end reopens it on every way out.
  env.store.Close();

  const std::string clients = env.paths.ClientsPath();
  ArchiveWriter writer;
  // Starting at kFileNotFound means a missing database skips the exports step, and Close is then
  // called with keep false; 53 is also the value returned.
  int code = kFileNotFound;
  if (PathExists(clients)) {
    code = writer.AddToArchive(clients, zipPath, kClientsEntry);
    if (code == kCannotCreateArchive && showErrors) {
      // The system's reason: permission denied, no such folder, disk full, ...
      ShowBackupError(
          env.messages, code,
          "The archive cannot be created: " + ArchiveOpenReason(zipPath, writer.OpenError()) + "|" +
              MarkupLiteral(zipPath) + "{f7}");
    } else if (code != 0 && showErrors) {
      ShowBackupError(env.messages, code);
    }
  } else if (showErrors) {
    ShowBackupError(env.messages, code,
                    "There is no client database to back up:|" + MarkupLiteral(clients) + "{f7}");
  }
  // The exports file is added only after the database entry went in, so it never starts an archive
  // on its own.
  if (code == 0 && PathExists(env.paths.ExportsPath)) {
    code = writer.AddToArchive(env.paths.ExportsPath, zipPath, kExportsEntry);
    if (code == kFileNotFound) code = 0;  // gone since it was seen: a backup without templates
    if (code != 0 && showErrors)
      ShowBackupError(env.messages, code,
                      "The export templates file could not be backed up:|" +
                          MarkupLiteral(env.paths.ExportsPath) + "{f7}");
  }
  // keep is true only when every add returned 0; otherwise Close discards the temporary archive
  // and any older file at zipPath stays as it was. A close failure is taken only when nothing
  // failed before, so the first error is the one returned and shown.
  const int closed = writer.Close(code == 0);
  if (code == 0 && closed != 0) {
    code = closed;
    if (showErrors) ShowBackupError(env.messages, code);
  }

  static_cast<void>(OpenClientStore(env.store, env.messages, clients));  // shows a failure
  return code;
}

namespace {

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// A path with its links, "." and ".." resolved as far as it exists.
std::filesystem::path Resolved(const std::string& path) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
  // weakly_canonical resolves links in the existing part of the path; when it reports an error,
  // the path is only made absolute and normalized lexically, without resolving links.
  return ec ? std::filesystem::absolute(path, ec).lexically_normal() : p;
}

// Compares whole components: "/data/x.zip" is inside "/data", "/data" itself is not (nothing
// follows the folder), and "/database/x" is not, because "database" differs from "data".
bool Inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  auto f = folder.begin(), p = path.begin();
  for (; f != folder.end(); ++f, ++p) {
    if (f->empty()) continue;  // the trailing "/" of a folder
    if (p == path.end() || *p != *f) return false;
  }
  return p != path.end();
}

void RefuseTarget(Messages& messages, const std::string& path, const std::string& why) {
  MarkupArgs a;
  a.parent = messages.CurrentForm();
  a.title = "Backup Error";
  a.message = "A backup cannot be written to the file|" + MarkupLiteral(path) + "{f10}";
  a.detail = why + "{f7}";
  a.buttons = "&OK{G,f7}";
  a.preset = 1;
  a.style = "C";
  messages.MarkupMsgBox(a);
}

}  // namespace

bool RefusedBackupTarget(BackupEnv& env, const std::string& path) {
  const Paths& paths = env.paths;
  const std::string safety = SafetyArchivePath(paths);
  const std::filesystem::path target = Resolved(path);
  // Resolved paths catch another spelling of the same place, and SameFile catches hard links;
  // SameFile is false while either path does not exist yet.
  if (Inside(target, Resolved(paths.DataFolder)) || SameFile(path, paths.ClientsPath()) ||
      SameFile(path, paths.ExportsPath)) {
    RefuseTarget(env.messages, path,
                 "The client files are kept in the folder|" + paths.DataFolder +
                     "|and a backup would replace them. Choose a file outside that folder.");
    return true;
  }
  if (target == Resolved(safety) || SameFile(path, safety)) {
    RefuseTarget(env.messages, path,
                 "This is the safety archive a restore writes. Choose another name.");
    return true;
  }
  return false;
}

bool RunBackup(BackupEnv& env, const std::string& path) {
  if (RefusedBackupTarget(env, path)) return false;
  // The refusal runs first, so a data file or the safety archive is never offered for replacement.
  if (PathExists(path) && !ConfirmOverwrite(env.messages, path)) return false;
  if (BackupArchive(env, path, true) != 0) return false;

  // LastBackup is written only after BackupArchive returned 0; InitialBackupPath and the file
  // dialogs read it back the next time the form opens.
  IniPut(env.paths.IniPath, kBackupSection, kLastBackupKey, path);
  IniPut(env.paths.IniPath, kBackupSection, kLastDateKey, SystemDateText(env.clock));
  MarkupArgs a;
  a.parent = "";
  a.title = "Backup Complete";
  a.message = "All data have been backed up to the file:{f7}";
  a.detail = MarkupLiteral(path) + "{f7,t4}";
  a.buttons = "&OK{G,f7}";
  a.preset = 1;
  a.style = "C";
  env.messages.MarkupMsgBox(a);
  return true;
}

}  // namespace vt
