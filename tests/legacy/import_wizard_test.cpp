// The import wizard played through the headless toolkit, from the main window's Tools menu.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/day_serial.h"
#include "legacy/import_form.h"
#include "legacy/legacy_reader.h"
#include "shell/main_window.h"
#include "support/program_fixture.h"

namespace vt::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using IF = ImportForm;
using MW = MainWindow;

// Form names the headless toolkit uses for the main window and the import wizard.
constexpr const char* VT = "VT";
constexpr const char* IC = "IC";
// Answers given to AnswerMsgBox, numbered by the box's buttons in order: Yes is the first button
// and No the second, which is also the default focus.
constexpr int kYes = 1, kNo = 2;

// Page 2 texts, expected character for character. The first is shown when the file was found, the
// second when it was not.
constexpr const char* kFoundText =
    "The Ventaro 2 Clients.dat file has been found in the directory indicated below.  If this "
    "file is incorrect, please click the 'Browse' button to change the selection.";
constexpr const char* kNotFoundText =
    "We have been unable to locate the Clients.dat file required to begin the import.  Please "
    "use the 'Browse' button below to select the drive and directory where the Clients.dat file "
    "is located.";
constexpr const char* kNextHint = "Click 'Next' to continue, or 'Cancel' to exit.";

// ---- old client files, byte for byte

struct OldClient {
  std::string name;
  // A value of 0 means no follow-up; WriteClientsFile derives the follow flag from this field.
  int32_t followDate = 0;
  // A nonzero value n names a notes file beside Clients.dat, with 7 giving C0007.dat as in the
  // import test.
  int32_t notesFileNo = 0;  // with a notes file when nonzero
};

void PutText(std::string& rec, std::size_t offset, const std::string& text) {
  // Replaces exactly text.size() bytes, so the blank-filled record keeps its length and every
  // later field keeps its offset.
  rec.replace(offset, text.size(), text);
}

void PutInt(std::string& rec, std::size_t offset, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  // Writes the value little-endian, with byte b holding bits 8b to 8b+7. For example 730485
  // (0x000B2575) becomes 75 25 0B 00. Casting to uint32_t first keeps the two's-complement bit
  // pattern for negative values.
  for (int b = 0; b < 4; ++b) rec[offset + b] = static_cast<char>((u >> (8 * b)) & 0xFF);
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  // Creates any missing folders, since the Wine prefix and "old copy" paths do not exist
  // beforehand.
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // ASSERT_TRUE inside a void helper only returns from the helper; the calling test then goes on
  // with a file that may be incomplete.
  ASSERT_TRUE(out.good()) << path;
}

// Record 0 is never a client; the clients follow it.
void WriteClientsFile(const fs::path& path, const std::vector<OldClient>& clients) {
  // The file always starts with a filler record, so a file written with n clients is (n + 1) ×
  // kSize bytes, and the wizard's count must leave record zero out.
  std::string bytes(LegacyClientRecord::kSize, ' ');
  PutText(bytes, legacy_offset::kClient, "record zero");
  for (const OldClient& c : clients) {
    std::string rec(LegacyClientRecord::kSize, ' ');
    PutText(rec, legacy_offset::kClient, c.name);
    PutText(rec, legacy_offset::kCity, "Springfield");
    // The flag and the date are written together, so a record with a date always has the flag set.
    PutInt(rec, legacy_offset::kFollowFlag, c.followDate > 0 ? 1 : 0);
    PutInt(rec, legacy_offset::kFollowDate, c.followDate);
    PutInt(rec, legacy_offset::kNotesFileNo, c.notesFileNo);
    // The presence flag follows the file number, so a record with no file number never claims to
    // have a notes file.
    PutInt(rec, legacy_offset::kHasNotesFile, c.notesFileNo != 0 ? 1 : 0);
    bytes += rec;
  }
  WriteBytes(path, bytes);
}

std::vector<OldClient> Named(const std::vector<std::string>& names) {
  std::vector<OldClient> out;
  // Only the name is set; the follow date and notes number stay 0.
  for (const auto& n : names) out.push_back({n});
  return out;
}

std::vector<OldClient> Numbered(int count) {
  std::vector<OldClient> out;
  // Names run from 1 to count, so Numbered(4) gives "Client 1" to "Client 4", matching the list
  // checked in the cancel test.
  for (int i = 1; i <= count; ++i) out.push_back({"Client " + std::to_string(i)});
  return out;
}

