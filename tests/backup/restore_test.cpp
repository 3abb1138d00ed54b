// Restoring from an archive: the outcomes, hostile and broken archives, and interruptions after
// each step, always with the user's data recoverable.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "backup/backup.h"
#include "backup/backup_names.h"
#include "backup/extract.h"
#include "backup/file_ops.h"
#include "backup/restore.h"
#include "backup_support.h"
#include "core/client_file.h"

namespace vt::test {
namespace {

constexpr int kYes = 1, kNo = 2, kOk = 1, kClosed = 99;

// The two data files as bytes; nullopt when a file is absent.
struct DataFiles {
  std::optional<std::string> clients, exports;
  bool operator==(const DataFiles&) const = default;
};

DataFiles ReadData(const Paths& paths) {
  DataFiles d;
  if (Exists(paths.ClientsPath())) d.clients = ReadFile(paths.ClientsPath());
  if (Exists(paths.ExportsPath)) d.exports = ReadFile(paths.ExportsPath);
  return d;
}

// A program folder whose data were backed up to good.zip and then changed.
class RestoreTest : public ::testing::Test {
 protected:
  void SetUp() override { Prepare(pf); }

  void Prepare(ProgramFolder& f) {
    f.AddClient("Acme", "Springfield");
    f.AddClient("Bolt & Nut", "Shelbyville");
    WriteFile(f.paths.ExportsPath,
              "Mailing\xD7"
              "Client\xB0"
              "City\r\n");
    SetMTime(f.paths.ClientsPath(), LocalTimeOf(2009, 2, 27, 17, 45, 12));
    SetMTime(f.paths.ExportsPath, LocalTimeOf(2008, 11, 3, 8, 5, 0));
    BackupEnv env = f.Env();
    ASSERT_EQ(BackupArchive(env, Good(f), false), 0);
    backedUp = ReadData(f.paths);
    // Changes after the backup: these are the current data a failed restore must keep.
    f.AddClient("Zed Ltd");
    WriteFile(f.paths.ExportsPath,
              "Phones\xD7"
              "Phone\xB0"
              "Phone\r\n");
    current = ReadData(f.paths);
    ASSERT_NE(current, backedUp);
  }
  static std::string Good(const ProgramFolder& f) { return f.paths.BackupFolder + "good.zip"; }

  RestoreResult Restore(ProgramFolder& f, const std::string& zip, const RestoreOptions& o = {}) {
    BackupEnv env = f.Env();
    return RestoreBackup(env, zip, o);
  }

