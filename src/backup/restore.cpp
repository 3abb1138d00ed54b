#include "backup/restore.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <limits>

#include "backup/archive.h"
#include "backup/backup_names.h"
#include "backup/file_ops.h"

namespace vt {
namespace {

constexpr const char* kBackupForm = "BU";

int Box(Messages& messages, const std::string& title, const std::string& message,
        const std::string& detail, const std::string& buttons, int preset) {
  MarkupArgs a;
  a.parent = kBackupForm;
  a.title = title;
  a.message = message;
  a.detail = detail;
  a.buttons = buttons;
  a.preset = preset;
  a.style = "C";
  return messages.MarkupMsgBox(a);
}

void Notice(Messages& messages, const std::string& title, const std::string& message,
            const std::string& detail) {
  Box(messages, title, message, detail, "&OK{G,f7}", 1);
}

// The data files and what SQLite may keep beside the database; the store must be closed.
void DeleteDataFiles(const Paths& paths) {
  const std::string clients = paths.ClientsPath();
  for (const std::string& f :
       {clients, paths.ExportsPath, clients + "-wal", clients + "-shm", clients + "-journal"})
    RemoveFile(f);
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// An extraction that may stand: the database came out whole and nothing was refused.
bool Sound(const ExtractResult& x) { return x.clients && x.refused == 0 && !x.stopped; }

}  // namespace

std::string SafetyArchivePath(const Paths& paths) {
  return paths.BackupFolder + kSafetyArchiveName;
}

RestoreResult RestoreBackup(BackupEnv& env, const std::string& zipPath,
                            const RestoreOptions& options) {
  RestoreResult r;
  Messages& msg = env.messages;
  if (Box(msg, "Restore Database", "Restore the selected client backup files?{f7}",
          "Warning! Current client files will be replaced!{f10,t4}",
          "*{G,f7}|&Yes, Restore Files|&No, Don't Proceed", 2) != 1)
    return r;

  auto stopAfter = [&](RestoreStep step) { return options.stopAfter && options.stopAfter(step); };
  const std::string safety = SafetyArchivePath(env.paths);
  const std::string clients = env.paths.ClientsPath();

  // A safety archive left behind by an interrupted restore may hold the only copy of the
  // data, so it is moved aside instead of deleted (and restored from there when it is the
  // archive chosen).
  std::string archive = zipPath;
  int code = 0;
  if (PathExists(safety)) {
    const std::string kept = KeptSafetyName(env.paths, env.clock);
    const bool chosen = SameFile(zipPath, safety);
    if (std::rename(safety.c_str(), kept.c_str()) != 0) {
      code = kCannotCreateArchive;
    } else if (chosen) {
      archive = kept;
    }
  }
  if (code == 0) code = BackupArchive(env, safety, false);
  if (code != 0) {
    Notice(msg, "Restoration Error", "Unable to create safety backup.{f10}",
           "Restoration of files terminated{f7}");
    r.outcome = RestoreOutcome::SafetyFailed;
    if (!env.store.IsOpen()) static_cast<void>(env.store.Open(clients));  // shows its failure
    return r;
  }
  if (stopAfter(RestoreStep::SafetyWritten)) {
    r.outcome = RestoreOutcome::Interrupted;
    return r;
  }

  env.store.Close();
  DeleteDataFiles(env.paths);
  if (stopAfter(RestoreStep::FilesDeleted)) {
    r.outcome = RestoreOutcome::Interrupted;
    return r;
  }

  ExtractOptions xo;
  xo.maxFileBytes = options.maxFileBytes;
  xo.afterFile = [&](int written) {
    return !(written == 1 && stopAfter(RestoreStep::ExtractionHalfDone));
  };
  const ExtractResult n = ExtractArchive(archive, env.paths.DataFolder, xo);
  if (n.stopped) {
    r.outcome = RestoreOutcome::Interrupted;
    return r;
  }

  if (Sound(n)) {
    Notice(msg, "Restoration Complete", "Client list files have been restored from the file:{f7}",
           archive + "{f7,t4}");
    r.outcome = RestoreOutcome::Restored;
    r.restored = n.written;
  } else {
    Notice(msg, "Restoration Failed",
           "Unable to restore files from the backup:|" + archive + "{f10}", "");
    // Whatever a damaged archive put in place goes before the current files come back.
    DeleteDataFiles(env.paths);
    // The safety archive was written a moment ago from the user's own files: no size limit.
    ExtractOptions so;
    so.maxFileBytes = std::numeric_limits<uint64_t>::max();
    const ExtractResult m = ExtractArchive(safety, env.paths.DataFolder, so);
    if (Sound(m)) {
      Notice(msg, "Client Files Preserved",
             "Your client files have been successfully recovered|from the emergency backup "
             "archive.{f10}",
             "None of the data have been lost.{f7}");
      r.outcome = RestoreOutcome::Preserved;
      r.restored = m.written;
    } else {
      // The safety archive now holds the only copy of the data: keep it where the next
      // restore cannot replace it.
      std::string detail = "All client records may have been lost.";
      if (PathExists(safety)) {
        const std::string kept = KeptSafetyName(env.paths, env.clock);
        r.keptSafety = std::rename(safety.c_str(), kept.c_str()) == 0 ? kept : safety;
        detail += "|Your previous client files are kept in the archive:|" + r.keptSafety;
      }
      Notice(msg, "Fatal Error", "Unable to recover from safety backup archive.{f10}",
             detail + "{f7}");
      r.outcome = RestoreOutcome::Fatal;
    }
  }

  static_cast<void>(env.store.Open(clients));  // a failure shows its own box
  if (r.outcome != RestoreOutcome::Fatal) RemoveFile(safety);
  return r;
}

}  // namespace vt