class ImportWizardTest : public ::testing::Test, public ProgramFixture {
 protected:
  fs::path Home() const { return folder.Path() / "home"; }
  // Where the old program keeps its clients inside the Wine prefix.
  fs::path WinePath() const { return Home() / kLegacyWinePath; }
  // Lies outside the Wine prefix, so the wizard can only reach it through Browse.
  fs::path OtherPath() const { return folder.Path() / "old copy" / "Clients.dat"; }

  // Starts the program, opens the wizard from the Tools menu and plays `script` in it; `after`
  // then runs on the main window, which is closed at the end.
  void RunWizard(HeadlessToolkit::Script script, HeadlessToolkit::Script after = nullptr) {
    RunMain([&](HeadlessToolkit& h) {
      auto& wizard = program->Module<ImportForm>();
      // Must be set before the wizard opens, because page 2 searches for Clients.dat under this
      // folder.
      wizard.SetHomeFolder(Home().string());
      // With a zero interval the wizard yields once per record, so DoEventsCount equals the number
      // of records processed and OnDoEvents sees each one.
      wizard.SetReportInterval(0ms);  // a report after every record
      h.OnForm(IC, script);
      h.Click(VT, MW::kMenuImport);
      EXPECT_FALSE(h.IsOpen(IC));
      if (after) after(h);
      h.Close(VT);
    });
    // Every queued message-box and file-dialog answer must have been used, so an answer queued for
    // a question that never came fails the test.
    EXPECT_TRUE(tk.Unused().empty());
  }

  // The store's clients by name, read on the main window after the wizard.
  std::map<std::string, ClientRecord> Stored() {
    std::map<std::string, ClientRecord> out;
    program->store.ForEachClient(
        [&](int, const ClientRecord& rec) { out[rec[Field::Client]] = rec; });
    return out;
  }

  // Gives the context of the most recent help request, or 0 if help was never shown.
  int HelpTopic() const { return help.shown.empty() ? 0 : help.shown.back().context; }
};