  ProgramFolder pf;
  DataFiles backedUp, current;
};

TEST_F(RestoreTest, archiveOfTheBackupComesBackExactly) {
  pf.messages.Answer({kYes, kOk});
  const RestoreResult r = Restore(pf, Good(pf));
  EXPECT_EQ(r.outcome, RestoreOutcome::Restored);
  EXPECT_EQ(r.restored, 2);
  EXPECT_EQ(ReadData(pf.paths), backedUp);
  EXPECT_EQ(MTime(pf.paths.ClientsPath()), LocalTimeOf(2009, 2, 27, 17, 45, 12));
  EXPECT_EQ(MTime(pf.paths.ExportsPath), LocalTimeOf(2008, 11, 3, 8, 5, 0));
  EXPECT_TRUE(pf.store.IsOpen());
  EXPECT_EQ(pf.ClientNames(), (std::vector<std::string>{"Acme", "Bolt & Nut"}));
  EXPECT_FALSE(Exists(SafetyArchivePath(pf.paths)));

  ASSERT_EQ(pf.messages.boxes.size(), 2u);
  const MarkupArgs& ask = pf.messages.boxes[0];
  EXPECT_EQ(ask.parent, "BU");
  EXPECT_EQ(ask.title, "Restore Database");
  EXPECT_EQ(ask.message, "Restore the selected client backup files?{f7}");
  EXPECT_EQ(ask.detail, "Warning! Current client files will be replaced!{f10,t4}");
  EXPECT_EQ(ask.buttons, "*{G,f7}|&Yes, Restore Files|&No, Don't Proceed");
  EXPECT_EQ(ask.preset, 2);
  EXPECT_EQ(ask.style, "C");
  const MarkupArgs& done = pf.messages.boxes[1];
  EXPECT_EQ(done.parent, "BU");
  EXPECT_EQ(done.title, "Restoration Complete");
  EXPECT_EQ(done.message, "Client list files have been restored from the file:{f7}");
  EXPECT_EQ(done.detail, Good(pf) + "{f7,t4}");
  EXPECT_EQ(done.buttons, "&OK{G,f7}");
  EXPECT_EQ(done.preset, 1);
}

TEST_F(RestoreTest, declinedChangesNothing) {
  for (int answer : {kNo, kClosed}) {
    pf.messages.Answer({answer});
    const RestoreResult r = Restore(pf, Good(pf));
    EXPECT_EQ(r.outcome, RestoreOutcome::Cancelled);
    EXPECT_EQ(r.restored, 0);
  }
  EXPECT_EQ(pf.messages.boxes.size(), 2u);
  EXPECT_EQ(ReadData(pf.paths), current);
  EXPECT_FALSE(Exists(SafetyArchivePath(pf.paths)));
  EXPECT_TRUE(pf.store.IsOpen());
}

TEST_F(RestoreTest, archiveWithoutExportsFileRestoresTheDatabase) {
  const std::string zip = pf.root() + "db-only.zip";
  WriteZip(zip, {{"Data/Clients.db3", *backedUp.clients}});
  pf.messages.Answer({kYes, kOk});
  const RestoreResult r = Restore(pf, zip);
  EXPECT_EQ(r.outcome, RestoreOutcome::Restored);
  EXPECT_EQ(r.restored, 1);
  EXPECT_EQ(ReadData(pf.paths), (DataFiles{backedUp.clients, std::nullopt}));
}

TEST_F(RestoreTest, archiveOfEarlierWindowsInstallation) {
  const std::string zip = pf.root() + "old.zip";
  WriteZip(zip, {{"C:\\Program Files\\Ventaro\\Data\\", ""},
                 {"C:\\Program Files\\Ventaro\\Data\\Clients.db3", *backedUp.clients},
                 {"C:\\Program Files\\Ventaro\\Help\\VT3Help.chm", "help"},
                 {"C:\\Program Files\\Ventaro\\Data\\Exports.dat", *backedUp.exports}});
  pf.messages.Answer({kYes, kOk});
  const RestoreResult r = Restore(pf, zip);
  EXPECT_EQ(r.outcome, RestoreOutcome::Restored);
  EXPECT_EQ(r.restored, 2);
  EXPECT_EQ(ReadData(pf.paths), backedUp);
  EXPECT_EQ(MTime(pf.paths.ClientsPath()), LocalTimeOf(2008, 6, 15, 12, 34, 56));
  // Nothing is written where the names lead.
  EXPECT_FALSE(Exists("C:\\Program Files\\Ventaro\\Data\\Clients.db3"));
  EXPECT_FALSE(Exists(pf.paths.AppFolder + "Help"));
  EXPECT_FALSE(Exists(pf.paths.DataFolder + "VT3Help.chm"));
}

// Archives that yield no usable client database: the current files stay, and the box says why.
TEST_F(RestoreTest, unusableArchivesPreserveTheCurrentFiles) {
  const std::string megabytes(4 << 20, '\0');
  const std::string junk = "these bytes are no database at all";
  // A sound database with a table of another name, and one whose Clients table lacks columns.
  const std::string noClients = DatabaseBytes(pf.root(), "CREATE TABLE Customers (Name TEXT);");
  const std::string fewColumns =
      DatabaseBytes(pf.root(),
                    "CREATE TABLE Clients (RecNum INTEGER PRIMARY KEY, Client TEXT, City TEXT);"
                    "INSERT INTO Clients VALUES (1, 'Acme', 'Springfield');");
  using Entries = std::vector<ZipEntry>;
  struct Case {
    const char* what;
    const char* why;  // in the detail of "Restoration Failed"
    std::function<void(const std::string& zip, const DataFiles& good)> make;
  };
  auto zipOf = [](std::function<Entries(const DataFiles&)> entries) {
    return
        [entries](const std::string& zip, const DataFiles& good) { WriteZip(zip, entries(good)); };
  };
  const std::vector<Case> cases = {
      {"missing", "cannot be opened as a zip archive", [](const std::string&, const DataFiles&) {}},
      {"not a zip archive", "cannot be opened as a zip archive",
       [](const std::string& zip, const DataFiles&) { WriteFile(zip, "PK but not really"); }},
      {"empty archive", "", zipOf([](const DataFiles&) { return Entries{}; })},
      {"cut short", "",
       [](const std::string& zip, const DataFiles& good) {
         WriteZip(zip, {{"Data/Clients.db3", *good.clients}});
         const std::string all = ReadFile(zip);
         WriteFile(zip, all.substr(0, all.size() / 2));
       }},
      {"other files only", "no client database", zipOf([](const DataFiles& good) {
         return Entries{{"Data/clients.db3.old", *good.clients}, {"Data/Clients.db3.bak", "x"}};
       })},
      {"empty database entry", "no client database", zipOf([](const DataFiles& good) {
         return Entries{{"Data/Clients.db3", ""}, {"Data/Exports.dat", *good.exports}};
       })},
      {"templates without database", "no client database", zipOf([](const DataFiles& good) {
         return Entries{{"Data/Exports.dat", *good.exports}};
       })},
      // What is extracted must be a usable client database.
      {"junk bytes as the database", "not a database", zipOf([&](const DataFiles& good) {
         return Entries{{"Data/Clients.db3", junk}, {"Data/Exports.dat", *good.exports}};
       })},
      {"junk under a Windows name", "not a database", zipOf([&](const DataFiles&) {
         return Entries{{"C:\\Data\\Clients.db3", junk}};
       })},
      {"database cut in half", "damaged", zipOf([](const DataFiles& good) {
         return Entries{{"Data/Clients.db3", good.clients->substr(0, good.clients->size() / 2)}};
       })},
      {"database without a Clients table", "no client list", zipOf([&](const DataFiles&) {
         return Entries{{"Data/Clients.db3", noClients}};
       })},
      {"Clients table without the columns read", "no column Address", zipOf([&](const DataFiles&) {
         return Entries{{"Data/Clients.db3", fewColumns}};
       })},
      // Two entries with one base name: which one was meant cannot be known.
      {"good database followed by junk of the same name", "more than one file named",
       zipOf([&](const DataFiles& good) {
         return Entries{{"Data/Clients.db3", *good.clients}, {"Data/Clients.db3", junk}};
       })},
      {"good database followed by junk leading upwards", "more than one file named",
       zipOf([&](const DataFiles& good) {
         return Entries{{"Data/Clients.db3", *good.clients}, {"../Clients.db3", junk}};
       })},
      {"good database followed by junk with a drive letter", "more than one file named",
       zipOf([&](const DataFiles& good) {
         return Entries{{"Data/Clients.db3", *good.clients}, {"C:\\Data\\Clients.db3", junk}};
       })},
      {"same name in another case", "more than one file named", zipOf([&](const DataFiles& good) {
         return Entries{{"Data/CLIENTS.DB3", junk}, {"Data/Clients.db3", *good.clients}};
       })},
      {"two templates files", "more than one file named", zipOf([](const DataFiles& good) {
         return Entries{{"Data/Clients.db3", *good.clients},
                        {"Data/Exports.dat", *good.exports},
                        {"Old/exports.DAT", "x"}};
       })},
      {"two other files of one name", "more than one file named", zipOf([](const DataFiles& good) {
         return Entries{
             {"Data/Clients.db3", *good.clients}, {"a/readme.txt", "1"}, {"b\\README.txt", "2"}};
       })},
      {"zip slip", "", zipOf([](const DataFiles& good) {
         return Entries{{"../../Clients.db3", *good.clients},
                        {"Data/../../../Exports.dat", *good.exports}};
       })},
      {"zip slip beside a sound entry", "outside its folder", zipOf([](const DataFiles& good) {
         return Entries{{"Data/Clients.db3", *good.clients}, {"../Exports.dat", *good.exports}};
       })},
      {"bomb declaring its size", "too large", zipOf([&](const DataFiles&) {
         return Entries{{"Data/Clients.db3", megabytes}};
       })},
      {"bomb understating its size", "more data than the archive declares",
       zipOf([&](const DataFiles&) {
         return Entries{{"Data/Clients.db3", megabytes, /*claimedSize=*/4096}};
       })},
      {"damaged checksum", "damaged", zipOf([](const DataFiles& good) {
         return Entries{{"Data/Clients.db3", *good.clients, -1, /*claimedCrc=*/12345}};
       })},
      {"second entry damaged after the first was written", "Exports.dat is damaged",
       zipOf([](const DataFiles& good) {
         return Entries{{"Data/Clients.db3", *good.clients},
                        {"Data/Exports.dat", *good.exports, -1, /*claimedCrc=*/1}};
       })},
      {"encrypted", "encrypted", zipOf([](const DataFiles& good) {
         return Entries{{"Data/Clients.db3", *good.clients, -1, -1, /*encrypted=*/true}};
       })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramFolder f;
    Prepare(f);
    const std::string zip = f.root() + "bad.zip";
    c.make(zip, backedUp);
    f.messages.Answer({kYes, kOk, kOk});
    RestoreOptions o;
    o.maxFileBytes = 1 << 20;
    const RestoreResult r = Restore(f, zip, o);
    EXPECT_EQ(r.outcome, RestoreOutcome::Preserved);
    EXPECT_EQ(r.restored, 2);
    ASSERT_EQ(f.messages.Titles(),
              (std::vector<std::string>{"Restore Database", "Restoration Failed",
                                        "Client Files Preserved"}));
    EXPECT_NE(f.messages.boxes[1].detail.find(c.why), std::string::npos)
        << f.messages.boxes[1].detail;
    EXPECT_EQ(ReadData(f.paths), current);
    EXPECT_TRUE(f.store.IsOpen());
    EXPECT_EQ(f.ClientNames(), (std::vector<std::string>{"Acme", "Bolt & Nut", "Zed Ltd"}));
    EXPECT_FALSE(Exists(SafetyArchivePath(f.paths)));
    for (const std::string& outside :
         {f.root() + "Clients.db3", f.root() + "Exports.dat", f.paths.AppFolder + "Clients.db3",
          f.paths.AppFolder + "Exports.dat"})
      EXPECT_FALSE(Exists(outside)) << outside;
    // Only the data files (no temporary leftovers) are in the data folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f.paths.DataFolder),
                            std::filesystem::directory_iterator()),
              2);
  }
}

// Sizes are held to before anything is inflated: the declared size against the free space
// of the data folder's disk, the inflated bytes against the declared size.
TEST_F(RestoreTest, oversizedEntriesAreRefusedBeforeTheDiskFills) {
  constexpr uint64_t kGiB = 1ull << 30;
  const std::string honest = pf.root() + "honest.zip", lying = pf.root() + "lying.zip";
  WriteBombZip(honest, "Data/Clients.db3", kGiB, kGiB);
  WriteBombZip(lying, "Data/Clients.db3", kGiB, 4096);
  ExtractOptions o;
  o.freeSpace = [](const std::string&) { return 512ull << 20; };
  ExtractResult x = ExtractArchive(honest, pf.paths.DataFolder, o);
  EXPECT_EQ(x.refused, 1);
  EXPECT_EQ(x.inflated, 0u) << "refused on the declared size, before inflating";
  EXPECT_NE(x.reason.find("not enough free space"), std::string::npos) << x.reason;
  // The margin counts: an entry that would leave less than it free is refused too.
  o.freeSpace = [&](const std::string&) { return kGiB + kFreeSpaceMargin - 1; };
  EXPECT_EQ(ExtractArchive(honest, pf.paths.DataFolder, o).refused, 1);

  o.freeSpace = {};  // the real disk, which may well have room for it
  // What is inflated must begin as a database does: a gigabyte of anything else stops at once.
  x = ExtractArchive(honest, pf.paths.DataFolder, o);
  EXPECT_EQ(x.refused, 1);
  EXPECT_EQ(x.inflated, 0u);
  EXPECT_NE(x.reason.find("not a database"), std::string::npos) << x.reason;
  // A templates file is a few lines: a gigabyte of it is refused on its declared size.
  const std::string templates = pf.root() + "templates.zip";
  WriteBombZip(templates, "Data/Exports.dat", kGiB, kGiB);
  x = ExtractArchive(templates, pf.paths.DataFolder, o);
  EXPECT_EQ(x.refused, 1);
  EXPECT_EQ(x.inflated, 0u);
  EXPECT_NE(x.reason.find("too large"), std::string::npos) << x.reason;

  x = ExtractArchive(lying, pf.paths.DataFolder, o);
  EXPECT_EQ(x.refused, 1);
  EXPECT_LE(x.inflated, 4096u) << "not one byte past the declared size is written";
  EXPECT_EQ(x.written, 0);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(pf.paths.DataFolder),
                          std::filesystem::directory_iterator()),
            2);

  // Through the restore, with the disk nearly full: the current files stay.
  RestoreOptions ro;
  ro.freeSpace = [](const std::string&) { return 512ull << 20; };
  pf.messages.Answer({kYes, kOk, kOk});
  EXPECT_EQ(Restore(pf, honest, ro).outcome, RestoreOutcome::Preserved);
  EXPECT_EQ(ReadData(pf.paths), current);
}

