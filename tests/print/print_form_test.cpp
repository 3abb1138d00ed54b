/*
 * Tests the print form "PC", opened from the main window "VT" through a headless toolkit. It
 * covers how the form starts from the stored print style and preview settings, when "Print
 * Selected" is enabled, which setting a click writes back, and that rows print in list order. It
 * also covers a second list form that takes over as the list in use, help, and failing outputs.
 * ProgramFixture supplies seeding, ini access, `RunMain`, and the recorders `printed.finished` and
 * `help.shown`. The checks after `RunMain` therefore see every document and help topic produced
 * during the run.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "print/print_form.h"
#include "print/report.h"
#include "shell/main_window.h"
#include "support/program_fixture.h"

namespace vt::test {
namespace {

// Form name of the main window, used with `h.Click`, `h.IsOpen` and `h.Close`.
constexpr const char* VT = "VT";
// Form name of the print form; its title is checked to be "Print Clients".
constexpr const char* PC = "PC";
using MW = MainWindow;
using PF = PrintForm;

// Seeded in this order (RecNums 1 to 5); the main list shows them by name:
// Acme, Beta, Cobalt, Delta, Echo.
const std::vector<std::string> kSeedOrder = {"Cobalt", "Acme", "Echo", "Delta", "Beta"};
// kSeedOrder sorted by name, which is the order the main list shows after seeding.
const std::vector<std::string> kListOrder = {"Acme", "Beta", "Cobalt", "Delta", "Echo"};

// A list form standing in for the scan results: it records itself as the list in use, as
// the results form does, and opens the print form from its "&Print" button.
class ResultsListStandIn : public FormModule {
 public:
  // "SR" is also written as a literal in the scan-results test, so both must change together.
  static constexpr const char* kForm = "SR";
  static constexpr int kList = 100, kPrint = 110;
  // `rows_` holds the row values added when the form loads: signed record numbers, negative for a
  // past-due row.
  ResultsListStandIn(Program& p, std::vector<int32_t> rows) : p_(p), rows_(std::move(rows)) {}
  FormSpec Spec(const std::string& form) const override {
    FormSpec desc;
    desc.name = form;
    desc.rect = {0, 0, 79.5, 19.3125};
    return desc;
  }
  void Design(const std::string& form) override {
    ControlSpec list;
    list.kind = Ctl::ReportList;
    list.id = kList;
    // Multi-select lets the test select several rows before asking for "Print Selected".
    list.style = style::kMultiSelect;
    list.rect = {0, 0, 79.5, 17};
    p_.tk.AddControl(form, list);
    ControlSpec print;
    print.kind = Ctl::Button;
    print.id = kPrint;
    print.caption = "&Print";
    print.rect = {60, 17.5, 9, 1.5};
    p_.tk.AddControl(form, print);
  }
  void Events(const std::string&, int id, Event code, int&, int&) override {
    // Event id 0 with Loaded is the form's own load. The form becomes the current list before its
    // rows are added, so a print form opened later prints these rows instead of the main list.
    if (id == 0 && code == Event::Loaded) {
      p_.currentList = {kForm, kList};
      // Each row's text is "row"; only its value carries the record number, so the printed names
      // come from the store.
      for (int32_t v : rows_) p_.tk.AddRow(kForm, kList, "row", v);
    }
    // Opens the print form over this form, the same way the main window's menu item does.
    if (id == kPrint && code == Event::Click) p_.OpenForm(PC, kForm);
  }

 private:
  Program& p_;
  std::vector<int32_t> rows_;
};

// An output that cannot start a document.
class RefusingOutput : public print::PrintOutput {
 public:
  // Refusing to start makes the print code show a "Document Error" box. `finished` counts Finish
  // calls, and the test expects it to stay 0.
  bool CanStart() override { return false; }
  void Finish(print::Document, print::EndAction) override { ++finished; }
  int finished = 0;
};

class PrintFormTest : public ::testing::Test, public ProgramFixture {
 protected:
  // Seeds the five clients; "Delta" is flagged for yesterday (past due, a negative row
  // value), "Echo" for today + 3, "Acme" for today + 1; the others are not flagged.
  void SeedClients() {
    // Five clients in kSeedOrder order, so Cobalt gets RecNum 1 and Beta RecNum 5.
    std::vector<ClientRecord> clients;
    for (const auto& name : kSeedOrder) {
      int date = 0;
      std::string flag;
      // Yesterday's date makes Delta past due, which gives it a negative value in the main list.
      if (name == "Delta") date = Today() - 1, flag = "1";
      if (name == "Echo") date = Today() + 3, flag = "1";
      if (name == "Acme") date = Today() + 1, flag = "1";
      // The phone is "555-01" plus the name's first two letters, e.g. "555-01Ac" for Acme.
      clients.push_back(
          MakeClient(name, "Contact " + name, "555-01" + name.substr(0, 2), date, flag));
    }
    Seed(clients);
  }

  // The client names of a document, in the order they were drawn.
  static std::vector<std::string> NamesIn(const print::Document& doc) {
    // Only texts equal to a seeded name are kept, so captions, titles and texts such as "Contact
    // Acme" are skipped.
    const std::set<std::string> names(kSeedOrder.begin(), kSeedOrder.end());
    std::vector<std::string> out;
    for (const auto& page : doc.pages)
      for (const auto& item : page.items)
        if (item.kind == print::Item::Kind::Text && names.count(item.text))
          out.push_back(item.text);
    return out;
  }

  // Exact match on any page; a text that only contains `text` does not count.
  static bool HasText(const print::Document& doc, const std::string& text) {
    for (const auto& page : doc.pages)
      for (const auto& item : page.items)
        if (item.kind == print::Item::Kind::Text && item.text == text) return true;
    return false;
  }

  // Opens the print form from the main window's menu and plays `script` on it.
  void OpenPrintForm(HeadlessToolkit& h, HeadlessToolkit::Script script) {
    // The script is registered before the menu click, so it is in place when the click opens the
    // form.
    h.OnForm(PC, std::move(script));
    h.Click(VT, MW::kMenuPrint);
  }
};

TEST_F(PrintFormTest, OpensWithTheStoredStyleAndPreview) {
  struct Case {
    const char* printStyle;  // nullptr: no key
    const char* preview;
    int checkedOption;
    bool previewTicked;
  };
  // These cases depend on their order. SetIni is only called for non-null values and nothing
  // clears a key, so the first case must run before any key exists.
  const Case cases[] = {
      {nullptr, nullptr, PF::kStyleFollowUp, true},
      {"3", "0", PF::kStyleNoHistory, false},
      {"4", "1", PF::kStyleByFollowUpDate, true},
      {"9", "1", PF::kStyleFollowUp, true},  // not a style of the form: prints as style 0
  };
  SeedClients();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printStyle ? c.printStyle : "(none)");
    if (c.printStyle) SetIni("Options", "PrintStyle", c.printStyle);
    if (c.preview) SetIni("Options", "Preview", c.preview);
    RunMain([&](HeadlessToolkit& h) {
      OpenPrintForm(h, [&](HeadlessToolkit& f) {
        EXPECT_EQ(f.Title(PC), "Print Clients");
        EXPECT_EQ(f.Text(PC, PF::kOptionsFrame), "Print Options");
        // Walks every style option: its caption must match kStyleCaptions, and only the case's
        // option may be checked.
        for (int style = 0; style < print::kStyleCount; ++style) {
          // Style options sit five ids apart, e.g. style 3 is kFirstStyle + 15.
          const int id = PF::kFirstStyle + 5 * style;
          EXPECT_EQ(f.Text(PC, id), print::kStyleCaptions[static_cast<size_t>(style)]);
          EXPECT_EQ(f.Check(PC, id), id == c.checkedOption) << id;
        }
        EXPECT_EQ(f.Check(PC, PF::kPreview), c.previewTicked);
        // While the form is open, the program's help context is the form's own.
        EXPECT_EQ(program->helpContext, PF::kHelpContext);
        f.Click(PC, PF::kCancel);
      });
      EXPECT_FALSE(h.IsOpen(PC));
      // After Cancel the form is closed and the help context is back to 100.
      EXPECT_EQ(program->helpContext, 100);
      h.Close(VT);
    });
  }
  // Cancel prints nothing in any case.
  EXPECT_TRUE(printed.finished.empty());
}

TEST_F(PrintFormTest, PrintSelectedIsEnabledOnlyWithASelectedRow) {
  SeedClients();
  RunMain([&](HeadlessToolkit& h) {
    OpenPrintForm(h, [&](HeadlessToolkit& f) {
      EXPECT_FALSE(f.Enabled(PC, PF::kPrintSelected));
      EXPECT_TRUE(f.Enabled(PC, PF::kPrintAll));
      f.Close(PC);
    });
    // Row 2 of the main list is Cobalt.
    h.SelectRows(VT, MW::kList, {2});
    OpenPrintForm(h, [&](HeadlessToolkit& f) {
      EXPECT_TRUE(f.Enabled(PC, PF::kPrintSelected));
      f.Close(PC);
    });
    h.Close(VT);
  });
  EXPECT_TRUE(printed.finished.empty());
}

TEST_F(PrintFormTest, TickingPreviewWritesTheSettingAtOnceAndPrintsDirectly) {
  SeedClients();
  RunMain([&](HeadlessToolkit& h) {
    OpenPrintForm(h, [&](HeadlessToolkit& f) {
      // Preview starts ticked (no stored key), so this first click unticks it. Both the ini and
      // the program's settings change before any print.
      f.Click(PC, PF::kPreview);
      EXPECT_EQ(Ini("Options", "Preview"), "0");
      EXPECT_FALSE(program->settings.Preview);
      f.Click(PC, PF::kPreview);
      EXPECT_EQ(Ini("Options", "Preview"), "1");
      f.Click(PC, PF::kPreview);
      EXPECT_EQ(Ini("Options", "Preview"), "0");
      // With preview off, "Print All" sends the document straight to the printer.
      f.Click(PC, PF::kPrintAll);
    });
    EXPECT_FALSE(h.IsOpen(PC));
    ASSERT_EQ(printed.finished.size(), 1u);
    EXPECT_EQ(printed.finished[0].action, print::EndAction::Print);
    // A later print form starts from the changed setting.
    OpenPrintForm(h, [&](HeadlessToolkit& f) {
      EXPECT_FALSE(f.Check(PC, PF::kPreview));
      f.Close(PC);
    });
    h.Close(VT);
  });
  // The setting written by the last click survives the end of the run.
  EXPECT_EQ(Ini("Options", "Preview"), "0");
}

TEST_F(PrintFormTest, PrintAllPrintsEveryRowInListOrderAndPreviews) {
  SeedClients();
  RunMain([&](HeadlessToolkit& h) {
    EXPECT_EQ(h.RowTexts(VT, MW::kList), kListOrder);
    EXPECT_LT(h.RowValues(VT, MW::kList)[3], 0);  // Delta is past due
    h.SelectRows(VT, MW::kList, {1});             // a selection does not narrow "Print All"
    OpenPrintForm(h, [&](HeadlessToolkit& f) { f.Click(PC, PF::kPrintAll); });
    // A click on the Client header reverses the list; the report follows it.
    h.ClickHeader(VT, MW::kList, 0);
    OpenPrintForm(h, [&](HeadlessToolkit& f) { f.Click(PC, PF::kPrintAll); });
    h.Close(VT);
  });
  ASSERT_EQ(printed.finished.size(), 2u);
  // The first document comes from the list in name order.
  const print::Document& doc = printed.finished[0].document;
  // Preview is on by default, so the first document ends as a preview.
  EXPECT_EQ(printed.finished[0].action, print::EndAction::Preview);
  EXPECT_EQ(NamesIn(doc), kListOrder);
  EXPECT_TRUE(HasText(doc, "Follow-up Date"));  // the caption of style 0
  // The main list's report carries no scan-results subtitle.
  EXPECT_FALSE(HasText(doc, "Scan Results"));
  // The second print comes after the header click, and the names follow the reversed list.
  EXPECT_EQ(NamesIn(printed.finished[1].document),
            (std::vector<std::string>{"Echo", "Delta", "Cobalt", "Beta", "Acme"}));
}

TEST_F(PrintFormTest, PrintSelectedPrintsOnlyTheSelectedRowsInListOrder) {
  SeedClients();
  // The title block shows the stored user name, here "Dana Clients".
  SetIni("User", "Name", "Dana");
  RunMain([&](HeadlessToolkit& h) {
    h.SelectRows(VT, MW::kList, {4, 3, 0});  // Echo, Delta (past due), Acme
    OpenPrintForm(h, [&](HeadlessToolkit& f) { f.Click(PC, PF::kPrintSelected); });
    h.Close(VT);
  });
  ASSERT_EQ(printed.finished.size(), 1u);
  const print::Document& doc = printed.finished[0].document;
  // The selection was given as rows 4, 3, 0, but the names come out in list order.
  EXPECT_EQ(NamesIn(doc), (std::vector<std::string>{"Acme", "Delta", "Echo"}));
  EXPECT_TRUE(HasText(doc, "Dana Clients"));
}

TEST_F(PrintFormTest, ChosenStylePrintsButIsNotSaved) {
  SeedClients();
  // Stored style 1 is the phones style, so its option starts checked.
  SetIni("Options", "PrintStyle", "1");
  RunMain([&](HeadlessToolkit& h) {
    OpenPrintForm(h, [&](HeadlessToolkit& f) {
      // Choosing another style unticks the stored one: the options act as one group.
      f.Click(PC, PF::kStyleByFollowUpDate);
      EXPECT_FALSE(f.Check(PC, PF::kStylePhones));
      f.Click(PC, PF::kPrintAll);
    });
    // The next print form starts with the stored style again.
    OpenPrintForm(h, [&](HeadlessToolkit& f) {
      EXPECT_TRUE(f.Check(PC, PF::kStylePhones));
      EXPECT_FALSE(f.Check(PC, PF::kStyleByFollowUpDate));
      f.Click(PC, PF::kCancel);
    });
    h.Close(VT);
  });
  // The style used for the print is written neither to the ini nor to the settings.
  EXPECT_EQ(Ini("Options", "PrintStyle"), "1");
  EXPECT_EQ(program->settings.PrintStyle, 1);
  ASSERT_EQ(printed.finished.size(), 1u);
  const print::Document& doc = printed.finished[0].document;
  // Style 4: its own captions, flagged clients only, earliest follow-up first.
  EXPECT_TRUE(HasText(doc, "Follow-up"));
  EXPECT_TRUE(HasText(doc, "Action:"));
  EXPECT_FALSE(HasText(doc, "Fax"));  // a caption of style 1
  // Only the flagged clients, by date: Delta (yesterday), Acme (+1), Echo (+3). Beta and Cobalt
  // are unflagged and left out.
  EXPECT_EQ(NamesIn(doc), (std::vector<std::string>{"Delta", "Acme", "Echo"}));
}

TEST_F(PrintFormTest, ScanResultsPrintTheirOwnListWithTheSubtitle) {
  // recNums[0..2] are Cobalt, Acme and Echo, in the order seeded.
  const std::vector<int> recNums =
      Seed({MakeClient("Cobalt"), MakeClient("Acme"), MakeClient("Echo")});
  RunMain([&](HeadlessToolkit& h) {
    // Results rows in their own order, the second one past due.
    program->AddModule(std::make_unique<ResultsListStandIn>(
                           *program, std::vector<int32_t>{recNums[2], -recNums[0], recNums[1]}),
                       {ResultsListStandIn::kForm});
    // Runs when SR opens. Each print-form script is set just before the click that opens the form,
    // so the second script replaces the first.
    h.OnForm(ResultsListStandIn::kForm, [&](HeadlessToolkit& r) {
      h.OnForm(PC, [&](HeadlessToolkit& f) {
        // Nothing is selected on SR yet, so "Print Selected" is disabled.
        EXPECT_FALSE(f.Enabled(PC, PF::kPrintSelected));
        f.Click(PC, PF::kPrintAll);
      });
      r.Click("SR", ResultsListStandIn::kPrint);
      // Rows 1 and 2 of SR are Cobalt (negated) and Acme.
      r.SelectRows("SR", ResultsListStandIn::kList, {1, 2});
      h.OnForm(PC, [&](HeadlessToolkit& f) { f.Click(PC, PF::kPrintSelected); });
      r.Click("SR", ResultsListStandIn::kPrint);
      r.Close("SR");
    });
    // Opening SR over the main window runs the script above. When SR closes, the main list is in
    // use again.
    program->OpenForm(ResultsListStandIn::kForm, VT);
    // Back on the main window, printing prints the main list without the subtitle.
    OpenPrintForm(h, [&](HeadlessToolkit& f) { f.Click(PC, PF::kPrintAll); });
    h.Close(VT);
  });
  ASSERT_EQ(printed.finished.size(), 3u);
  // The names follow SR's row order. Cobalt's negated value still prints Cobalt, so the sign only
  // marks past due.
  EXPECT_EQ(NamesIn(printed.finished[0].document),
            (std::vector<std::string>{"Echo", "Cobalt", "Acme"}));
  EXPECT_TRUE(HasText(printed.finished[0].document, "Scan Results"));
  EXPECT_EQ(NamesIn(printed.finished[1].document), (std::vector<std::string>{"Cobalt", "Acme"}));
  EXPECT_TRUE(HasText(printed.finished[1].document, "Scan Results"));
  // The third print is back on the main list in name order, without the subtitle.
  EXPECT_EQ(NamesIn(printed.finished[2].document),
            (std::vector<std::string>{"Acme", "Cobalt", "Echo"}));
  EXPECT_FALSE(HasText(printed.finished[2].document, "Scan Results"));
}

TEST_F(PrintFormTest, F1AndHelpOpenTopic390) {
  SeedClients();
  RunMain([&](HeadlessToolkit& h) {
    OpenPrintForm(h, [&](HeadlessToolkit& f) {
      f.PressAccelerator(PC, "F1");
      f.Click(PC, PF::kHelp);
      // The Help button shows help but leaves the form open.
      EXPECT_TRUE(f.IsOpen(PC));
      f.Click(PC, PF::kCancel);
    });
    h.Close(VT);
  });
  // One topic from F1 and one from the button, both with the form's help context.
  ASSERT_EQ(help.shown.size(), 2u);
  for (const auto& shown : help.shown) {
    EXPECT_EQ(shown.what, "topic");
    EXPECT_EQ(shown.context, PF::kHelpContext);
  }
  EXPECT_TRUE(printed.finished.empty());
}

TEST_F(PrintFormTest, PrintingFailuresAreShownAndTheFormCloses) {
  SeedClients();
  RefusingOutput refusing;
  RunMain([&](HeadlessToolkit& h) {
    // An output that cannot start a document.
    program->services.printOutput = &refusing;
    ShownMsgBox shown;
    OpenPrintForm(h, [&](HeadlessToolkit& f) {
      // Answers the message box raised while this form prints with button 1; `shown` receives what
      // the box showed.
      AnswerMsgBox(f, 1, &shown);
      f.Click(PC, PF::kPrintAll);
    });
    EXPECT_FALSE(h.IsOpen(PC));
    EXPECT_EQ(shown.title, "Document Error");
    // A refused start never reaches Finish.
    EXPECT_EQ(refusing.finished, 0);

    // No output at all.
    program->services.printOutput = nullptr;
    OpenPrintForm(h, [&](HeadlessToolkit& f) { f.Click(PC, PF::kPrintAll); });
    EXPECT_FALSE(h.IsOpen(PC));
    ASSERT_EQ(h.MessageBoxes().size(), 1u);
    EXPECT_EQ(h.MessageBoxes()[0].text, PF::kNoPrinting);
    EXPECT_EQ(h.MessageBoxes()[0].title, "Print Clients");
    h.Close(VT);
  });
  // Neither failure delivers a document to the fixture's recorder.
  EXPECT_TRUE(printed.finished.empty());
  // The answer queued by AnswerMsgBox must have been taken by the "Document Error" box.
  ExpectAllAnswersUsed(tk);
}

}  // namespace
}  // namespace vt::test
