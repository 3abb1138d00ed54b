#pragma once
// Backing the data files up into a zip archive.
#include <string>

#include "core/client_store.h"
#include "core/clock.h"
#include "core/messages.h"
#include "core/paths.h"

namespace vt {

// What the backup and the restore work with; the program passes its own members.
struct BackupEnv {
  const Paths& paths;
  ClientStore& store;
  Messages& messages;
  const Clock& clock;
};

// Writes DataFolder's "Clients.db3" and, when present, "Exports.dat" into a new archive at
// zipPath (entries "Data/Clients.db3" and "Data/Exports.dat"). The store is checkpointed and
// closed while its file is read and opened again in every case. Returns 0, 53 when
// "Clients.db3" is missing (never shown), -18 when the archive cannot be created, or a file-error
// code; with showErrors a failure with the database file or the archive is shown as
// "Backup Error". A failed backup leaves no archive behind and any older file at zipPath as it
// was.
[[nodiscard]] int BackupArchive(BackupEnv& env, const std::string& zipPath, bool showErrors);

// Whether path must not take a backup: a data file, anything in the data folder, or the
// restore's safety archive; a "Backup Error" box says why. A backup never replaces its source.
bool RefusedBackupTarget(BackupEnv& env, const std::string& path);

// The backup page's "&Backup": refuses a target that is one of its sources, asks before replacing
// an existing file, writes the archive, records "LastBackup" and "LastDate" and shows "Backup
// Complete". true when the form should close (the backup is done); false leaves it open (declined,
// or the error has been shown).
bool RunBackup(BackupEnv& env, const std::string& path);

}  // namespace vt
