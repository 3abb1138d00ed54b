// The headless toolkit itself: what form tests rely on when they play the user.
#include "gui/headless/headless_toolkit.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vt {
namespace {

// Control ids shared by SimpleDesign and the tests; the log strings below embed them, so "AB 12 85
// 0" is an event of kLabel on form AB.
constexpr int kName = 10;
constexpr int kOk = 11;
constexpr int kLabel = 12;
constexpr int kNotes = 13;
constexpr int kAgree = 14;
constexpr int kList = 100;

// A form handler whose design and events a test writes inline; every event is logged.
struct Scripted : Handler {
  std::function<void(HeadlessToolkit&, const std::string&)> design;
  // Takes value and cancel by reference, so a script can rewrite a key or refuse a close, as the
  // key and close tests do.
  std::function<void(const std::string&, int, Event, int&, int&)> on;
  // Each entry is "form design" or "form id code value", with the event code as its integer and id
  // 0 for the form itself.
  std::vector<std::string> log;
  HeadlessToolkit& tk;
  explicit Scripted(HeadlessToolkit& t) : tk(t) { tk.SetHandler(this); }

  void Design(const std::string& form) override {
    log.push_back(form + " design");
    if (design) design(tk, form);
  }
  // The entry is logged before the script runs, so it records the value as the toolkit sent it,
  // not as the script may change it.
  void Events(const std::string& form, int id, Event code, int& value, int& cancel) override {
    log.push_back(form + " " + std::to_string(id) + " " + std::to_string(static_cast<int>(code)) +
                  " " + std::to_string(value));
    if (on) on(form, id, code, value, cancel);
  }
};

// Sets only the fields the tests vary; everything else keeps ControlSpec's defaults.
ControlSpec Make(Ctl kind, int id, const std::string& caption = "", int layer = 0,
                 unsigned styleBits = 0, CellRect rect = {}) {
  ControlSpec s;
  s.kind = kind;
  s.id = id;
  s.caption = caption;
  s.layer = layer;
  s.style = styleBits;
  s.rect = rect;
  return s;
}

// Every form gets the same 40 by 20 rect and a title made from its name, which the first test
// reads back from Opened().
FormSpec Spec(const std::string& name, const std::string& parent = "") {
  FormSpec f;
  f.name = name;
  f.parent = parent;
  f.title = "Title of " + name;
  f.rect = {0, 0, 40, 20};
  return f;
}

// A small data-entry form: a label, an upper-case text box, a disabled multi-line box,
// a check box and an OK button that closes the form.
void SimpleDesign(HeadlessToolkit& tk, const std::string& form) {
  // The order of adding is the focus order the key test walks: kName, kNotes, kAgree, kOk, then
  // round to kName; the label never takes the focus.
  tk.AddControl(form, Make(Ctl::Label, kLabel, "Name:"));
  tk.AddControl(form, Make(Ctl::TextBox, kName, "", 0, style::kUpperCase));
  tk.AddControl(form, Make(Ctl::TextBox, kNotes, "", 0, style::kMultiLine));
  tk.AddControl(form, Make(Ctl::CheckBox, kAgree, "Agree"));
  tk.AddControl(form, Make(Ctl::Button, kOk, "OK"));
}

TEST(HeadlessForms, RunFormBuildsShowsRunsScriptAndReturnsWhenClosed) {
  HeadlessToolkit tk;
  Scripted h(tk);
  h.design = [](HeadlessToolkit& t, const std::string& f) {
    t.AddControl(f, Make(Ctl::Label, kLabel, "Name:"));
    t.AddControl(f, Make(Ctl::Button, kOk, "OK"));
  };
  bool ran = false;
  // The script registered for AB runs while the form is shown, and RunForm returns only once the
  // script has closed it.
  tk.OnForm("AB", [&](HeadlessToolkit& t) {
    ran = true;
    EXPECT_TRUE(t.IsOpen("AB"));
    EXPECT_EQ(t.ActiveForm(), "AB");
    EXPECT_EQ(t.Text("AB", kLabel), "Name:");
    EXPECT_EQ(t.Focus("AB"), kOk);  // the first control that takes the focus
    EXPECT_TRUE(t.Close("AB"));
  });
  // The parent passed here is what Opened() reports for the form after the run.
  tk.RunForm(Spec("AB", "VT"));
  EXPECT_TRUE(ran);
  EXPECT_FALSE(tk.FormExists("AB"));
  // The whole log is compared: the form's first event comes before Design, its controls report in
  // the order they were added (12 before 11), and the form's own events carry id 0.
  EXPECT_EQ(h.log, (std::vector<std::string>{"AB 0 85 0", "AB design", "AB 12 85 0", "AB 11 85 0",
                                             "AB 0 87 0", "AB 11 3 0", "AB 0 86 0", "AB 0 0 0"}));
  ASSERT_EQ(tk.Opened().size(), 1u);
  EXPECT_EQ(tk.Opened()[0].title, "Title of AB");
  EXPECT_EQ(tk.Opened()[0].parent, "VT");
  EXPECT_EQ(tk.Text("AB", kOk), "OK");  // read back after closing
  EXPECT_TRUE(tk.Unused().empty());
}

TEST(HeadlessForms, UnscriptedOrUnclosedFormsFailLoudlyAndDoNotHang) {
  HeadlessToolkit tk;
  Scripted h(tk);
  // No script is registered for CD, so RunForm throws instead of waiting, and the form is removed
  // with no active form left.
  EXPECT_THROW(tk.RunForm(Spec("CD")), HeadlessFailure);
  EXPECT_FALSE(tk.FormExists("CD"));
  EXPECT_EQ(tk.ActiveForm(), "");

  // A script that returns without closing the form also throws rather than hanging.
  tk.OnForm("CD", [](HeadlessToolkit&) {});
  EXPECT_THROW(tk.RunForm(Spec("CD")), HeadlessFailure);
  EXPECT_FALSE(tk.FormExists("CD"));

  // With a hook in place of the exception, the failures are collected and RunForm returns.
  std::vector<std::string> seen;
  // Once a failure hook is set, the failure goes to the hook instead of being thrown, and RunForm
  // returns with the form removed.
  tk.OnFailure([&](const std::string& m) { seen.push_back(m); });
  tk.OnForm("CD", [](HeadlessToolkit&) {});
  h.on = [](const std::string&, int, Event code, int&, int& cancel) {
    if (code == Event::Close) cancel = 1;
  };
  tk.RunForm(Spec("CD"));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NE(seen[0].find("refused to close"), std::string::npos);
  EXPECT_FALSE(tk.FormExists("CD"));
  // Failures() counts every failure of this toolkit, the two thrown above as well as the one
  // passed to the hook.
  EXPECT_EQ(tk.Failures().size(), 3u);
}

TEST(HeadlessForms, CloseRequestCanBeCancelled) {
  HeadlessToolkit tk;
  Scripted h(tk);
  // One refusal: the first Close returns false and leaves the form open, and the second Close
  // succeeds.
  int refusals = 1;
  h.on = [&](const std::string&, int, Event code, int&, int& cancel) {
    if (code == Event::Close && refusals > 0) {
      --refusals;
      cancel = 1;
    }
  };
  tk.OnForm("PS", [](HeadlessToolkit& t) {
    EXPECT_FALSE(t.Close("PS"));
    EXPECT_TRUE(t.IsOpen("PS"));
    EXPECT_TRUE(t.Close("PS"));
  });
  tk.RunForm(Spec("PS"));
}

TEST(HeadlessForms, NestedModalFormsRunTheirOwnScriptsAndBlockTheOwner) {
  HeadlessToolkit tk;
  Scripted h(tk);
  std::string typedInChild;
  h.design = [](HeadlessToolkit& t, const std::string& f) { SimpleDesign(t, f); };
  // Clicking OK in XP opens EN modally; the nested RunForm returns only when EN closes, so the
  // text read right after it is what EN's script typed.
  h.on = [&](const std::string& form, int id, Event code, int&, int&) {
    if (code != Event::Click || id != kOk) return;
    if (form == "XP") {
      tk.RunForm(Spec("EN", "XP"));
      typedInChild = tk.Text("EN", kName);
    } else {
      // On EN, OK closes the form, which is what ends the nested RunForm.
      tk.CloseForm(form);
    }
  };
  tk.OnForm("XP", [](HeadlessToolkit& t) {
    t.Click("XP", kOk);
    // XP is still open after its click because the handler never closes XP.
    EXPECT_TRUE(t.IsOpen("XP"));
    t.Close("XP");
  });
  tk.OnForm("EN", [](HeadlessToolkit& t) {
    EXPECT_EQ(t.OpenForms(), (std::vector<std::string>{"XP", "EN"}));
    EXPECT_THROW(t.Click("XP", kOk), HeadlessFailure);  // the owner waits behind its dialog
    t.Type("EN", kName, "Acme");
    t.Click("EN", kOk);
  });
  tk.RunForm(Spec("XP"));
  // "Acme" typed into the upper-case box reads back as "ACME", even after EN has closed.
  EXPECT_EQ(typedInChild, "ACME");
  ASSERT_EQ(tk.Opened().size(), 2u);
  EXPECT_EQ(tk.Opened()[1].parent, "XP");
}

TEST(HeadlessControls, ClicksToggleCheckBoxesAndOptionsExcludeTheirGroup) {
  HeadlessToolkit tk;
  Scripted h(tk);
  h.design = [](HeadlessToolkit& t, const std::string& f) {
    t.AddControl(f, Make(Ctl::CheckBox, 5, "Check"));
    // Two frames on layer 1 with two options each, and a free option on layer 2.
    t.AddControl(f, Make(Ctl::Frame, 20, "", 1, 0, {0, 0, 10, 5}));
    t.AddControl(f, Make(Ctl::OptionButton, 21, "a", 1, 0, {1, 1, 5, 1}));
    t.AddControl(f, Make(Ctl::OptionButton, 22, "b", 1, 0, {1, 2, 5, 1}));
    t.AddControl(f, Make(Ctl::Frame, 30, "", 1, 0, {0, 6, 10, 5}));
    t.AddControl(f, Make(Ctl::OptionButton, 31, "c", 1, 0, {1, 7, 5, 1}));
    t.AddControl(f, Make(Ctl::OptionButton, 32, "d", 1, 0, {1, 8, 5, 1}));
    t.AddControl(f, Make(Ctl::OptionButton, 41, "e", 2, 0, {1, 1, 5, 1}));
  };
  tk.OnForm("PC", [](HeadlessToolkit& t) {
    // Two clicks on the check box set it and then clear it.
    t.Click("PC", 5);
    EXPECT_TRUE(t.Check("PC", 5));
    t.Click("PC", 5);
    EXPECT_FALSE(t.Check("PC", 5));

    // Clicking 22 clears 21, which shares its frame, but leaves 31 in the other frame checked.
    t.Click("PC", 21);
    t.Click("PC", 31);
    t.Click("PC", 22);
    EXPECT_FALSE(t.Check("PC", 21));
    EXPECT_TRUE(t.Check("PC", 22));
    EXPECT_TRUE(t.Check("PC", 31));  // another frame keeps its choice
    // Option 41 shares 21's rect but sits on layer 2, so checking it clears nothing on layer 1.
    t.SetCheck("PC", 41, true);      // another layer too
    EXPECT_TRUE(t.Check("PC", 22));
    EXPECT_THROW(t.Click("PC", 41), HeadlessFailure);  // layer 2 is not shown
    // Once layer 2 is shown, 41 can be clicked.
    t.ShowLayer("PC", 2);
    t.Click("PC", 41);
    t.Close("PC");
  });
  tk.RunForm(Spec("PC"));
}

TEST(HeadlessControls, UsersCannotReachDisabledHiddenOrMissingControls) {
  // Each case prepares one unreachable target, and its action must throw without any Click
  // reaching the handler.
  struct Case {
    const char* what;
    std::function<void(HeadlessToolkit&)> prepare;
    std::function<void(HeadlessToolkit&)> act;
  };
  const std::vector<Case> cases = {
      {"disabled button", [](HeadlessToolkit& t) { t.SetEnabled("CD", kOk, false); },
       [](HeadlessToolkit& t) { t.Click("CD", kOk); }},
      {"invisible button", [](HeadlessToolkit& t) { t.SetVisible("CD", kOk, false); },
       [](HeadlessToolkit& t) { t.Click("CD", kOk); }},
      {"control on a hidden layer", [](HeadlessToolkit& t) { t.SetControlLayer("CD", kOk, 3); },
       [](HeadlessToolkit& t) { t.Click("CD", kOk); }},
      {"no such control", [](HeadlessToolkit&) {}, [](HeadlessToolkit& t) { t.Click("CD", 999); }},
      {"typing into a button", [](HeadlessToolkit&) {},
       [](HeadlessToolkit& t) { t.Type("CD", kOk, "x"); }},
      {"form not open", [](HeadlessToolkit&) {}, [](HeadlessToolkit& t) { t.Click("ZZ", kOk); }},
  };
  // Each case gets a fresh toolkit and handler, so a change made by one case cannot carry into the
  // next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeadlessToolkit tk;
    Scripted h(tk);
    h.design = [](HeadlessToolkit& t, const std::string& f) { SimpleDesign(t, f); };
    int clicks = 0;
    h.on = [&](const std::string&, int, Event code, int&, int&) {
      if (code == Event::Click) ++clicks;
    };
    tk.OnForm("CD", [&](HeadlessToolkit& t) {
      c.prepare(t);
      EXPECT_THROW(c.act(t), HeadlessFailure);
      t.Close("CD");
    });
    tk.RunForm(Spec("CD"));
    // Zero clicks proves the failed action delivered no Click event before throwing.
    EXPECT_EQ(clicks, 0);
  }
}

