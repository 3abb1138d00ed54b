// Writing backup archives: content, entry names and times, the store around it, and failures.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include "backup/archive.h"
#include "backup/backup.h"
#include "backup/backup_names.h"
#include "backup/restore.h"
#include "backup_support.h"
#include "core/ini_file.h"

// posix_spawnp in RunTool hands the child this process's own environment, so the tool sees the
// same PATH and variables as the test.
extern char** environ;

namespace vt::test {
namespace {

// RunTool returns this when posix_spawnp cannot start the program, so a test can skip a check when
// the tool is not installed rather than fail.
constexpr int kToolMissing = 127;

// Runs a program from PATH and returns its exit status (127 when it cannot be started).
int RunTool(const std::vector<std::string>& args) {
  // The pointers come from the strings in `args`, which must outlive the spawn; the trailing
  // nullptr ends the argument list as exec-style calls require.
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // The "p" variant searches PATH for argv[0], so a bare name such as "unzip" is enough.
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return kToolMissing;
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal has no exit status; -1 keeps that apart from every real exit code.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Each test gets a fresh program folder holding two clients and an exports file, so every test
// starts from the same data.
class BackupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf.AddClient("Acme", "Springfield");
    pf.AddClient("Bolt & Nut", "Shelbyville");
    // The literal is split after each hex escape so the escape does not run on into the letters
    // that follow; the bytes include non-ASCII values and a carriage return, so a byte-exact copy
    // in the archive is what gets checked.
    WriteFile(pf.paths.ExportsPath, std::string("Mailing\xD7"
                                                "Client\xB0"
                                                "City\r\n",
                                                20));
  }
  // Builds a path inside the program's backup folder, e.g. Zip("a.zip") is BackupFolder + "a.zip".
  std::string Zip(const std::string& name) { return pf.paths.BackupFolder + name; }

  // `pf` is declared before `env` on purpose: members are built in declaration order, so Env()
  // reads paths, store, messages and clock that already exist.
  ProgramFolder pf;
  BackupEnv env = pf.Env();
};

TEST_F(BackupTest, archiveHoldsBothFilesAsTheyAre) {
  // Both times use even seconds because zip entry times keep only two-second steps; an odd second
  // would not come back unchanged.
  const std::time_t dbTime = LocalTimeOf(2009, 2, 27, 17, 45, 12);
  const std::time_t exTime = LocalTimeOf(2008, 11, 3, 8, 5, 0);
  SetMTime(pf.paths.ClientsPath(), dbTime);
  SetMTime(pf.paths.ExportsPath, exTime);

  // The third argument turns error boxes on; a clean run must still show no box at all.
  ASSERT_EQ(BackupArchive(env, Zip("a.zip"), true), 0);
  EXPECT_TRUE(pf.messages.boxes.empty());

  // Starting from 99 proves ReadZip really wrote the comment length when the result reads 0.
  unsigned long archiveComment = 99;
  const auto entries = ReadZip(Zip("a.zip"), &archiveComment);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(archiveComment, 0u);
  EXPECT_EQ(entries[0].name, "Data/Clients.db3");
  EXPECT_EQ(entries[1].name, "Data/Exports.dat");
  EXPECT_EQ(entries[0].data, ReadFile(pf.paths.ClientsPath()));
  EXPECT_EQ(entries[1].data, ReadFile(pf.paths.ExportsPath));
  for (const auto& e : entries) {
    EXPECT_TRUE(e.crcOk) << e.name;
    EXPECT_EQ(e.method, Z_DEFLATED) << e.name;
    EXPECT_EQ(e.extraLength, 0u) << e.name;
    EXPECT_EQ(e.commentLength, 0u) << e.name;
    EXPECT_EQ(e.internalAttr, 0u) << e.name;
    EXPECT_EQ(e.externalAttr, 0u) << e.name;
  }
  // Local last-write times (the format keeps even seconds).
  const tm_unz& t = entries[0].time;
  // tm_unz counts months from 0, hence the +1; its year is the full year.
  EXPECT_EQ(
      (std::vector<unsigned>{t.tm_year, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec}),
      (std::vector<unsigned>{2009, 2, 27, 17, 45, 12}));
  const tm_unz& u = entries[1].time;
  EXPECT_EQ(
      (std::vector<unsigned>{u.tm_year, u.tm_mon + 1, u.tm_mday, u.tm_hour, u.tm_min, u.tm_sec}),
      (std::vector<unsigned>{2008, 11, 3, 8, 5, 0}));

  // A standard tool reads the archive too.
  if (const int rc = RunTool({"unzip", "-tqq", Zip("a.zip")}); rc != kToolMissing) {
    EXPECT_EQ(rc, 0);
  }

  // The store is open again and holds the same clients; no temporary file is left over.
  EXPECT_TRUE(pf.store.IsOpen());
  EXPECT_EQ(pf.ClientNames(), (std::vector<std::string>{"Acme", "Bolt & Nut"}));
  // Exactly one file in the backup folder, the archive itself, shows that no temporary file was
  // left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(pf.paths.BackupFolder),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(BackupTest, databaseCopiedWithChangesNotYetInItsFile) {
  // Changes made through the store are in the archive even though the backup reads the file.
  pf.AddClient("Cyan Co");
  ASSERT_EQ(BackupArchive(env, Zip("a.zip"), true), 0);
  // Closing the store first makes its file complete on disk, so the comparison is against the
  // whole database.
  pf.store.Close();
  const auto entries = ReadZip(Zip("a.zip"));
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries[0].data, ReadFile(pf.paths.ClientsPath()));
  // The store is reopened because the fixture's teardown closes it again.
  EXPECT_TRUE(pf.store.Open(pf.paths.ClientsPath()));
}