TEST_F(ImportWizardTest, PagesStepForwardAndBackWithTheirButtonsAndHelp) {
  WriteClientsFile(WinePath(), Named({"Acme", "Beta", "Cobalt"}));
  RunWizard([&](HeadlessToolkit& h) {
    EXPECT_EQ(h.Title(IC), "Import Clients");
    const CellRect rect = h.FormRect(IC);
    // Form size in cells, which the headless toolkit reports as doubles.
    EXPECT_DOUBLE_EQ(rect.width, 55.25);
    EXPECT_DOUBLE_EQ(rect.height, 16.625);
    EXPECT_TRUE(h.FormFlags(IC) & form::kCentred);
    EXPECT_EQ(h.Opened().back().parent, VT);
    EXPECT_EQ(h.Text(IC, IF::kWizardFrame), "Import Wizard");

    // Page 1.
    EXPECT_EQ(h.ShownLayer(IC), IF::kPageIntro);
    EXPECT_EQ(h.Text(IC, IF::kIntroText),
              "This wizard will take you through the steps required to import existing clients "
              "from Ventaro 2.\n\nPlease note the following:");
    EXPECT_TRUE(h.Showing(IC, IF::kSecondNote));
    EXPECT_FALSE(h.Showing(IC, IF::kPathBox));
    EXPECT_FALSE(h.Enabled(IC, IF::kPrevious));
    EXPECT_TRUE(h.Enabled(IC, IF::kNext));
    h.Click(IC, IF::kHelp);
    EXPECT_EQ(HelpTopic(), IF::kHelpIntro);

    // Page 2: the file in the Wine prefix was found.
    h.Click(IC, IF::kNext);
    EXPECT_EQ(h.ShownLayer(IC), IF::kPageFile);
    EXPECT_EQ(h.Text(IC, IF::kFileText), kFoundText);
    EXPECT_EQ(h.Text(IC, IF::kPathBox), WinePath().string());
    EXPECT_EQ(h.Text(IC, IF::kFileHint), kNextHint);
    EXPECT_TRUE(h.Enabled(IC, IF::kPrevious));
    EXPECT_TRUE(h.Enabled(IC, IF::kNext));
    EXPECT_EQ(h.RequestTooltip(IC, IF::kBrowse),
              "Click to select the location of the Clients.dat file");
    h.PressAccelerator(IC, "F1");
    EXPECT_EQ(HelpTopic(), IF::kHelpFile);

    // Page 3 counts the clients; Next has become Done and waits for the import.
    h.Click(IC, IF::kNext);
    EXPECT_EQ(h.ShownLayer(IC), IF::kPageImport);
    // Three clients are counted, not four: record zero is left out.
    EXPECT_EQ(h.Text(IC, IF::kFoundBox), "3");
    EXPECT_EQ(h.Text(IC, IF::kNext), "&Done");
    EXPECT_FALSE(h.Enabled(IC, IF::kNext));
    EXPECT_TRUE(h.Enabled(IC, IF::kPrevious));
    EXPECT_TRUE(h.Enabled(IC, IF::kImport));
    EXPECT_EQ(h.Text(IC, IF::kImportHint), "Click 'Import' to Begin");
    // Starting at -1 shows whether Range actually filled in both values.
    int lo = -1, hi = -1;
    h.Range(IC, IF::kProgress, lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 100);
    EXPECT_EQ(h.Position(IC, IF::kProgress), 0);
    h.PressAccelerator(IC, "F1");
    EXPECT_EQ(HelpTopic(), IF::kHelpImport);

    // Back to pages 2 and 1.
    h.Click(IC, IF::kPrevious);
    EXPECT_EQ(h.ShownLayer(IC), IF::kPageFile);
    EXPECT_EQ(h.Text(IC, IF::kNext), "&Next");
    EXPECT_TRUE(h.Enabled(IC, IF::kNext));
    h.Click(IC, IF::kHelp);
    EXPECT_EQ(HelpTopic(), IF::kHelpFile);
    h.Click(IC, IF::kPrevious);
    EXPECT_EQ(h.ShownLayer(IC), IF::kPageIntro);
    EXPECT_FALSE(h.Enabled(IC, IF::kPrevious));
    h.PressAccelerator(IC, "F1");
    EXPECT_EQ(HelpTopic(), IF::kHelpIntro);

    // Cancel asks; "No" stays on the page, "Yes" closes.
    ShownMsgBox asked;
    // The answer is queued before the click because clicking Cancel shows the question at once and
    // waits for a reply.
    AnswerMsgBox(h, kNo, &asked);
    h.Click(IC, IF::kCancel);
    EXPECT_EQ(asked.parent, IC);
    EXPECT_EQ(asked.title, "Import Incomplete");
    EXPECT_EQ(asked.buttons, (std::vector<std::string>{"&Yes", "&No"}));
    EXPECT_EQ(asked.focus, kNo);
    ASSERT_TRUE(h.IsOpen(IC));
    EXPECT_EQ(h.ShownLayer(IC), IF::kPageIntro);
    AnswerMsgBox(h, kYes);
    h.Click(IC, IF::kCancel);
  });
  // Checked through tk after RunWizard returns; the F1 binding it records is the one pressed on
  // pages 2, 3 and 1.
  EXPECT_EQ(tk.Accelerators(IC).at("F1"), kHelpCommand);
}

