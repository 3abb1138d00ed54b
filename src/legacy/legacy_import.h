#pragma once
// Taking the previous version's clients into the client store.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "core/client_record.h"
#include "legacy/legacy_reader.h"

namespace vt {

class ClientStore;
class ActivityStore;

// How often the import reports progress (and so how often the wizard can pump events).
constexpr std::chrono::milliseconds kDefaultImportReportInterval{50};
// How often, at most, it commits the clients inserted so far.
constexpr std::chrono::milliseconds kDefaultImportCommitInterval{1000};

// What the import tells its caller while it runs.
//
// Reporting is throttled by the steady clock, not by the program's Clock: after a record,
// the import reports when at least reportInterval has passed since the last report, and
// always after the last record. A report calls `inserted` (when the running count changed
// since the last report) and then `record` with i and n. A reportInterval of zero reports
// after every record, so `inserted` is then called after each successful insert.
//
// The clients go in through one prepared insert inside transactions. A report first commits
// the open transaction when commitInterval has passed since the last commit, so a fast
// import commits a handful of times while a slow one never holds more than about
// commitInterval of work uncommitted. Everything is committed before the last report and
// before `finish`. A refused client fails only its own statement.
//
// Any hook, or an event handler that a hook lets run, may set `cancel`: the import stops
// before the next record, commits what it inserted and calls `finish`.
struct LegacyImportHooks {
  std::function<void()> start;
  std::function<void(int inserted)> inserted;
  std::function<void(int i, int n)> record;
  std::function<void()> finish;
  std::chrono::milliseconds reportInterval = kDefaultImportReportInterval;
  std::chrono::milliseconds commitInterval = kDefaultImportCommitInterval;
  bool cancel = false;
  // Each imported client gets an "Imported" entry in this history, inside the same batch.
  ActivityStore* history = nullptr;
};

struct LegacyImportResult {
  int found = 0;      // client records in the list
  int processed = 0;  // records taken in hand (less than found after a cancel or an error)
  int inserted = 0;   // clients now in the store
  int refused = 0;    // refused by the store, above all duplicate names
  bool cancelled = false;
  // A store failure other than a refused client (disk full, read-only file, ...) stops the
  // import; the clients committed before it stay. "" when none.
  std::string error;
  // Notes files that exist but were not read (not a file, too large, unreadable), one
  // sentence each. A missing notes file is not a problem and is not listed.
  std::vector<std::string> notesProblems;
};

// Converts one legacy record. notesFolder is the folder of Clients.dat ("" reads no notes);
// a notes file that exists but cannot be taken adds a sentence to notesProblems.
ClientRecord ConvertLegacyRecord(LegacyReader& reader, const LegacyClientRecord& r,
                                 const std::string& notesFolder,
                                 std::vector<std::string>* notesProblems = nullptr);

// Reads a notes file whole. Missing: empty notes, no problem. Not a file, larger than
// kMaxNotesFileBytes or unreadable: empty notes and a problem sentence. The bytes are decoded
// from Windows-1252 with their line breaks; NUL bytes are dropped.
std::string ReadLegacyNotes(const std::string& path, std::string* problem);

// Inserts clients 1 to n of the reader's list as new clients, in order. Clients refused by
// the store are skipped and counted. The notes files are looked for beside the file the
// list was read from.
LegacyImportResult ImportLegacyClients(LegacyReader& reader, ClientStore& store,
                                       LegacyImportHooks& hooks);

}  // namespace vt
