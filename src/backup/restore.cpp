#include "backup/restore.h"

#include <dirent.h>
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
#include "msgbox/markup.h"

namespace vt {
namespace {

constexpr const char* kBackupForm = form_name::kBackup;

int Box(Messages& messages, const std::string& title, const std::string& message,
        const std::string& detail, const std::string& buttons, int preset,
        const std::string& parent = kBackupForm) {
  MarkupArgs a;
  a.parent = parent;
  a.title = title;
  a.message = message;
  a.detail = detail;
  a.buttons = buttons;
  a.preset = preset;
  a.style = "C";
  return messages.MarkupMsgBox(a);
}

void Notice(Messages& messages, const std::string& title, const std::string& message,
            const std::string& detail, const std::string& parent = kBackupForm) {
  Box(messages, title, message, detail, "&OK{G,f7}", 1, parent);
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
// when there is no new one, is removed last. Both temporaries are flushed to disk before the
// first rename, so a full disk or a failing device stops the swap before anything is replaced.
// The store must be closed. error: the errno of a failed step.
Swap SwapIn(const Paths& paths, ExtractResult& x, const std::function<bool(RestoreStep)>& stopAfter,
            int& error) {
  const std::string clients = paths.ClientsPath();
  if ((error = SyncFile(x.clientsTemp)) != 0) return Swap::Untouched;
  if (!x.exportsTemp.empty() && (error = SyncFile(x.exportsTemp)) != 0) return Swap::Untouched;
  RemoveSidecars(clients);
  if ((error = RenameInto(x.clientsTemp, clients)) != 0) return Swap::Untouched;
  x.clientsTemp.clear();
  if (stopAfter(RestoreStep::HalfSwapped)) return Swap::Stopped;
  if (!x.exportsTemp.empty()) {
    if ((error = RenameInto(x.exportsTemp, paths.ExportsPath)) != 0) return Swap::Partly;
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
    if (!env.store.IsOpen()) static_cast<void>(env.store.Open(clients));  // shows its failure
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
      // The safety archive goes first: found at the next start, it would offer the old files.
      RemoveFile(safety);
      static_cast<void>(env.store.Open(clients));  // a failure to open shows its own box
      Notice(msg, "Restoration Complete", "Client list files have been restored from the file:{f7}",
             MarkupLiteral(archive) + "{f7,t4}");
      r.outcome = RestoreOutcome::Restored;
      r.restored = x.written;
      return r;
    }
    why = std::string("The files could not be put in place: ") + std::strerror(error) + ".";
    partly = swap == Swap::Partly;
  }
  DiscardExtracted(x);
  Notice(msg, "Restoration Failed",
         "Unable to restore files from the backup:|" + MarkupLiteral(archive) + "{f10}",
         MarkupLiteral(why) + "{f7}");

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
      detail +=
          "|Your previous client files are kept in the archive:|" + MarkupLiteral(r.keptSafety);
    }
    Notice(msg, "Fatal Error", "Unable to recover from safety backup archive.{f10}",
           detail + "{f7}");
    r.outcome = RestoreOutcome::Fatal;
  }

  // A failure to open shows its own box.
  if (!env.store.IsOpen()) static_cast<void>(env.store.Open(clients));
  if (r.outcome != RestoreOutcome::Fatal) RemoveFile(safety);
  return r;
}

namespace {

// The newest kept safety archive ("*-Safety.zip") in the backup folder; "" when there is none.
std::string NewestKeptSafety(const Paths& paths) {
  DIR* dir = opendir(paths.BackupFolder.c_str());
  if (dir == nullptr) return "";
  std::string newest;
  struct timespec newestTime {};
  const std::string tail = "-Safety.zip";
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name.size() <= tail.size() || name.compare(name.size() - tail.size(), tail.size(), tail))
      continue;
    struct stat st;
    const std::string path = paths.BackupFolder + name;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (newest.empty() || st.st_mtim.tv_sec > newestTime.tv_sec ||
        (st.st_mtim.tv_sec == newestTime.tv_sec && st.st_mtim.tv_nsec > newestTime.tv_nsec)) {
      newest = path;
      newestTime = st.st_mtim;
    }
  }
  closedir(dir);
  return newest;
}

}  // namespace

SafetyRecovery RecoverFromSafetyArchive(BackupEnv& env) {
  Messages& msg = env.messages;
  const std::string parent = msg.CurrentForm();  // start-up: the main window, when it is there
  const std::string safety = SafetyArchivePath(env.paths);
  const bool haveDatabase = PathExists(env.paths.ClientsPath());
  std::string archive;
  if (IsRegularFile(safety)) {
    archive = safety;
  } else if (!haveDatabase) {
    archive = NewestKeptSafety(env.paths);
  }
  if (archive.empty()) return SafetyRecovery::NothingFound;

  const std::string when = [&] {
    struct stat st;
    if (stat(archive.c_str(), &st) != 0) return std::string();
    const FileStamp t = LocalStamp(st.st_mtime);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute);
    return std::string(text);
  }();
  int answer;
  if (haveDatabase) {
    answer =
        Box(msg, "Restore Interrupted", "A restore of client files did not finish.{f10}",
            "The client files as they were before it (" + when + ") are kept in:|" +
                MarkupLiteral(archive) + "|Bring them back, or keep the files now in place?{f7}",
            "*{G,f7}|&Bring Them Back|&Keep Current Files", 1, parent);
  } else {
    answer = Box(msg, "Client Files Missing",
                 "There is no client database in|" + MarkupLiteral(env.paths.DataFolder) + "{f10}",
                 "A safety archive of " + when + " holds client files:|" + MarkupLiteral(archive) +
                     "|Bring those clients back, or start with an empty list?{f7}",
                 "*{G,f7}|&Bring Them Back|Start &Empty", 1, parent);
  }
  // The safety archive is never deleted unused: set aside, it stays where the next restore
  // cannot replace it.
  auto setAside = [&] {
    if (archive != safety) return archive;
    const std::string kept = KeptSafetyName(env.paths, env.clock);
    return std::rename(safety.c_str(), kept.c_str()) == 0 ? kept : safety;
  };
  if (answer != 1) {
    setAside();
    return SafetyRecovery::Declined;
  }

  env.store.Close();
  ExtractOptions so;
  so.maxFileBytes = std::numeric_limits<uint64_t>::max();
  ExtractResult x = ExtractArchive(archive, env.paths.DataFolder, so);
  std::string why = Unusable(x);
  if (why.empty()) {
    int error = 0;
    const Swap swap = SwapIn(
        env.paths, x, [](RestoreStep) { return false; }, error);
    if (swap == Swap::Done) {
      if (archive == safety) RemoveFile(safety);
      Notice(msg, "Restoration Complete", "Client list files have been restored from the file:{f7}",
             MarkupLiteral(archive) + "{f7,t4}", parent);
      return SafetyRecovery::Restored;
    }
    why = std::string("The files could not be put in place: ") + std::strerror(error) + ".";
  }
  DiscardExtracted(x);
  const std::string kept = setAside();
  Notice(msg, "Restoration Failed",
         "Unable to restore files from the safety archive:|" + MarkupLiteral(kept) + "{f10}",
         MarkupLiteral(why) + "|The archive is kept.{f7}", parent);
  return SafetyRecovery::Failed;
}

}  // namespace vt