TEST_F(ImportWizardTest, WithoutTheFileBrowseChoosesOneAndRefusesOtherNames) {
  WriteClientsFile(OtherPath(), Named({"Acme", "Beta"}));
  const fs::path wrong = folder.Path() / "old copy" / "Notes.txt";
  WriteBytes(wrong, "not clients");
  // The upper-case name must still be accepted, as the later count of 4 shows.
  const fs::path second = folder.Path() / "second" / "CLIENTS.DAT";  // copied from Windows
  WriteClientsFile(second, Named({"Delta", "Echo", "Foxtrot", "Golf"}));
  const fs::path wineDrive = Home() / ".wine" / "drive_c";  // a prefix without the old program
  fs::create_directories(wineDrive);

  RunWizard([&](HeadlessToolkit& h) {
    h.Click(IC, IF::kNext);
    EXPECT_EQ(h.Text(IC, IF::kFileText), kNotFoundText);
    EXPECT_EQ(h.Text(IC, IF::kPathBox), "");
    EXPECT_FALSE(h.Enabled(IC, IF::kNext));
    EXPECT_EQ(h.Text(IC, IF::kFileHint), "Click 'Cancel' to exit.");

    // A file of another name is refused and changes nothing.
    ShownMsgBox refused;
    h.AnswerFileDialog(wrong.string());
    // Answer 1 dismisses the refusal, the box's only button.
    AnswerMsgBox(h, 1, &refused);
    h.Click(IC, IF::kBrowse);
    EXPECT_EQ(refused.title, "Not a Clients.dat File");
    EXPECT_EQ(h.FileDialogsShown().back().desc.folder, wineDrive.string());
    EXPECT_EQ(h.Text(IC, IF::kPathBox), "");
    EXPECT_FALSE(h.Enabled(IC, IF::kNext));

    h.AnswerFileDialog(OtherPath().string());
    h.Click(IC, IF::kBrowse);
    const FileDialogSpec& dialog = h.FileDialogsShown().back().desc;
    EXPECT_FALSE(h.FileDialogsShown().back().save);
    EXPECT_EQ(dialog.parent, IC);
    EXPECT_EQ(dialog.title, "Select Ventaro 2 Client.dat file");
    EXPECT_EQ(dialog.filter, "Clients.dat|Clients.dat");
    EXPECT_EQ(h.Text(IC, IF::kPathBox), OtherPath().string());
    EXPECT_TRUE(h.Enabled(IC, IF::kNext));
    EXPECT_EQ(h.Text(IC, IF::kFileHint), kNextHint);

    // Cancelling the dialog keeps the choice; the dialog opened where that file is.
    h.AnswerFileDialog("");
    h.Click(IC, IF::kBrowse);
    EXPECT_EQ(h.FileDialogsShown().back().desc.folder, OtherPath().parent_path().string());
    EXPECT_EQ(h.Text(IC, IF::kPathBox), OtherPath().string());
    EXPECT_TRUE(h.Enabled(IC, IF::kNext));

    h.Click(IC, IF::kNext);
    EXPECT_EQ(h.Text(IC, IF::kFoundBox), "2");

    // Back, another file (its name in other letter case), forward: the new file's count.
    h.Click(IC, IF::kPrevious);
    h.AnswerFileDialog(second.string());
    h.Click(IC, IF::kBrowse);
    h.Click(IC, IF::kNext);
    EXPECT_EQ(h.Text(IC, IF::kFoundBox), "4");

    AnswerMsgBox(h, kYes);
    EXPECT_TRUE(h.Close(IC));
  });
  // Four dialogs in all: the refused name, OtherPath, the cancelled one, and the upper-case file.
  EXPECT_EQ(tk.FileDialogsShown().size(), 4u);
}

TEST_F(ImportWizardTest, ImportTakesEveryClientAndRefreshesTheMainList) {
  const int32_t legacyNewYear2000 = 730485;
  WriteClientsFile(WinePath(), {{"Acme", legacyNewYear2000, 7}, {"Beta", 0, 2}, {"Cobalt"}});
  WriteBytes(WinePath().parent_path() / "C0007.dat", "Met at the fair.\r\nCall in May.");
  fs::create_directories(WinePath().parent_path() / "C0002.dat");  // not a file

  RunWizard(
      [&](HeadlessToolkit& h) {
        h.Click(IC, IF::kNext);
        h.Click(IC, IF::kNext);
        h.Click(IC, IF::kImport);
        EXPECT_EQ(h.Text(IC, IF::kInsertedBox), "3");
        int lo = -1, hi = -1;
        h.Range(IC, IF::kProgress, lo, hi);
        // Once the import starts, the progress range changes from 0–100 on page 3 to the record
        // count.
        EXPECT_EQ(hi, 3);
        EXPECT_EQ(h.Position(IC, IF::kProgress), 3);
        EXPECT_EQ(h.DoEventsCount(), 3);
        // With a zero report interval the wizard never sleeps between records.
        EXPECT_EQ(h.SleptSeconds(), 0.0);
        EXPECT_EQ(h.Text(IC, IF::kImportHint), "Import Process Complete.");
        EXPECT_FALSE(h.Enabled(IC, IF::kImport));
        EXPECT_FALSE(h.Enabled(IC, IF::kPrevious));
        EXPECT_TRUE(h.Enabled(IC, IF::kHelp));
        EXPECT_TRUE(h.Enabled(IC, IF::kNext));
        // The notes file that is a folder is told about; nothing failed.
        ASSERT_EQ(h.MessageBoxes().size(), 1u);
        EXPECT_EQ(h.MessageBoxes()[0].text,
                  "Some notes could not be read:\nThe notes of \"Beta\" were not read: C0002.dat "
                  "is not a file.");
        // The main list behind already shows the new clients.
        EXPECT_EQ(h.RowCount(VT, MW::kList), 3);
        EXPECT_EQ(h.StatusText(VT, MW::kStatus, 0), "\tClients: 3");
        // Once the import is complete, the button reads Done and closes the wizard without asking
        // first.
        h.Click(IC, IF::kNext);  // Done closes without a question
      },
      [&](HeadlessToolkit& h) {
        EXPECT_EQ(h.RowTexts(VT, MW::kList), (std::vector<std::string>{"Acme", "Beta", "Cobalt"}));
        auto stored = Stored();
        EXPECT_EQ(stored["Acme"][Field::Notes], "Met at the fair.\r\nCall in May.");
        EXPECT_EQ(stored["Acme"][Field::FollowDate], "2451545");
        EXPECT_EQ(stored["Acme"][Field::City], "Springfield");
        EXPECT_EQ(stored["Beta"][Field::Notes], "");
        EXPECT_EQ(stored["Cobalt"][Field::FollowDate], "0");
      });
}