TEST_F(RestoreTest, progressIsReportedWhileTheArchiveIsRead) {
  int calls = 0;
  RestoreOptions o;
  o.progress = [&] { ++calls; };
  pf.messages.Answer({kYes, kOk});
  EXPECT_EQ(Restore(pf, Good(pf), o).outcome, RestoreOutcome::Restored);
  EXPECT_GE(calls, 2) << "before each data file";

  // A larger file reports every megabyte as it is inflated.
  ExtractOptions xo;
  uint64_t last = 0;
  xo.progress = [&](uint64_t written) {
    ++calls;
    last = written;
  };
  calls = 0;
  const std::string zip = pf.root() + "big.zip";
  WriteBombZip(zip, "Data/Exports.dat", 8 << 20, 8 << 20);
  ExtractResult x = ExtractArchive(zip, pf.paths.DataFolder, xo);
  EXPECT_EQ(x.written, 1);
  EXPECT_GE(calls, 8);
  EXPECT_EQ(last, 8u << 20);
  DiscardExtracted(x);
}

TEST_F(RestoreTest, failedAndPreservedBoxTexts) {
  const std::string zip = pf.root() + "nowhere.zip";
  pf.messages.Answer({kYes, kOk, kOk});
  Restore(pf, zip);
  ASSERT_EQ(pf.messages.boxes.size(), 3u);
  const MarkupArgs& failed = pf.messages.boxes[1];
  EXPECT_EQ(failed.parent, "BU");
  EXPECT_EQ(failed.message, "Unable to restore files from the backup:|" + zip + "{f10}");
  EXPECT_EQ(failed.detail, "The file cannot be opened as a zip archive.{f7}");
  EXPECT_EQ(failed.buttons, "&OK{G,f7}");
  const MarkupArgs& kept = pf.messages.boxes[2];
  EXPECT_EQ(
      kept.message,
      "Your client files have been successfully recovered|from the emergency backup archive.{f10}");
  EXPECT_EQ(kept.detail, "None of the data have been lost.{f7}");
  EXPECT_EQ(kept.buttons, "&OK{G,f7}");
}