TEST(HeadlessKeys, TypingTabEscapeAndEnterFollowTheHandler) {
  HeadlessToolkit tk;
  Scripted h(tk);
  h.design = [](HeadlessToolkit& t, const std::string& f) { SimpleDesign(t, f); };
  bool swallowEscape = true;
  // The key arrives in value, and whatever the handler leaves there is what the toolkit acts on
  // and what PressKey returns.
  h.on = [&](const std::string&, int id, Event code, int& value, int&) {
    if (code != Event::Key) return;
    if (value == key::kEscape && swallowEscape) value = key::kNone;
    if (value == key::kEnter && id == kName) value = key::kTab;  // data entry: Enter moves on
  };
  tk.OnForm("CD", [&](HeadlessToolkit& t) {
    t.Type("CD", kName, "acme ltd");
    // The upper-case style converts typed text, and the typing moves the focus to the box.
    EXPECT_EQ(t.Text("CD", kName), "ACME LTD");
    EXPECT_EQ(t.Focus("CD"), kName);

    // Enter on kName is rewritten to Tab, so the focus moves on to kNotes.
    EXPECT_EQ(t.PressKey("CD", kName, key::kEnter), key::kTab);
    EXPECT_EQ(t.Focus("CD"), kNotes);
    t.PressKey("CD", kNotes, key::kEnter);  // a line break in a multi-line box
    EXPECT_EQ(t.Text("CD", kNotes), "\n");

    t.SetEnabled("CD", kAgree, false);
    t.PressKey("CD", kNotes, key::kTab);  // skips the disabled check box
    EXPECT_EQ(t.Focus("CD"), kOk);
    t.PressKey("CD", kOk, key::kTab);  // wraps round, past the label
    EXPECT_EQ(t.Focus("CD"), kName);

    // A swallowed Escape comes back as kNone and leaves the form open; once it is let through,
    // Escape closes the form.
    EXPECT_EQ(t.PressKey("CD", kName, key::kEscape), key::kNone);
    EXPECT_TRUE(t.IsOpen("CD"));
    swallowEscape = false;
    t.PressKey("CD", kName, key::kEscape);
    EXPECT_FALSE(t.IsOpen("CD"));
  });
  tk.RunForm(Spec("CD"));
  // Typing and the line break report a change; setting the same text again does not.
  auto changes = [&] {
    // Counts log entries with code 6 on kName (10) and kNotes (13): one for the typing and one for
    // the line break.
    return std::count(h.log.begin(), h.log.end(), "CD 10 6 0") +
           std::count(h.log.begin(), h.log.end(), "CD 13 6 0");
  };
  EXPECT_EQ(changes(), 2);
}