struct FailureCase {
  const char* what;
  // Clients already in the store before the wizard runs.
  std::vector<std::string> seeded;  // already in the store
  std::vector<std::string> old;     // in Clients.dat
  // Clients expected to be added; the refused count in the message is old.size() minus this.
  int inserted;
  const char* message;  // "" for no message
};

TEST_F(ImportWizardTest, RefusedClientsAreCountedInOneMessage) {
  // Names are compared ignoring case and trailing blanks. In the last case, ACME clashes with the
  // stored Acme, beta with Beta and "gamma  " with Gamma, leaving 2 inserted and 3 refused.
  const std::vector<FailureCase> cases = {
      {"all inserted", {}, {"Acme", "Beta"}, 2, ""},
      {"no client records", {}, {}, 0, ""},
      {"one duplicate",
       {},
       {"Smith Motors", "SMITH MOTORS"},
       1,
       "A total of 1 client failed the import process."},
      {"three refused",
       {"Acme"},
       {"ACME", "Beta", "beta", "Gamma", "gamma  "},
       2,
       "A total of 3 clients failed the import process."},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts a fresh program and deletes the data folder, so only this case's seeded
    // clients are present. The error_code stops a missing folder from throwing.
    program.reset();
    std::error_code ec;
    fs::remove_all(folder.Path() / "Data", ec);
    std::vector<ClientRecord> seeded;
    for (const auto& name : c.seeded) seeded.push_back(MakeClient(name));
    Seed(seeded);
    WriteClientsFile(WinePath(), Named(c.old));
    ShownMsgBox shown;
    RunWizard(
        [&](HeadlessToolkit& h) {
          h.Click(IC, IF::kNext);
          h.Click(IC, IF::kNext);
          // The count on page 3 is the number of old records, refused ones included.
          EXPECT_EQ(h.Text(IC, IF::kFoundBox), std::to_string(c.old.size()));
          // An answer is queued only when a message is expected, because an unused answer fails
          // the check in RunWizard.
          if (*c.message) AnswerMsgBox(h, 1, &shown);
          h.Click(IC, IF::kImport);
          EXPECT_EQ(h.Text(IC, IF::kImportHint), "Import Process Complete.");
          EXPECT_TRUE(h.Enabled(IC, IF::kNext));
          EXPECT_TRUE(h.Close(IC));  // complete: no question
        },
        [&](HeadlessToolkit& h) {
          EXPECT_EQ(h.RowCount(VT, MW::kList), static_cast<int>(c.seeded.size()) + c.inserted);
        });
    // An empty message string means the import shows no box, so there is nothing to check.
    if (*c.message) {
      EXPECT_EQ(shown.parent, IC);
      EXPECT_EQ(shown.title, "Some Clients Not Imported");
      EXPECT_EQ(shown.message, c.message);
      EXPECT_EQ(shown.buttons, (std::vector<std::string>{"&OK"}));
    }
  }
}