TEST_F(RestoreTest, safetyArchiveThatCannotBeWrittenStopsBeforeAnyChange) {
  // No backup folder: the safety archive has nowhere to go.
  const std::string zip = pf.root() + "good.zip";
  std::filesystem::rename(Good(pf), zip);
  std::filesystem::remove_all(pf.paths.BackupFolder);

  pf.messages.Answer({kYes, kOk});
  const RestoreResult r = Restore(pf, zip);
  EXPECT_EQ(r.outcome, RestoreOutcome::SafetyFailed);
  EXPECT_EQ(r.restored, 0);
  ASSERT_EQ(pf.messages.Titles(),
            (std::vector<std::string>{"Restore Database", "Restoration Error"}));
  const MarkupArgs& box = pf.messages.boxes[1];
  EXPECT_EQ(box.message, "Unable to create safety backup.{f10}");
  EXPECT_EQ(box.detail, "Restoration of files terminated{f7}");
  EXPECT_EQ(box.buttons, "&OK{G,f7}");
  EXPECT_EQ(ReadData(pf.paths), current);
  EXPECT_TRUE(pf.store.IsOpen());
}

TEST_F(RestoreTest, oldSafetyArchiveIsKeptAsideAndNeverRemains) {
  WriteFile(SafetyArchivePath(pf.paths), "left by an interrupted restore");
  pf.messages.Answer({kYes, kOk});
  EXPECT_EQ(Restore(pf, Good(pf)).outcome, RestoreOutcome::Restored);
  EXPECT_FALSE(Exists(SafetyArchivePath(pf.paths)));
  EXPECT_EQ(ReadFile(pf.paths.BackupFolder + "20090301-Safety.zip"),
            "left by an interrupted restore");

  pf.messages.Answer({kYes, kOk, kOk});
  EXPECT_EQ(Restore(pf, pf.root() + "missing.zip").outcome, RestoreOutcome::Preserved);
  EXPECT_FALSE(Exists(SafetyArchivePath(pf.paths)));
}

