// The templates file: its bytes, the listing, storing, deleting, and the name rules.
#include "export/templates.h"

#include <filesystem>

#include "export/export_support.h"

namespace vt::export_test {
namespace {

// Separators as they stand in memory (UTF-8) and on disk (Windows-1252).
const std::string kX = "\xC3\x97";
// kX separates the name, the target path and each field entry of a line, and kDeg follows the
// three-digit field number of each entry, as the expected file bytes below show.
const std::string kDeg = "\xC2\xB0";
// On disk each separator is a single byte, so a line differs from its in-memory form only in
// encoding.
const std::string kDiskX = "\xD7";
const std::string kDiskDeg = "\xB0";

// Keeps only the names of a listing and drops their positions, for checks that care about text and
// order alone.
std::vector<std::string> Names(const std::vector<ListedTemplate>& listing) {
  std::vector<std::string> names;
  for (const auto& t : listing) names.push_back(t.name);
  return names;
}

// Each test gets a fresh temporary folder and an ExportTemplates bound to Exports.dat inside it.
// The constructor does not create the file, which the test that puts a folder at that path relies
// on.
class TemplatesTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    path_ = dir() + "Exports.dat";
    // messages_ records every box the code shows and hands out the queued answers, so tests can
    // read titles and choose a button.
    templates_ = std::make_unique<ExportTemplates>(path_, messages_);
  }

  // Stores templates named by names, each exporting Client and Phone, as new templates.
  void StoreNew(const std::vector<std::string>& names) {
    for (const auto& name : names) {
      templates_->FieldEntriesFromSelection({"Client", "Phone"});
      // Index 0 stores a new template. With Client and Phone selected, the entries become 001 and
      // 007, as the delete test's expected bytes show. The ASSERT stops the loop at the first
      // store that does not return 1.
      ASSERT_EQ(templates_->StoreTemplate(0, name, "/tmp/" + name + ".csv"), 1);
    }
  }

  std::string path_;
  RecordingMessages messages_;
  std::unique_ptr<ExportTemplates> templates_;
};

TEST_F(TemplatesTest, StoreTemplate_writesWindows1252BytesWithSeparatorsAndCrLf) {
  // Loading first gives the object its single empty line of a missing file, and the stores then
  // append to it.
  templates_->LoadTemplates();
  // Setting FieldEntries directly bypasses the selection. Entries 007 and 014 carry no column
  // name, so each ends right after kDeg.
  templates_->FieldEntries = {"001" + kDeg + "Soci\xC3\xA9t\xC3\xA9", "007" + kDeg, "014" + kDeg};
  ASSERT_EQ(templates_->StoreTemplate(0, "Caf\xC3\xA9 \xE2\x82\xAC", "/home/ana/clients.csv"), 1);
  templates_->FieldEntries = {"001" + kDeg};
  // An empty target is allowed and is written as nothing between two separators.
  ASSERT_EQ(templates_->StoreTemplate(0, "Name", ""), 1);

  // Each line ends in CR LF and non-ASCII text is written as single code-page bytes. The second
  // line shows the empty target as two kX bytes in a row.
  EXPECT_EQ(test::ReadFile(path_), "Caf\xE9 \x80" + kDiskX + "/home/ana/clients.csv" + kDiskX +
                                       "001" + kDiskDeg + "Soci\xE9t\xE9" + kDiskX + "007" +
                                       kDiskDeg + kDiskX + "014" + kDiskDeg + "\r\n" + "Name" +
                                       kDiskX + kDiskX + "001" + kDiskDeg + "\r\n");
  // After a new store the current index points at the new line, counted from 1, so the second
  // store leaves 2.
  EXPECT_EQ(templates_->CurrentTemplateIndex, 2);
  // Writing leaves no temporary or backup file beside the data file.
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Exports.dat"});
}

