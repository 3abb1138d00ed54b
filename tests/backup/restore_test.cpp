// Restoring from an archive: the outcomes, hostile and broken archives, and interruptions after
// each step, always with the user's data recoverable.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "backup/backup.h"
#include "backup/extract.h"
#include "backup/restore.h"
#include "backup_support.h"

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

// Archives that yield no sound database: the current files come back from the safety archive.
TEST_F(RestoreTest, unusableArchivesPreserveTheCurrentFiles) {
  const std::string megabytes(4 << 20, '\0');
  struct Case {
    const char* what;
    std::function<void(const std::string& zip, const DataFiles& good)> make;
  };
  const std::vector<Case> cases = {
      {"missing", [](const std::string&, const DataFiles&) {}},
      {"not a zip archive",
       [](const std::string& zip, const DataFiles&) { WriteFile(zip, "PK but not really"); }},
      {"empty archive", [](const std::string& zip, const DataFiles&) { WriteZip(zip, {}); }},
      {"cut short",
       [](const std::string& zip, const DataFiles& good) {
         WriteZip(zip, {{"Data/Clients.db3", *good.clients}});
         const std::string all = ReadFile(zip);
         WriteFile(zip, all.substr(0, all.size() / 2));
       }},
      {"other files only",
       [](const std::string& zip, const DataFiles& good) {
         WriteZip(zip, {{"Data/clients.db3", *good.clients}, {"Data/Clients.db3.bak", "x"}});
       }},
      {"empty database entry",
       [](const std::string& zip, const DataFiles& good) {
         WriteZip(zip, {{"Data/Clients.db3", ""}, {"Data/Exports.dat", *good.exports}});
       }},
      {"templates without database",
       [](const std::string& zip, const DataFiles& good) {
         WriteZip(zip, {{"Data/Exports.dat", *good.exports}});
       }},
      {"zip slip",
       [](const std::string& zip, const DataFiles& good) {
         WriteZip(zip, {{"../../Clients.db3", *good.clients},
                        {"Data/../../../Exports.dat", *good.exports},
                        {"..\\..\\Clients.db3", *good.clients}});
       }},
      {"zip slip beside a sound entry",
       [](const std::string& zip, const DataFiles& good) {
         WriteZip(zip, {{"Data/Clients.db3", *good.clients}, {"../Exports.dat", *good.exports}});
       }},
      {"bomb declaring its size",
       [&](const std::string& zip, const DataFiles&) {
         WriteZip(zip, {{"Data/Clients.db3", megabytes}});
       }},
      {"bomb understating its size",
       [&](const std::string& zip, const DataFiles&) {
         WriteZip(zip, {{"Data/Clients.db3", megabytes, /*claimedSize=*/4096}});
       }},
      {"damaged checksum",
       [](const std::string& zip, const DataFiles& good) {
         WriteZip(zip, {{"Data/Clients.db3", *good.clients, -1, /*claimedCrc=*/12345}});
       }},
      {"second entry damaged after the first was written",
       [](const std::string& zip, const DataFiles& good) {
         WriteZip(zip, {{"Data/Clients.db3", *good.clients},
                        {"Data/Exports.dat", *good.exports, -1, /*claimedCrc=*/1}});
       }},
      {"encrypted",
       [](const std::string& zip, const DataFiles& good) {
         WriteZip(zip, {{"Data/Clients.db3", *good.clients, -1, -1, /*encrypted=*/true}});
       }},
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
    EXPECT_EQ(f.messages.Titles(),
              (std::vector<std::string>{"Restore Database", "Restoration Failed",
                                        "Client Files Preserved"}));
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

TEST_F(RestoreTest, failedAndPreservedBoxTexts) {
  const std::string zip = pf.root() + "nowhere.zip";
  pf.messages.Answer({kYes, kOk, kOk});
  Restore(pf, zip);
  ASSERT_EQ(pf.messages.boxes.size(), 3u);
  const MarkupArgs& failed = pf.messages.boxes[1];
  EXPECT_EQ(failed.parent, "BU");
  EXPECT_EQ(failed.message, "Unable to restore files from the backup:|" + zip + "{f10}");
  EXPECT_EQ(failed.detail, "");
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

TEST_F(RestoreTest, failedRecoveryKeepsTheSafetyArchiveAndSaysWhere) {
  RestoreOptions o;
  // The safety archive is damaged after it was written (say, by the disk).
  o.stopAfter = [&](RestoreStep step) {
    if (step == RestoreStep::FilesDeleted) WriteFile(SafetyArchivePath(pf.paths), "damaged");
    return false;
  };
  pf.messages.Answer({kYes, kOk, kOk});
  const RestoreResult r = Restore(pf, pf.root() + "missing.zip", o);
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
  // The store opens on a new, empty database.
  EXPECT_TRUE(pf.store.IsOpen());
  EXPECT_TRUE(pf.ClientNames().empty());
}

// The program dies after each step: the data are still in the data folder or in the safety
// archive, and the next restore keeps that archive instead of deleting it.
TEST_F(RestoreTest, interruptedAfterEachStepLosesNothing) {
  for (RestoreStep step :
       {RestoreStep::SafetyWritten, RestoreStep::FilesDeleted, RestoreStep::ExtractionHalfDone}) {
    SCOPED_TRACE(static_cast<int>(step));
    ProgramFolder f;
    Prepare(f);
    RestoreOptions o;
    o.stopAfter = [step](RestoreStep s) { return s == step; };
    f.messages.Answer({kYes});
    ASSERT_EQ(Restore(f, Good(f), o).outcome, RestoreOutcome::Interrupted);
    EXPECT_EQ(f.store.IsOpen(), step == RestoreStep::SafetyWritten);

    // The safety archive holds the current data.
    const std::string scratch = f.root() + "scratch/";
    std::filesystem::create_directories(scratch);
    const ExtractResult x = ExtractArchive(SafetyArchivePath(f.paths), scratch);
    EXPECT_EQ(x.written, 2);
    EXPECT_EQ(ReadFile(scratch + "Clients.db3"), *current.clients);
    EXPECT_EQ(ReadFile(scratch + "Exports.dat"), *current.exports);
    const DataFiles left = ReadData(f.paths);
    const DataFiles expectedLeft = step == RestoreStep::SafetyWritten ? current
                                   : step == RestoreStep::FilesDeleted
                                       ? DataFiles{}
                                       : DataFiles{backedUp.clients, std::nullopt};
    EXPECT_EQ(left, expectedLeft);

    // Next start: the store opens whatever is there; a new restore keeps the old safety
    // archive, from which the interrupted state's data come back in full.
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

}  // namespace
}  // namespace vt::test