// A missing exports file is not an error: the archive simply holds the database alone.
TEST_F(BackupTest, withoutExportsFileOnlyTheDatabase) {
  std::filesystem::remove(pf.paths.ExportsPath);
  ASSERT_EQ(BackupArchive(env, Zip("a.zip"), true), 0);
  const auto entries = ReadZip(Zip("a.zip"));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "Data/Clients.db3");
}

// Nothing to back up is said, never passed over in silence.
TEST_F(BackupTest, missingDatabaseIsCode53AndSaysSo) {
  pf.store.Close();
  std::filesystem::remove(pf.paths.ClientsPath());
  // Scripts the "&OK" of the error box; a box nobody scripted fails the test.
  pf.messages.Answer({1});
  EXPECT_EQ(BackupArchive(env, Zip("a.zip"), true), 53);
  ASSERT_EQ(pf.messages.Titles(), std::vector<std::string>{"Backup Error"});
  EXPECT_EQ(pf.messages.boxes[0].message, "File not found{f10}");
  EXPECT_EQ(pf.messages.boxes[0].detail,
            "There is no client database to back up:|" + pf.paths.ClientsPath() + "{f7}");
  EXPECT_FALSE(Exists(Zip("a.zip")));
  EXPECT_TRUE(pf.store.IsOpen()) << "the store is opened again in every case";

  // The safety archive of a restore shows nothing itself.
  pf.store.Close();
  std::filesystem::remove(pf.paths.ClientsPath());
  // With error boxes off the same failure still returns 53, but the box count stays at the one
  // shown before.
  EXPECT_EQ(BackupArchive(env, Zip("a.zip"), false), 53);
  EXPECT_EQ(pf.messages.boxes.size(), 1u);
}

TEST_F(BackupTest, archiveThatCannotBeCreated) {
  pf.messages.Answer({1});
  const std::string zip = pf.root() + "no/such/folder/a.zip";
  EXPECT_EQ(BackupArchive(env, zip, true), kCannotCreateArchive);
  ASSERT_EQ(pf.messages.boxes.size(), 1u);
  const MarkupArgs& box = pf.messages.boxes[0];
  EXPECT_EQ(box.title, "Backup Error");
  EXPECT_EQ(box.message, "Unable to open zip file.{f10}");
  // The system's reason, and the archive named whole.
  EXPECT_EQ(box.detail, "The archive cannot be created: Path not found|" + zip + "{f7}");
  EXPECT_EQ(box.buttons, "&OK{G,f7}");
  // The parent "BU" is the form name ScriptedMessages sets as its current form.
  EXPECT_EQ(box.parent, "BU");
  EXPECT_EQ(box.preset, 1);
  EXPECT_EQ(box.style, "C");
  EXPECT_TRUE(pf.store.IsOpen());

  // Without showErrors nothing is shown.
  EXPECT_EQ(BackupArchive(env, zip, false), kCannotCreateArchive);
  EXPECT_EQ(pf.messages.boxes.size(), 1u);
}