TEST_F(TemplatesTest, LoadTemplates_decodesListsAndOpensAHandMadeFile) {
  // The prepared file comes from the test data folder and holds a blank-named line between two
  // templates.
  std::filesystem::copy_file(std::string(VT_TEST_DATA_DIR) + "/export/handmade.dat", path_);
  const auto& listing = templates_->LoadTemplates();

  // The line with a blank name is kept but not listed; positions still lead to the right line.
  EXPECT_EQ(listing, (std::vector<ListedTemplate>{{"Create New Template", 0},
                                                  {"Monthly Report", 1},
                                                  {"Caf\xC3\xA9 \xE2\x82\xAC list", 3}}));
  // Three lines are kept although only two names are listed, which is why the listed positions
  // skip 2.
  ASSERT_EQ(templates_->TemplateLines.size(), 3u);

  // Line takes the 1-based position that the listing reports, and OpenTemplate splits that line
  // into name, target and entries.
  templates_->OpenTemplate(templates_->Line(1));
  EXPECT_EQ(templates_->TemplateName, "Monthly Report");
  EXPECT_EQ(templates_->TargetPath, "/home/ana/Exports/monthly.csv");
  EXPECT_EQ(templates_->SelectedFieldNames(),
            (std::vector<std::string>{"Client", "Phone", "Followup Date"}));
  // An entry with a column name shows that name as its header, and the others fall back to the
  // field name. Here 001 shows Company while 007 stays Phone.
  EXPECT_EQ(templates_->HeaderNames(),
            (std::vector<std::string>{"Company", "Phone", "Followup Date"}));
  // Field numbers are the three-digit prefixes read as integers, in the order of the line.
  EXPECT_EQ(templates_->FieldNumbers(), (std::vector<int>{1, 7, 14}));

  // An entry without a field number cannot be exported and is left out.
  templates_->OpenTemplate(templates_->Line(3));
  // A line with an empty target opens with an empty TargetPath and gets no default path.
  EXPECT_EQ(templates_->TargetPath, "");
  EXPECT_EQ(templates_->HeaderNames(), (std::vector<std::string>{"Client", "Remarks"}));
  // Only the entries numbered 001 and 016 survive, in the order they stand in the file.
  EXPECT_EQ(templates_->FieldNumbers(), (std::vector<int>{1, 16}));

  // Storing one template again keeps every other byte of the file.
  const std::string before = test::ReadFile(path_);
  templates_->OpenTemplate(templates_->Line(1));
  // Storing at position 1 with the template's own name and target rewrites that line in place. The
  // bytes must round-trip through the code page for the comparison to hold.
  ASSERT_EQ(templates_->StoreTemplate(1, templates_->TemplateName, templates_->TargetPath), 1);
  EXPECT_EQ(test::ReadFile(path_), before);
}

