// The export wizard "XP" and the template name dialog "EN", played through the headless
// toolkit from the main window's Tools menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/card_store.h"
#include "core/day_serial.h"
#include "export/export_form.h"
#include "export/template_name_form.h"
#include "shell/main_window.h"
#include "support/files.h"
#include "support/program_fixture.h"

namespace vt::test {
namespace {

// Form keys passed as the first argument of every toolkit call below; the same key names a form in
// OnForm, Click, the queries and in a message box's recorded parent.
constexpr const char* VT = "VT";
constexpr const char* XP = "XP";
constexpr const char* EN = "EN";
using MW = MainWindow;
using XF = ExportForm;
using NF = TemplateNameForm;
using Names = std::vector<std::string>;

// Exports.dat bytes: × (0xD7) between fields, ° (0xB0) after a field number.
const std::string kX = "\xD7";
// Both markers are std::string so that `+` can join them with string literals. An Exports.dat line
// is name, ×, target, ×, then fields separated by ×, each a three-digit number, ° and an optional
// new column name. For example, "001°Company×007°" is available row 0 (Client) renamed Company,
// followed by row 6 (Phone) under its standard name.
const std::string kDeg = "\xB0";

// ProgramFixture supplies tk, folder, program, help, Seed, SetIni, Ini and RunMain. Deriving from
// ::testing::Test as well lets TEST_F use all of them directly, with TearDown checking the
// toolkit's scripted answers.
class ExportWizardTest : public ::testing::Test, public ProgramFixture {
 protected:
  // Every scripted answer (message boxes, the name dialog, file dialogs) was asked for.
  void TearDown() override { ExpectAllAnswersUsed(tk); }

  // Opens the wizard from the Tools menu; `script` plays the user in it.
  static void OpenWizard(HeadlessToolkit& h, HeadlessToolkit::Script script) {
    // The script is registered before the menu click, so it is already waiting when the click
    // opens the wizard.
    h.OnForm(XP, std::move(script));
    h.Click(VT, MW::kMenuExport);
  }

  // The Data folder is created first because a fresh temporary folder may not have it. Binary mode
  // keeps "\r\n" and the × and ° bytes exactly as given.
  void WriteExports(const std::string& bytes) {
    std::filesystem::create_directories(folder.Path() / "Data");
    std::ofstream(folder.File("Data/Exports.dat"), std::ios::binary) << bytes;
  }
  // Reads the whole templates file back so tests can compare it byte for byte.
  std::string Exports() const { return test::ReadFile(folder.File("Data/Exports.dat")); }

  // Reaches the wizard module's template store directly, so header names can be checked without
  // reading them from the grid.
  ExportTemplates& Templates() { return program->Module<ExportForm>().templates(); }

  // Closes the wizard before an export: "Abort Export?" answered "&Yes, I'm Sure".
  static void Abort(HeadlessToolkit& h) {
    // The answer is queued before the click because the question appears while Cancel is being
    // handled; 1 picks the first button.
    AnswerMsgBox(h, 1);
    h.Click(XP, XF::kCancel);
  }