TEST_F(BackupTest, unreadableDatabaseShowsFileErrorAndKeepsOlderArchive) {
  // Permission bits do not stop the superuser, so there the unreadable-file case cannot be built.
  if (!PermissionsAreEnforced()) GTEST_SKIP() << "permission bits do not stop the superuser";
  ASSERT_EQ(BackupArchive(env, Zip("a.zip"), true), 0);
  const std::string before = ReadFile(Zip("a.zip"));
  pf.store.Close();
  std::filesystem::permissions(pf.paths.ClientsPath(), std::filesystem::perms::none);
  pf.messages.Answer({1});
  // The second backup fails while reading the locked database, and the earlier archive under the
  // same name must survive byte for byte.
  EXPECT_EQ(BackupArchive(env, Zip("a.zip"), true), 70);
  ASSERT_EQ(pf.messages.Titles(), std::vector<std::string>{"Backup Error"});
  EXPECT_EQ(pf.messages.boxes[0].message, "Permission denied{f10}");
  EXPECT_EQ(ReadFile(Zip("a.zip")), before) << "a failed backup leaves the older archive alone";
  std::filesystem::permissions(pf.paths.ClientsPath(), std::filesystem::perms::owner_read |
                                                           std::filesystem::perms::owner_write);
}

TEST_F(BackupTest, unreadableExportsFileSaysSoAndLeavesNoArchive) {
  // A folder where the templates file should be cannot be read as a file.
  std::filesystem::remove(pf.paths.ExportsPath);
  // A directory in place of the exports file makes reading it fail after the archive has already
  // been started.
  std::filesystem::create_directory(pf.paths.ExportsPath);
  pf.messages.Answer({1});
  EXPECT_NE(BackupArchive(env, Zip("a.zip"), true), 0);
  ASSERT_EQ(pf.messages.Titles(), std::vector<std::string>{"Backup Error"});
  EXPECT_EQ(pf.messages.boxes[0].detail,
            "The export templates file could not be backed up:|" + pf.paths.ExportsPath + "{f7}");
  EXPECT_FALSE(Exists(Zip("a.zip")));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(pf.paths.BackupFolder),
                          std::filesystem::directory_iterator()),
            0)
      << "no unfinished archive is left behind";
  // The next backup, with the file readable again, creates its own archive.
  std::filesystem::remove(pf.paths.ExportsPath);
  EXPECT_EQ(BackupArchive(env, Zip("a.zip"), true), 0);
  EXPECT_EQ(ReadZip(Zip("a.zip")).size(), 1u);
}

// Six folders of 120 letters each plus a 200-letter file name give more than 930 characters, while
// no single name goes past the usual 255-byte limit.
TEST_F(BackupTest, pathsOfAnyLength) {
  std::string deep = pf.root();
  for (int i = 0; i < 6; ++i) deep += std::string(120, static_cast<char>('a' + i)) + "/";
  std::filesystem::create_directories(deep);
  const std::string zip = deep + std::string(200, 'z') + ".zip";
  ASSERT_GT(zip.size(), 900u);
  ASSERT_EQ(BackupArchive(env, zip, true), 0);
  EXPECT_EQ(ReadZip(zip).size(), 2u);
}

