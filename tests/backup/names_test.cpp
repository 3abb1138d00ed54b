// Archive names, dialog starting points and the entry-name rules of the restore.
#include <gtest/gtest.h>

#include "backup/archive.h"
#include "backup/backup_names.h"
#include "backup/extract.h"
#include "backup_support.h"
#include "core/ini_file.h"

namespace vt::test {
namespace {

class NamesTest : public ::testing::Test {
 protected:
  void Touch(const std::string& name) { WriteFile(pf.paths.BackupFolder + name, "x"); }
  ProgramFolder pf;
};

// The fixture clock reads 1 March 2009, so every proposal starts with 20090301. Suffixes are tried
// as none, then a to z, then two letters; the first name not present in the folder wins.
TEST_F(NamesTest, AutoBackupName_takesNextFreeSuffix) {
  const std::string folder = pf.paths.BackupFolder;
  // Nothing is in the backup folder yet, so the bare date prefix is free.
  EXPECT_EQ(AutoBackupName(folder + "Backup.zip", pf.paths, pf.clock),
            folder + "20090301-Backup.zip");
  Touch("20090301-Backup.zip");
  EXPECT_EQ(AutoBackupName(folder + "Backup.zip", pf.paths, pf.clock),
            folder + "20090301a-Backup.zip");
  Touch("20090301a-Backup.zip");
  EXPECT_EQ(AutoBackupName(folder + "Backup.zip", pf.paths, pf.clock),
            folder + "20090301b-Backup.zip");
  // With every single-letter suffix taken, the next proposal grows to two letters, "aa". The
  // passed file name "x.zip" does not matter: only its folder is kept, and the result always ends
  // in "-Backup.zip".
  for (char c = 'b'; c <= 'z'; ++c) Touch(std::string("20090301") + c + "-Backup.zip");
  EXPECT_EQ(AutoBackupName(folder + "x.zip", pf.paths, pf.clock), folder + "20090301aa-Backup.zip");
  // With "aa" through "az" all taken, the next proposal is "aaa", not "ba".
  for (char c = 'a'; c <= 'z'; ++c) Touch(std::string("20090301a") + c + "-Backup.zip");
  EXPECT_EQ(AutoBackupName(folder + "x.zip", pf.paths, pf.clock),
            folder + "20090301aaa-Backup.zip");
  // A gap is used before anything later.
  std::filesystem::remove(folder + "20090301q-Backup.zip");
  // Removing "q" makes it the answer although later names exist. The search starts again from the
  // shortest suffix on each call rather than going on after the highest name present.
  EXPECT_EQ(AutoBackupName(folder + "x.zip", pf.paths, pf.clock), folder + "20090301q-Backup.zip");
}

TEST_F(NamesTest, AutoBackupName_keepsFolderOfLastBackup) {
  const std::string other = pf.root() + "elsewhere/";
  std::filesystem::create_directories(other);
  // The date comes from the clock alone. A time just before midnight still gives that day,
  // 20101209, and the date already in the passed name is replaced.
  pf.clock.Set(LocalTime{2010, 12, 9, 23, 59, 59});
  EXPECT_EQ(AutoBackupName(other + "20090301-Backup.zip", pf.paths, pf.clock),
            other + "20101209-Backup.zip");
  // No folder at all: the backup folder.
  EXPECT_EQ(AutoBackupName("", pf.paths, pf.clock), pf.paths.BackupFolder + "20101209-Backup.zip");
  // A bare file name without a folder falls back to the backup folder, just as the empty string
  // does.
  EXPECT_EQ(AutoBackupName("loose.zip", pf.paths, pf.clock),
            pf.paths.BackupFolder + "20101209-Backup.zip");
}

// The file-name part is cut at its first dot and ".zip" is appended. Dots in folders are left
// alone. An upper-case ".ZIP" comes back as ".zip", and "old.tar.gz" becomes "old.zip".
TEST(ChosenArchivePath, cutsFileNameAtFirstDot) {
  const struct {
    const char* chosen;
    const char* expected;
  } cases[] = {
      {"/home/ann/old.backup.zip", "/home/ann/old.zip"},
      {"/home/ann/old.zip", "/home/ann/old.zip"},
      {"/home/ann/old", "/home/ann/old.zip"},
      {"/home/ann/old.ZIP", "/home/ann/old.zip"},
      // A dot in a folder name is no part of the file name.
      {"/home/ann.b/my.save/old.backup.zip", "/home/ann.b/my.save/old.zip"},
      {"old.tar.gz", "old.zip"},
  };
  for (const auto& c : cases) EXPECT_EQ(ChosenArchivePath(c.chosen), c.expected) << c.chosen;
}

TEST_F(NamesTest, InitialPaths_followLastBackup) {
  const std::string ini = pf.paths.IniPath;
  // Nothing recorded: the default name, or its dated proposal.
  EXPECT_EQ(InitialBackupPath(pf.paths, false, pf.clock), pf.paths.BackupFolder + "Backup.zip");
  EXPECT_EQ(InitialBackupPath(pf.paths, true, pf.clock),
            pf.paths.BackupFolder + "20090301-Backup.zip");
  EXPECT_EQ(InitialRestorePath(pf.paths), "");  // the backup folder is no file
  EXPECT_EQ(RestoreDialogStart(ini, pf.paths).folder, pf.paths.BackupFolder);

  const std::string last = pf.root() + "Saved/20090220-Backup.zip";
  std::filesystem::create_directories(pf.root() + "Saved");
  // Records a last backup in section "Backup", key "LastBackup", of the program's ini file. Its
  // folder exists but the file does not yet.
  IniPut(ini, "Backup", "LastBackup", last);
  // The plain form returns the recorded path as it stands, even though no file is there. The dated
  // form keeps only its "Saved/" folder.
  EXPECT_EQ(InitialBackupPath(pf.paths, false, pf.clock), last);
  EXPECT_EQ(InitialBackupPath(pf.paths, true, pf.clock), pf.root() + "Saved/20090301-Backup.zip");
  EXPECT_EQ(InitialRestorePath(pf.paths), "") << "LastBackup names a file that is gone";
  // Once the file exists, the restore starts from it.
  WriteFile(last, "zip");
  EXPECT_EQ(InitialRestorePath(pf.paths), last);
}

TEST_F(NamesTest, DialogStarts) {
  const std::string ini = pf.paths.IniPath;
  DialogStart d = BackupDialogStart("/media/usb/20090301-Backup.zip", ini, true);
  EXPECT_EQ(d.folder, "/media/usb/");
  EXPECT_EQ(d.file, "20090301-Backup.zip");
  // An empty path splits into the root folder and no file name.
  d = BackupDialogStart("", ini, true);
  EXPECT_EQ(d.folder, "/");
  EXPECT_EQ(d.file, "");
  // Without AutoNames the dialog starts from "LastBackup", default "".
  d = BackupDialogStart("/ignored/x.zip", ini, false);
  EXPECT_EQ(d.folder, "/");
  IniPut(ini, "Backup", "LastBackup", "/srv/keep/last.zip");
  d = BackupDialogStart("/ignored/x.zip", ini, false);
  EXPECT_EQ(d.folder, "/srv/keep/");
  EXPECT_EQ(d.file, "last.zip");

  EXPECT_EQ(RestoreDialogStart(ini, pf.paths).folder, "/srv/keep/");
  IniPut(ini, "Backup", "LastBackup", "");
  EXPECT_EQ(RestoreDialogStart(ini, pf.paths).folder, "/")
      << "an empty LastBackup starts at the root";
}

// Only the listed codes have a text. Any other code, such as 0 or 56, gives the empty string.
TEST(FileErrorText, tableTexts) {
  const struct {
    int code;
    const char* text;
  } cases[] = {{52, "Bad file name or number"},
               {53, "File not found"},
               {54, "Bad file mode"},
               {55, "File is open"},
               {57, "Device I/O error"},
               {58, "File already exists"},
               {61, "Disk full"},
               {62, "Input past end"},
               {64, "Bad file name"},
               {67, "Too many files"},
               {68, "Device unavailable"},
               {70, "Permission denied"},
               {71, "Disk not ready"},
               {72, "Disk media error"},
               {75, "Path/file access error"},
               {76, "Path not found"},
               {0, ""},
               {56, ""}};
  for (const auto& c : cases) EXPECT_EQ(FileErrorText(c.code), c.text) << c.code;
}

// Both separators are accepted, with any drive letter or absolute prefix. The base name must match
// exactly, case included. A trailing separator, an extra suffix or any ".." component rejects the
// entry.
TEST(DataFileOfEntry, onlyTheTwoDataFilesByExactBaseName) {
  const struct {
    const char* entry;
    const char* file;
  } cases[] = {
      {"Data/Clients.db3", "Clients.db3"},
      {"Data/Exports.dat", "Exports.dat"},
      {"C:\\Program Files\\Ventaro\\Data\\Clients.db3", "Clients.db3"},
      {"C:/Ventaro/Data/Exports.dat", "Exports.dat"},
      {"Clients.db3", "Clients.db3"},
      {"/abs/Data/Clients.db3", "Clients.db3"},
      {"Data/clients.db3", ""},
      {"Data/CLIENTS.DB3", ""},
      {"Data/Clients.db3/", ""},
      {"Data/", ""},
      {"Data/Clients.db3.bak", ""},
      {"Help/VT3Help.html", ""},
      {"../Clients.db3", ""},
      {"Data/../../Clients.db3", ""},
      {"..\\..\\Exports.dat", ""},
      {"a/..b/Clients.db3", "Clients.db3"},  // "..b" is an ordinary name
  };
  for (const auto& c : cases) EXPECT_EQ(DataFileOfEntry(c.entry), c.file) << c.entry;
}

}  // namespace
}  // namespace vt::test