TEST_F(ImportWizardTest, CancelDuringTheImportStopsAfterTheCurrentRecord) {
  WriteClientsFile(WinePath(), Numbered(10));
  RunWizard(
      [&](HeadlessToolkit& h) {
        // Runs at each yield during the import, when the progress position equals the number of
        // records done so far.
        h.OnDoEvents([&] {
          const int record = h.Position(IC, IF::kProgress);
          // While importing, nothing can start it twice, change the page or open help.
          EXPECT_FALSE(h.Enabled(IC, IF::kImport));
          EXPECT_FALSE(h.Enabled(IC, IF::kPrevious));
          EXPECT_FALSE(h.Enabled(IC, IF::kHelp));
          EXPECT_FALSE(h.Enabled(IC, IF::kNext));
          EXPECT_EQ(h.Text(IC, IF::kInsertedBox), std::to_string(record));
          // Answering No to Cancel leaves the import running and the wizard open.
          if (record == 2) {
            AnswerMsgBox(h, kNo);  // changes their mind: the import goes on
            h.Click(IC, IF::kCancel);
            EXPECT_TRUE(h.IsOpen(IC));
          }
          // Answering Yes does not close at once: the fourth record is finished, no fifth starts,
          // and the wizard closes after the import returns. That is why four rows and four yields
          // are expected.
          if (record == 4) {
            ShownMsgBox asked;
            AnswerMsgBox(h, kYes, &asked);
            h.Click(IC, IF::kCancel);
            EXPECT_EQ(asked.title, "Import Incomplete");
            EXPECT_TRUE(h.IsOpen(IC));  // closes once the import has returned
          }
        });
        h.Click(IC, IF::kNext);
        h.Click(IC, IF::kNext);
        h.Click(IC, IF::kImport);
        // Cleared so that any later yields, in the after script, are not checked against wizard
        // state.
        h.OnDoEvents(nullptr);
      },
      [&](HeadlessToolkit& h) {
        EXPECT_EQ(h.DoEventsCount(), 4);
        EXPECT_EQ(h.RowTexts(VT, MW::kList),
                  (std::vector<std::string>{"Client 1", "Client 2", "Client 3", "Client 4"}));
        EXPECT_EQ(Stored().size(), 4u);
      });
}

TEST_F(ImportWizardTest, CloseBoxDuringTheImportAsksAndStopsOnlyWhenConfirmed) {
  WriteClientsFile(WinePath(), Numbered(6));
  RunWizard(
      [&](HeadlessToolkit& h) {
        h.OnDoEvents([&] {
          const int record = h.Position(IC, IF::kProgress);
          if (record == 1) {
            AnswerMsgBox(h, kNo);
            // A refused close returns false and the import carries on.
            EXPECT_FALSE(h.Close(IC));
          }
          if (record == 3) {
            // Escape on the question counts as quitting, as anywhere else in the wizard.
            AnswerMsgBox(h, 99);
            // The third record is completed, no more are imported, and the main list ends with 3
            // rows.
            EXPECT_FALSE(h.Close(IC));  // refused now, closed after the record in hand
          }
        });
        h.Click(IC, IF::kNext);
        h.Click(IC, IF::kNext);
        h.Click(IC, IF::kImport);
        h.OnDoEvents(nullptr);
      },
      [&](HeadlessToolkit& h) {
        EXPECT_EQ(h.RowCount(VT, MW::kList), 3);
        EXPECT_EQ(h.StatusText(VT, MW::kStatus, 0), "\tClients: 3");
      });
}

TEST_F(ImportWizardTest, AFileGoneBeforeTheLastPageIsToldAndNotImported) {
  WriteClientsFile(WinePath(), Named({"Acme"}));
  RunWizard([&](HeadlessToolkit& h) {
    h.Click(IC, IF::kNext);
    // The file is deleted after page 2 accepted it, so only the count on page 3 can notice it is
    // gone.
    fs::remove(WinePath());
    h.Click(IC, IF::kNext);
    // The count falls to 0, Import stays disabled, and the hint points back to Previous.
    EXPECT_EQ(h.Text(IC, IF::kFoundBox), "0");
    ASSERT_EQ(h.MessageBoxes().size(), 1u);
    EXPECT_EQ(h.MessageBoxes()[0].text, "The file \"" + WinePath().string() + "\" does not exist.");
    EXPECT_FALSE(h.Enabled(IC, IF::kImport));
    EXPECT_EQ(h.Text(IC, IF::kImportHint),
              "Click 'Previous' to choose another file, or 'Cancel' to exit.");
    EXPECT_TRUE(h.Enabled(IC, IF::kPrevious));
    // Even on page 3, the import has not run, so Cancel still asks before closing.
    AnswerMsgBox(h, kYes);
    h.Click(IC, IF::kCancel);
  });
}

}  // namespace
}  // namespace vt::test