TEST(HeadlessKeys, SetTextReportsAChangeOnlyWhenTheTextDiffers) {
  HeadlessToolkit tk;
  Scripted h(tk);
  h.design = [](HeadlessToolkit& t, const std::string& f) { SimpleDesign(t, f); };
  int changes = 0;
  h.on = [&](const std::string&, int, Event code, int&, int&) {
    if (code == Event::Change) ++changes;
  };
  tk.OnForm("CD", [&](HeadlessToolkit& t) {
    // The second identical SetText and the SetText on a label report nothing, so only one change
    // is counted.
    t.SetText("CD", kName, "x");
    t.SetText("CD", kName, "x");
    t.SetText("CD", kLabel, "y");  // labels report nothing
    t.Close("CD");
  });
  tk.RunForm(Spec("CD"));
  EXPECT_EQ(changes, 1);
}

TEST(HeadlessLists, RowClicksSelectAndReportInOrder) {
  HeadlessToolkit tk;
  Scripted h(tk);
  h.design = [](HeadlessToolkit& t, const std::string& f) {
    t.AddControl(f, Make(Ctl::ReportList, kList, "", 0, style::kMultiSelect, {1, 1, 30, 10}));
    t.SetColumns(f, kList, {{"Client", 20}, {"Phone", 10}});
    // Rows are added unsorted, and each second cell is "555-" plus the index AddRow returned: beta
    // 555-0, Alpha 555-1, gamma 555-2.
    for (auto [name, value] : {std::pair{"beta", 2}, {"Alpha", -1}, {"gamma", 3}}) {
      const int row = t.AddRow(f, kList, name, value);
      t.SetCell(f, kList, row, 1, "555-" + std::to_string(row));
    }
  };
  std::vector<std::string> events;
  // Focus and creation events are left out, so only what the actions below cause is recorded.
  h.on = [&](const std::string&, int id, Event code, int& value, int&) {
    if (id == kList && code != Event::GotFocus && code != Event::Creating)
      events.push_back(std::to_string(static_cast<int>(code)) + ":" + std::to_string(value));
  };
  tk.OnForm("VT", [&](HeadlessToolkit& t) {
    // Clicks row 1 in column 1; ClickedColumn reports that column.
    t.ClickRow("VT", kList, 1, 1);
    EXPECT_EQ(t.Selection("VT", kList), std::vector<int>{1});
    EXPECT_EQ(t.ClickedColumn("VT", kList), 1);
    t.DoubleClickRow("VT", kList, 1);
    t.SelectRows("VT", kList, {0, 2});
    EXPECT_EQ(t.SelectedCount("VT", kList), 2);
    EXPECT_EQ(t.NextSelected("VT", kList, 0), 2);
    t.ClickHeader("VT", kList, 1);
    EXPECT_THROW(t.ClickRow("VT", kList, 3), HeadlessFailure);

    // After sorting, beta moves from row 0 to row 1 and gamma stays at 2, so the selection {0, 2}
    // becomes {1, 2}, and Alpha's cell "555-1" moves with it to row 0.
    t.SortRows("VT", kList, 0, false);  // case-insensitive; values and selection move along
    EXPECT_EQ(t.RowTexts("VT", kList), (std::vector<std::string>{"Alpha", "beta", "gamma"}));
    EXPECT_EQ(t.RowValues("VT", kList), (std::vector<int32_t>{-1, 2, 3}));
    EXPECT_EQ(t.Selection("VT", kList), (std::vector<int>{1, 2}));
    EXPECT_EQ(t.Cell("VT", kList, 0, 1), "555-1");
    // The program's bulk selection: any order, rows out of range left out, no event.
    t.SetSelectedRows("VT", kList, {2, 7, 0, -1});
    EXPECT_EQ(t.SelectedRows("VT", kList), (std::vector<int>{0, 2}));
    t.SetSelectedRows("VT", kList, {});
    EXPECT_TRUE(t.SelectedRows("VT", kList).empty());
    t.Close("VT");
  });
  tk.RunForm(Spec("VT"));
  // Compared whole, as code:value, so any extra or missing event from the actions above, including
  // the sort or the bulk selection, fails the test.
  EXPECT_EQ(events, (std::vector<std::string>{"410:1", "1:1", "1:1", "2:1", "410:2", "6:1"}));
}