// The first call opens the archive at w.zip; later calls add to it and their archive path is
// ignored, and an empty source path closes it and makes it appear.
TEST_F(BackupTest, AddToArchive_oneArchiveAtATime) {
  ArchiveWriter w;
  const std::string other = pf.paths.DataFolder + "notes.txt";
  WriteFile(other, "hello");
  EXPECT_EQ(w.AddToArchive(other, Zip("w.zip")), 0);
  EXPECT_TRUE(w.IsOpen());
  // Until the writer is closed the archive does not exist under its final name.
  EXPECT_FALSE(Exists(Zip("w.zip"))) << "the archive appears only when it is complete";
  // A file that is not there is reported and leaves the archive sound.
  EXPECT_EQ(w.AddToArchive(pf.root() + "missing.txt", Zip("ignored.zip")), 53);
  EXPECT_EQ(w.AddToArchive(pf.paths.ExportsPath, Zip("ignored.zip"), "Data/Exports.dat"), 0);
  EXPECT_EQ(w.AddToArchive("", ""), 0);
  EXPECT_FALSE(w.IsOpen());
  EXPECT_FALSE(Exists(Zip("ignored.zip")));
  const auto entries = ReadZip(Zip("w.zip"));
  ASSERT_EQ(entries.size(), 2u);
  // With no entry name given, the file from the data folder is stored as "Data/notes.txt".
  EXPECT_EQ(entries[0].name, "Data/notes.txt");
  EXPECT_EQ(entries[0].data, "hello");
  EXPECT_EQ(entries[1].name, "Data/Exports.dat");
}

TEST_F(BackupTest, ConfirmOverwrite_question) {
  // 1 is "&Yes", 2 is "&No" and 99 a box closed without an answer; only 1 confirms the overwrite.
  pf.messages.Answer({1, 2, 99});
  EXPECT_TRUE(ConfirmOverwrite(pf.messages, "/x/a.zip"));
  EXPECT_FALSE(ConfirmOverwrite(pf.messages, "/x/a.zip"));
  EXPECT_FALSE(ConfirmOverwrite(pf.messages, "/x/a.zip"));
  const MarkupArgs& box = pf.messages.boxes[0];
  EXPECT_EQ(box.title, "Warning!");
  EXPECT_EQ(box.message, "You are about to overwrite the file|\"/x/a.zip\".{f10,t4}");
  EXPECT_EQ(box.detail, "Are you SURE you want to proceed?{f7}");
  EXPECT_EQ(box.buttons, "*{G,f7}|&Yes|&No|");
  // Preset 2 puts the focus on "&No", so an accidental Enter declines.
  EXPECT_EQ(box.preset, 2);
  EXPECT_EQ(box.checkText, "");
  EXPECT_EQ(box.picture, "");
}

TEST_F(BackupTest, RunBackup_recordsAndReports) {
  // The name carries the fixed clock's date, 1 March 2009.
  const std::string zip = Zip("20090301-Backup.zip");
  pf.messages.Answer({1});
  EXPECT_TRUE(RunBackup(env, zip));
  ASSERT_EQ(pf.messages.Titles(), std::vector<std::string>{"Backup Complete"});
  const MarkupArgs& box = pf.messages.boxes[0];
  EXPECT_EQ(box.parent, "");
  EXPECT_EQ(box.message, "All data have been backed up to the file:{f7}");
  EXPECT_EQ(box.detail, zip + "{f7,t4}");
  EXPECT_EQ(box.buttons, "&OK{G,f7}");
  EXPECT_EQ(IniGet(pf.paths.IniPath, "Backup", "LastBackup", "?"), zip);
  // LastDate is written month first: 1 March 2009 becomes "03-01-2009".
  EXPECT_EQ(IniGet(pf.paths.IniPath, "Backup", "LastDate", "?"), "03-01-2009");
}

TEST_F(BackupTest, RunBackup_existingFileAskedFirst) {
  const std::string zip = Zip("a.zip");
  WriteFile(zip, "precious");
  // Declining leaves the old file untouched and records no LastBackup.
  pf.messages.Answer({2});  // "&No"
  EXPECT_FALSE(RunBackup(env, zip));
  EXPECT_EQ(ReadFile(zip), "precious");
  EXPECT_EQ(pf.messages.Titles(), std::vector<std::string>{"Warning!"});
  EXPECT_EQ(IniGet(pf.paths.IniPath, "Backup", "LastBackup", "none"), "none");

  // One answer for the overwrite question and one for the completion box.
  pf.messages.Answer({1, 1});  // "&Yes", then "Backup Complete"
  EXPECT_TRUE(RunBackup(env, zip));
  EXPECT_EQ(ReadZip(zip).size(), 2u);
}

