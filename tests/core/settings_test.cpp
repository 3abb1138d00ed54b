/*
 * Tests the settings kept in the ini file and the saved window geometry. LoadSettings gives
 * defaults for a missing file and reads each value by loose number rules, and SaveSettings writes
 * the option keys of an edited copy, then copies it into the settings in use. ReadGeometry,
 * WriteGeometry and ComputeRestore turn the saved keys into a placement in character cells, while
 * ClampToScreen and KeepOnScreens keep a window on the screens.
 */
#include "core/settings.h"

#include <gtest/gtest.h>

#include "core/ini_file.h"
#include "core/paths.h"
#include "support/files.h"
#include "support/temp_folder.h"

namespace vt {
namespace {

using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

TEST(Paths, EverythingBesideTheProgram) {
  for (const char* folder : {"/opt/Ventaro", "/opt/Ventaro/"}) {
    // A folder given with or without its trailing slash gives the same paths.
    const Paths p = Paths::ForAppFolder(folder);
    EXPECT_EQ(p.AppFolder, "/opt/Ventaro/");
    EXPECT_EQ(p.IniPath, "/opt/Ventaro/VT3.ini");
    EXPECT_EQ(p.HelpPath, "/opt/Ventaro/Help/VT3Help.html");
    EXPECT_EQ(p.DataFolder, "/opt/Ventaro/Data/");
    EXPECT_EQ(p.BackupFolder, "/opt/Ventaro/Backup/");
    EXPECT_EQ(p.ExportsPath, "/opt/Ventaro/Data/Exports.dat");
    EXPECT_EQ(p.ImagesFolder, "/opt/Ventaro/Images/");
    EXPECT_EQ(p.ClientsPath(), "/opt/Ventaro/Data/Clients.db3");
  }
}

TEST(Settings, NoFileGivesTheDefaults) {
  TempFolder dir;
  // No file is written first, so every value read is its default.
  const Settings s = LoadSettings(dir.File("VT3.ini"));
  EXPECT_EQ(s.UserName, "");
  EXPECT_EQ(s.UserEmail, "");
  EXPECT_EQ(s.PrintStyle, 0);
  EXPECT_EQ(s.BackupType, 0);
  EXPECT_EQ(s.BackupSequence, 0);
  EXPECT_EQ(s.BackupDOW, 0);
  EXPECT_TRUE(s.AutoNames);
  EXPECT_TRUE(s.Preview);
  EXPECT_TRUE(s.AutoUpdate);
  EXPECT_FALSE(s.EnableBackup);
  EXPECT_FALSE(s.DoScan);
  EXPECT_FALSE(s.ScanOnce);
  EXPECT_FALSE(s.RollPastDue);
  EXPECT_FALSE(s.EmailValid);
  EXPECT_FALSE(s.AsktoExit);
  EXPECT_FALSE(s.ScanDates);
  // The main window is centred.
  EXPECT_TRUE(ComputeRestore(ReadGeometry(dir.File("VT3.ini"), "VT"), false, 80, 30).centre);
}

TEST(Settings, ValuesAreReadByTheNumberRules) {
  TempFolder dir;
  const std::string ini = dir.File("VT3.ini");
  WriteFile(ini,
            "[User]\nName=  Ann  \nEmail=ann@example.com\n"
            "[Options]\nPrintStyle=3.6\nAsktoExit=2\nAutoUpdate=-1\nPreview=garbage\n"
            "DoScan=1abc\nScanDates=  1\nRollPastDue=\nScanOnce=0x1\n"
            "[Backup]\nBackupType=258\nBackupSequence=-1\nBackupDOW=six\nEnableBackup=3\n"
            "AutoNames=0\n");
  // The name is trimmed and EmailValid is worked out from the address. In these keys a value is on
  // when its leading number is odd: "1abc", "  1", 3 and -1 are on, while 2, "0x1" (read as 0), an
  // empty value and plain text are off; 3.6 gives 4, and a byte value keeps its low 8 bits.
  const Settings s = LoadSettings(ini);
  EXPECT_EQ(s.UserName, "Ann");
  EXPECT_EQ(s.UserEmail, "ann@example.com");
  EXPECT_TRUE(s.EmailValid);
  EXPECT_EQ(s.PrintStyle, 4);
  EXPECT_FALSE(s.AsktoExit);  // "2" is off
  EXPECT_TRUE(s.AutoUpdate);  // "-1" is on
  EXPECT_FALSE(s.Preview);    // not a number: 0
  EXPECT_TRUE(s.DoScan);
  EXPECT_TRUE(s.ScanDates);
  EXPECT_FALSE(s.RollPastDue);
  EXPECT_FALSE(s.ScanOnce);
  EXPECT_EQ(s.BackupType, 2);        // low 8 bits of 258
  EXPECT_EQ(s.BackupSequence, 255);  // low 8 bits of -1
  EXPECT_EQ(s.BackupDOW, 0);
  EXPECT_TRUE(s.EnableBackup);
  EXPECT_FALSE(s.AutoNames);
}

TEST(Settings, SaveWritesTheOptionKeysInTheirOrder) {
  TempFolder dir;
  const std::string ini = dir.File("VT3.ini");
  Settings current = LoadSettings(ini);
  // Changes go into a copy, and SaveSettings is given both the edited copy and the settings in
  // use.
  Settings working = current;
  working.UserName = "  Ann Smith  ";
  working.UserEmail = "ann@example.com";
  working.PrintStyle = 3;
  working.BackupType = 2;
  working.BackupSequence = 4;
  working.BackupDOW = 6;
  working.EnableBackup = true;
  working.AutoNames = false;
  working.DoScan = true;
  working.RollPastDue = true;
  working.AutoUpdate = false;
  working.Preview = false;
  working.SelectedOnly = true;
  working.EmailValid = false;  // stale: recomputed
  // Only the User, Options and Backup keys shown are written, in that order with a blank line
  // between sections and the name trimmed; working is then copied into current, with EmailValid
  // recomputed and the name left untrimmed.
  SaveSettings(ini, working, current);

  EXPECT_EQ(ReadFile(ini),
            "[User]\nName=Ann Smith\nEmail=ann@example.com\n"
            "\n[Options]\nPrintStyle=3\nDoScan=1\nScanOnce=0\nRollPastDue=1\nAsktoExit=0\n"
            "AutoUpdate=0\nScanDates=0\n"
            "\n[Backup]\nBackupType=2\nBackupSequence=4\nBackupDOW=6\nEnableBackup=1\n"
            "AutoNames=0\n");
  EXPECT_TRUE(current.EmailValid);
  EXPECT_TRUE(current.SelectedOnly);
  EXPECT_FALSE(current.Preview);  // copied in memory, not written
  EXPECT_EQ(current.UserName, "  Ann Smith  ");

  // Reading back gives the trimmed name and works EmailValid out again from the saved address.
  const Settings loaded = LoadSettings(ini);
  EXPECT_EQ(loaded.UserName, "Ann Smith");
  EXPECT_EQ(loaded.PrintStyle, 3);
  EXPECT_EQ(loaded.BackupSequence, 4);
  EXPECT_TRUE(loaded.Preview);  // never written, so still the default
  EXPECT_FALSE(loaded.AutoUpdate);
  EXPECT_TRUE(loaded.EmailValid);

  // An invalid address switches EmailValid off again.
  working.UserEmail = "not an address";
  SaveSettings(ini, working, current);
  EXPECT_FALSE(current.EmailValid);
}

// Placement values are in character cells; the 80 and 30 given to ComputeRestore are the designed
// width and height, used when no saved size applies.
TEST(Geometry, RestoreFollowsTheSavedKeys) {
  TempFolder dir;
  const std::string ini = dir.File("VT3.ini");
  struct Case {
    const char* row;
    const char* col;
    const char* wid;
    const char* hgt;
    bool applySize;
    Placement expected;
  };
  const Case cases[] = {
      // LastRow 0 centres even with a positive column.
      {"0", "5", "50", "20", true, {true, 0, 0, 50, 20}},
      // LastCol 0 with a positive row is the left screen edge.
      {"3", "0", "50", "20", true, {false, 0, 3, 50, 20}},
      {"3", "-1", "50", "20", true, {true, 0, 0, 50, 20}},
      {"2.5", "12.5", "50.5", "20", true, {false, 12.5, 2.5, 50.5, 20}},
      // The main window keeps its designed size.
      {"2", "4", "50", "20", false, {false, 4, 2, 80, 30}},
      // A saved size of 0 is no size.
      {"2", "4", "0", "20", true, {false, 4, 2, 80, 30}},
      {"junk", "junk", "junk", "junk", true, {true, 0, 0, 80, 30}},
  };
  // A row of 0 or a negative column centres the window, but a column of exactly 0 is kept as the
  // left edge.
  for (const Case& c : cases) {
    // The four keys are rewritten in the one file for each row, so no row sees values left by the
    // one before.
    IniPut(ini, "XP", "LastRow", c.row);
    IniPut(ini, "XP", "LastCol", c.col);
    IniPut(ini, "XP", "FormWid", c.wid);
    IniPut(ini, "XP", "FormHgt", c.hgt);
    const Placement p = ComputeRestore(ReadGeometry(ini, "XP"), c.applySize, 80, 30);
    SCOPED_TRACE(std::string(c.row) + "," + c.col);
    EXPECT_EQ(p.centre, c.expected.centre);
    // Column and row are compared only for a placement that is not centred.
    if (!p.centre) {
      EXPECT_DOUBLE_EQ(p.col, c.expected.col);
      EXPECT_DOUBLE_EQ(p.row, c.expected.row);
    }
    EXPECT_DOUBLE_EQ(p.width, c.expected.width);
    EXPECT_DOUBLE_EQ(p.height, c.expected.height);
  }
}

TEST(Geometry, SavingClampsOntoTheScreen) {
  const ScreenSize screen{1920, 1080};
  struct Case {
    PixelRect outer;
    double col, row;
  };
  // Pixels map to cells at 8 across and 16 down, e.g. 100 / 8 = 12.5 and 160 / 16 = 10. A window
  // running past the right or bottom edge is pulled back first: 1800 + 640 passes 1920, so x
  // becomes 1280 and the column 160. Negative and oversized positions end at 0.
  const Case cases[] = {
      {{100, 160, 640, 480}, 12.5, 10},
      {{-50, -20, 640, 480}, 0, 0},
      {{1800, 900, 640, 480}, (1920 - 640) / 8.0, (1080 - 480) / 16.0},
      {{0, 0, 640, 480}, 0, 0},
      {{500, 500, 2500, 1500}, 0, 0},  // larger than the screen: top-left stays visible
  };
  for (const Case& c : cases) {
    // The 80 and 30 come back as the width and height whatever the window's pixel size.
    const SavedGeometry g = ClampToScreen(c.outer, screen, 80, 30);
    EXPECT_DOUBLE_EQ(g.col, c.col) << c.outer.x;
    EXPECT_DOUBLE_EQ(g.row, c.row) << c.outer.y;
    EXPECT_DOUBLE_EQ(g.width, 80);
    EXPECT_DOUBLE_EQ(g.height, 30);
  }
}

TEST(Geometry, WrittenKeysReadBack) {
  TempFolder dir;
  const std::string ini = dir.File("VT3.ini");
  // The values here are row, column, width, height and maximised, as the reads below show, while
  // the keys are written column first.
  WriteGeometry(ini, "VT", SavedGeometry{10, 12.5, 100, 37.5, true});
  // The maximised state goes in a section of its own, beside the keys older versions know.
  EXPECT_EQ(ReadFile(ini),
            "[VT]\nLastCol=12.5\nLastRow=10\nFormWid=100\nFormHgt=37.5\n\n[Maximized]\nVT=1\n");
  // The section is asked for as "vt" but was written as "VT" and is still found, so section names
  // match without regard to case.
  SavedGeometry g = ReadGeometry(ini, "vt");
  EXPECT_DOUBLE_EQ(g.row, 10);
  EXPECT_DOUBLE_EQ(g.col, 12.5);
  EXPECT_DOUBLE_EQ(g.width, 100);
  EXPECT_DOUBLE_EQ(g.height, 37.5);
  EXPECT_TRUE(g.maximized);
  // Writing again with maximised off clears the flag, and the size keys still read back.
  WriteGeometry(ini, "VT", SavedGeometry{10, 12.5, 100, 37.5, false});
  g = ReadGeometry(ini, "VT");
  EXPECT_FALSE(g.maximized);
  EXPECT_DOUBLE_EQ(g.width, 100);
}

TEST(KeepOnScreens, StaysOnTheScreenHoldingMostOfItAndComesBackWhenItsScreenIsGone) {
  const std::vector<PixelRect> two = {{0, 0, 1024, 768}, {1024, 0, 1920, 1080}};
  const std::vector<PixelRect> one = {{0, 0, 1024, 768}};
  struct Case {
    PixelRect window;
    std::vector<PixelRect> screens;
    int x, y;
  };
  // A window goes to the screen it overlaps most and is then moved wholly onto it. At x 900 with
  // width 600 it covers 124 pixels of the first screen and 476 of the second, so x becomes 1024;
  // at x 700 the first wins with 324 and x becomes 1024 - 600 = 424. Past every screen it goes to
  // the nearest one: x = 1024 + 1920 - 600 = 2344 and y = 1080 - 400 = 680. With no screens it is
  // left where it is.
  const Case cases[] = {
      {{1200, 100, 600, 400}, two, 1200, 100},  // wholly on the second screen: stays
      {{900, 100, 600, 400}, two, 1024, 100},   // mostly on the second: moved onto it
      {{700, 100, 600, 400}, two, 424, 100},    // mostly on the first
      {{1200, 100, 600, 400}, one, 424, 100},   // its screen is gone
      {{3500, 900, 600, 400}, two, 2344, 680},  // beyond every screen: the nearest
      {{-50, -20, 600, 400}, one, 0, 0},
      {{100, 100, 2000, 900}, one, 0, 0},  // larger than the screen: its corner on it
      {{100, 100, 600, 400}, {}, 100, 100},
  };
  for (const Case& c : cases) {
    const PixelRect r = KeepOnScreens(c.window, c.screens);
    EXPECT_EQ(r.x, c.x) << c.window.x << "," << c.window.y;
    EXPECT_EQ(r.y, c.y) << c.window.x << "," << c.window.y;
    // Only the position moves; the width is kept in every row.
    EXPECT_EQ(r.width, c.window.width);
  }
}

}  // namespace
}  // namespace vt