TEST_F(RestoreTest, leftoverSafetyArchiveChosenForRestoreIsTheOneRestored) {
  std::filesystem::copy_file(Good(pf), SafetyArchivePath(pf.paths));
  pf.messages.Answer({kYes, kOk});
  const RestoreResult r = Restore(pf, SafetyArchivePath(pf.paths));
  EXPECT_EQ(r.outcome, RestoreOutcome::Restored);
  EXPECT_EQ(ReadData(pf.paths), backedUp);
  EXPECT_EQ(pf.messages.boxes[1].detail, pf.paths.BackupFolder + "20090301-Safety.zip{f7,t4}");
  EXPECT_FALSE(Exists(SafetyArchivePath(pf.paths)));
}

// The files of the data folder that are not the data files themselves.
std::vector<std::string> Temporaries(const Paths& paths) {
  std::vector<std::string> found;
  for (const auto& e : std::filesystem::directory_iterator(paths.DataFolder)) {
    const std::string name = e.path().filename().string();
    if (name != "Clients.db3" && name != "Exports.dat") found.push_back(e.path().string());
  }
  return found;
}

// The database's temporary vanishes before it is renamed: nothing was replaced, so the current
// files are simply still there.
TEST_F(RestoreTest, swapThatCannotStartLeavesTheCurrentFiles) {
  RestoreOptions o;
  o.stopAfter = [&](RestoreStep step) {
    if (step == RestoreStep::Extracted)
      for (const std::string& t : Temporaries(pf.paths))
        if (t.find(".Clients.db3.") != std::string::npos) std::filesystem::remove(t);
    return false;
  };
  pf.messages.Answer({kYes, kOk, kOk});
  const RestoreResult r = Restore(pf, Good(pf), o);
  EXPECT_EQ(r.outcome, RestoreOutcome::Preserved);
  EXPECT_NE(pf.messages.boxes[1].detail.find("could not be put in place"), std::string::npos);
  EXPECT_EQ(ReadData(pf.paths), current);
  EXPECT_EQ(pf.ClientNames(), (std::vector<std::string>{"Acme", "Bolt & Nut", "Zed Ltd"}));
  EXPECT_TRUE(Temporaries(pf.paths).empty());
  EXPECT_FALSE(Exists(SafetyArchivePath(pf.paths)));
}