  // On page 1: chooses list entry `entry` and moves on to page 2.
  static void ToFields(HeadlessToolkit& h, int entry) {
    // Entry 0 is always "Create New Template", and stored templates follow in file order. Next
    // stays disabled until an entry is chosen.
    h.ChooseItem(XP, XF::kTemplateList, entry);
    h.Click(XP, XF::kNext);
  }
  // On page 2: replaces the selected fields by `rows` of the available list, in its order.
  static void PickFields(HeadlessToolkit& h, const std::vector<int>& rows) {
    // Emptying the list first makes the result exactly `rows`, even for a stored template that
    // already brings fields of its own.
    h.Click(XP, XF::kRemoveAll);
    h.SelectRows(XP, XF::kAvailable, rows);
    h.Click(XP, XF::kAddHighlighted);
  }
};

// Gives a client a Notes value so that quotes and line breaks inside one CSV value can be
// exercised.
ClientRecord WithNotes(const std::string& name, const std::string& notes) {
  ClientRecord rec = MakeClient(name);
  rec[Field::Notes] = notes;
  return rec;
}

// SelectedOnly is "1" in the ini but nothing is selected in the main list. The box therefore shows
// unticked and disabled, yet the stored value is left at "1".
TEST_F(ExportWizardTest, OpensOnTheTemplatePageAndKeepsSelectedOnlyWithoutASelection) {
  Seed({MakeClient("Acme"), MakeClient("Beta")});
  // Ini values are set before RunMain so the wizard reads them when it opens.
  SetIni("Export", "SelectedOnly", "1");
  SetIni("Export", "OmitHeader", "1");
  // Tells the headless toolkit the banner picture's size in pixels, since no real image is loaded.
  tk.SetPictureSize(folder.Str() + "Images/ExportBanner.png", 604, 88);
  RunMain([&](HeadlessToolkit& h) {
    OpenWizard(h, [&](HeadlessToolkit& x) {
      EXPECT_EQ(x.Title(XP), "Ventaro Export Wizard");
      const CellRect r = x.FormRect(XP);
      // The form rectangle is measured in cell units, hence the fractional width and height.
      EXPECT_EQ(r.width, 75.5);
      EXPECT_EQ(r.height, 27.25);
      EXPECT_EQ(x.Opened().back().parent, VT);
      EXPECT_EQ(x.Picture(XP, XF::kBanner), folder.Str() + "Images/ExportBanner.png");

      EXPECT_FALSE(x.Check(XP, XF::kSelectedOnly));
      EXPECT_FALSE(x.Enabled(XP, XF::kSelectedOnly));
      EXPECT_TRUE(x.Check(XP, XF::kOmitHeader));
      EXPECT_EQ(x.RowTexts(XP, XF::kTemplateList), Names{"Create New Template"});
      EXPECT_TRUE(x.Selection(XP, XF::kTemplateList).empty());
      // The available list holds every exportable field; a later test counts 22 of them.
      EXPECT_EQ(x.RowCount(XP, XF::kAvailable), kExportFieldCount);
      EXPECT_FALSE(x.Enabled(XP, XF::kNext));
      EXPECT_FALSE(x.Enabled(XP, XF::kDelete));
      EXPECT_FALSE(x.Enabled(XP, XF::kPrevious));
      EXPECT_EQ(x.ShownLayer(XP), XF::kPageTemplate);
      EXPECT_EQ(x.TextColor(XP, XF::kTemplateCaption), XF::kCurrentCaptionColor);
      // The caption of a page that is not current has colour 0; only the current page's caption
      // gets kCurrentCaptionColor.
      EXPECT_EQ(x.TextColor(XP, XF::kFieldsCaption), 0);
      EXPECT_EQ(x.Layer(XP, XF::kEditor), XF::kHiddenLayer);
      EXPECT_EQ(x.RequestTooltip(XP, XF::kTemplateList), "Select a template to use for the export");
      // F1 reports a help context, which is checked after RunMain through help.shown; page 1 gives
      // one context and the rename page gives another.
      x.PressAccelerator(XP, "F1");
      Abort(x);
    });
    h.Close(VT);
  });
  EXPECT_EQ(Ini("Export", "SelectedOnly"), "1");
  ASSERT_FALSE(help.shown.empty());
  // ASSERT above stops the test before back() could be called on an empty list.
  EXPECT_EQ(help.shown.back().context, 170);
}

TEST_F(ExportWizardTest, NewTemplateStartsEmptyAndTheFieldListsBuildTheSelection) {
  RunMain([&](HeadlessToolkit& h) {
    OpenWizard(h, [&](HeadlessToolkit& x) {
      // The new-template entry enables Next but not Delete.
      x.ChooseItem(XP, XF::kTemplateList, 0);
      EXPECT_TRUE(x.Enabled(XP, XF::kNext));
      EXPECT_FALSE(x.Enabled(XP, XF::kDelete));
      EXPECT_EQ(x.Text(XP, XF::kTemplateValue), "Create New Template");
      x.Click(XP, XF::kNext);

      EXPECT_EQ(x.ShownLayer(XP), XF::kPageFields);
      EXPECT_EQ(x.TextColor(XP, XF::kTemplateCaption), 0);
      EXPECT_EQ(x.TextColor(XP, XF::kFieldsCaption), XF::kCurrentCaptionColor);
      EXPECT_TRUE(x.RowTexts(XP, XF::kSelectedFields).empty());
      EXPECT_FALSE(x.Enabled(XP, XF::kNext));
      EXPECT_TRUE(x.Enabled(XP, XF::kPrevious));
      EXPECT_FALSE(x.Enabled(XP, XF::kAddHighlighted));
      EXPECT_FALSE(x.Enabled(XP, XF::kRemoveHighlighted));
      EXPECT_EQ(x.Text(XP, XF::kFieldsValue), "0");
      // The caption is drawn in the symbol font kArrowFont, which FontAt confirms is a symbol
      // font.
      EXPECT_EQ(x.Text(XP, XF::kAddAll), "8");
      EXPECT_EQ(x.FontOf(XP, XF::kAddAll), XF::kArrowFont);
      EXPECT_TRUE(x.FontAt(XF::kArrowFont).symbol);

      // Highlighted fields are added top to bottom.
      x.SelectRows(XP, XF::kAvailable, {6, 0});  // Phone, Client
      EXPECT_TRUE(x.Enabled(XP, XF::kAddHighlighted));
      x.Click(XP, XF::kAddHighlighted);
      EXPECT_EQ(x.RowTexts(XP, XF::kSelectedFields), (Names{"Client", "Phone"}));
      EXPECT_TRUE(x.Selection(XP, XF::kAvailable).empty());
      EXPECT_FALSE(x.Enabled(XP, XF::kAddHighlighted));
      EXPECT_TRUE(x.Enabled(XP, XF::kNext));
      EXPECT_EQ(x.Text(XP, XF::kFieldsValue), "2");

      // A field already selected is not added again; a double click adds too.
      x.SelectRows(XP, XF::kAvailable, {2, 6});  // City, Phone
      x.Click(XP, XF::kAddHighlighted);
      x.DoubleClickRow(XP, XF::kAvailable, 0);  // Client
      EXPECT_EQ(x.RowTexts(XP, XF::kSelectedFields), (Names{"Client", "Phone", "City"}));

      // Dragging reorders; removing takes the highlighted field.
      x.DragRow(XP, XF::kSelectedFields, 2, 0);
      EXPECT_EQ(x.RowTexts(XP, XF::kSelectedFields), (Names{"City", "Client", "Phone"}));
      EXPECT_TRUE(x.Enabled(XP, XF::kRemoveHighlighted));
      x.SelectRows(XP, XF::kSelectedFields, {1});
      x.Click(XP, XF::kRemoveHighlighted);
      EXPECT_EQ(x.RowTexts(XP, XF::kSelectedFields), (Names{"City", "Phone"}));
      EXPECT_FALSE(x.Enabled(XP, XF::kRemoveHighlighted));
      // A double click in the selected list removes the row. Row 1 is Phone at this point, so only
      // City is left.
      x.DoubleClickRow(XP, XF::kSelectedFields, 1);
      EXPECT_EQ(x.RowTexts(XP, XF::kSelectedFields), (Names{"City"}));

      // Add all replaces the list and its order; remove all empties it.
      x.Click(XP, XF::kAddAll);
      EXPECT_EQ(x.RowTexts(XP, XF::kSelectedFields), x.RowTexts(XP, XF::kAvailable));
      EXPECT_EQ(x.Text(XP, XF::kFieldsValue), std::to_string(kExportFieldCount));
      x.Click(XP, XF::kRemoveAll);
      EXPECT_TRUE(x.RowTexts(XP, XF::kSelectedFields).empty());
      EXPECT_FALSE(x.Enabled(XP, XF::kNext));

      // The order on leaving page 2 is the order of the grid and the export.
      x.SelectRows(XP, XF::kAvailable, {0, 2, 6});
      x.Click(XP, XF::kAddHighlighted);
      x.DragRow(XP, XF::kSelectedFields, 2, 0);
      x.Click(XP, XF::kNext);
      EXPECT_EQ(x.ShownLayer(XP), XF::kPageRename);
      EXPECT_EQ(x.RowTexts(XP, XF::kGrid), (Names{"Phone", "Client", "City"}));
      // The button keeps its "&Next" caption on page 3; it reads "Done" only on the target page.
      EXPECT_EQ(x.Text(XP, XF::kNext), "&Next");
      EXPECT_EQ(x.Text(XP, XF::kRenameValue), "No");
      // Changing the field list marks the template as changed in the module.
      EXPECT_TRUE(program->Module<ExportForm>().templateChanged());
      Abort(x);
    });
    h.Close(VT);
  });
}

TEST_F(ExportWizardTest, RenamingAColumnRefusesTakenNamesAndEmptyRestoresTheStandardName) {
  Seed({MakeClient("Acme", "Ann", "555-0100")});
  RunMain([&](HeadlessToolkit& h) {
    OpenWizard(h, [&](HeadlessToolkit& x) {
      ToFields(x, 0);
      PickFields(x, {0, 6});  // Client, Phone
      x.Click(XP, XF::kNext);
      // Each grid row is one field: column 0 holds the standard name, column 1 the renamed name,
      // and columns 2 to 6 hold up to five sample clients. With one client seeded, four sample
      // cells stay empty.
      ASSERT_EQ(x.Rows(XP, XF::kGrid),
                (std::vector<Names>{{"Client", "", "Acme", "", "", "", ""},
                                    {"Phone", "", "555-0100", "", "", "", ""}}));
      EXPECT_EQ(x.Columns(XP, XF::kGrid)[1].caption, "Renamed Fields");
      EXPECT_EQ(x.Columns(XP, XF::kGrid)[6].caption, "Client 5");

      // Only the "Renamed Fields" column opens the editor, placed over the cell.
      x.ClickRow(XP, XF::kGrid, 1, 0);
      EXPECT_FALSE(x.Showing(XP, XF::kEditor));
      x.ClickRow(XP, XF::kGrid, 1, 1);
      ASSERT_TRUE(x.Showing(XP, XF::kEditor));
      const CellRect cell = x.CellBounds(XP, XF::kGrid, 1, 1);
      const CellRect editor = x.ControlRect(XP, XF::kEditor);
      EXPECT_EQ(editor.col, cell.col);
      EXPECT_EQ(editor.row, cell.row);
      EXPECT_EQ(editor.width, cell.width);
      EXPECT_EQ(x.Focus(XP), XF::kEditor);

      // "client" and "CLIENT" clash with row 0's Client whatever their case, and "Phone" clashes
      // with the edited row's own standard name. Each one brings up the box, keeps the editor open
      // with the typed text and focus, and leaves the cell empty.
      for (const std::string taken : {"client", "CLIENT", "Phone"}) {
        ShownMsgBox shown;
        // The answer is queued before Enter because the box appears while the key is handled.
        // `shown` records the box's title and message.
        AnswerMsgBox(x, 1, &shown);
        x.Type(XP, XF::kEditor, taken);
        x.PressKey(XP, XF::kEditor, key::kEnter);
        EXPECT_EQ(shown.title, "Duplicate Export Text") << taken;
        EXPECT_EQ(shown.message, "The column designation \"" + taken + "\" already exists.");
        EXPECT_TRUE(x.Showing(XP, XF::kEditor)) << taken;
        EXPECT_EQ(x.Text(XP, XF::kEditor), taken);
        EXPECT_EQ(x.Focus(XP), XF::kEditor);
        EXPECT_EQ(x.Cell(XP, XF::kGrid, 1, 1), "");
      }

      // Tab commits the name like Enter does, hides the editor and moves it back to the hidden
      // layer.
      x.Type(XP, XF::kEditor, "Telephone");
      x.PressKey(XP, XF::kEditor, key::kTab);
      EXPECT_FALSE(x.Showing(XP, XF::kEditor));
      EXPECT_EQ(x.Layer(XP, XF::kEditor), XF::kHiddenLayer);
      EXPECT_EQ(x.Cell(XP, XF::kGrid, 1, 1), "Telephone");
      EXPECT_EQ(x.Text(XP, XF::kRenameValue), "Yes");
      // A renamed column replaces the standard name in the header row that the template will
      // write.
      EXPECT_EQ(Templates().HeaderNames(), (Names{"Client", "Telephone"}));
      // Cell colours are read after DrawCells has run the grid's drawing.
      x.DrawCells(XP, XF::kGrid);
      EXPECT_EQ(x.CellColors(XP, XF::kGrid, 1, 1).back, XF::kRenamedCellBack);
      EXPECT_EQ(x.CellColors(XP, XF::kGrid, 1, 1).text, XF::kCellText);
      EXPECT_EQ(x.CellColors(XP, XF::kGrid, 0, 1).back, XF::kCellBack);
      EXPECT_EQ(x.CellColors(XP, XF::kGrid, 1, 2).back, XF::kCellBack);

      // Renaming Client to the name Phone no longer uses is fine.
      x.ClickRow(XP, XF::kGrid, 0, 1);
      x.Type(XP, XF::kEditor, "Company");
      x.PressKey(XP, XF::kEditor, key::kEnter);
      EXPECT_EQ(x.Cell(XP, XF::kGrid, 0, 1), "Company");

      // An empty name gives the standard name back.
      x.ClickRow(XP, XF::kGrid, 1, 1);
      EXPECT_EQ(x.Text(XP, XF::kEditor), "Telephone");
      // Committing an empty name clears the cell and restores the standard name, so the headers
      // become Company, Phone and the cell's back colour returns to kCellBack.
      x.Type(XP, XF::kEditor, "");
      x.PressKey(XP, XF::kEditor, key::kEnter);
      EXPECT_EQ(x.Cell(XP, XF::kGrid, 1, 1), "");
      EXPECT_EQ(Templates().HeaderNames(), (Names{"Company", "Phone"}));
      x.DrawCells(XP, XF::kGrid);
      EXPECT_EQ(x.CellColors(XP, XF::kGrid, 1, 1).back, XF::kCellBack);

      // F1 on this page shows its topic.
      x.PressAccelerator(XP, "F1");
      Abort(x);
    });
    h.Close(VT);
  });
  EXPECT_EQ(help.shown.back().context, 190);
}

TEST_F(ExportWizardTest, GridShowsFiveSamplesOrOnlyTheSelectedClients) {
  // Arguments are month, day, year, matching the "2009-02-26" the grid is expected to show.
  const int day = DayToSerial(2, 26, 2009);
  std::vector<ClientRecord> clients;
  for (const char* name : {"Gamma", "Alpha", "Eta", "Beta", "Zeta", "Delta", "Epsilon"})
    clients.push_back(MakeClient(name));
  // The follow-up date is stored as a serial number in text form and shown in year-month-day form;
  // the other clients have no date and show empty cells.
  clients[1][Field::FollowDate] = std::to_string(day);  // Alpha
  Seed(clients);

  // Walks from page 1 to page 3 with Client and Followup Date selected and returns the grid rows.
  auto samples = [](HeadlessToolkit& x) {
    ToFields(x, 0);
    PickFields(x, {0, 13});  // Client, Followup Date
    x.Click(XP, XF::kNext);
    return x.Rows(XP, XF::kGrid);
  };
  RunMain([&](HeadlessToolkit& h) {
    OpenWizard(h, [&](HeadlessToolkit& x) {
      const auto rows = samples(x);
      // Without a selection, the samples are the first five clients in name order. Of the seven
      // seeded clients, Gamma and Zeta fall outside.
      EXPECT_EQ(rows[0], (Names{"Client", "", "Alpha", "Beta", "Delta", "Epsilon", "Eta"}));
      EXPECT_EQ(rows[1], (Names{"Followup Date", "", "2009-02-26", "", "", "", ""}));
      Abort(x);
    });

    // With two clients selected and "Export Selected Clients Only" on: those two.
    SetIni("Export", "SelectedOnly", "1");
    // In the main list's name order, row 1 is Beta and row 5 is Gamma.
    h.SelectRows(VT, MW::kList, {1, 5});  // Beta, Gamma
    OpenWizard(h, [&](HeadlessToolkit& x) {
      EXPECT_TRUE(x.Enabled(XP, XF::kSelectedOnly));
      EXPECT_TRUE(x.Check(XP, XF::kSelectedOnly));
      EXPECT_EQ(samples(x)[0], (Names{"Client", "", "Beta", "Gamma", "", "", ""}));
      // Switched off on page 1, the samples are the whole list again.
      x.Click(XP, XF::kPrevious);
      x.Click(XP, XF::kPrevious);
      // Unticking the box writes "0" to the ini at once, not only when the wizard closes.
      x.Click(XP, XF::kSelectedOnly);
      EXPECT_EQ(Ini("Export", "SelectedOnly"), "0");
      x.Click(XP, XF::kNext);
      // The fields are picked again after returning from page 1, so the result does not depend on
      // what page 1 reloads.
      PickFields(x, {0});
      x.Click(XP, XF::kNext);
      // With the whole list back, the samples are Alpha, Beta, Delta in columns 2 to 4.
      EXPECT_EQ(x.Cell(XP, XF::kGrid, 0, 4), "Delta");
      Abort(x);
    });
    h.Close(VT);
  });
}

TEST_F(ExportWizardTest, GoingBackToPageOneAndForwardReloadsTheStoredTemplate) {
  WriteExports("Monthly" + kX + "/nowhere/monthly.csv" + kX + "001" + kDeg + "Company" + kX +
               "007" + kDeg + "\r\n");
  RunMain([&](HeadlessToolkit& h) {
    OpenWizard(h, [&](HeadlessToolkit& x) {
      EXPECT_EQ(x.RowTexts(XP, XF::kTemplateList), (Names{"Create New Template", "Monthly"}));
      x.ChooseItem(XP, XF::kTemplateList, 1);
      EXPECT_TRUE(x.Enabled(XP, XF::kDelete));
      EXPECT_EQ(x.Text(XP, XF::kTemplateValue), "Monthly");
      x.Click(XP, XF::kNext);
      // Field numbers 001 and 007 load as Client and Phone.
      EXPECT_EQ(x.RowTexts(XP, XF::kSelectedFields), (Names{"Client", "Phone"}));
      EXPECT_EQ(x.Text(XP, XF::kFieldsValue), "2");

      // After Add all, the stored rename of Client to Company still shows in the grid.
      x.Click(XP, XF::kAddAll);
      x.Click(XP, XF::kNext);
      // The stored new name shows, on its own colour.
      EXPECT_EQ(x.Cell(XP, XF::kGrid, 0, 1), "Company");
      x.DrawCells(XP, XF::kGrid);
      EXPECT_EQ(x.CellColors(XP, XF::kGrid, 0, 1).back, XF::kRenamedCellBack);
      x.Click(XP, XF::kNext);
      EXPECT_EQ(x.ShownLayer(XP), XF::kPageTarget);
      EXPECT_EQ(x.Text(XP, XF::kNext), "Done");
      // The template's stored target fills the box, so Export and Save are enabled without
      // browsing.
      EXPECT_EQ(x.Text(XP, XF::kTargetBox), "/nowhere/monthly.csv");
      EXPECT_TRUE(x.Enabled(XP, XF::kExport));
      EXPECT_TRUE(x.Enabled(XP, XF::kSave));

      // Three clicks return to page 1. Moving forward again reloads the stored fields and drops
      // the Add all change.
      for (int i = 0; i < 3; ++i) x.Click(XP, XF::kPrevious);
      EXPECT_EQ(x.ShownLayer(XP), XF::kPageTemplate);
      EXPECT_FALSE(x.Enabled(XP, XF::kPrevious));
      x.Click(XP, XF::kNext);
      EXPECT_EQ(x.RowTexts(XP, XF::kSelectedFields), (Names{"Client", "Phone"}));
      Abort(x);
    });
    h.Close(VT);
  });
}

TEST_F(ExportWizardTest, BrowseAndExportWriteTheFileAndAnOverwriteCanBeDeclined) {
  Seed({WithNotes("Acme", "Line one\r\nLine two"), WithNotes("Beta", "He said \"hi\""),
        WithNotes("Cobalt", "")});
  const std::string target = folder.Str() + "clients.csv";
  RunMain([&](HeadlessToolkit& h) {
    OpenWizard(h, [&](HeadlessToolkit& x) {
      ToFields(x, 0);
      PickFields(x, {0, 15});  // Client, Notes
      x.Click(XP, XF::kNext);
      // Two clicks lead from page 2 through the rename page to the target page.
      x.Click(XP, XF::kNext);
      // No target yet.
      EXPECT_EQ(x.Text(XP, XF::kTargetBox), "");
      EXPECT_FALSE(x.Enabled(XP, XF::kExport));
      EXPECT_FALSE(x.Enabled(XP, XF::kSave));
      // Done is available before a target is chosen but becomes disabled once one is set, until an
      // export has been made.
      EXPECT_TRUE(x.Enabled(XP, XF::kNext));

      // The file dialog's answer is queued before Browse opens the dialog.
      x.AnswerFileDialog(target);
      x.Click(XP, XF::kBrowse);
      ASSERT_EQ(x.FileDialogsShown().size(), 1u);
      const HeadlessToolkit::ShownFileDialog& dialog = x.FileDialogsShown()[0];
      EXPECT_TRUE(dialog.save);
      EXPECT_EQ(dialog.desc.parent, XP);
      EXPECT_EQ(dialog.desc.title, "Select file to receive export data");
      // The first Browse opens in Data/ with no file name. The second, at the later check, starts
      // from the folder and file name of the last target.
      EXPECT_EQ(dialog.desc.folder, folder.Str() + "Data/");
      EXPECT_EQ(dialog.desc.file, "");
      EXPECT_EQ(dialog.desc.filter,
                "CSV files (*.csv)|*.csv|Text files (*.txt)|*.txt|All files (*.*)|*.*");
      EXPECT_EQ(dialog.desc.defaultExt, "csv");
      EXPECT_TRUE(x.Enabled(XP, XF::kExport));
      EXPECT_TRUE(x.Enabled(XP, XF::kSave));
      EXPECT_FALSE(x.Enabled(XP, XF::kNext));

      // The box shows the path shortened to fit, the whole path as its tooltip.
      const std::string shown = x.Text(XP, XF::kTargetBox);
      // The expected result depends on the measured width. A path wider than the box minus one
      // unit is shortened with "/../" and the full path becomes the tooltip; a path that fits is
      // shown as it is, with no tooltip.
      if (x.TextWidth(font::kRegular, target) > x.ControlRect(XP, XF::kTargetBox).width - 1) {
        EXPECT_NE(shown.find("/../"), std::string::npos) << shown;
        EXPECT_EQ(x.RequestTooltip(XP, XF::kTargetBox), target);
      } else {
        EXPECT_EQ(shown, target);
        EXPECT_EQ(x.RequestTooltip(XP, XF::kTargetBox), "");
      }

      // All three clients are written. Export and Cancel are then disabled while Done and Previous
      // are enabled.
      x.Click(XP, XF::kExport);
      EXPECT_EQ(x.Text(XP, XF::kExportedValue), "3");
      EXPECT_FALSE(x.Enabled(XP, XF::kExport));
      EXPECT_FALSE(x.Enabled(XP, XF::kCancel));
      EXPECT_TRUE(x.Enabled(XP, XF::kNext));
      EXPECT_TRUE(x.Enabled(XP, XF::kPrevious));
      // Every value is double-quoted, embedded quotes are doubled, a CRLF inside Notes stays
      // inside its quotes, and each row ends with CRLF.
      EXPECT_EQ(test::ReadFile(target),
                "\"Client\",\"Notes\"\r\n"
                "\"Acme\",\"Line one\r\nLine two\"\r\n"
                "\"Beta\",\"He said \"\"hi\"\"\"\r\n"
                "\"Cobalt\",\"\"\r\n");

      // Again into the same file: "Warning!" answered "&No" keeps it.
      const std::string before = test::ReadFile(target);
      x.AnswerFileDialog(target);
      x.Click(XP, XF::kBrowse);
      EXPECT_EQ(x.FileDialogsShown().back().desc.folder, folder.Str());
      EXPECT_EQ(x.FileDialogsShown().back().desc.file, "clients.csv");
      // Omit header is ticked before the second export; the choice is stored, as the ini check
      // after RunMain shows.
      x.Click(XP, XF::kOmitHeader);
      ShownMsgBox warning;
      // 2 answers "&No": nothing is written, the count shows 0 and Export stays enabled.
      AnswerMsgBox(x, 2, &warning);
      x.Click(XP, XF::kExport);
      EXPECT_EQ(warning.title, "Warning!");
      EXPECT_EQ(x.Text(XP, XF::kExportedValue), "0");
      EXPECT_EQ(test::ReadFile(target), before);
      EXPECT_TRUE(x.Enabled(XP, XF::kExport));
      EXPECT_FALSE(x.Enabled(XP, XF::kNext));

      // Confirmed, and without the header row now.
      AnswerMsgBox(x, 1);
      x.Click(XP, XF::kExport);
      EXPECT_EQ(test::ReadFile(target).substr(0, 8), "\"Acme\",\"");
      // Done closes without a question after an export.
      x.Click(XP, XF::kNext);
    });
    EXPECT_FALSE(h.IsOpen(XP));
    h.Close(VT);
  });
  EXPECT_EQ(Ini("Export", "LastFile"), target);
  EXPECT_EQ(Ini("Export", "OmitHeader"), "1");
}

TEST_F(ExportWizardTest, ExportFollowsTheMainListOrderAndSelection) {
  Seed({MakeClient("Cobalt", "", "3"), MakeClient("Acme", "", "1"), MakeClient("Beta", "", "2")});
  const std::string target = folder.Str() + "out.txt";
  RunMain([&](HeadlessToolkit& h) {
    h.ClickHeader(VT, MW::kList, 0);  // Client, descending
    // After the descending sort the list reads Cobalt, Beta, Acme, so rows 0 and 2 are Cobalt and
    // Acme.
    h.SelectRows(VT, MW::kList, {0, 2});
    SetIni("Export", "SelectedOnly", "1");
    OpenWizard(h, [&](HeadlessToolkit& x) {
      ToFields(x, 0);
      PickFields(x, {6});  // Phone
      x.Click(XP, XF::kNext);
      x.Click(XP, XF::kNext);
      x.AnswerFileDialog(target);
      x.Click(XP, XF::kBrowse);
      x.Click(XP, XF::kExport);
      x.Click(XP, XF::kNext);
    });
    h.Close(VT);
  });
  // The phones come out in the list's sorted order, 3 then 1, and Beta is left out because it is
  // not selected.
  EXPECT_EQ(test::ReadFile(target), "\"Phone\"\r\n\"3\"\r\n\"1\"\r\n");
}

// The card's fields (country, web sites, tags, people) are offered after the others and
// written from each client's card; a client without a card gives empty values.
TEST_F(ExportWizardTest, TheCardFieldsExportCountryWebSitesTagsAndPeople) {
  // Acme's contact name, phone, extension and email also feed the People value through the card's
  // main person.
  ClientRecord acme = MakeClient("Acme", "Ann Lee", "555 1000");
  acme[Field::Ext] = "12";
  acme[Field::Email] = "ann@acme.test";
  // Seed returns the stored record numbers; nums[0] is Acme's and keys the card below.
  const std::vector<int> nums = Seed({acme, MakeClient("Beta")});
  {
    // The block ends the store's lifetime before RunMain starts the program on the same database
    // file.
    ClientStore store;
    ASSERT_TRUE(store.Open(folder.Str() + "Data/Clients.db3"));
    ClientCard card;
    card.country = "USA";
    card.websites = {{"work", "https://acme.test", ""}, {"home", "https://ann.test", ""}};
    card.tags = {"Gold", "Trade show"};
    // The main person has no full name of their own; in the export the line starts with the
    // client's contact name "Ann Lee".
    Person main;
    main.main = true;
    main.title = "Buyer";
    main.phones = {{"mobile", "555 7777", ""}};
    Person bob;
    bob.fullName = "Bob Roe";
    bob.title = "Owner";
    bob.phones = {{"work", "555 2000", "3"}};
    bob.emails = {{"work", "bob@acme.test", ""}};
    Person cy;
    cy.fullName = "Cy Doe";
    card.people = {main, bob, cy};
    ASSERT_TRUE(CardStore(store).Save(nums[0], card).ok());
  }
  const std::string target = folder.Str() + "card.csv";
  RunMain([&](HeadlessToolkit& h) {
    OpenWizard(h, [&](HeadlessToolkit& x) {
      const Names available = x.RowTexts(XP, XF::kAvailable);
      // Twenty-two fields are available, and the four card fields occupy rows 18 to 21.
      ASSERT_EQ(available.size(), 22u);
      EXPECT_EQ(Names(available.begin() + 18, available.end()),
                (Names{"Country", "Web Sites", "Tags", "People"}));
      ToFields(x, 0);
      // Row 3 of the resulting grid is Tags, which the sample check reads.
      PickFields(x, {0, 18, 19, 20, 21});
      x.Click(XP, XF::kNext);
      // The samples show the card's values too.
      EXPECT_EQ(x.Cell(XP, XF::kGrid, 3, XF::kFirstSampleColumn), "Gold, Trade show");
      x.Click(XP, XF::kNext);
      x.AnswerFileDialog(target);
      x.Click(XP, XF::kBrowse);
      x.Click(XP, XF::kExport);
      EXPECT_EQ(x.Text(XP, XF::kExportedValue), "2");
      x.Click(XP, XF::kNext);
    });
    h.Close(VT);
  });
  // Web sites and people are joined by a bare "\n" inside one quoted value, while tags are joined
  // by ", ". A phone's third element appears as " x" plus its value. Cy has only a name, and Beta,
  // which has no card, gets four empty values.
  EXPECT_EQ(test::ReadFile(target),
            "\"Client\",\"Country\",\"Web Sites\",\"Tags\",\"People\"\r\n"
            "\"Acme\",\"USA\",\"https://acme.test\nhttps://ann.test\",\"Gold, Trade show\","
            "\"Ann Lee (Buyer): 555 1000 x12, 555 7777 (mobile), ann@acme.test\n"
            "Bob Roe (Owner): 555 2000 x3, bob@acme.test\nCy Doe\"\r\n"
            "\"Beta\",\"\",\"\",\"\",\"\"\r\n");
}

TEST_F(ExportWizardTest, CancelAsksAbortExportAndContinuingKeepsThePage) {
  RunMain([&](HeadlessToolkit& h) {
    OpenWizard(h, [&](HeadlessToolkit& x) {
      ToFields(x, 0);
      ShownMsgBox shown;
      // 2 answers "&No, Continue Wizard", which keeps the wizard open on the page it was showing.
      AnswerMsgBox(x, 2, &shown);
      x.Click(XP, XF::kCancel);
      EXPECT_EQ(shown.title, "Abort Export?");
      EXPECT_EQ(shown.buttons, (Names{"&Yes, I'm Sure", "&No, Continue Wizard"}));
      EXPECT_EQ(shown.focus, 2);
      EXPECT_EQ(shown.parent, XP);
      EXPECT_TRUE(x.IsOpen(XP));
      EXPECT_EQ(x.ShownLayer(XP), XF::kPageFields);

      // Escape on the question, like its close box, lets the wizard close.
      AnswerMsgBox(x, 99);
      EXPECT_TRUE(x.Close(XP));
    });
    h.Close(VT);
  });
}

TEST_F(ExportWizardTest, SaveAsStoresANewTemplateUnderAFreeName) {
  const std::string monthly =
      "Monthly Report" + kX + "/tmp/m.csv" + kX + "001" + kDeg + "Company" + kX + "007" + kDeg;
  const std::string weekly = "Weekly" + kX + "/tmp/w.csv" + kX + "003" + kDeg;
  WriteExports(monthly + "\r\n" + weekly + "\r\n");
  RunMain([&](HeadlessToolkit& h) {
    OpenWizard(h, [&](HeadlessToolkit& x) {
      // Entry 1 is Monthly Report; City is then added after its Client and Phone.
      ToFields(x, 1);
      x.SelectRows(XP, XF::kAvailable, {2});  // City
      x.Click(XP, XF::kAddHighlighted);
      x.Click(XP, XF::kNext);
      x.Click(XP, XF::kNext);
      ASSERT_TRUE(x.Enabled(XP, XF::kSave));
      EXPECT_EQ(x.RequestTooltip(XP, XF::kSave), "Save Template for future use");

      ShownMsgBox question, duplicate;
      // 2 picks "&Save As". The name dialog's script is registered before Save so it is waiting
      // when the dialog opens.
      AnswerMsgBox(x, 2, &question);  // "&Save As"
      x.OnForm(EN, [&](HeadlessToolkit& n) {
        EXPECT_EQ(n.Title(EN), "Save Template");
        EXPECT_EQ(n.Text(EN, NF::kPrompt), "Save template");
        EXPECT_EQ(n.Text(EN, NF::kAs), "as");
        EXPECT_EQ(n.Text(EN, NF::kNameBox), "");
        EXPECT_EQ(n.Focus(EN), NF::kNameBox);
        EXPECT_EQ(n.BackColor(EN, NF::kNameBox), NF::kFocusBack);
        EXPECT_FALSE(n.Enabled(EN, NF::kOk));
        // A name of spaces alone keeps OK disabled.
        n.Type(EN, NF::kNameBox, "   ");
        EXPECT_FALSE(n.Enabled(EN, NF::kOk));
        // Escape in the box does nothing; Enter moves on like Tab.
        EXPECT_EQ(n.PressKey(EN, NF::kNameBox, key::kEscape), key::kNone);
        EXPECT_TRUE(n.IsOpen(EN));
        EXPECT_EQ(n.PressKey(EN, NF::kNameBox, key::kEnter), key::kTab);

        // "WEEKLY" clashes with "Weekly" regardless of case; the dialog stays open after the
        // duplicate box.
        n.Type(EN, NF::kNameBox, "WEEKLY");
        ASSERT_TRUE(n.Enabled(EN, NF::kOk));
        AnswerMsgBox(n, 1, &duplicate);
        n.Click(EN, NF::kOk);
        EXPECT_TRUE(n.IsOpen(EN));
        // Its own name is taken too: Save As makes a second template.
        AnswerMsgBox(n, 1);
        n.Type(EN, NF::kNameBox, "monthly report");
        n.Click(EN, NF::kOk);
        EXPECT_TRUE(n.IsOpen(EN));

        // A free name needs no queued answer and closes the dialog.
        n.Type(EN, NF::kNameBox, "Quarterly");
        n.Click(EN, NF::kOk);
      });
      x.Click(XP, XF::kSave);
      EXPECT_EQ(question.title, "Template Save Options");
      EXPECT_EQ(question.buttons, (Names{"&Save", "&Save As", "&Don't Save"}));
      EXPECT_EQ(duplicate.title, "Duplicate Name");
      EXPECT_EQ(duplicate.message, "The template \"WEEKLY\" is already in use.");
      EXPECT_EQ(x.Text(XP, XF::kRenameValue), "Saved");
      EXPECT_FALSE(x.Enabled(XP, XF::kSave));
      // The new line is appended with Monthly Report's target and the edited field list: 001
      // renamed Company, then 007 and 003.
      EXPECT_EQ(Exports(), monthly + "\r\n" + weekly + "\r\n" + "Quarterly" + kX + "/tmp/m.csv" +
                               kX + "001" + kDeg + "Company" + kX + "007" + kDeg + kX + "003" +
                               kDeg + "\r\n");

      // Back on page 1 the chosen template is Monthly Report again, and a plain Save of it
      // goes to its own line, not to the one just added.
      for (int i = 0; i < 3; ++i) x.Click(XP, XF::kPrevious);
      x.Click(XP, XF::kNext);
      EXPECT_EQ(x.RowTexts(XP, XF::kSelectedFields), (Names{"Client", "Phone"}));
      x.DoubleClickRow(XP, XF::kSelectedFields, 1);
      x.Click(XP, XF::kNext);
      x.Click(XP, XF::kNext);
      // 1 picks "&Save", which writes over the chosen template's own line without opening the name
      // dialog.
      AnswerMsgBox(x, 1);  // "&Save": no name asked
      x.Click(XP, XF::kSave);
      EXPECT_EQ(x.Text(XP, XF::kRenameValue), "Saved");
      Abort(x);
    });
    h.Close(VT);
  });
  const std::string stored = Exports();
  // Up to the first CRLF, the first line ends right after "Company": the last field carries no
  // trailing ×.
  EXPECT_EQ(stored.substr(0, stored.find("\r\n")),
            "Monthly Report" + kX + "/tmp/m.csv" + kX + "001" + kDeg + "Company");
  EXPECT_NE(stored.find("Quarterly" + kX), std::string::npos);
  EXPECT_NE(stored.find(weekly + "\r\n"), std::string::npos);
}

TEST_F(ExportWizardTest, ANewTemplateIsSavedOnlyUnderAName) {
  const std::string target = folder.Str() + "alpha.csv";
  RunMain([&](HeadlessToolkit& h) {
    OpenWizard(h, [&](HeadlessToolkit& x) {
      ToFields(x, 0);
      PickFields(x, {0});
      x.Click(XP, XF::kNext);
      x.Click(XP, XF::kNext);
      x.AnswerFileDialog(target);
      x.Click(XP, XF::kBrowse);

      // "&Don't Save", then a cancelled name dialog and one closed by its close box: nothing.
      AnswerMsgBox(x, 3);
      x.Click(XP, XF::kSave);
      AnswerMsgBox(x, 1);
      x.OnForm(EN, [](HeadlessToolkit& n) { n.Click(EN, NF::kCancel); });
      x.Click(XP, XF::kSave);
      AnswerMsgBox(x, 1);
      x.OnForm(EN, [](HeadlessToolkit& n) {
        n.Type(EN, NF::kNameBox, "Alpha");
        EXPECT_TRUE(n.Close(EN));
      });
      x.Click(XP, XF::kSave);
      // None of the three attempts creates the templates file.
      EXPECT_FALSE(std::filesystem::exists(folder.File("Data/Exports.dat")));
      EXPECT_TRUE(x.Enabled(XP, XF::kSave));
      EXPECT_NE(x.Text(XP, XF::kRenameValue), "Saved");

      // "&Save" of the unnamed template asks for its name.
      AnswerMsgBox(x, 1);
      x.OnForm(EN, [](HeadlessToolkit& n) {
        // The name is stored with its spaces as typed, while the next opening lists it as "Alpha".
        n.Type(EN, NF::kNameBox, " Alpha ");
        n.Click(EN, NF::kOk);
      });
      x.Click(XP, XF::kSave);
      EXPECT_FALSE(x.Enabled(XP, XF::kSave));
      Abort(x);
    });
    h.Close(VT);
  });
  // The stored target is the browsed path, and field 001 is Client.
  EXPECT_EQ(Exports(), " Alpha " + kX + target + kX + "001" + kDeg + "\r\n");
  // The next opening lists it.
  RunMain([&](HeadlessToolkit& h) {
    OpenWizard(h, [&](HeadlessToolkit& x) {
      EXPECT_EQ(x.RowTexts(XP, XF::kTemplateList), (Names{"Create New Template", "Alpha"}));
      Abort(x);
    });
    h.Close(VT);
  });
}

TEST_F(ExportWizardTest, DeletingATemplateAsksFirst) {
  WriteExports("One" + kX + kX + "001" + kDeg + "\r\nTwo" + kX + kX + "002" + kDeg + "\r\n");
  RunMain([&](HeadlessToolkit& h) {
    OpenWizard(h, [&](HeadlessToolkit& x) {
      // Entry 2 is "Two", since entry 0 is "Create New Template".
      x.ChooseItem(XP, XF::kTemplateList, 2);
      ShownMsgBox shown;
      // 2 declines, so all three entries remain.
      AnswerMsgBox(x, 2, &shown);
      x.Click(XP, XF::kDelete);
      EXPECT_EQ(shown.title, "Delete Template?");
      EXPECT_EQ(shown.message, "Delete the template \"Two\"?");
      EXPECT_EQ(x.RowCount(XP, XF::kTemplateList), 3);

      // Confirming removes Two, clears the list's selection and disables Next and Delete.
      AnswerMsgBox(x, 1);
      x.Click(XP, XF::kDelete);
      EXPECT_EQ(x.RowTexts(XP, XF::kTemplateList), (Names{"Create New Template", "One"}));
      EXPECT_TRUE(x.Selection(XP, XF::kTemplateList).empty());
      EXPECT_FALSE(x.Enabled(XP, XF::kNext));
      EXPECT_FALSE(x.Enabled(XP, XF::kDelete));
      Abort(x);
    });
    h.Close(VT);
  });
  EXPECT_EQ(Exports(), "One" + kX + kX + "001" + kDeg + "\r\n");
}

// A template from the Windows program carries a "C:\\..." target: the export refuses it and
// asks for a folder here, and Browse offers the same file name in a folder of this computer.
TEST_F(ExportWizardTest, AWindowsTargetIsRefusedAndBrowseOffersItsFileNameHere) {
  const std::string windowsTarget = "C:\\Documents and Settings\\Pat\\My Documents\\clients.csv";
  WriteExports("Old" + kX + windowsTarget + kX + "001" + kDeg + kX + "007" + kDeg + "\r\n");
  Seed({MakeClient("Acme")});
  const std::filesystem::path workingFolder = std::filesystem::current_path();
  // The working folder is switched to the temporary folder so that any file a backslash path
  // creates lands there, where the loop at the end looks for it. The old folder is restored before
  // the loop runs.
  std::filesystem::current_path(folder.Path());
  RunMain([&](HeadlessToolkit& h) {
    OpenWizard(h, [&](HeadlessToolkit& x) {
      // Entry 1 is "Old", with Client and Phone as its fields.
      ToFields(x, 1);
      x.Click(XP, XF::kNext);
      x.Click(XP, XF::kNext);
      ShownMsgBox refused;
      // 1 answers the box that refuses the Windows target; nothing is exported.
      AnswerMsgBox(x, 1, &refused);
      x.Click(XP, XF::kExport);
      EXPECT_EQ(refused.title, "Export Path Not Usable");
      EXPECT_EQ(x.Text(XP, XF::kExportedValue), "0");
      EXPECT_TRUE(x.Enabled(XP, XF::kExport));

      const std::string target = folder.Str() + "clients.csv";
      x.AnswerFileDialog(target);
      x.Click(XP, XF::kBrowse);
      // Browse opens in Data/ rather than the Windows folder, offering the last part of the
      // Windows path as the file name.
      EXPECT_EQ(x.FileDialogsShown().back().desc.folder, folder.Str() + "Data/");
      EXPECT_EQ(x.FileDialogsShown().back().desc.file, "clients.csv");
      x.Click(XP, XF::kExport);
      EXPECT_EQ(x.Text(XP, XF::kExportedValue), "1");
      EXPECT_EQ(test::ReadFile(target), "\"Client\",\"Phone\"\r\n\"Acme\",\"\"\r\n");
      x.Click(XP, XF::kNext);
    });
    h.Close(VT);
  });
  std::filesystem::current_path(workingFolder);
  // No file name in the folder may contain a backslash.
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
    EXPECT_EQ(entry.path().filename().string().find('\\'), std::string::npos) << entry.path();
}

}  // namespace
}  // namespace vt::test

