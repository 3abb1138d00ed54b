// The contact import wizard and the vCard export, played through the headless toolkit from
// the main window's Tools menu.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "contacts_io/contact_import_form.h"
#include "contacts_io/vcard_export_form.h"
#include "core/help_topics.h"
#include "shell/main_window.h"
#include "support/files.h"
#include "support/program_fixture.h"

namespace vt::test {
namespace {

using namespace std::chrono_literals;
using CI = ContactImportForm;
using CV = VCardExportForm;
using MW = MainWindow;

// Names under which the headless toolkit reaches the main window, the import wizard and the export
// dialog; kYes is the answer index the tests give to a Yes question.
constexpr const char* VT = "VT";
constexpr const char* kCI = "CI";
constexpr const char* kCV = "CV";
constexpr int kYes = 1;

class ContactFormsTest : public ::testing::Test, public ProgramFixture {
 protected:
  // Fails a test that queued a message-box answer its dialogs never used, so a question that was
  // expected but never asked does not go unnoticed.
  void TearDown() override { ExpectAllAnswersUsed(tk); }

  // Binary mode keeps \r\n and NUL bytes as given; the stream is a temporary, so it is flushed and
  // closed before the path is returned.
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = folder.File(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // Opens the wizard from the Tools menu and plays `script` in it; `after` runs on the main
  // window once the wizard has closed.
  void RunWizard(HeadlessToolkit::Script script, HeadlessToolkit::Script after = nullptr) {
    RunMain([&](HeadlessToolkit& h) {
      // A zero report interval makes the import hand the event loop back after each client, which
      // the progress checks rely on.
      program->Module<CI>().SetReportInterval(0ms);
      // The script is registered before the menu click opens the wizard, and the script itself
      // must have closed the wizard by the time the click returns.
      h.OnForm(kCI, script);
      h.Click(VT, MW::kMenuImportContacts);
      EXPECT_FALSE(h.IsOpen(kCI));
      if (after) after(h);
      h.Close(VT);
    });
  }

  // Reads every client from the running program's store, keyed by client name, so the tests rely
  // on the names being unique.
  std::map<std::string, ClientRecord> Stored() {
    std::map<std::string, ClientRecord> out;
    EXPECT_TRUE(program->store.ForEachClient(
        [&](int, const ClientRecord& rec) { out[rec[Field::Client]] = rec; }));
    return out;
  }

  // The context of the latest help shown, or 0 when none was, so each F1 or Help click is checked
  // against the topic it just opened.
  int HelpTopic() const { return help.shown.empty() ? 0 : help.shown.back().context; }

  // Runs the event loop until the wizard has read its file or imported its clients (five
  // seconds at most): both run while the loop does.
  void Pump(HeadlessToolkit& x) {
    const ContactImportForm& form = program->Module<CI>();
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // Events run at least once before busy is asked, and the 1 ms sleep keeps the wait from
    // spinning; a timeout adds a failure but lets the script go on to close the wizard.
    do {
      x.DoEvents();
      if (!form.busy()) return;
      std::this_thread::sleep_for(1ms);
    } while (std::chrono::steady_clock::now() < deadline);
    ADD_FAILURE() << "the wizard is still busy";
  }
};

const char* kCards =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Jane Smith\r\nORG:ACME supplies\r\n"
    "EMAIL;TYPE=INTERNET:jane@acme.example\r\nTEL;TYPE=WORK:555 0100\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bob Jones\r\nTEL;TYPE=CELL:555 0199\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nTEL:555 0123\r\nEND:VCARD\r\n";

TEST_F(ContactFormsTest, VCardPreviewMarksClientsAlreadyThereAndFillsTheirEmptyFields) {
  // The seeded client has a phone but no contact or email, and its name differs from the card's
  // ORG only in case, yet the preview still marks the card as that client.
  Seed({MakeClient("Acme Supplies", "", "555 0000")});
  const std::string path = Write("phone.vcf", kCards);
  RunWizard(
      [&](HeadlessToolkit& x) {
        EXPECT_EQ(x.Title(kCI), "Import Contacts");
        EXPECT_EQ(x.ShownLayer(kCI), CI::kPageFile);
        EXPECT_FALSE(x.Enabled(kCI, CI::kNext));
        EXPECT_FALSE(x.Enabled(kCI, CI::kPrevious));
        x.PressAccelerator(kCI, "F1");
        EXPECT_EQ(HelpTopic(), help_context::kContactImportFile);
        x.AnswerFileDialog(path);
        x.Click(kCI, CI::kBrowse);
        Pump(x);
        EXPECT_EQ(x.Text(kCI, CI::kPathBox), path);
        EXPECT_EQ(x.Text(kCI, CI::kFileInfo),
                  "A vCard file with 2 contacts. 1 card cannot be imported.");
        ASSERT_TRUE(x.Enabled(kCI, CI::kNext));

        // A vCard has no columns to choose: straight to the preview.
        x.Click(kCI, CI::kNext);
        EXPECT_EQ(x.ShownLayer(kCI), CI::kPagePreview);
        x.Click(kCI, CI::kHelp);
        EXPECT_EQ(HelpTopic(), help_context::kContactImportPreview);
        // The first column is the ORG, or the FN when a card has none; Bob's number is a cell
        // phone, so his phone column stays empty and it is stored as Mobile.
        EXPECT_EQ(x.Rows(kCI, CI::kPreviewList), (std::vector<std::vector<std::string>>{
                                                     {"ACME supplies", "Jane Smith", "555 0100",
                                                      "jane@acme.example", "", "Acme Supplies"},
                                                     {"Bob Jones", "Bob Jones", "", "", "", ""}}));
        // Row colours are read only after the rows are drawn; the unmarked row reports -1.
        x.DrawRows(kCI, CI::kPreviewList);
        EXPECT_EQ(x.RowColors(kCI, CI::kPreviewList, 0).back, CI::kDuplicateBack);
        EXPECT_EQ(x.RowColors(kCI, CI::kPreviewList, 1).back, -1);
        EXPECT_EQ(x.Text(kCI, CI::kPreviewInfo),
                  "2 clients to import; 1 has the name of a client you already have (marked). 1 "
                  "entry of the file cannot be imported (see Problems).");
        // Skipping duplicates is the default; choosing fill instead makes Acme take Jane's email
        // and contact while keeping its own phone.
        EXPECT_TRUE(x.Check(kCI, CI::kSkipDuplicates));
        x.Click(kCI, CI::kProblems);
        ASSERT_FALSE(x.MessageBoxes().empty());
        EXPECT_EQ(x.MessageBoxes().back().text,
                  "Card 3 (line 13) has no name (no ORG, FN or N); it was not imported.");
        x.Click(kCI, CI::kFillDuplicates);

        x.Click(kCI, CI::kNext);
        EXPECT_EQ(x.ShownLayer(kCI), CI::kPageImport);
        // On the last page Next turns into Done and stays off until the import has finished.
        EXPECT_EQ(x.Text(kCI, CI::kNext), "&Done");
        EXPECT_FALSE(x.Enabled(kCI, CI::kNext));
        x.Click(kCI, CI::kImport);
        Pump(x);
        EXPECT_EQ(x.Text(kCI, CI::kImportInfo), "Import Process Complete.");
        EXPECT_EQ(x.Text(kCI, CI::kSummary),
                  "1 new client imported.\n1 client you already had got the fields they had "
                  "empty.\n1 entry of the file could not be imported.\nCard 3 (line 13) has no "
                  "name (no ORG, FN or N); it was not imported.");
        EXPECT_FALSE(x.Enabled(kCI, CI::kPrevious));
        EXPECT_FALSE(x.Enabled(kCI, CI::kImport));
        x.Click(kCI, CI::kNext);  // Done closes without a question
      },
      [&](HeadlessToolkit& h) {
        EXPECT_EQ(h.RowCount(VT, MW::kList), 2);  // the list was refilled
        const auto stored = Stored();
        ASSERT_EQ(stored.size(), 2u);
        const ClientRecord& acme = stored.at("Acme Supplies");
        EXPECT_EQ(acme[Field::Phone], "555 0000");  // a field it had is kept
        EXPECT_EQ(acme[Field::Email], "jane@acme.example");
        EXPECT_EQ(acme[Field::Contact], "Jane Smith");
        EXPECT_EQ(stored.at("Bob Jones")[Field::Mobile], "555 0199");
      });
}

TEST_F(ContactFormsTest, AFileGivenAtStartOpensTheWizardWithItRead) {
  const std::string path = Write("from the desktop.vcf", kCards);
  Program& p = NewProgram();
  // A file set as importFile before Run makes the program open the wizard over the main window and
  // read the file at once, without Browse.
  p.importFile = path;
  bool opened = false;
  tk.OnForm(kCI, [&](HeadlessToolkit& x) {
    opened = true;
    EXPECT_EQ(x.Opened().back().parent, VT);
    Pump(x);
    EXPECT_EQ(x.Text(kCI, CI::kPathBox), path);
    EXPECT_EQ(x.Text(kCI, CI::kFileInfo),
              "A vCard file with 2 contacts. 1 card cannot be imported.");
    EXPECT_TRUE(x.Enabled(kCI, CI::kNext));
    // Queued before Cancel, which asks before closing a wizard whose import has not run.
    AnswerMsgBox(x, kYes);  // "Import Incomplete": quit
    x.Click(kCI, CI::kCancel);
  });
  tk.OnForm(VT, [](HeadlessToolkit& h) { h.Close(VT); });
  p.Run();
  EXPECT_TRUE(opened);
  EXPECT_TRUE(p.importFile.empty());  // read once, not at the next start
}

TEST_F(ContactFormsTest, CsvColumnsAreGuessedChosenAndKeptForNextTime) {
  Seed({MakeClient("Beta GmbH")});
  const std::string path =
      Write("export.csv",
            "Company;First Name;Last Name;Mobile Phone;Remarks 2\r\n"
            "Beta GmbH;Eva;Braun;0170 1;call in May\r\nGamma AG;Tom;Klein;0170 2;\r\n");
  // Reads the file and opens the column page; the semicolon separator and the header row are found
  // without being chosen.
  auto toColumns = [&](HeadlessToolkit& x) {
    x.AnswerFileDialog(path);
    x.Click(kCI, CI::kBrowse);
    Pump(x);
    EXPECT_EQ(x.Text(kCI, CI::kFileInfo),
              "A CSV file in UTF-8 with 5 columns separated by semicolons, and 2 rows.");
    x.Click(kCI, CI::kNext);
    EXPECT_EQ(x.ShownLayer(kCI), CI::kPageColumns);
    EXPECT_TRUE(x.Check(kCI, CI::kHeaderRow));
  };
  RunWizard([&](HeadlessToolkit& x) {
    toColumns(x);
    // Each row shows a header, the field guessed from it and the values below it; the header
    // matched to no field is left as not imported.
    EXPECT_EQ(x.Rows(kCI, CI::kColumnList),
              (std::vector<std::vector<std::string>>{
                  {"Company", "Client", "Beta GmbH", "Gamma AG", ""},
                  {"First Name", "First Name", "Eva", "Tom", ""},
                  {"Last Name", "Last Name", "Braun", "Klein", ""},
                  {"Mobile Phone", "Mobile", "0170 1", "0170 2", ""},
                  {"Remarks 2", "(not imported)", "call in May", "", ""}}));
    // The unknown column is given to the notes.
    x.ClickRow(kCI, CI::kColumnList, 4);
    x.SelectRows(kCI, CI::kColumnList, {4});
    // The choice list's index equals the Field value for client fields, as the Notes choice shows,
    // and the card's places such as the job title follow up to kLastTarget.
    EXPECT_EQ(x.CurrentRow(kCI, CI::kFieldChoice), 0);
    // The card's places are offered after the client's fields.
    EXPECT_EQ(x.RowCount(kCI, CI::kFieldChoice), kLastTarget + 1);
    EXPECT_EQ(x.RowTexts(kCI, CI::kFieldChoice).at(kJobTitle), "Job Title");
    x.ChooseItem(kCI, CI::kFieldChoice, static_cast<int>(Field::Notes));
    EXPECT_EQ(x.Cell(kCI, CI::kColumnList, 4, CI::kColumnField), "Notes");
    x.Click(kCI, CI::kNext);
    EXPECT_EQ(x.ShownLayer(kCI), CI::kPagePreview);
    // Beta GmbH is already stored, so the preview names it; renaming imports the row as Beta GmbH
    // (2) instead of skipping it.
    EXPECT_EQ(x.Cell(kCI, CI::kPreviewList, 0, CI::kPreviewDuplicateColumn), "Beta GmbH");
    x.Click(kCI, CI::kRenameDuplicates);
    x.Click(kCI, CI::kNext);
    x.Click(kCI, CI::kImport);
    Pump(x);
    EXPECT_EQ(x.Text(kCI, CI::kSummary),
              "1 new client imported.\n1 client imported under a new name, as \"Name (2)\".");
    x.Click(kCI, CI::kNext);
  });
  const auto stored = Stored();
  ASSERT_EQ(stored.count("Beta GmbH (2)"), 1u);
  // The first and last name columns are joined with a space into the contact.
  EXPECT_EQ(stored.at("Beta GmbH (2)")[Field::Contact], "Eva Braun");
  EXPECT_EQ(stored.at("Beta GmbH (2)")[Field::Notes], "call in May");
  EXPECT_EQ(stored.at("Gamma AG")[Field::Mobile], "0170 2");
  // Each column's field is written under its header in ImportColumns, the guessed ones too, which
  // is what the second run reads back.
  EXPECT_EQ(Ini("ImportColumns", "Remarks 2"), "Notes");
  EXPECT_EQ(Ini("ImportColumns", "Company"), "Client");

  // The next import of a file with that column remembers its field.
  RunWizard([&](HeadlessToolkit& x) {
    toColumns(x);
    EXPECT_EQ(x.Cell(kCI, CI::kColumnList, 4, CI::kColumnField), "Notes");
    x.Click(kCI, CI::kPrevious);
    EXPECT_EQ(x.ShownLayer(kCI), CI::kPageFile);
    // Leaving from the file page still asks Import Incomplete; Yes lets Cancel close the wizard.
    AnswerMsgBox(x, kYes);  // "Import Incomplete"
    x.Click(kCI, CI::kCancel);
  });
}

TEST_F(ContactFormsTest, FilesThatAreNoContactsAreRefusedWithAReason) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string title, message;
  };
  // Each case ends in a refusal box whose message is searched only for a part; the calendar is
  // caught before its comma lines could be read as a CSV.
  const std::vector<Case> cases = {
      {"photo.vcf", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "Not a Contact File",
       "is neither a vCard nor a CSV file."},
      {"empty.csv", "", "Not a Contact File", "holds no contacts."},
      {"broken.vcf", "BEGIN:VCARD\r\nFN:Never ended\r\n", "Not a Contact File",
       "holds no contacts."},
      // A calendar is made of lines like a CSV's: it is not read as one.
      {"diary.ics",
       "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nSUMMARY:Call Acme, Inc.\r\n"
       "END:VEVENT\r\nEND:VCALENDAR\r\n",
       "Not a Contact File", "is not a contact file: it holds calendar entries or notes."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(c.name, c.bytes);
    ShownMsgBox shown;
    RunWizard([&](HeadlessToolkit& x) {
      x.AnswerFileDialog(path);
      // The first queued answer closes the refusal box and records it; the second answers the
      // question Cancel asks.
      AnswerMsgBox(x, 1, &shown);
      x.Click(kCI, CI::kBrowse);
      Pump(x);
      EXPECT_FALSE(x.Enabled(kCI, CI::kNext));
      // A refused file leaves the path box empty and Next off, so the wizard waits for another
      // file.
      EXPECT_EQ(x.Text(kCI, CI::kPathBox), "");
      AnswerMsgBox(x, kYes);
      x.Click(kCI, CI::kCancel);
    });
    EXPECT_EQ(shown.title, c.title);
    EXPECT_NE(shown.message.find(c.message), std::string::npos) << shown.message;
  }
}

// A client that lost a value, and a card that could not be read, are counted and named when
// the import is done.
TEST_F(ContactFormsTest, TheSummaryNamesCardsLeftOutOrShortened) {
  const std::string path =
      Write("damaged.vcf", "BEGIN:VCARD\r\nFN:Ann\r\nNOTE:" + std::string(17u << 20, 'n') +
                               "\r\nEND:VCARD\r\n" + "BEGIN:VCRD\r\nFN:Bob\r\nEND:VCARD\r\n" +
                               "BEGIN:VCARD" + std::string(1, '\0') + "\r\nFN:Cy\r\nEND:VCARD\r\n");
  RunWizard([&](HeadlessToolkit& x) {
    x.AnswerFileDialog(path);
    x.Click(kCI, CI::kBrowse);
    Pump(x);
    x.Click(kCI, CI::kNext);
    x.Click(kCI, CI::kNext);
    x.Click(kCI, CI::kImport);
    Pump(x);
    EXPECT_EQ(x.Text(kCI, CI::kSummary),
              "2 new clients imported.\n1 client of the file lost values that could not be "
              "read.\nCard 1 (line 1) \"Ann\": The NOTE value at line 3 is longer than 16 MB and "
              "was left out.\n1 entry of the file could not be imported.\nLines 5 to 7 hold a "
              "card without a BEGIN:VCARD line; it was not imported.");
    x.Click(kCI, CI::kNext);
  });
}

TEST_F(ContactFormsTest, StoppingTheImportKeepsNothing) {
  std::string cards;
  for (int i = 0; i < 30; ++i)
    cards += "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Person " + std::to_string(i) + "\r\nEND:VCARD\r\n";
  const std::string path = Write("many.vcf", cards);
  RunWizard([&](HeadlessToolkit& x) {
    x.AnswerFileDialog(path);
    x.Click(kCI, CI::kBrowse);
    Pump(x);
    x.Click(kCI, CI::kNext);
    x.Click(kCI, CI::kNext);
    bool asked = false;
    // The hook runs on the first event round after Import starts, while clients are being taken
    // in; the asked flag keeps it from queueing a second answer.
    x.OnDoEvents([&] {
      if (asked) return;
      asked = true;
      ShownMsgBox stop;
      AnswerMsgBox(x, kYes, &stop);
      EXPECT_FALSE(x.Close(kCI));  // the close box asks and keeps the wizard until it stopped
      EXPECT_EQ(stop.title, "Stop Import?");
    });
    x.Click(kCI, CI::kImport);
    Pump(x);
    x.OnDoEvents(nullptr);
    EXPECT_EQ(x.Text(kCI, CI::kImportInfo), "The import was stopped.");
    EXPECT_EQ(x.Text(kCI, CI::kSummary),
              "Nothing was imported: the clients taken in before the stop were taken back.");
    x.Click(kCI, CI::kNext);
  });
  EXPECT_TRUE(Stored().empty());
}

// The file is read on a helper thread and the clients go in slice by slice: the window's
// event loop runs between them, Cancel stops a read and the wizard stays for another file.
TEST_F(ContactFormsTest, ReadingAndImportingLeaveTheEventLoopRunning) {
  std::string cards;
  for (int i = 0; i < 30; ++i)
    cards += "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Person " + std::to_string(i) + "\r\nEND:VCARD\r\n";
  const std::string path = Write("many.vcf", cards);
  RunWizard([&](HeadlessToolkit& x) {
    x.AnswerFileDialog(path);
    x.Click(kCI, CI::kBrowse);
    // Browse returns while the helper thread still reads, so the page shows the reading state with
    // Next and Browse off.
    EXPECT_EQ(x.Text(kCI, CI::kFileInfo), "Reading the file…");
    EXPECT_FALSE(x.Enabled(kCI, CI::kNext));
    EXPECT_FALSE(x.Enabled(kCI, CI::kBrowse));
    x.Click(kCI, CI::kCancel);  // stops the read, not the wizard
    EXPECT_TRUE(x.IsOpen(kCI));
    EXPECT_EQ(x.Text(kCI, CI::kFileInfo), "The reading of the file was stopped.");
    Pump(x);  // what the stopped read still hands back is dropped
    EXPECT_EQ(x.Text(kCI, CI::kFileInfo), "The reading of the file was stopped.");
    EXPECT_FALSE(x.Enabled(kCI, CI::kNext));

    x.AnswerFileDialog(path);
    x.Click(kCI, CI::kBrowse);
    Pump(x);
    EXPECT_EQ(x.Text(kCI, CI::kFileInfo), "A vCard file with 30 contacts.");
    x.Click(kCI, CI::kNext);
    x.Click(kCI, CI::kNext);
    x.Click(kCI, CI::kImport);  // one client a slice (the report interval is 0)
    // Nothing is stored yet: the first slice runs only when the event loop does, and each DoEvents
    // moves the progress on by one client.
    EXPECT_TRUE(Stored().empty());
    x.DoEvents();
    EXPECT_EQ(x.Text(kCI, CI::kImportInfo), "Importing client 1 of 30…");
    x.DoEvents();
    EXPECT_EQ(x.Text(kCI, CI::kImportInfo), "Importing client 2 of 30…");
    Pump(x);
    EXPECT_EQ(x.Text(kCI, CI::kImportInfo), "Import Process Complete.");
    x.Click(kCI, CI::kNext);
  });
  EXPECT_EQ(Stored().size(), 30u);
}

TEST_F(ContactFormsTest, VCardExportWritesTheSelectedOrAllShownClientsInTheChosenVersion) {
  Seed({MakeClient("Acme", "Ann Lee", "1"), MakeClient("Beta", "", "2"), MakeClient("Cobalt")});
  const std::string target = folder.File("out.vcf");
  RunMain([&](HeadlessToolkit& h) {
    // Two selected: those two, as vCard 3.0, a choice that is kept.
    h.SelectRows(VT, MW::kList, {0, 2});
    h.OnForm(kCV, [&](HeadlessToolkit& x) {
      EXPECT_EQ(x.Text(kCV, CV::kWhich), "The 2 selected clients will be exported.");
      // Version 4 is checked at first; choosing 3 here is kept, so the next opening checks 3.
      EXPECT_TRUE(x.Check(kCV, CV::kVersion4));
      x.PressAccelerator(kCV, "F1");
      EXPECT_EQ(HelpTopic(), help_context::kVCardExport);
      x.Click(kCV, CV::kVersion3);
      x.AnswerFileDialog(target);
      ShownMsgBox done;
      // The Export Complete box is answered and recorded; once it is answered the dialog has
      // closed.
      AnswerMsgBox(x, 1, &done);
      x.Click(kCV, CV::kExport);
      EXPECT_EQ(done.title, "Export Complete");
      EXPECT_FALSE(x.IsOpen(kCV));
    });
    h.Click(VT, MW::kMenuExportVCard);
    const std::string v3 = ReadFile(target);
    // The 26 characters are the BEGIN:VCARD line and the VERSION line with their \r\n, 13 each.
    EXPECT_EQ(v3.substr(0, 26), "BEGIN:VCARD\r\nVERSION:3.0\r\n");
    EXPECT_NE(v3.find("ORG:Acme\r\n"), std::string::npos);
    EXPECT_NE(v3.find("FN:Ann Lee\r\n"), std::string::npos);
    EXPECT_NE(v3.find("ORG:Cobalt\r\n"), std::string::npos);
    // Beta was not selected, so it is absent; rows 0 and 2 were Acme and Cobalt.
    EXPECT_EQ(v3.find("ORG:Beta\r\n"), std::string::npos);

    // None selected: all clients the list shows; the file exists, so it asks first.
    h.SelectAll(VT, MW::kList, false);
    h.OnForm(kCV, [&](HeadlessToolkit& x) {
      EXPECT_EQ(x.Text(kCV, CV::kWhich), "All 3 clients shown in the list will be exported.");
      EXPECT_TRUE(x.Check(kCV, CV::kVersion3));
      x.Click(kCV, CV::kVersion4);
      x.AnswerFileDialog(target);
      // The file written before exists, so the overwrite question comes before Export Complete,
      // and the two answers are queued in that order.
      AnswerMsgBox(x, 1);  // overwrite: "&Yes"
      AnswerMsgBox(x, 1);  // "Export Complete"
      x.Click(kCV, CV::kExport);
    });
    h.Click(VT, MW::kMenuExportVCard);
    h.Close(VT);
  });
  const std::string v4 = ReadFile(target);
  EXPECT_EQ(v4.substr(0, 26), "BEGIN:VCARD\r\nVERSION:4.0\r\n");
  EXPECT_NE(v4.find("ORG:Beta\r\n"), std::string::npos);
  EXPECT_EQ(Ini("Contacts", "VCardVersion"), "4.0");
}

}  // namespace
}  // namespace vt::test