TEST(HeadlessLists, SingleSelectionDropDownsAndDragging) {
  HeadlessToolkit tk;
  Scripted h(tk);
  h.design = [](HeadlessToolkit& t, const std::string& f) {
    t.AddControl(f, Make(Ctl::ListBox, 1, "", 0, style::kDragReorder));
    t.AddControl(f, Make(Ctl::DropDown, 2));
    for (const char* s : {"a", "b", "c"}) {
      t.AddRow(f, 1, s);
      t.AddRow(f, 2, s);
    }
  };
  std::vector<std::string> events;
  h.on = [&](const std::string&, int id, Event code, int& value, int&) {
    if (code == Event::Change || code == Event::SelectionChanged)
      events.push_back(std::to_string(id) + ":" + std::to_string(static_cast<int>(code)) + ":" +
                       std::to_string(value));
  };
  tk.OnForm("XP", [](HeadlessToolkit& t) {
    // The list is single-selection, so selecting two rows throws.
    EXPECT_THROW(t.SelectRows("XP", 1, {0, 1}), HeadlessFailure);
    // Dragging row 0 to position 2 turns a, b, c into b, c, a, and the moved row becomes the
    // selection at 2.
    t.DragRow("XP", 1, 0, 2);
    EXPECT_EQ(t.RowTexts("XP", 1), (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_EQ(t.Selection("XP", 1), std::vector<int>{2});
    t.ChooseItem("XP", 2, 1);
    EXPECT_EQ(t.Text("XP", 2), "b");
    EXPECT_EQ(t.CurrentRow("XP", 2), 1);
    t.Close("XP");
  });
  tk.RunForm(Spec("XP"));
  // Only two events: the list's report after the drag with value 2, its new row, and the
  // drop-down's after ChooseItem with value 1.
  EXPECT_EQ(events, (std::vector<std::string>{"1:410:2", "2:6:1"}));
}

TEST(HeadlessLists, DrawEventsRecordTheColoursPerRowAndCell) {
  HeadlessToolkit tk;
  Scripted h(tk);
  h.design = [](HeadlessToolkit& t, const std::string& f) {
    t.AddControl(f, Make(Ctl::ReportList, kList));
    t.SetColumns(f, kList, {{"A", 5}, {"B", 5}});
    // Values alternate in sign: row 0 gets 1, row 1 gets -2 and row 2 gets 3, so only row 1 is
    // negative.
    for (int i = 0; i < 3; ++i) t.AddRow(f, kList, "r", i % 2 ? -(i + 1) : i + 1);
  };
  h.on = [&](const std::string& form, int id, Event code, int& value, int&) {
    if (code != Event::DrawRow) return;
    const DrawTarget d = tk.CurrentDraw();
    EXPECT_EQ(d.form, form);
    EXPECT_EQ(d.id, id);
    EXPECT_EQ(d.row, value);
    // Negative rows are drawn with 0 and 45, and cells of column 1 with 4 and -1; both rules run
    // for cell draws as well as row draws.
    if (tk.RowValue(form, id, d.row) < 0) tk.SetDrawColors(0, 45);
    if (d.column == 1) tk.SetDrawColors(4, -1);
  };
  tk.OnForm("SR", [](HeadlessToolkit& t) {
    t.DrawRows("SR", kList);
    t.DrawCells("SR", kList);
    t.Close("SR");
  });
  tk.RunForm(Spec("SR"));
  using P = HeadlessToolkit::Paint;
  // Row 0 is never recoloured and keeps -1, -1; cell (1, 0) takes the row rule's 0, 45 because row
  // 1 is negative.
  EXPECT_EQ(tk.RowColors("SR", kList, 0), (P{-1, -1}));
  EXPECT_EQ(tk.RowColors("SR", kList, 1), (P{0, 45}));
  EXPECT_EQ(tk.CellColors("SR", kList, 2, 1), (P{4, -1}));
  EXPECT_EQ(tk.CellColors("SR", kList, 1, 0), (P{0, 45}));
}

TEST(HeadlessDialogs, PopupsFileDialogsAndPlainBoxesAreAnsweredAndRecorded) {
  HeadlessToolkit tk;
  Scripted h(tk);
  // One item is a separator and 4004 is disabled, so choosing it is a failure.
  const std::vector<MenuItem> menu = {
      {4000, "&Select All", true}, {4001, "-", true}, {4004, "&Delete", false}};
  int chosen = -1, pressed = -2;
  std::string file;
  h.on = [&](const std::string& form, int, Event code, int& value, int&) {
    if (code == Event::RawMessage && value == kRightButtonDown) {
      pressed = tk.PressedRow(form, kList);
      chosen = tk.PopupMenu(form, menu);
    }
    if (code == Event::Click) {
      FileDialogSpec desc;
      desc.title = "Save As";
      file = tk.SaveFileDialog(desc);
      tk.MessageBox(form, "Done.", "");
    }
  };
  h.design = [](HeadlessToolkit& t, const std::string& f) {
    t.AddControl(f, Make(Ctl::ReportList, kList));
    t.AddControl(f, Make(Ctl::Button, kOk, "Go"));
    for (const char* name : {"Acme", "Beta", "Cobalt"}) t.AddRow(f, kList, name);
  };
  // Queued answers are used in order: both valid right-clicks take 4000, the third popup takes
  // 4004 and throws, and the fourth finds the queue empty.
  tk.AnswerPopup(4000);
  tk.AnswerPopup(4000);
  tk.AnswerPopup(4004);
  tk.AnswerFileDialog("/tmp/out.csv");
  tk.OnForm("VT", [&](HeadlessToolkit& t) {
    // The right-click arrives as a raw message, and the handler asks which row was pressed before
    // showing the menu.
    t.RightClick("VT", kList, 2);  // the program learns which row the mouse was over
    EXPECT_EQ(pressed, 2);
    EXPECT_EQ(chosen, 4000);
    EXPECT_TRUE(t.Selection("VT", kList).empty());  // what the press selects is the program's
    t.RightClick("VT", kList);                      // below the last row
    EXPECT_EQ(pressed, -1);
    // An out-of-range row throws before any popup, so PopupsShown counts four: two answered, one
    // disabled and one with nothing queued.
    EXPECT_THROW(t.RightClick("VT", kList, 3), HeadlessFailure);  // no such row
    EXPECT_THROW(t.RightClick("VT", kList), HeadlessFailure);     // a disabled item
    EXPECT_THROW(t.RightClick("VT", kList), HeadlessFailure);     // nothing queued
    t.Click("VT", kOk);
    EXPECT_EQ(file, "/tmp/out.csv");
    // The second Save dialog has no answer and throws before MessageBox, so two dialogs but only
    // one box are recorded.
    EXPECT_THROW(t.Click("VT", kOk), HeadlessFailure);  // no file answer queued
    t.Close("VT");
  });
  tk.RunForm(Spec("VT"));
  EXPECT_EQ(tk.PopupsShown().size(), 4u);
  ASSERT_EQ(tk.FileDialogsShown().size(), 2u);
  EXPECT_TRUE(tk.FileDialogsShown()[0].save);
  EXPECT_EQ(tk.FileDialogsShown()[0].desc.title, "Save As");
  ASSERT_EQ(tk.MessageBoxes().size(), 1u);
  EXPECT_EQ(tk.MessageBoxes()[0].parent, "VT");
  EXPECT_EQ(tk.MessageBoxes()[0].text, "Done.");
}

TEST(HeadlessForms, MenusToolbarsAcceleratorsAndTooltips) {
  HeadlessToolkit tk;
  Scripted h(tk);
  std::vector<int> clicks;
  h.design = [](HeadlessToolkit& t, const std::string& f) {
    t.AddControl(f, Make(Ctl::Toolbar, 50));
    // The toolbar's two buttons are reached as ids 51 and 52, after the toolbar's own 50.
    t.SetToolbar(f, 50, 5, 6, 7, {{"New", 0, false}, {"Edit", 1, false}});
    t.AddControl(f, Make(Ctl::StatusBar, 110));
    // The accelerator ties F1 to id 911, and pressing "f1" later still reaches it.
    t.AddAccelerator(f, "F1,911");
  };
  h.on = [&](const std::string& form, int id, Event code, int&, int&) {
    if (code == Event::Click) clicks.push_back(id);
    if (code == Event::Tooltip) tk.SetTooltip(form, id, "Add a new client");
  };
  FormSpec desc = Spec("VT");
  // Item 9010 starts disabled, so clicking it throws until SetEnabled turns it on.
  desc.menus = {{9000, "&Contact", {{9005, "&New", true}, {0, "-", true}, {9010, "&Edit", false}}}};
  tk.OnForm("VT", [](HeadlessToolkit& t) {
    EXPECT_FALSE(t.Enabled("VT", 9010));
    EXPECT_THROW(t.Click("VT", 9010), HeadlessFailure);
    t.SetEnabled("VT", 9010, true);
    t.Click("VT", 9010);
    t.Click("VT", 51);
    t.SetEnabled("VT", 52, false);
    EXPECT_THROW(t.Click("VT", 52), HeadlessFailure);
    EXPECT_EQ(t.Text("VT", 52), "Edit");
    EXPECT_EQ(t.RequestTooltip("VT", 51), "Add a new client");
    t.PressAccelerator("VT", "f1");
    EXPECT_THROW(t.PressAccelerator("VT", "F2"), HeadlessFailure);
    t.SetStatusParts("VT", 110, {50, 50});
    t.SetStatusText("VT", 110, 1, "\tClients: 3");
    t.Close("VT");
  });
  tk.RunForm(desc);
  // Menu item, toolbar button and accelerator clicks all reach the handler as Click events with
  // their own ids.
  EXPECT_EQ(clicks, (std::vector<int>{9010, 51, 911}));
  EXPECT_EQ(tk.StatusText("VT", 110, 1), "\tClients: 3");
  // SetEnabled on a menu id changes the item stored in the form's menus.
  EXPECT_TRUE(tk.Menus("VT")[0].items[2].enabled);
}

TEST(HeadlessMeasure, TextSizeFollowsTheFontTable) {
  HeadlessToolkit tk;
  tk.DefineFont(7, {"Tahoma", 8, true});
  tk.DefineFont(10, {"Arial", 10, true});
  // Font 0 measures 0.5 per character here, so "abcd" is 2.0.
  EXPECT_DOUBLE_EQ(tk.TextWidth(0, "abcd"), 2.0);
  EXPECT_DOUBLE_EQ(tk.TextWidth(7, "abcd"), 2.25);
  EXPECT_DOUBLE_EQ(tk.TextWidth(10, "ab"), 1.40625);
  // Font 99 is not defined and measures like font 0: three code points at 0.5 each.
  EXPECT_DOUBLE_EQ(tk.TextWidth(99, "\xC3\xA9t\xC3\xA9"), 1.5);  // code points, not bytes
  EXPECT_DOUBLE_EQ(tk.TextHeight(0, ""), 1.0);
  EXPECT_DOUBLE_EQ(tk.TextHeight(10, "x"), 1.25);
}

TEST(HeadlessPump, DoEventsRunsTheTestsHook) {
  HeadlessToolkit tk;
  int calls = 0;
  tk.OnDoEvents([&] { ++calls; });
  // Each DoEvents runs the hook, while Sleep and Beep are only recorded and do not call it.
  tk.DoEvents();
  tk.DoEvents();
  tk.Sleep(0.5);
  tk.Beep();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(tk.DoEventsCount(), 2);
  EXPECT_DOUBLE_EQ(tk.SleptSeconds(), 0.5);
  EXPECT_EQ(tk.BeepCount(), 1);
}

}  // namespace
}  // namespace vt