// The templates file cannot be replaced after the database was, and the safety archive has
// been damaged since it was written: it is kept, and the box says where.
TEST_F(RestoreTest, failedRecoveryKeepsTheSafetyArchiveAndSaysWhere) {
  RestoreOptions o;
  o.stopAfter = [&](RestoreStep step) {
    if (step == RestoreStep::Extracted) {
      WriteFile(SafetyArchivePath(pf.paths), "damaged");
      std::filesystem::remove(pf.paths.ExportsPath);
      std::filesystem::create_directories(pf.paths.ExportsPath + "/in-the-way");
    }
    return false;
  };
  pf.messages.Answer({kYes, kOk, kOk});
  const RestoreResult r = Restore(pf, Good(pf), o);
  EXPECT_EQ(r.outcome, RestoreOutcome::Fatal);
  EXPECT_EQ(r.restored, 0);
  ASSERT_EQ(pf.messages.Titles(),
            (std::vector<std::string>{"Restore Database", "Restoration Failed", "Fatal Error"}));
  const std::string kept = pf.paths.BackupFolder + "20090301-Safety.zip";
  EXPECT_EQ(r.keptSafety, kept);
  EXPECT_EQ(ReadFile(kept), "damaged");
  EXPECT_FALSE(Exists(SafetyArchivePath(pf.paths)));
  const MarkupArgs& box = pf.messages.boxes[2];
  EXPECT_EQ(box.message, "Unable to recover from safety backup archive.{f10}");
  EXPECT_EQ(box.detail,
            "All client records may have been lost.|Your previous client files are kept "
            "in the archive:|" +
                kept + "{f7}");
  EXPECT_TRUE(pf.store.IsOpen());
  EXPECT_TRUE(Temporaries(pf.paths).empty());
}

