/*
 * Defines the reliability scenarios: each one names the files it tracks, builds their starting
 * contents under a case's program folder, and returns a list of steps that each report success as
 * a bool. A scenario's steps function opens what the steps need once, and the steps capture it by
 * value, so every step in the list works on the same open store or template set.
 * `ReportingMessages` turns each message box into one line written to a file descriptor through
 * `Reporter`. `StateOf` renders the tracked files as comparable text: database rows after an
 * integrity check, archive entries with size and CRC, or raw bytes. `RecoverAsAtStart` runs the
 * startup cleanup and recovery on a folder, and `Debris` lists the files left there that are not
 * in an allowed list.
 */
#include "scenarios.h"

#include <sqlite3.h>
#include <unistd.h>
#include <unzip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "backup/backup.h"
#include "backup/restore.h"
#include "core/client_store.h"
#include "core/clock.h"
#include "core/ini_file.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/store_messages.h"
#include "core/temp_files.h"
#include "export/csv_export.h"
#include "export/templates.h"
#include "followup/followup_scan.h"
#include "legacy/legacy_import.h"
#include "legacy/legacy_reader.h"
#include "support/store_access.h"

namespace vt::rel {
namespace fs = std::filesystem;

// Appends the newline and writes with raw `write` calls, looping because a call may take fewer
// bytes than asked. A zero or failed write ends the loop silently, so the line can be cut short.
void Reporter::Line(const std::string& text) const {
  const std::string line = text + "\n";
  size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

namespace {

// Newlines become spaces so that every box stays on a single reporter line.
std::string OneLine(std::string s) {
  std::replace(s.begin(), s.end(), '\n', ' ');
  return s;
}

}  // namespace

// Counts the box, reports the title with message and detail joined by a space, and answers 1
// whatever buttons were offered.
int ReportingMessages::MarkupMsgBox(const MarkupArgs& args) {
  ++shown;
  reporter_.Line("box " + OneLine(args.title) + ": " + OneLine(args.message + " " + args.detail));
  return 1;
}

void ReportingMessages::PlainBox(const std::string& text, const std::string& title) {
  ++shown;
  reporter_.Line("box " + OneLine(title) + ": " + OneLine(text));
}

namespace {

// Answers every question with its first button and forgets the boxes (setup and checks).
class QuietMessages : public Messages {
 public:
  int MarkupMsgBox(const MarkupArgs&) override { return 1; }
  void PlainBox(const std::string&, const std::string&) override {}
};

// Built once on first call, so every backup made in setup, steps or recovery sees the same local
// time.
const FixedClock& TheClock() {
  static const FixedClock clock(LocalTime{2024, 5, 14, 10, 30, 0});
  return clock;
}

// `exists` tells a missing or unopenable file apart from an empty one; in the missing case the
// result is an empty string.
std::string ReadAll(const std::string& path, bool& exists) {
  std::ifstream in(path, std::ios::binary);
  exists = static_cast<bool>(in);
  std::ostringstream out;
  if (exists) out << in.rdbuf();
  return out.str();
}

// Creates the parent folders first and truncates any existing file.
void WriteAll(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Deterministic record for a tag and index. For example, Rec("Old", 3) gives "Old Client 3", zip
// "62703", phone "555-1003", follow flag "1", follow date "2460003" and notes of 123 'd'
// characters (120 + 3 % 50, 'a' + 3).
ClientRecord Rec(const std::string& tag, int i) {
  ClientRecord r;
  r[Field::Client] = tag + " Client " + std::to_string(i);
  r[Field::Address] = std::to_string(i) + " Harbour Road";
  r[Field::City] = "Springfield";
  r[Field::State] = "IL";
  r[Field::Zip] = std::to_string(62700 + i);
  r[Field::Contact] = "Contact " + std::to_string(i);
  r[Field::Phone] = "555-" + std::to_string(1000 + i);
  r[Field::Email] = "c" + std::to_string(i) + "@example.com";
  r[Field::FollowFlag] = std::to_string(i % 2);
  r[Field::FollowDate] = std::to_string(2460000 + i);
  r[Field::Action] = "Call about order " + std::to_string(i);
  r[Field::Notes] = std::string(120 + i % 50, static_cast<char>('a' + i % 26));
  return r;
}

// A database of n clients tagged tag, written in one transaction.
void MakeDatabase(const std::string& path, const std::string& tag, int n) {
  // Return codes are ignored; setup goes on as if every call succeeded.
  ClientStore store;
  static_cast<void>(store.Open(path));
  static_cast<void>(store.BeginBatch());
  for (int i = 0; i < n; ++i) static_cast<void>(store.InsertQuietly(Rec(tag, i)));
  static_cast<void>(store.CommitBatch());
}

Paths PathsOf(const Case& c) { return Paths::ForAppFolder(c.App()); }

// Creates the Data and Backup folders under the program folder, plus the aside folder.
void MakeFolders(const Case& c) {
  fs::create_directories(c.App() + "Data");
  fs::create_directories(c.App() + "Backup");
  fs::create_directories(c.Aside());
}

// The store of a step list, opened once in the child.
struct Opened {
  // A reference, so the ReportingMessages handed to the steps function must outlive every step.
  ReportingMessages& messages;
  Paths paths;
  // Shared so that every copy of a step lambda that holds an Opened uses the one open store.
  std::shared_ptr<ClientStore> store;
};
// The open result is dropped; steps that care check `IsOpen` or fail on the store's own errors.
Opened OpenStore(const Case& c, ReportingMessages& messages) {
  Opened o{messages, PathsOf(c), std::make_shared<ClientStore>()};
  static_cast<void>(OpenClientStore(*o.store, messages, o.paths.ClientsPath()));
  return o;
}

// ---- the scenarios ----

Scenario SaveScenario() {
  // Fifteen pairs of steps, each pair inserting a new client and then rewriting an old one.
  Scenario s;
  s.name = "save";
  // Tracked paths are relative to the case's program folder.
  s.tracked = {{Tracked::Database, "Data/Clients.db3"}};
  s.setup = [](const Case& c) {
    MakeFolders(c);
    MakeDatabase(c.App() + "Data/Clients.db3", "Old", 60);
  };
  s.steps = [](const Case& c, ReportingMessages& m) {
    Opened o = OpenStore(c, m);
    std::vector<Step> steps;
    for (int i = 0; i < 15; ++i) {
      steps.push_back([o, i] {
        return o.store->IsOpen() &&
               SaveClient(*o.store, o.messages, Rec("New", i), false, 0, false).saved;
      });
      // Rewrites Old i with changed notes, passing true and number i + 1.
      steps.push_back([o, i] {
        ClientRecord r = Rec("Old", i);
        r[Field::Notes] = "Changed notes " + std::to_string(i);
        return o.store->IsOpen() && SaveClient(*o.store, o.messages, r, true, i + 1, false).saved;
      });
    }
    return steps;
  };
  return s;
}

// Deletes 60 clients three ways: 10 singly, 30 in one batch, and 20 by a roll forward of their
// follow dates.
Scenario DeleteScenario() {
  Scenario s;
  s.name = "delete";
  s.tracked = {{Tracked::Database, "Data/Clients.db3"}};
  s.setup = [](const Case& c) {
    MakeFolders(c);
    MakeDatabase(c.App() + "Data/Clients.db3", "Old", 60);
  };
  s.steps = [](const Case& c, ReportingMessages& m) {
    Opened o = OpenStore(c, m);
    std::vector<Step> steps;
    // One by one, as the contact form deletes ...
    for (int i = 1; i <= 10; ++i) {
      steps.push_back([o, i] {
        // A return of 0 is success; anything else is reported through `LastError`.
        if (o.store->DeleteClient(i) == 0) return true;
        o.messages.PlainBox(o.store->LastError(), "");  // what the main window shows
        return false;
      });
    }
    // ... a selection in one transaction, as the main window does ...
    steps.push_back([o] {
      if (o.store->BeginBatch() != SQLITE_OK) {
        o.messages.PlainBox(o.store->LastError(), "");
        return false;
      }
      for (int i = 11; i <= 40; ++i) {
        if (o.store->DeleteClient(i) != 0) {
          o.messages.PlainBox(o.store->LastError(), "");
          // Rolls back on the raw handle so a failed batch leaves no half-done transaction open on
          // the store; the rollback's own result is ignored.
          sqlite3_exec(test::StoreHandle(*o.store), "ROLLBACK", nullptr, nullptr, nullptr);
          return false;
        }
      }
      if (o.store->CommitBatch() == SQLITE_OK) return true;
      o.messages.PlainBox(o.store->LastError(), "");
      // The same rollback after a failed commit.
      sqlite3_exec(test::StoreHandle(*o.store), "ROLLBACK", nullptr, nullptr, nullptr);
      return false;
    });
    // ... and a roll forward of the rest, as the scan results form does.
    steps.push_back([o] {
      std::vector<int> recNums;
      for (int i = 41; i <= 60; ++i) recNums.push_back(i);
      // Moves record numbers 41 to 60 to follow date 2460500; failure comes back in the outcome
      // rather than as a box.
      const RollOutcome out = RollFollowDates(*o.store, recNums, 2460500);
      if (!out.ok) o.messages.PlainBox(out.error, "");  // what the form shows
      return out.ok;
    });
    return steps;
  };
  return s;
}

// Overwrites at most `width` characters starting at `offset`, so the record keeps its length and
// shorter text leaves trailing spaces. For example, "Imported 12" in a 50-wide field replaces 11
// spaces.
void PutLegacyText(std::string& rec, size_t offset, size_t width, const std::string& text) {
  rec.replace(offset, std::min(width, text.size()), text.substr(0, width));
}
// Stores the value little-endian, low byte first. For example, 738001 = 0x000B42D1 becomes D1 42
// 0B 00.
void PutLegacyInt(std::string& rec, size_t offset, int32_t value) {
  const auto u = static_cast<uint32_t>(value);
  for (int b = 0; b < 4; ++b) rec[offset + b] = static_cast<char>((u >> (8 * b)) & 0xFF);
}

// Five clients already in the store, plus a legacy file of 3000 fixed-size records behind a blank
// record 0.
Scenario ImportScenario() {
  Scenario s;
  s.name = "import";
  s.tracked = {{Tracked::Database, "Data/Clients.db3"}};
  s.prefixOfFinal = true;
  s.setup = [](const Case& c) {
    MakeFolders(c);
    MakeDatabase(c.App() + "Data/Clients.db3", "Old", 5);
    namespace o = legacy_offset;
    std::string file(LegacyClientRecord::kSize, ' ');  // record 0
    for (int i = 1; i <= 3000; ++i) {
      std::string rec(LegacyClientRecord::kSize, ' ');
      // Client 7 of the old file has the name of one already in the store: refused.
      PutLegacyText(rec, o::kClient, 50, i == 7 ? "Old Client 3" : "Imported " + std::to_string(i));
      // The city holds a byte outside ASCII, so the import has to convert text.
      PutLegacyText(rec, o::kCity, 30, "Caf\xE9 Town");
      PutLegacyText(rec, o::kEmail, 60, "i" + std::to_string(i) + "@example.com");
      PutLegacyInt(rec, o::kFollowFlag, i % 2);
      PutLegacyInt(rec, o::kFollowDate, 738000 + i);
      PutLegacyText(rec, o::kAction, 30, "Visit");
      PutLegacyInt(rec, o::kNotesFileNo, i);
      // Every tenth record (10, 20, … 3000) points to a notes file, so 300 notes files are written
      // to the aside folder.
      PutLegacyInt(rec, o::kHasNotesFile, i % 10 == 0 ? 1 : 0);
      if (i % 10 == 0)
        WriteAll(c.Aside() + NotesFileName(i), "Notes of " + std::to_string(i) + "\r\n\x93ok\x94");
      file += rec;
    }
    WriteAll(c.Aside() + "Clients.dat", file);
  };
  s.steps = [](const Case& c, ReportingMessages& m) {
    Opened o = OpenStore(c, m);
    const std::string source = c.Aside() + "Clients.dat";
    return std::vector<Step>{[o, source] {
      LegacyReader reader;
      // A count of zero records is treated as failure and reported with the reader's error.
      if (reader.ReadLegacyClients(source) == 0) {
        o.messages.PlainBox(reader.ReadError(), "");
        return false;
      }
      LegacyImportHooks hooks;
      // Very short intervals make the import report progress and commit many times over its 3000
      // records.
      hooks.reportInterval = std::chrono::milliseconds(1);
      hooks.commitInterval = std::chrono::milliseconds(5);
      const LegacyImportResult r = ImportLegacyClients(reader, *o.store, hooks);
      if (!r.error.empty()) o.messages.PlainBox(r.error, "");  // what the wizard shows
      // Success needs both no error and every found record processed.
      return r.error.empty() && r.processed == r.found;
    }};
  };
  return s;
}

// Exports 2000 clients over an existing older export of the same name.
Scenario ExportScenario() {
  Scenario s;
  s.name = "export";
  s.tracked = {{Tracked::File, "out/list.csv"}};
  // Folders whose stale temporaries `RecoverAsAtStart` removes after its recovery.
  s.cleanedBeforeWrite = {"out/"};
  s.setup = [](const Case& c) {
    MakeFolders(c);
    MakeDatabase(c.App() + "Data/Clients.db3", "Old", 2000);
    WriteAll(c.App() + "out/list.csv", "\"an older export\"\r\n");
  };
  s.steps = [](const Case& c, ReportingMessages& m) {
    Opened o = OpenStore(c, m);
    const std::string target = c.App() + "out/list.csv";
    return std::vector<Step>{[o, target] {
      CsvExportJob job;
      // Field numbers and header names are paired by position.
      job.fieldNumbers = {1, 3, 6, 12, 14, 16};
      job.headerNames = {"Company", "City", "Contact", "Email", "Followup Date", "Notes"};
      // Row values run from 1 to 2000, with every third one negated, e.g. 3 becomes -3 and 6
      // becomes -6.
      for (int i = 1; i <= 2000; ++i) job.rowValues.push_back(i % 3 == 0 ? -i : i);
      CsvExporter exporter(*o.store, o.messages);
      return exporter.ExportToFile(target, job) == 1;
    }};
  };
  return s;
}

// Values that differ from the ini written in setup, e.g. PrintStyle 3 against 1, so a save visibly
// changes the file.
Settings NewSettings() {
  Settings n;
  n.UserName = "Ana Lopes";
  n.UserEmail = "ana@example.com";
  n.PrintStyle = 3;
  n.BackupType = 2;
  n.BackupSequence = 4;
  n.BackupDOW = 5;
  n.EnableBackup = true;
  n.AutoNames = false;
  n.DoScan = true;
  n.ScanOnce = true;
  n.RollPastDue = true;
  n.AsktoExit = true;
  n.AutoUpdate = false;
  n.ScanDates = true;
  return n;
}

Scenario SettingsScenario() {
  Scenario s;
  s.name = "settings";
  s.tracked = {{Tracked::File, "VT3.ini"}};
  s.setup = [](const Case& c) {
    MakeFolders(c);
    // The starting ini holds a comment line and sections besides the ones the steps write.
    WriteAll(c.App() + "VT3.ini",
             "; kept as written\r\n[User]\r\nName=Someone Else\r\n[Options]\r\nPrintStyle=1\r\n"
             "Preview=0\r\n[Support]\r\nWebsite=http://example.com/\r\n[VT]\r\nLastRow=2\r\n");
  };
  s.steps = [](const Case& c, ReportingMessages& m) {
    const std::string ini = c.App() + "VT3.ini";
    // Captured as a pointer, so both steps report through the caller's object, which must outlive
    // them.
    ReportingMessages* messages = &m;
    return std::vector<Step>{[ini, messages] {
                               // The settings on disk are loaded first and passed as the baseline
                               // for the save.
                               Settings current = LoadSettings(ini);
                               if (SaveSettings(ini, NewSettings(), current)) return true;
                               messages->PlainBox("The options could not be saved.",
                                                  "");  // what the dialog shows
                               return false;
                             },
                             [ini, messages] {
                               if (WriteGeometry(ini, "VT", SavedGeometry{3, 12, 96, 40}))
                                 return true;
                               messages->PlainBox("The window's place could not be saved.", "");
                               return false;
                             }};
  };
  return s;
}

// Three templates in setup; the steps add one and delete another.
Scenario TemplatesScenario() {
  Scenario s;
  s.name = "templates";
  s.tracked = {{Tracked::File, "Data/Exports.dat"}};
  s.setup = [](const Case& c) {
    MakeFolders(c);
    // Three CRLF-ended template lines, one of them with a byte outside ASCII in its name.
    WriteAll(c.App() + "Data/Exports.dat",
             "Monthly\xD7/tmp/monthly.csv\xD7"
             "001\xB0\xD7"
             "003\xB0Town\r\n"
             "Weekly\xD7/tmp/weekly.csv\xD7"
             "012\xB0\r\n"
             "Caf\xE9 list\xD7/tmp/cafe.csv\xD7"
             "001\xB0\xD7"
             "016\xB0Remarks\r\n");
  };
  s.steps = [](const Case& c, ReportingMessages& m) {
    // Loaded once before any step runs and shared by both steps, so the second sees what the first
    // stored.
    auto t = std::make_shared<ExportTemplates>(c.App() + "Data/Exports.dat", m);
    t->LoadTemplates();
    return std::vector<Step>{[t] {
                               t->OpenTemplate("");
                               t->FieldEntriesFromSelection({"Company", "Email", "Notes"});
                               return t->StoreTemplate(0, "Quarterly", "/tmp/quarter.csv") == 1;
                             },
                             [t] {
                               // Selects index 2 before deleting by name.
                               t->CurrentTemplateIndex = 2;
                               return t->DeleteTemplate("Weekly") == 1;
                             }};
  };
  return s;
}

// Replaces an older backup archive with a new one taken after 3000 more clients were added.
Scenario BackupScenario() {
  Scenario s;
  s.name = "backup";
  s.tracked = {{Tracked::Archive, "Backup/b.zip"}, {Tracked::Database, "Data/Clients.db3"}};
  s.setup = [](const Case& c) {
    MakeFolders(c);
    const Paths paths = PathsOf(c);
    MakeDatabase(paths.ClientsPath(), "Old", 100);
    WriteAll(paths.ExportsPath,
             "Monthly\xD7/tmp/monthly.csv\xD7"
             "001\xB0\r\n");
    QuietMessages quiet;
    {
      ClientStore store;
      static_cast<void>(store.Open(paths.ClientsPath()));
      BackupEnv env{paths, store, quiet, TheClock()};
      static_cast<void>(
          BackupArchive(env, paths.BackupFolder + "b.zip", false));  // the older backup
      static_cast<void>(store.BeginBatch());
      for (int i = 0; i < 3000; ++i) static_cast<void>(store.InsertQuietly(Rec("Newer", i)));
      static_cast<void>(store.CommitBatch());
    }
  };
  s.steps = [](const Case& c, ReportingMessages& m) {
    Opened o = OpenStore(c, m);
    return std::vector<Step>{[o] {
      BackupEnv env{o.paths, *o.store, o.messages, TheClock()};
      // The backup reports success as 0.
      return BackupArchive(env, o.paths.BackupFolder + "b.zip", true) == 0;
    }};
  };
  return s;
}

// Restores an archive made from another folder's data over the current database and templates.
Scenario RestoreScenario() {
  Scenario s;
  s.name = "restore";
  s.tracked = {{Tracked::Database, "Data/Clients.db3"}, {Tracked::File, "Data/Exports.dat"}};
  s.setup = [](const Case& c) {
    MakeFolders(c);
    // The backup: another program folder's data, archived into this one's backup folder.
    const Case other{c.root + "other/"};
    MakeFolders(other);
    const Paths from = PathsOf(other);
    MakeDatabase(from.ClientsPath(), "Backed", 2500);
    WriteAll(from.ExportsPath,
             "Backed up\xD7/tmp/b.csv\xD7"
             "002\xB0\r\n");
    QuietMessages quiet;
    {
      ClientStore store;
      static_cast<void>(store.Open(from.ClientsPath()));
      BackupEnv env{from, store, quiet, TheClock()};
      // The archive is written straight into this case's backup folder.
      static_cast<void>(BackupArchive(env, c.App() + "Backup/chosen.zip", false));
    }
    // Removes the other folder, so the archive is the only copy of the backed-up data.
    fs::remove_all(other.root);
    const Paths paths = PathsOf(c);
    MakeDatabase(paths.ClientsPath(), "Current", 1500);
    WriteAll(paths.ExportsPath,
             "Current\xD7/tmp/c.csv\xD7"
             "005\xB0\r\n");
  };
  s.steps = [](const Case& c, ReportingMessages& m) {
    Opened o = OpenStore(c, m);
    return std::vector<Step>{[o] {
      BackupEnv env{o.paths, *o.store, o.messages, TheClock()};
      return RestoreBackup(env, o.paths.BackupFolder + "chosen.zip").outcome ==
             RestoreOutcome::Restored;
    }};
  };
  return s;
}

// ---- states ----

std::string DatabaseState(const std::string& path) {
  if (!fs::exists(path)) return "absent";
  sqlite3* db = nullptr;
  // Opened for writing, as the program opens it, so a journal left by a crash is rolled back.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    // `db` may be null if no handle was allocated; it is closed either way.
    const std::string why = db ? sqlite3_errmsg(db) : "cannot open";
    sqlite3_close(db);
    return "unopenable: " + why;
  }
  std::string out;
  sqlite3_stmt* st = nullptr;
  // Only the first row of the integrity check is read; an "ok" result adds nothing to the output.
  if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    if (text == nullptr || std::string(text) != "ok")
      out = "damaged: " + std::string(text ? text : "?") + "\n";
  } else {
    out = "damaged: " + std::string(sqlite3_errmsg(db)) + "\n";
  }
  sqlite3_finalize(st);
  // Every column is read as text, with NULL shown as empty and each value followed by '|', one
  // line per row in RecNum order so two states can be compared exactly.
  if (sqlite3_prepare_v2(db, "SELECT * FROM Clients ORDER BY RecNum", -1, &st, nullptr) ==
      SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW) {
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        const auto* v = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
        out += v ? v : "";
        out += '|';
      }
      out += '\n';
    }
  } else {
    out += "no client list: " + std::string(sqlite3_errmsg(db)) + "\n";
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

// Lists each archive entry as its name, uncompressed size and CRC32, computed by reading the whole
// entry.
std::string ArchiveState(const std::string& path) {
  if (!fs::exists(path)) return "absent";
  unzFile zip = unzOpen64(path.c_str());
  if (zip == nullptr) return "not an archive";
  std::string out;
  int rc = unzGoToFirstFile(zip);
  while (rc == UNZ_OK) {
    char name[512];
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
        unzOpenCurrentFile(zip) != UNZ_OK) {
      out += "unreadable entry\n";
      break;
    }
    char buf[65536];
    // The zlib starting CRC value, so each entry's CRC is computed from scratch.
    uLong crc = crc32(0, nullptr, 0);
    uint64_t size = 0;
    int n;
    while ((n = unzReadCurrentFile(zip, buf, sizeof buf)) > 0) {
      crc = crc32(crc, reinterpret_cast<Bytef*>(buf), static_cast<uInt>(n));
      size += static_cast<uint64_t>(n);
    }
    // A read of 0 marks the end of the data and a negative one an error; an error or a failed
    // close marks the entry DAMAGED.
    const bool ok = n == 0 && unzCloseCurrentFile(zip) == UNZ_OK;
    out += std::string(name) + " " + std::to_string(size) + " " + std::to_string(crc) +
           (ok ? "" : " DAMAGED") + "\n";
    rc = unzGoToNextFile(zip);
  }
  // After a normal walk `rc` is end-of-list, and after the unreadable-entry break it is still
  // UNZ_OK, so this line only reports a failed move to the next entry.
  if (rc != UNZ_END_OF_LIST_OF_FILE && rc != UNZ_OK) out += "damaged directory\n";
  unzClose(zip);
  return out;
}

}  // namespace