TEST_F(BackupTest, RunBackup_failureRecordsNothing) {
  // The database missing, then the archive that cannot be created: "Backup Error" each time.
  pf.store.Close();
  std::filesystem::remove(pf.paths.ClientsPath());
  pf.messages.Answer({1, 1});
  EXPECT_FALSE(RunBackup(env, Zip("a.zip")));
  EXPECT_FALSE(Exists(Zip("a.zip")));
  // The target folder does not exist either; each failure still shows exactly one "Backup Error"
  // and records nothing.
  EXPECT_FALSE(RunBackup(env, pf.root() + "gone/a.zip"));
  EXPECT_EQ(pf.messages.Titles(), (std::vector<std::string>{"Backup Error", "Backup Error"}));
  EXPECT_EQ(IniGet(pf.paths.IniPath, "Backup", "LastBackup", "none"), "none");
  EXPECT_EQ(IniGet(pf.paths.IniPath, "Backup", "LastDate", "none"), "none");
}

// A backup never replaces what it backs up: a data file, anything in the data folder (however
// the path is spelt) or the safety archive.
TEST_F(BackupTest, RunBackup_refusesItsOwnSources) {
  const std::string clients = pf.paths.ClientsPath();
  const std::string before = ReadFile(clients);
  // A symbolic link to the database and a hard link to the exports file name the data files under
  // other paths, so the refusal must go by the file itself rather than by how its path is spelt.
  std::filesystem::create_symlink(clients, pf.root() + "link.zip");
  std::filesystem::create_hard_link(pf.paths.ExportsPath, pf.root() + "hard.zip");
  WriteFile(SafetyArchivePath(pf.paths), "a restore's safety archive");
  struct Case {
    std::string target, why;
  };
  // Every refusal because of the data folder begins its detail with this text.
  const std::string inData = "The client files are kept in the folder|" + pf.paths.DataFolder;
  const std::vector<Case> cases = {
      {clients, inData},
      {pf.paths.ExportsPath, inData},
      {pf.paths.DataFolder + "backup.zip", inData},
      {pf.paths.DataFolder + "more/backup.zip", inData},
      {pf.paths.BackupFolder + "../Data/./Clients.db3", inData},
      {pf.root() + "link.zip", inData},
      {pf.root() + "hard.zip", inData},
      {SafetyArchivePath(pf.paths), "This is the safety archive a restore writes."},
      {pf.paths.DataFolder + "../Backup/temp.zip", "This is the safety archive a restore writes."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    // Clearing the record each round makes boxes[0] this case's box.
    pf.messages.boxes.clear();
    pf.messages.Answer({1});
    EXPECT_FALSE(RunBackup(env, c.target));
    ASSERT_EQ(pf.messages.Titles(), std::vector<std::string>{"Backup Error"});
    const MarkupArgs& box = pf.messages.boxes[0];
    EXPECT_EQ(box.message, "A backup cannot be written to the file|" + c.target + "{f10}");
    // rfind at position 0 is a prefix test: the detail must start with the expected reason.
    EXPECT_EQ(box.detail.rfind(c.why, 0), 0u) << box.detail;
    EXPECT_EQ(box.buttons, "&OK{G,f7}");
  }
  EXPECT_EQ(ReadFile(clients), before);
  EXPECT_EQ(pf.ClientNames(), (std::vector<std::string>{"Acme", "Bolt & Nut"}));
  EXPECT_EQ(ReadFile(SafetyArchivePath(pf.paths)), "a restore's safety archive");
  EXPECT_EQ(IniGet(pf.paths.IniPath, "Backup", "LastBackup", "none"), "none");

  // Beside the data folder, or a folder whose name only begins like it, is fine.
  std::filesystem::create_directories(pf.paths.AppFolder + "Data2");
  for (const std::string& fine :
       {pf.paths.AppFolder + "Data.zip", pf.paths.AppFolder + "Data2/b.zip",
        pf.paths.BackupFolder + "temp2.zip"}) {
    pf.messages.Answer({1});
    EXPECT_TRUE(RunBackup(env, fine)) << fine;
  }
}

}  // namespace
}  // namespace vt::test