namespace vt::test {
namespace {

// The file's encoding on the last page: each choice writes its bytes and is remembered; a
// client Windows-1252 cannot hold is refused by name and nothing is written.
TEST(ExportWizardEncoding, EachChoiceWritesItsBytesAndIsRemembered) {
  // `kept` is the ini value expected for the choice, and it is stored even when the export is
  // refused.
  struct Case {
    int choice;
    std::string client;
    std::string expected;  // "" when the export is refused
    const char* kept;
  };
  const std::vector<Case> cases = {
      {0, "Caf\u00e9", "\"Client\"\r\n\"Caf\xC3\xA9\"\r\n", "UTF-8"},
      {1, "Caf\u00e9", "\xEF\xBB\xBF\"Client\"\r\n\"Caf\xC3\xA9\"\r\n", "UTF-8 BOM"},
      {2, "Caf\u00e9 \u20ac", "\"Client\"\r\n\"Caf\xE9 \x80\"\r\n", "Windows-1252"},
      {2, "\u6771\u4eac Trading", "", "Windows-1252"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.client + " " + std::to_string(c.choice));
    // A fresh fixture for each case gives a new folder and ini, so the first opening always starts
    // at UTF-8.
    ProgramFixture f;
    f.Seed({MakeClient(c.client)});
    const std::string target = f.folder.Str() + "out.csv";
    ShownMsgBox refused;
    f.RunMain([&](HeadlessToolkit& h) {
      // OnForm and Click are used directly because OpenWizard is a protected member of
      // ExportWizardTest and this plain TEST cannot reach it.
      h.OnForm(XP, [&](HeadlessToolkit& x) {
        EXPECT_EQ(x.CurrentRow(XP, XF::kEncoding), 0);  // UTF-8 unless chosen before
        EXPECT_EQ(
            x.RowTexts(XP, XF::kEncoding),
            (std::vector<std::string>{"UTF-8", "UTF-8 with byte-order mark", "Windows-1252"}));
        x.ChooseItem(XP, XF::kTemplateList, 0);
        x.Click(XP, XF::kNext);
        x.SelectRows(XP, XF::kAvailable, {0});
        x.Click(XP, XF::kAddHighlighted);
        x.Click(XP, XF::kNext);
        x.Click(XP, XF::kNext);
        // The encoding is chosen on the target page, before browsing and exporting.
        x.ChooseItem(XP, XF::kEncoding, c.choice);
        x.AnswerFileDialog(target);
        x.Click(XP, XF::kBrowse);
        // The refusal's answer is queued only for the case expected to be refused.
        if (c.expected.empty()) AnswerMsgBox(x, 1, &refused);
        x.Click(XP, XF::kExport);
        if (c.expected.empty()) {
          EXPECT_EQ(x.Text(XP, XF::kExportedValue), "0");
          // Nothing was exported, so Cancel asks "Abort Export?" and 1 closes the wizard.
          AnswerMsgBox(x, 1);  // "Abort Export?"
          x.Click(XP, XF::kCancel);
        } else {
          x.Click(XP, XF::kNext);
        }
      });
      // This click runs the first script; the second opening below checks the remembered choice.
      h.Click(VT, MW::kMenuExport);
      // The next opening shows the choice kept.
      h.OnForm(XP, [&](HeadlessToolkit& x) {
        EXPECT_EQ(x.CurrentRow(XP, XF::kEncoding), c.choice);
        AnswerMsgBox(x, 1);
        x.Click(XP, XF::kCancel);
      });
      h.Click(VT, MW::kMenuExport);
      h.Close(VT);
    });
    EXPECT_EQ(f.Ini("Export", "Encoding"), c.kept);
    if (c.expected.empty()) {
      EXPECT_FALSE(std::filesystem::exists(target));
      EXPECT_EQ(refused.title, "Character Not Supported");
      // The message quotes the client's name and, in parentheses, its leading character.
      EXPECT_NE(refused.message.find("the client \"\u6771\u4eac Trading\" (\"\u6771\")"),
                std::string::npos)
          << refused.message;
    } else {
      EXPECT_EQ(test::ReadFile(target), c.expected);
    }
  }
}

// "Keep Formulas as Text" is ticked unless the user turned it off; either way the choice is
// remembered and the file follows it. The templates file does not change.
TEST(ExportWizardFormulas, OnByDefaultAndTurningItOffIsRemembered) {
  ProgramFixture f;
  f.Seed({MakeClient("=1+2")});
  const std::string target = f.folder.Str() + "out.csv";
  // The target is removed before each export so no overwrite question appears, since the script
  // queues no answer for one.
  auto exportOnce = [&](HeadlessToolkit& h, bool expectTicked, bool click) {
    h.OnForm(XP, [&](HeadlessToolkit& x) {
      EXPECT_EQ(x.Check(XP, XF::kFormulasAsText), expectTicked);
      x.ChooseItem(XP, XF::kTemplateList, 0);
      x.Click(XP, XF::kNext);
      x.SelectRows(XP, XF::kAvailable, {0});
      x.Click(XP, XF::kAddHighlighted);
      x.Click(XP, XF::kNext);
      x.Click(XP, XF::kNext);
      // The click toggles the box from its current state.
      if (click) x.Click(XP, XF::kFormulasAsText);
      std::filesystem::remove(target);
      x.AnswerFileDialog(target);
      x.Click(XP, XF::kBrowse);
      x.Click(XP, XF::kExport);
      x.Click(XP, XF::kNext);
    });
    h.Click(VT, MW::kMenuExport);
  };
  std::vector<std::string> files;
  f.RunMain([&](HeadlessToolkit& h) {
    // The first export, with the box ticked by default, prefixes the formula with an apostrophe.
    // The second turns the box off and writes the value as is, and the third opening expects it
    // unticked.
    exportOnce(h, true, false);
    files.push_back(test::ReadFile(target));
    exportOnce(h, true, true);  // turned off
    files.push_back(test::ReadFile(target));
    exportOnce(h, false, false);
    h.Close(VT);
  });
  EXPECT_EQ(files, (Names{"\"Client\"\r\n\"'=1+2\"\r\n", "\"Client\"\r\n\"=1+2\"\r\n"}));
  EXPECT_EQ(f.Ini("Export", "FormulasAsText"), "0");
  // Exporting with a new template that was never saved leaves no templates file behind.
  EXPECT_FALSE(std::filesystem::exists(f.folder.File("Data/Exports.dat")));
}

}  // namespace
}  // namespace vt::test