TEST_F(TemplatesTest, LoadTemplates_missingEmptyAndLfOnlyFiles) {
  struct Case {
    const char* label;
    std::optional<std::string> bytes;
    std::vector<std::string> lines;
  };
  // A bytes value of nullopt means no file at all. Every case without a template still leaves one
  // empty line, so TemplateLines is never empty here.
  const std::vector<Case> cases = {
      {"missing", std::nullopt, {""}},
      {"empty", "", {""}},
      {"one empty line", "\r\n", {""}},
      {"LF only, no final line end", "A" + kDiskX + "\nB" + kDiskX, {"A" + kX, "B" + kX}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Removing the file first keeps one case's file from carrying over into the next.
    std::filesystem::remove(path_);
    if (c.bytes) test::WriteFile(path_, *c.bytes);
    // The same object is reloaded for each case, so LoadTemplates must replace the lines of the
    // earlier load rather than add to them.
    const auto& listing = templates_->LoadTemplates();
    EXPECT_EQ(templates_->TemplateLines, c.lines);
    EXPECT_EQ(listing.front().name, "Create New Template");
    // Two stored lines give the fixed first entry plus two names, and every empty-file shape lists
    // the fixed entry alone.
    EXPECT_EQ(listing.size(), c.lines.size() == 2 ? 3u : 1u);
  }
  // None of these file shapes counts as an error, so no box is shown during the whole loop.
  EXPECT_TRUE(messages_.boxes.empty());
}

TEST_F(TemplatesTest, DeleteTemplate_onlyTemplateLeavesOneEmptyLineAndFreesPositionOne) {
  templates_->LoadTemplates();
  StoreNew({"Monthly"});
  // DeleteTemplate acts on the template chosen through CurrentTemplateIndex, and the name passed
  // in goes into the question's text.
  templates_->CurrentTemplateIndex = 1;
  // Answer 1 picks the first button, Yes, of the box that follows.
  messages_.answers = {1};
  ASSERT_EQ(templates_->DeleteTemplate("Monthly"), 1);

  ASSERT_EQ(messages_.boxes.size(), 1u);
  // Every field of the question box is pinned, markup in braces included, and compared verbatim.
  const MarkupArgs& box = messages_.boxes[0];
  EXPECT_EQ(box.title, "Delete Template?");
  EXPECT_EQ(box.message, "Delete the template \"Monthly\"?{f7,t4}");
  EXPECT_EQ(box.detail, "(Note: this action cannot be undone.){f7}");
  EXPECT_EQ(box.buttons, "*{G,f7}|&Yes|&No");
  EXPECT_EQ(box.preset, 2);
  EXPECT_EQ(box.style, "C");
  EXPECT_EQ(box.parent, "XP");

  // Deleting the only template leaves a single CR LF, the shape the load test reads back as one
  // empty line.
  EXPECT_EQ(test::ReadFile(path_), "\r\n");
  EXPECT_EQ(Names(templates_->Listing), std::vector<std::string>{"Create New Template"});
  // With nothing left the choice returns to 0, so the next store at index 0 counts as new.
  EXPECT_EQ(templates_->CurrentTemplateIndex, 0);

  StoreNew({"Weekly"});
  EXPECT_EQ(templates_->CurrentTemplateIndex, 1);
  // The new template takes position 1 and replaces the empty line rather than following it, so the
  // file holds only this one line.
  EXPECT_EQ(test::ReadFile(path_), "Weekly" + kDiskX + "/tmp/Weekly.csv" + kDiskX + "001" +
                                       kDiskDeg + kDiskX + "007" + kDiskDeg + "\r\n");
}

TEST_F(TemplatesTest, DeleteTemplate_middleLineMovesTheRestUp_declinedChangesNothing) {
  templates_->LoadTemplates();
  StoreNew({"One", "Two", "Three"});
  const std::string before = test::ReadFile(path_);

  templates_->CurrentTemplateIndex = 2;
  // Answer 2 is the No button and 99 matches no button, and both count as declining.
  for (int answer : {2, 99}) {
    messages_.answers = {answer};
    EXPECT_EQ(templates_->DeleteTemplate("Two"), 0);
    EXPECT_EQ(test::ReadFile(path_), before);
    // A declined delete keeps the chosen index as well as every byte of the file.
    EXPECT_EQ(templates_->CurrentTemplateIndex, 2);
  }

  messages_.answers = {1};
  ASSERT_EQ(templates_->DeleteTemplate("Two"), 1);
  // The lines after the removed one each move up a position.
  EXPECT_EQ(Names(templates_->Listing),
            (std::vector<std::string>{"Create New Template", "One", "Three"}));

  // Nothing chosen: there is nothing to delete and nothing is asked.
  const size_t asked = messages_.boxes.size();
  // After a delete the index is 0, so this call returns 0 at once and shows no box, whatever name
  // it gets.
  EXPECT_EQ(templates_->DeleteTemplate("One"), 0);
  EXPECT_EQ(messages_.boxes.size(), asked);
}

TEST_F(TemplatesTest, StoreTemplate_secondOfFiveChangesOnlyItsOwnLine) {
  templates_->LoadTemplates();
  StoreNew({"A", "B", "C", "D", "E"});
  // Reloading reads the five stored lines back, giving the baseline the rewrite is compared to.
  templates_->LoadTemplates();
  const std::vector<std::string> before = templates_->TemplateLines;

  // Position 2 is template B, and opening it makes its entries the ones the selection below starts
  // from.
  templates_->OpenTemplate(templates_->Line(2));
  // Notes comes before Client in the new selection, and the entries follow that order.
  templates_->FieldEntriesFromSelection({"Notes", "Client"});
  // Row 0 is now the Notes entry, which gets a column name.
  templates_->RenameEntry(0, "Remarks");
  // Storing at position 2 replaces that line with a new name and target, and the index stays on
  // it.
  ASSERT_EQ(templates_->StoreTemplate(2, "B2", "/data/b.csv"), 1);
  EXPECT_EQ(templates_->CurrentTemplateIndex, 2);

  templates_->LoadTemplates();
  ASSERT_EQ(templates_->TemplateLines.size(), 5u);
  // TemplateLines is 0-based, so indexes 0, 2, 3 and 4 hold A, C, D and E and must be unchanged
  // byte for byte.
  for (int i : {0, 2, 3, 4}) EXPECT_EQ(templates_->TemplateLines[i], before[i]) << i;
  // Notes is field 016, so its entry reads 016, kDeg and its column name, followed by Client's
  // plain 001 entry.
  EXPECT_EQ(templates_->TemplateLines[1],
            "B2" + kX + "/data/b.csv" + kX + "016" + kDeg + "Remarks" + kX + "001" + kDeg);
}

TEST_F(TemplatesTest, CheckTemplateName_rules) {
  templates_->LoadTemplates();
  StoreNew({"Monthly Report", "Caf\xC3\xA9", "Weekly"});
  struct Case {
    std::string name;
    int current;  // CurrentTemplateIndex
    int expected;
    const char* title;  // box shown, "" for none
  };
  // The returned values: 0 is a usable name, a positive value is the position of the template that
  // already has the name, -1 is the fixed first entry, and -2 is text the file cannot hold.
  const std::vector<Case> cases = {
      {"Monthly", 0, 0, ""},
      {"monthly report", 0, 1, "Duplicate Name"},
      {"MONTHLY REPORT", 0, 1, "Duplicate Name"},
      {"Monthly Report", 1, 0, ""},             // its own line does not count
      {"CAF\xC3\x89", 0, 2, "Duplicate Name"},  // accented letters fold as in Windows-1252
      {"Create New Template", 0, -1, "Duplicate Name"},
      {"create new TEMPLATE", 3, -1, "Duplicate Name"},
      {"Price " + kX + " List", 0, -2, "Invalid Name"},
      {"30" + kDeg + " Turn", 0, -2, "Invalid Name"},
      {"\xE6\x97\xA5\xE6\x9C\xAC", 0, -2, "Invalid Name"},  // outside Windows-1252
      {"\xE2\x82\xAC Sales", 0, 0, ""},                     // the euro sign is in it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Boxes are cleared before each case, so only the box of that case is counted.
    messages_.boxes.clear();
    templates_->CurrentTemplateIndex = c.current;
    EXPECT_EQ(templates_->CheckTemplateName(c.name), c.expected);
    // An empty title means the name must pass without any box.
    if (*c.title == '\0') {
      EXPECT_TRUE(messages_.boxes.empty());
    } else {
      ASSERT_EQ(messages_.boxes.size(), 1u);
      EXPECT_EQ(messages_.boxes[0].title, c.title);
    }
  }

  messages_.boxes.clear();
  templates_->CurrentTemplateIndex = 0;
  // The duplicate box quotes the name as typed, in lower case, not as it is stored.
  templates_->CheckTemplateName("weekly");
  ASSERT_EQ(messages_.boxes.size(), 1u);
  const MarkupArgs& box = messages_.boxes[0];
  EXPECT_EQ(box.message, "The template \"weekly\" is already in use.{f7,t4}");
  EXPECT_EQ(box.detail, "Please enter a different name for this template.{f7}");
  EXPECT_EQ(box.buttons, "&OK{G,f7}");
  // The box offers a single OK button, so preset 1 is pinned along with the texts.
  EXPECT_EQ(box.preset, 1);
}

TEST_F(TemplatesTest, StoreTemplate_refusesWhatTheFileCannotHoldAndChangesNothing) {
  templates_->LoadTemplates();
  StoreNew({"Kept"});
  const std::string before = test::ReadFile(path_);
  struct Case {
    const char* label;
    std::string name, target, columnName, title;
  };
  // Each case breaks one part, the name, the target or a column name, and only the box title shows
  // which check refused it.
  const std::vector<Case> cases = {
      {"name with x", "A" + kX + "B", "/t.csv", "", "Invalid Name"},
      {"name with degree", "A" + kDeg, "/t.csv", "", "Invalid Name"},
      {"target outside the code page", "Fine", "/home/\xE6\x97\xA5/t.csv", "", "Invalid Path"},
      {"target with x", "Fine", "/a" + kX + "b.csv", "", "Invalid Path"},
      {"column name with x", "Fine", "/t.csv", "Co" + kX, "Invalid Name"},
      {"column name with a line break", "Fine", "/t.csv", "Co\nName", "Invalid Name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    messages_.boxes.clear();
    // The only entry is field 1 with the case's column name, so a bad column name is the sole
    // fault in those cases.
    templates_->FieldEntries = {MakeFieldEntry(1, c.columnName)};
    // The index is set to 1 so the test can see that a refusal leaves it where it was.
    templates_->CurrentTemplateIndex = 1;
    EXPECT_EQ(templates_->StoreTemplate(0, c.name, c.target), 0);
    ASSERT_EQ(messages_.boxes.size(), 1u);
    EXPECT_EQ(messages_.boxes[0].title, c.title);
    EXPECT_EQ(templates_->CurrentTemplateIndex, 1);
    // Only the kept line is in memory, so the refusal happens before anything is added.
    EXPECT_EQ(templates_->TemplateLines.size(), 1u);
    // The file is untouched, so the check runs before any write.
    EXPECT_EQ(test::ReadFile(path_), before);
  }
}

TEST_F(TemplatesTest, StoreTemplate_failingWriteShowsFileErrorAndKeepsState) {
  // The folder does not exist, so loading simply finds no file and only the write fails.
  ExportTemplates lost(dir() + "no-such-folder/Exports.dat", messages_);
  lost.LoadTemplates();
  lost.FieldEntriesFromSelection({"Client"});
  EXPECT_EQ(lost.StoreTemplate(0, "Monthly", "/t.csv"), 0);
  // After the failed write, the lines and the index are back to their state before the store.
  EXPECT_EQ(lost.TemplateLines, std::vector<std::string>{""});
  EXPECT_EQ(lost.CurrentTemplateIndex, 0);
  ASSERT_EQ(messages_.boxes.size(), 1u);
  EXPECT_EQ(messages_.boxes[0].title, "File Error");
  // The detail gives the error number and text and the full path that was accessed.
  EXPECT_EQ(messages_.boxes[0].detail,
            "Error 76 (Path not found)|accessing " + dir() + "no-such-folder/Exports.dat{f7}");
}

TEST_F(TemplatesTest, LoadTemplates_unreadableFileIsReportedAndNeverOverwritten) {
  // A folder where the file should be cannot be read as a file.
  std::filesystem::create_directory(path_);
  // A folder cannot be read as a file, so loading reports the error in a box naming the procedure.
  templates_->LoadTemplates();
  ASSERT_EQ(messages_.boxes.size(), 1u);
  EXPECT_EQ(messages_.boxes[0].title, "File Error");
  EXPECT_EQ(messages_.boxes[0].message,
            "An error has occurred in the procedure Load Templates{f10,t4}");

  templates_->FieldEntriesFromSelection({"Client"});
  // After a failed load the store is refused, so the folder at path_ is never replaced by a file.
  EXPECT_EQ(templates_->StoreTemplate(0, "Monthly", ""), 0);
  EXPECT_TRUE(std::filesystem::is_directory(path_));
}

TEST(TemplateFields, LastActivityFieldsAreKnownAndUnknownNumbersAreLeftOutWithANote) {
  RecordingMessages messages;
  ExportTemplates t("/nonexistent/Exports.dat", messages);
  // The line is built from the library's own separator constants rather than the test's literals.
  const std::string x(kTemplateSeparator), o(kEntrySeparator);
  // 017 and 018 are the history's fields, 019 to 022 the card's; 023 and 000 belong to no
  // field of this version.
  t.OpenTemplate("Calls" + x + "/tmp/c.csv" + x + "001" + o + x + "017" + o + "Last call" + x +
                 "023" + o + "Later field" + x + "018" + o + x + "022" + o + x + "000" + o);
  // Numbers 023 and 000 are left out, while 017, 018 and 022 are kept in file order.
  EXPECT_EQ(t.FieldNumbers(), (std::vector<int>{1, 17, 18, 22}));
  EXPECT_EQ(t.HeaderNames(),
            (std::vector<std::string>{"Client", "Last call", "Last Activity", "People"}));
  EXPECT_EQ(t.SelectedFieldNames(),
            (std::vector<std::string>{"Client", "Last Activity Date", "Last Activity", "People"}));
  // DroppedEntries keeps the raw text of each rejected entry, column name included, in file order.
  EXPECT_EQ(t.DroppedEntries, (std::vector<std::string>{"023" + o + "Later field", "000" + o}));
  // The lookup from field name to number agrees with the constant for field 017.
  EXPECT_EQ(ExportFieldNumber("Last Activity Date"), kLastActivityDateField);
  // Opening an empty line, a new template, also clears the dropped list left by the previous open.
  t.OpenTemplate("");
  EXPECT_TRUE(t.DroppedEntries.empty());
}

TEST(TemplateFields, FieldEntriesFromSelection_keepsNewNamesOfFieldsThatStay) {
  RecordingMessages messages;
  ExportTemplates t("/nonexistent/Exports.dat", messages);
  t.FieldEntries = {"001" + kDeg + "Company", "007" + kDeg, "016" + kDeg + "Remarks"};
  // The entries are rebuilt in selection order. Fields that stay keep their column names, and
  // City, being new, gets a plain 003 entry.
  t.FieldEntriesFromSelection({"Phone", "Client", "City"});
  EXPECT_EQ(t.FieldEntries,
            (std::vector<std::string>{"007" + kDeg, "001" + kDeg + "Company", "003" + kDeg}));
  EXPECT_EQ(t.HeaderNames(), (std::vector<std::string>{"Phone", "Company", "City"}));

  // Notes left the selection, so coming back it has lost its name; unknown names are dropped.
  t.FieldEntriesFromSelection({"Notes", "client", "Client"});
  // Names match exactly, so lower-case client is dropped, while Client keeps Company because it
  // was in the previous selection.
  EXPECT_EQ(t.FieldEntries, (std::vector<std::string>{"016" + kDeg, "001" + kDeg + "Company"}));

  // A new template lists no fields until it has a name.
  t.OpenTemplate("");
  // Opening a new template empties the entries, whatever the previous selection held.
  EXPECT_TRUE(t.FieldEntries.empty());
  EXPECT_TRUE(t.SelectedFieldNames().empty());
}

TEST(TemplateFields, RenameRules_PhoneColumn) {
  RecordingMessages messages;
  ExportTemplates t("/nonexistent/Exports.dat", messages);
  // The entries are 001, 007 and 003, so row 1 is Phone.
  t.FieldEntriesFromSelection({"Client", "Phone", "City"});
  const size_t phone = 1;
  struct Case {
    std::string name;
    bool taken;
  };
  // Before any rename, each row's field name counts as taken, ignoring case, and that includes the
  // Phone row's own name. An empty name and names unused by any row are free.
  const std::vector<Case> cases = {
      {"client", true}, {"CLIENT", true},    {"Phone", true},
      {"phone", true},  {"city", true},      {"Telephone", false},
      {"", false},      {"Zip Code", false}, {"Phone 2", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ColumnNameTaken(t.FieldEntries, phone, c.name), c.taken) << c.name;
  }

  // RenameEntry returns true when the row exists and stores the new name as that entry's column
  // name.
  ASSERT_TRUE(t.RenameEntry(phone, "Telephone"));
  EXPECT_EQ(t.HeaderNames(), (std::vector<std::string>{"Client", "Telephone", "City"}));
  // Its own new name does not block it; another row may not take it.
  EXPECT_FALSE(ColumnNameTaken(t.FieldEntries, phone, "TELEPHONE"));
  EXPECT_TRUE(ColumnNameTaken(t.FieldEntries, 0, "telephone"));

  // Renaming to an empty string drops the column name, so the entry returns to its plain form and
  // the header to the field name.
  ASSERT_TRUE(t.RenameEntry(phone, ""));
  EXPECT_EQ(t.FieldEntries[phone], "007" + kDeg);
  EXPECT_EQ(t.HeaderNames(), (std::vector<std::string>{"Client", "Phone", "City"}));
  // Row 3 is past the end of the three entries, so the rename fails.
  EXPECT_FALSE(t.RenameEntry(3, "Nope"));
}

TEST(TemplateFields, AnsiUpperAndStorableTexts) {
  struct Case {
    std::string text, upper;
    bool storable;
  };
  // AnsiUpper raises letters that have a capital in the code page and leaves others alone.
  // IsStorableTemplateText refuses the two separators, characters outside the code page and line
  // breaks.
  const std::vector<Case> cases = {
      {"abc xyz", "ABC XYZ", true},
      {"caf\xC3\xA9 \xC3\xBF \xC5\xA1\xC5\x93\xC5\xBE",
       "CAF\xC3\x89 \xC5\xB8 \xC5\xA0\xC5\x92\xC5\xBD", true},
      {"stra\xC3\x9F"
       "e \xC3\xB7",
       "STRA\xC3\x9F"
       "E \xC3\xB7",
       true},  // ß and ÷ stay
      {"a" + kX, "A" + kX, false},
      {"b" + kDeg, "B" + kDeg, false},
      {"\xE6\x97\xA5x", "\xE6\x97\xA5X", false},
      {"line\r\nbreak", "LINE\r\nBREAK", false},
  };
  // Each text is checked both ways, so a text can be upper-cased even where it cannot be stored.
  for (const auto& c : cases) {
    EXPECT_EQ(xp::AnsiUpper(c.text), c.upper) << c.text;
    EXPECT_EQ(IsStorableTemplateText(c.text), c.storable) << c.text;
  }
}

}  // namespace
}  // namespace vt::export_test
