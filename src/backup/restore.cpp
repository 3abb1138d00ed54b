#include "backup/restore.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#include "backup/archive.h"
#include "backup/backup_names.h"
#include "backup/file_ops.h"
#include "core/client_file.h"
#include "core/form_names.h"

namespace vt {
namespace {

constexpr const char* kBackupForm = form_name::kBackup;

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

// What SQLite may keep beside the database; the store must be closed (and has left none when it
// closed cleanly). None may stay beside another database renamed into place.
void RemoveSidecars(const std::string& clients) {
  for (const char* tail : {"-wal", "-shm", "-journal"}) RemoveFile(clients + tail);
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// Why the extracted files cannot replace the current ones; "" when they can.
std::string Unusable(const ExtractResult& x) {
  if (!x.opened || x.sameNames || x.refused > 0)
    return x.reason.empty() ? "The archive cannot be read." : x.reason;
  if (x.clientsTemp.empty()) return std::string("The archive holds no client database.");
  const ClientFileCheck check = CheckClientFile(x.clientsTemp);
  switch (check.problem) {
    case ClientFileProblem::None: return "";
    case ClientFileProblem::NotADatabase:
      return "The client file in the archive is not a database (" + check.detail + ").";
    case ClientFileProblem::Damaged:
      return "The client database in the archive is damaged (" + check.detail + ").";
    case ClientFileProblem::NoClientsTable:
      return "The database in the archive holds no client list.";
    case ClientFileProblem::MissingColumns:
      return "The client list in the archive has no column " + check.detail + ".";
  }
  return "The archive cannot be read.";
}

enum class Swap { Done, Untouched, Partly, Stopped };

// Renames checked temporaries over the data files, the database first; the old templates file,
// when there is no new one, is removed last. The store must be closed. error: the errno of a
// failed step.
Swap SwapIn(const Paths& paths, ExtractResult& x, const std::function<bool(RestoreStep)>& stopAfter,
            int& error) {
  const std::string clients = paths.ClientsPath();
  RemoveSidecars(clients);
  if ((error = CommitTemp(x.clientsTemp, clients)) != 0) return Swap::Untouched;
  x.clientsTemp.clear();
  if (stopAfter(RestoreStep::HalfSwapped)) return Swap::Stopped;
  if (!x.exportsTemp.empty()) {
    if ((error = CommitTemp(x.exportsTemp, paths.ExportsPath)) != 0) return Swap::Partly;
    x.exportsTemp.clear();
  } else if (!RemoveFile(paths.ExportsPath)) {
    error = errno;
    return Swap::Partly;
  }
  return Swap::Done;
}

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
    if (!env.store.IsOpen()) env.store.Open(clients);
    return r;
  }
  if (stopAfter(RestoreStep::SafetyWritten)) {
    r.outcome = RestoreOutcome::Interrupted;
    return r;
  }

  // The backup's files go into temporaries beside the data files, which stay as they are.
  ExtractOptions xo;
  xo.maxFileBytes = options.maxFileBytes;
  xo.freeSpace = options.freeSpace;
  xo.progress = [&](uint64_t) {
    if (options.progress) options.progress();
  };
  ExtractResult x = ExtractArchive(archive, env.paths.DataFolder, xo);
  std::string why = Unusable(x);
  bool partly = false;  // the data files were replaced in part
  if (why.empty()) {
    if (stopAfter(RestoreStep::Extracted)) {
      r.outcome = RestoreOutcome::Interrupted;
      return r;
    }
    env.store.Close();
    int error = 0;
    const Swap swap = SwapIn(env.paths, x, stopAfter, error);
    if (swap == Swap::Stopped) {
      r.outcome = RestoreOutcome::Interrupted;
      return r;
    }
    if (swap == Swap::Done) {
      env.store.Open(clients);
      Notice(msg, "Restoration Complete", "Client list files have been restored from the file:{f7}",
             archive + "{f7,t4}");
      r.outcome = RestoreOutcome::Restored;
      r.restored = x.written;
      RemoveFile(safety);
      return r;
    }
    why = std::string("The files could not be put in place: ") + std::strerror(error) + ".";
    partly = swap == Swap::Partly;
  }
  DiscardExtracted(x);
  Notice(msg, "Restoration Failed", "Unable to restore files from the backup:|" + archive + "{f10}",
         why + "{f7}");

  // Nothing was replaced: the current files are still in place. Otherwise they come back from
  // the safety archive, written a moment ago from the user's own files (so without limits).
  bool preserved = !partly;
  if (partly) {
    ExtractOptions so;
    so.maxFileBytes = std::numeric_limits<uint64_t>::max();
    so.freeSpace = [](const std::string&) { return std::numeric_limits<uint64_t>::max(); };
    ExtractResult m = ExtractArchive(safety, env.paths.DataFolder, so);
    int error = 0;
    preserved = Unusable(m).empty() &&
                SwapIn(
                    env.paths, m, [](RestoreStep) { return false; }, error) == Swap::Done;
    DiscardExtracted(m);
  }
  if (preserved) {
    Notice(msg, "Client Files Preserved",
           "Your client files have been successfully recovered|from the emergency backup "
           "archive.{f10}",
           "None of the data have been lost.{f7}");
    r.outcome = RestoreOutcome::Preserved;
    r.restored = 1 + (PathExists(env.paths.ExportsPath) ? 1 : 0);  // the data files in place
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

  if (!env.store.IsOpen()) env.store.Open(clients);
  if (r.outcome != RestoreOutcome::Fatal) RemoveFile(safety);
  return r;
}

}  // namespace vt
