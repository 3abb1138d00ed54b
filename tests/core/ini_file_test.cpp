/*
 * Exercises the settings-file reader and writer on real files in a fresh temporary folder. IniGet
 * reads one value by case-blind, trimmed names and falls back to a trimmed default. IniPut and
 * IniPutAll rewrite the whole file and keep every line they do not touch. A lost write is reported
 * by a false result and through any IniWriteWatch on that path, and IniNumber formats numbers for
 * storage.
 */
#include "core/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/temp_folder.h"

namespace vt {
namespace {

using test::ReadFile;
using test::TempFolder;
using test::WriteFile;
namespace fs = std::filesystem;

// Each test gets its own empty folder, and ini names a file inside it that does not exist yet.
class IniTest : public ::testing::Test {
 protected:
  TempFolder dir;
  std::string ini = dir.File("VT3.ini");
};

TEST_F(IniTest, MissingFileGivesTheTrimmedDefault) {
  EXPECT_EQ(IniGet(ini, "Options", "Preview", "1"), "1");
  EXPECT_EQ(IniGet(ini, "Options", "Preview", "  x  "), "x");
  EXPECT_FALSE(fs::exists(ini));  // reading creates nothing
}

TEST_F(IniTest, ReadingMatchesWithoutCaseAndTrims) {
  WriteFile(ini,
            "; a comment = not a key\n"
            "[User]\n"
            "Name =   Ann Smith  \n"
            "Empty=\n"
            "  [ Options ]  \n"
            "preview=0\n"
            "junk line without equals\n"
            "AsktoExit = 1 ; not a comment here\n"
            "[options]\n"
            "Preview=1\n");
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  };
  // Lines starting with ';' and lines without '=' are never keys, while a ';' later in a line is
  // part of the value.
  const Case cases[] = {
      {"User", "Name", "Ann Smith"},
      {"USER", "name", "Ann Smith"},
      {" User ", " Name ", "Ann Smith"},
      {"User", "Empty", ""},        // present but empty: not the default
      {"Options", "Preview", "0"},  // the first of two equal sections wins
      {"Options", "AsktoExit", "1 ; not a comment here"},
      {"Options", "junk line without equals", "dflt"},
      {"User", "Preview", "dflt"},  // keys belong to their own section
      {"Nope", "Name", "dflt"},
      {"User", "; a comment", "dflt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IniGet(ini, c.section, c.key, "dflt"), c.value) << c.section << "/" << c.key;
  }
}

TEST_F(IniTest, WritingCreatesReplacesAndKeepsEverythingElse) {
  ASSERT_TRUE(IniPut(ini, "User", "Name", "  Ann  "));
  // A file created from nothing uses bare line feeds.
  EXPECT_EQ(ReadFile(ini), "[User]\nName=Ann\n");

  WriteFile(ini,
            "; Ventaro settings\r\n"
            "[User]\r\n"
            "name = Old\r\n"
            "; keep me\r\n"
            "Other=stays\r\n"
            "\r\n"
            "[VT]\r\n"
            "LastCol=3\r\n");
  ASSERT_TRUE(IniPut(ini, " user ", " NAME ", " New Name "));
  ASSERT_TRUE(IniPut(ini, "User", "Email", "a@b.com"));     // new key: end of its section
  ASSERT_TRUE(IniPut(ini, "Scan", "LastDate", "2454889"));  // new section: end of the file
  ASSERT_TRUE(IniPut(ini, "vt", "lastcol", "4"));
  // An existing file keeps its CRLF endings and comments. A replaced key takes the caller's
  // spelling, trimmed; a new key follows the last key of its section, ahead of the blank line; a
  // new section is appended after one blank line.
  EXPECT_EQ(ReadFile(ini),
            "; Ventaro settings\r\n"
            "[User]\r\n"
            "NAME=New Name\r\n"
            "; keep me\r\n"
            "Other=stays\r\n"
            "Email=a@b.com\r\n"
            "\r\n"
            "[VT]\r\n"
            "lastcol=4\r\n"
            "\r\n"
            "[Scan]\r\n"
            "LastDate=2454889\r\n");
  EXPECT_EQ(IniGet(ini, "User", "Name", ""), "New Name");
  EXPECT_EQ(IniGet(ini, "VT", "LastCol", ""), "4");

  // Nothing is left beside the file.
  int entries = 0;
  for (const auto& e : fs::directory_iterator(dir.Str())) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

TEST_F(IniTest, ByteOrderMarkAndMissingLastLineBreak) {
  WriteFile(ini, "\xEF\xBB\xBF[User]\nName=Ann");
  EXPECT_EQ(IniGet(ini, "User", "Name", ""), "Ann");
  ASSERT_TRUE(IniPut(ini, "User", "Email", "x@y.com"));
  // The byte order mark survives the rewrite, and the last line gets its missing break before the
  // new key.
  EXPECT_EQ(ReadFile(ini), "\xEF\xBB\xBF[User]\nName=Ann\nEmail=x@y.com\n");
}

TEST_F(IniTest, LimitsOnNamesAndValues) {
  const std::string longValue(1500, 'v');
  ASSERT_TRUE(IniPut(ini, "Export", "LastFile", longValue));
  // Values are cut to 999 characters on writing and again on reading.
  EXPECT_EQ(IniGet(ini, "Export", "LastFile", ""), std::string(999, 'v'));

  // A value written by someone else is cut when read.
  WriteFile(ini, "[Export]\nLastFile=" + std::string(1200, 'w') + "\n");
  EXPECT_EQ(IniGet(ini, "Export", "LastFile", ""), std::string(999, 'w'));

  // Keys and sections are cut to 299 characters on both sides, so they still meet.
  const std::string longKey(400, 'k');
  ASSERT_TRUE(IniPut(ini, "S", longKey, "1"));
  EXPECT_EQ(IniGet(ini, "S", std::string(299, 'k'), ""), "1");
  EXPECT_EQ(IniGet(ini, "S", longKey, ""), "1");
  // The default is cut to 299 characters too, not to the 999 allowed for values.
  EXPECT_EQ(IniGet(ini, "S", "none", std::string(500, 'd')), std::string(299, 'd'));

  // Cutting never splits a character.
  const std::string umlauts = std::string(998, 'a') + "\xC3\xBC\xC3\xBC";
  ASSERT_TRUE(IniPut(ini, "User", "Name", umlauts));
  // The limit counts characters, not bytes: 998 letters plus two characters of two bytes each come
  // back as 998 letters and one such character, 999 characters in 1000 bytes.
  EXPECT_EQ(IniGet(ini, "User", "Name", ""), std::string(998, 'a') + "\xC3\xBC");
}

TEST_F(IniTest, TextsThatWouldBreakTheFileStayOnTheirLine) {
  ASSERT_TRUE(IniPut(ini, "User", "Name", "Ann\nSmith\r\n[Options]\nAsktoExit=1"));
  EXPECT_EQ(IniGet(ini, "Options", "AsktoExit", "0"), "0");
  // Each carriage return and line feed becomes a space, so the CRLF gives two spaces and the value
  // cannot start a line of its own; quotes and '=' inside a value are kept.
  EXPECT_EQ(IniGet(ini, "User", "Name", ""), "Ann Smith  [Options] AsktoExit=1");
  ASSERT_TRUE(IniPut(ini, "User", "Email", "\"quoted\" = 'x'"));
  EXPECT_EQ(IniGet(ini, "User", "Email", ""), "\"quoted\" = 'x'");
  EXPECT_FALSE(IniPut(ini, "User", "a=b", "1"));  // would read back as key "a"
  EXPECT_FALSE(IniPut(ini, "", "Key", "1"));
  EXPECT_FALSE(IniPut(ini, "User", "  ", "1"));
  EXPECT_EQ(IniGet(ini, "User", "a", "none"), "none");
}

TEST_F(IniTest, GarbledFileReadsWithoutHarm) {
  std::string garbage;
  // 37 shares no factor with 256, so the 4096 bytes cycle through every byte value, line breaks
  // and brackets included.
  for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 37 + 11) % 256);
  WriteFile(ini, garbage + "\n[Options]\nPreview=0\n");
  EXPECT_EQ(IniGet(ini, "Options", "Preview", "1"), "0");
  EXPECT_EQ(IniGet(ini, "Nothing", "Here", "d"), "d");
  ASSERT_TRUE(IniPut(ini, "Options", "Preview", "1"));
  // The rewrite copies the garbled lines before the section byte for byte.
  EXPECT_EQ(ReadFile(ini).substr(0, garbage.size()), garbage.substr(0, garbage.size()));
}

TEST_F(IniTest, FolderInsteadOfFileAndMissingFolder) {
  fs::create_directory(ini);
  EXPECT_EQ(IniGet(ini, "User", "Name", "d"), "d");
  // A folder at the file's path reads as missing, cannot be written and is not removed.
  EXPECT_FALSE(IniPut(ini, "User", "Name", "x"));
  EXPECT_TRUE(fs::is_directory(ini));
  EXPECT_FALSE(IniPut(dir.File("missing/VT3.ini"), "User", "Name", "x"));
}

TEST_F(IniTest, ReadOnlyOrUnreadableFileIsLeftAlone) {
  if (!test::PermissionsAreEnforced()) GTEST_SKIP() << "permission bits do not bind this user";
  WriteFile(ini, "[User]\nName=Ann\n");
  // Read-only, the write fails and the content stays; with no permissions at all, even reading
  // falls back to the default.
  fs::permissions(ini, fs::perms::owner_read);
  EXPECT_FALSE(IniPut(ini, "User", "Name", "Bob"));
  EXPECT_EQ(ReadFile(ini), "[User]\nName=Ann\n");

  fs::permissions(ini, fs::perms::none);
  EXPECT_EQ(IniGet(ini, "User", "Name", "default"), "default");
  EXPECT_FALSE(IniPut(ini, "User", "Name", "Bob"));
  fs::permissions(ini, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(ReadFile(ini), "[User]\nName=Ann\n");

  // A read-only folder: the write is lost, the file is not.
  fs::permissions(dir.Str(), fs::perms::owner_read | fs::perms::owner_exec);
  // The rewrite creates a new file in the folder, so a folder without write permission loses the
  // write while the old file still reads.
  EXPECT_FALSE(IniPut(ini, "User", "Name", "Bob"));
  EXPECT_EQ(IniGet(ini, "User", "Name", ""), "Ann");
}

TEST_F(IniTest, RewriteKeepsTheFileMode) {
  WriteFile(ini, "[User]\nName=Ann\n");
  fs::permissions(ini, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(IniPut(ini, "User", "Name", "Bob"));
  // The rewritten file gets the old file's permission bits, group read included.
  EXPECT_EQ(fs::status(ini).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// A watch hears of every write to its file that is lost, and of nothing else.
TEST_F(IniTest, WatchHearsOfLostWritesToItsFileOnly) {
  WriteFile(dir.File("plain"), "a file, not a folder");
  struct Case {
    std::string what, path, key;
    bool lost;
  };
  const std::vector<Case> cases = {
      {"written", ini, "Name", false},
      {"a folder in place of the file", dir.File("folder.ini"), "Name", true},
      {"its folder is a file", dir.File("plain/VT3.ini"), "Name", true},
      {"its folder is missing", dir.File("missing/VT3.ini"), "Name", true},
      {"a key that cannot be stored", ini, "A=B", false},
  };
  fs::create_directory(dir.File("folder.ini"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> heard;
    // The second watch is on another path and must stay silent. IniPut returns true only when the
    // write was not lost and the key is storable, and a refused key is not a lost write.
    IniWriteWatch watch(c.path, [&](const std::string& path) { heard.push_back(path); });
    IniWriteWatch other(dir.File("other.ini"),
                        [&](const std::string&) { heard.push_back("other"); });
    EXPECT_EQ(IniPut(c.path, "User", c.key, "x"), !c.lost && c.key == "Name");
    EXPECT_EQ(heard, c.lost ? std::vector<std::string>{c.path} : std::vector<std::string>{});
  }
  // An ended watch hears nothing.
  std::vector<std::string> heard;
  {
    IniWriteWatch gone(dir.File("folder.ini"), [&](const std::string& p) { heard.push_back(p); });
  }
  // The watch was destroyed at the end of its block, so this failing write reaches no one.
  EXPECT_FALSE(IniPut(dir.File("folder.ini"), "User", "Name", "x"));
  EXPECT_TRUE(heard.empty());
}

TEST(IniNumber, AtMostSevenSignificantDigitsAndNoExponent) {
  struct Case {
    double value;
    const char* text;
  };
  // Seven significant digits, then zeros instead of an exponent: 12345678 rounds to 1234568 and is
  // padded to 12345680, and 1e20 prints all 21 digits. Trailing fractional zeros go, and negative
  // zero prints as 0.
  const Case cases[] = {
      {12.5, "12.5"},
      {255, "255"},
      {-1, "-1"},
      {0, "0"},
      {-0.0, "0"},
      {1234567, "1234567"},
      {1234567.4, "1234567"},
      {12345678, "12345680"},
      {0.1, "0.1"},
      {1.0 / 3, "0.3333333"},
      {100.0 / 16, "6.25"},
      {1e-5, "0.00001"},
      {1e20, "100000000000000000000"},
      {-37.75, "-37.75"},
  };
  for (const Case& c : cases) EXPECT_EQ(IniNumber(c.value), c.text) << c.value;
}

}  // namespace
}  // namespace vt

namespace vt {
namespace {

using test::ReadFile;
using test::TempFolder;
using test::WriteFile;
namespace fs = std::filesystem;

// Settings written together reach the file in one rewrite: one new file (a new inode) for the
// whole group, so a crash leaves all of them or none.
TEST(IniGroup, OneRewriteForTheWholeGroup) {
  TempFolder dir;
  const std::string ini = dir.File("VT3.ini");
  WriteFile(ini, "; note\r\n[User]\r\nName=Old\r\n");
  struct stat before {};
  ASSERT_EQ(stat(ini.c_str(), &before), 0);
  // Entries apply in order, so the second Options/Preview overrides the first and only its value
  // reaches the file; the new Options section follows a blank line.
  EXPECT_TRUE(IniPutAll(ini, {{"User", "Name", "Ana"},
                              {"Options", "Preview", "0"},
                              {"User", "Email", "ana@example.com"},
                              {"Options", "Preview", "1"}}));
  EXPECT_EQ(
      ReadFile(ini),
      "; note\r\n[User]\r\nName=Ana\r\nEmail=ana@example.com\r\n\r\n[Options]\r\nPreview=1\r\n");
  struct stat after {};
  ASSERT_EQ(stat(ini.c_str(), &after), 0);
  // A new inode shows the file was replaced by a fresh one rather than edited in place.
  EXPECT_NE(after.st_ino, before.st_ino);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);

  // A refused entry is left out, the others are stored, and the caller hears of it.
  EXPECT_FALSE(IniPutAll(ini, {{"User", "Name", "Bea"}, {"User", "Bad=Key", "x"}}));
  EXPECT_EQ(IniGet(ini, "User", "Name", ""), "Bea");
}

TEST(IniGroup, UnwritableFileStoresNothingAndSaysSo) {
  TempFolder dir;
  const std::string ini = dir.File("VT3.ini");
  WriteFile(ini, "[User]\nName=Old\n");
  fs::permissions(ini, fs::perms::owner_read);
  // A user who can write despite the bits, such as root, cannot exercise this, so it is skipped.
  if (access(ini.c_str(), W_OK) == 0) GTEST_SKIP() << "permissions are not enforced";
  // When the file cannot be rewritten no entry reaches it, and the result is false.
  EXPECT_FALSE(IniPutAll(ini, {{"User", "Name", "New"}, {"Options", "Preview", "0"}}));
  EXPECT_EQ(ReadFile(ini), "[User]\nName=Old\n");
}

}  // namespace
}  // namespace vt