// The program dies after each step: the data folder always holds a usable client database,
// the current one or the backup's, and never a mix within one file; the safety archive holds
// the current data, and the next restore keeps it instead of deleting it.
TEST_F(RestoreTest, interruptedAfterEachStepLeavesUsableData) {
  for (RestoreStep step :
       {RestoreStep::SafetyWritten, RestoreStep::Extracted, RestoreStep::HalfSwapped}) {
    SCOPED_TRACE(static_cast<int>(step));
    ProgramFolder f;
    Prepare(f);
    RestoreOptions o;
    o.stopAfter = [step](RestoreStep s) { return s == step; };
    f.messages.Answer({kYes});
    ASSERT_EQ(Restore(f, Good(f), o).outcome, RestoreOutcome::Interrupted);
    f.store.Close();  // as the program's death would

    const DataFiles left = ReadData(f.paths);
    ASSERT_TRUE(left.clients.has_value()) << "the data folder is never without the database";
    EXPECT_TRUE(CheckClientFile(f.paths.ClientsPath()).ok());
    const DataFiles expectedLeft =
        step == RestoreStep::HalfSwapped ? DataFiles{backedUp.clients, current.exports} : current;
    EXPECT_EQ(left, expectedLeft);

    // The safety archive holds the current data.
    const auto safety = ReadZip(SafetyArchivePath(f.paths));
    ASSERT_EQ(safety.size(), 2u);
    EXPECT_EQ(safety[0].data, *current.clients);
    EXPECT_EQ(safety[1].data, *current.exports);

    // Next start: the store opens what is there; a new restore keeps the old safety archive,
    // from which the interrupted state's data come back in full.
    ASSERT_TRUE(f.store.Open(f.paths.ClientsPath()));
    f.messages.Answer({kYes, kOk});
    ASSERT_EQ(Restore(f, Good(f)).outcome, RestoreOutcome::Restored);
    const std::string kept = f.paths.BackupFolder + "20090301-Safety.zip";
    ASSERT_TRUE(Exists(kept));
    f.messages.Answer({kYes, kOk});
    ASSERT_EQ(Restore(f, kept).outcome, RestoreOutcome::Restored);
    EXPECT_EQ(ReadData(f.paths), current);
    EXPECT_EQ(f.ClientNames(), (std::vector<std::string>{"Acme", "Bolt & Nut", "Zed Ltd"}));
  }
}

// A backup of the Windows version holds its texts as Windows-1252 bytes: they are UTF-8 once
// restored, and the user is told how many clients were converted.
TEST_F(RestoreTest, windowsTextsAreConvertedOnceRestored) {
  const std::string windows = DatabaseBytes(
      pf.root(), std::string(kCreateClientsTable) +
                     "INSERT INTO Clients (Client, City, Notes) VALUES "
                     "(CAST(X'436166E920E0206C61204D6F6465' AS TEXT), 'Paris', "  // Café à la Mode
                     "CAST(X'93517569746593' AS TEXT)),"                          // “Quite“
                     "('Plain Ltd', 'Leeds', ''),"
                     "('M' || CAST(X'FC' AS TEXT) || 'ller GmbH', "
                     "'M' || CAST(X'FC' AS TEXT) || 'nchen', '');");
  const std::string zip = pf.root() + "windows.zip";
  WriteZip(zip, {{"C:\\Ventaro\\Data\\Clients.db3", windows}});
  pf.messages.Answer({kYes, kOk});
  EXPECT_EQ(Restore(pf, zip).outcome, RestoreOutcome::Restored);
  EXPECT_EQ(pf.ClientNames(),
            (std::vector<std::string>{"Café à la Mode", "Müller GmbH", "Plain Ltd"}));
  std::vector<std::string> cities, notes;
  pf.store.ForEachClient([&](int, const ClientRecord& rec) {
    cities.push_back(rec[Field::City]);
    notes.push_back(rec[Field::Notes]);
  });
  EXPECT_EQ(cities, (std::vector<std::string>{"Paris", "Leeds", "München"}));
  EXPECT_EQ(notes[0], "\u201CQuite\u201C");
  ASSERT_EQ(pf.messages.plain.size(), 1u);
  EXPECT_NE(pf.messages.plain[0].text.find("The texts of 2 clients were"), std::string::npos)
      << pf.messages.plain[0].text;

  // Once: opening it again finds nothing to convert.
  ASSERT_TRUE(pf.store.Open(pf.paths.ClientsPath()));
  EXPECT_EQ(pf.messages.plain.size(), 1u);
}

}  // namespace
}  // namespace vt::test