// Built once on first use, in a fixed order.
const std::vector<Scenario>& Scenarios() {
  static const std::vector<Scenario> all = {
      SaveScenario(),     DeleteScenario(),    ImportScenario(), ExportScenario(),
      SettingsScenario(), TemplatesScenario(), BackupScenario(), RestoreScenario()};
  return all;
}

// Concatenates a "== path" header and the rendered content for each tracked file in the listed
// order, each section ending with a blank line.
std::string StateOf(const Scenario& s, const std::string& app) {
  std::string out;
  for (const TrackedFile& t : s.tracked) {
    out += "== " + t.path + "\n";
    const std::string path = app + t.path;
    switch (t.kind) {
      case Tracked::Database: out += DatabaseState(path); break;
      case Tracked::Archive: out += ArchiveState(path); break;
      case Tracked::File: {
        bool exists = false;
        const std::string bytes = ReadAll(path, exists);
        out += exists ? bytes : std::string("absent");
        break;
      }
    }
    out += "\n";
  }
  return out;
}

// Order matters: cleanup, then recovery from the safety archive, then one open and close of the
// client store, and finally removal of stale temporaries in the scenario's listed folders.
void RecoverAsAtStart(const Scenario& s, const std::string& app) {
  const Paths paths = Paths::ForAppFolder(app);
  QuietMessages quiet;  // "bring the files back"
  ClientStore store;
  BackupEnv env{paths, store, quiet, TheClock()};
  StartupCleanup(paths);
  RecoverFromSafetyArchive(env);
  static_cast<void>(store.Open(paths.ClientsPath()));
  store.Close();
  for (const std::string& folder : s.cleanedBeforeWrite) RemoveStaleTemporaries(app + folder);
}

// Sorted paths, relative to the folder, of every non-directory entry below it. Iteration errors go
// to `ec` and end the walk instead of throwing.
std::vector<std::string> FilesBelow(const std::string& app) {
  std::vector<std::string> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(app, ec); it != fs::end(it); it.increment(ec)) {
    if (!it->is_directory()) files.push_back(fs::relative(it->path(), app).string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Space-prefixed relative paths not found by exact string match in `allowed`; an empty result
// means nothing unexpected was found.
std::string Debris(const std::string& app, const std::vector<std::string>& allowed) {
  std::string out;
  for (const std::string& f : FilesBelow(app)) {
    if (std::find(allowed.begin(), allowed.end(), f) == allowed.end()) out += " " + f;
  }
  return out;
}

}  // namespace vt::rel