namespace vt::test {
namespace {

// Start-up with a safety archive: what a restore cut short (or a lost database) left behind.
class SafetyAtStartTest : public RestoreTest {
 protected:
  // The current files archived as the restore's safety archive, the store closed as at start.
  void LeaveSafetyArchive(const std::string& path) {
    BackupEnv env = pf.Env();
    ASSERT_EQ(BackupArchive(env, path, false), 0);
    pf.store.Close();
  }
  SafetyRecovery Recover() {
    BackupEnv env = pf.Env();
    return RecoverFromSafetyArchive(env);
  }
};

TEST_F(SafetyAtStartTest, missingDatabaseComesBackFromTheSafetyArchive) {
  for (const bool kept : {false, true}) {
    SCOPED_TRACE(kept ? "a kept *-Safety.zip" : "Backup/temp.zip");
    const std::string safety =
        kept ? KeptSafetyName(pf.paths, pf.clock) : SafetyArchivePath(pf.paths);
    LeaveSafetyArchive(safety);
    ASSERT_TRUE(RemoveFile(pf.paths.ClientsPath()));
    ASSERT_TRUE(RemoveFile(pf.paths.ExportsPath));
    pf.messages.currentForm = "VT";
    pf.messages.Answer({1, kOk});
    EXPECT_EQ(Recover(), SafetyRecovery::Restored);
    EXPECT_EQ(ReadData(pf.paths), current);
    EXPECT_EQ(pf.messages.boxes.front().title, "Client Files Missing");
    EXPECT_EQ(pf.messages.boxes.front().parent, "VT");
    EXPECT_EQ(pf.messages.boxes.front().buttons, "*{G,f7}|&Bring Them Back|Start &Empty");
    EXPECT_EQ(Exists(safety), kept);  // temp.zip has done its work; a kept archive stays
    pf.messages.boxes.clear();
    RemoveFile(safety);
  }
}

TEST_F(SafetyAtStartTest, startingEmptyKeepsTheArchiveAndAsksOnce) {
  LeaveSafetyArchive(SafetyArchivePath(pf.paths));
  ASSERT_TRUE(RemoveFile(pf.paths.ClientsPath()));
  pf.messages.Answer({2});
  EXPECT_EQ(Recover(), SafetyRecovery::Declined);
  EXPECT_FALSE(Exists(pf.paths.ClientsPath()));
  EXPECT_FALSE(Exists(SafetyArchivePath(pf.paths)));
  EXPECT_TRUE(Exists(pf.paths.BackupFolder + "20090301-Safety.zip"));
  // Once the empty database exists, a kept archive is no reason to ask again.
  ASSERT_TRUE(pf.store.Open(pf.paths.ClientsPath()));
  pf.store.Close();
  EXPECT_EQ(Recover(), SafetyRecovery::NothingFound);
  EXPECT_EQ(pf.messages.boxes.size(), 1u);
}

TEST_F(SafetyAtStartTest, interruptedRestoreOffersTheFilesFromBeforeIt) {
  LeaveSafetyArchive(SafetyArchivePath(pf.paths));
  // The restore had already put the backup's database in place when it stopped.
  ASSERT_EQ(CommitTemp(
                [&] {
                  const std::string t = pf.paths.DataFolder + "restored";
                  WriteFile(t, *backedUp.clients);
                  return t;
                }(),
                pf.paths.ClientsPath()),
            0);
  pf.messages.Answer({1, kOk});
  EXPECT_EQ(Recover(), SafetyRecovery::Restored);
  EXPECT_EQ(pf.messages.Titles(),
            (std::vector<std::string>{"Restore Interrupted", "Restoration Complete"}));
  EXPECT_EQ(ReadData(pf.paths), current);
  EXPECT_FALSE(Exists(SafetyArchivePath(pf.paths)));
}

TEST_F(SafetyAtStartTest, nothingToOfferShowsNothing) {
  pf.store.Close();
  EXPECT_EQ(Recover(), SafetyRecovery::NothingFound);
  EXPECT_TRUE(pf.messages.boxes.empty());
  EXPECT_EQ(ReadData(pf.paths), current);
}

}  // namespace
}  // namespace vt::test
