// The toolkit's behaviour rules, run against both backends: the headless toolkit the form tests
// play the user through, and the Qt toolkit users see (offscreen). A rule that holds on one and
// not the other fails here, so the two cannot drift apart.
//
// Each backend gives the same three things: the toolkit, a way to run a form with the test
// acting while it is open, and the user's hands (a click, a key, a row, the close box).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "gui/headless/headless_toolkit.h"
#include "gui/qt/qt_toolkit.h"
#include "gui/qt/qt_util.h"
#include "support/qt_application.h"

namespace vt {
namespace {

// One recorded event: the control id (0 for the form itself), the event code and the value as it
// arrived, before any handler changed it.
struct Seen {
  int id;
  Event code;
  int value;
  // The defaulted comparison lets EXPECT_EQ compare whole vectors of events.
  bool operator==(const Seen&) const = default;
};

// Lets gtest print a mismatch readably, the event code as its number.
std::ostream& operator<<(std::ostream& out, const Seen& s) {
  return out << "{" << s.id << ", " << static_cast<int>(s.code) << ", " << s.value << "}";
}

// Records every event but the drawing ones and hands them to the test.
class Recorder : public Handler {
 public:
  // Called when a form is designed; tests use it to add their controls.
  std::function<void(const std::string&)> design;
  // Receives value and cancel by reference, so a test can change a key or refuse a close.
  std::function<void(int, Event, int&, int&)> events;
  std::function<void(const std::string&)> shown;  // set by the backend
  std::vector<Seen> log;

  void Design(const std::string& form) override {
    if (design) design(form);
  }
  // The event is logged before the test's hook runs, so the log keeps the original value even when
  // the hook rewrites it.
  void Events(const std::string& form, int id, Event code, int& value, int& cancel) override {
    // Row drawing and tooltip requests are left out, so logs hold only events the tests compare.
    if (code == Event::DrawRow || code == Event::Tooltip) return;
    log.push_back({id, code, value});
    if (events) events(id, code, value, cancel);
    // Fires only for the form-level Shown (id 0), after the test's hook has seen it.
    if (code == Event::Shown && id == 0 && shown) shown(form);
  }
  // Returns the events of one kind in the order they were raised.
  std::vector<Seen> Of(Event code) const {
    std::vector<Seen> out;
    for (const Seen& s : log)
      if (s.code == code) out.push_back(s);
    return out;
  }
};

class HeadlessBackend {
 public:
  // The recorder is installed at construction, so it sees events from the first form on.
  HeadlessBackend() { tk_.SetHandler(&rec); }
  Toolkit& tk() { return tk_; }
  Recorder rec;

  void Run(const FormSpec& desc, const std::function<void()>& whileOpen) {
    // Registered before RunForm, which runs this callback while the form is open. Closing
    // afterwards lets RunForm return when the test left the form open.
    tk_.OnForm(desc.name, [&](HeadlessToolkit&) {
      whileOpen();
      if (tk_.IsOpen(desc.name)) tk_.CloseForm(desc.name);
    });
    tk_.RunForm(desc);
  }
  void Click(const std::string& form, int id) { tk_.Click(form, id); }
  int PressKey(const std::string& form, int id, int code) { return tk_.PressKey(form, id, code); }
  void ClickRow(const std::string& form, int id, int row) { tk_.ClickRow(form, id, row); }
  void ClickHeader(const std::string& form, int id, int column) {
    tk_.ClickHeader(form, id, column);
  }
  void ChooseItem(const std::string& form, int id, int index) { tk_.ChooseItem(form, id, index); }
  bool CloseBox(const std::string& form) { return tk_.Close(form); }

 private:
  HeadlessToolkit tk_;
};

class QtBackend {
 public:
  // The Qt application must exist before any toolkit widget is made.
  QtBackend() : app_(vt::test::EnsureQtApplication()), tk_(std::make_unique<QtToolkit>()) {
    tk_->SetHandler(&rec);
  }
  Toolkit& tk() { return *tk_; }
  Recorder rec;

  // The test acts from the event loop of the running form, once it has been shown.
  void Run(const FormSpec& desc, const std::function<void()>& whileOpen) {
    const std::string name = desc.name;
    // Capturing whileOpen by reference holds because RunForm does not return until the form is
    // closed, and the hook is cleared right after.
    rec.shown = [&, name](const std::string& form) {
      if (form != name) return;
      // A zero-delay timer defers the test until the event loop runs again, after the Shown
      // handler has returned.
      QTimer::singleShot(0, [&, name] {
        whileOpen();
        if (!tk_->FormExists(name)) return;
        tk_->CloseForm(name);
        // A form still there after CloseForm refused to close; it is failed and ended with done(0)
        // so RunForm can return.
        if (!tk_->FormExists(name)) return;
        if (auto* dialog = qobject_cast<QDialog*>(tk_->FormWindow(name))) {
          ADD_FAILURE() << "form " << name << " refused to close after the test";
          dialog->done(0);
        }
      });
    };
    tk_->RunForm(desc);
    rec.shown = nullptr;
  }
  void Click(const std::string& form, int id) {
    auto* button = qobject_cast<QAbstractButton*>(Widget(form, id));
    ASSERT_NE(button, nullptr) << "control " << id << " is no button";
    button->click();
  }
  // Wraps the test's hook to catch the Key value after all handlers have run and restores the hook
  // afterwards. Returns -1 when no Key event reached this control.
  int PressKey(const std::string& form, int id, int code) {
    QWidget* w = Widget(form, id);
    w->setFocus(Qt::OtherFocusReason);
    int seen = -1;
    auto saved = rec.events;
    rec.events = [&](int eid, Event ecode, int& value, int& cancel) {
      if (saved) saved(eid, ecode, value, cancel);
      if (ecode == Event::Key && eid == id) seen = value;
    };
    // The toolkit's key code is translated into the Qt key the widget receives.
    QTest::keyClick(w, static_cast<Qt::Key>(qtk::QtKeyFromKeyCode(code)));
    rec.events = saved;
    return seen;
  }
  void ClickRow(const std::string& form, int id, int row) {
    auto* view = qobject_cast<QTableView*>(Widget(form, id));
    ASSERT_NE(view, nullptr);
    // Clicks the centre of the row's first cell, the way a user picks a row.
    const QRect r = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
  }
  void ClickHeader(const std::string& form, int id, int column) {
    auto* view = qobject_cast<QTableView*>(Widget(form, id));
    ASSERT_NE(view, nullptr);
    QHeaderView* header = view->horizontalHeader();
    // Clicks the middle of the header section, found from its viewport position plus half its
    // width.
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  }
  void ChooseItem(const std::string& form, int id, int index) {
    QWidget* w = Widget(form, id);
    // Widgets other than a combo box or a list widget are left untouched.
    if (auto* combo = qobject_cast<QComboBox*>(w))
      combo->setCurrentIndex(index);
    else if (auto* list = qobject_cast<QListWidget*>(w))
      list->setCurrentRow(index);
  }
  bool CloseBox(const std::string& form) {
    tk_->FormWindow(form)->close();
    QCoreApplication::processEvents();  // the close request is answered from the event loop
    // Returns whether the form is gone, which is false when a Close handler cancelled.
    return !tk_->FormExists(form);
  }

 private:
  // Records a failure when the control has no widget and returns null in that case.
  QWidget* Widget(const std::string& form, int id) {
    QWidget* w = tk_->ControlWidget(form, id);
    EXPECT_NE(w, nullptr) << "no widget for control " << id;
    return w;
  }
  QApplication* app_;
  std::unique_ptr<QtToolkit> tk_;
};

// Lets queued events (focus changes) arrive where there is an event loop.
void Settle() {
  // Does nothing when no Qt application exists.
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

constexpr const char* kForm = "T1";
// Control ids shared by all tests; the form itself is id 0.
constexpr int kText = 10, kLabel = 11, kButton = 12, kCheck = 13, kReport = 14, kList = 15,
              kDrop = 16, kFrame = 17, kOptionA = 18, kOptionB = 19, kOther = 20;

// Controls are placed at the given row in column 1 and 20 wide; list kinds get height 5, others
// 1.5, so rows set two or more apart keep controls from overlapping.
ControlSpec Make(Ctl kind, int id, double row, unsigned st = 0, int layer = 0) {
  ControlSpec c;
  c.kind = kind;
  c.id = id;
  c.caption = "";
  c.rect = {1, row, 20, kind == Ctl::ReportList || kind == Ctl::ListBox ? 5.0 : 1.5};
  c.style = st;
  c.layer = layer;
  return c;
}

template <class Backend>
class ToolkitContract : public ::testing::Test {
 protected:
  // Where the backends still differ, each one's answer is written out beside the rule (marked
  // "Known difference"), so a change on either side shows here.
  static constexpr bool kQt = std::is_same_v<Backend, QtBackend>;

  Toolkit& tk() { return b.tk(); }
  Recorder& rec() { return b.rec; }

  // Runs form T1 with the given controls; `whileOpen` acts while it is open and in front.
  void Open(const std::vector<ControlSpec>& controls, const std::function<void()>& whileOpen,
            unsigned flags = form::kCentred) {
    // Captures controls by reference, which holds because Run returns before Open does.
    rec().design = [&](const std::string& form) {
      for (const ControlSpec& c : controls) tk().AddControl(form, c);
    };
    FormSpec desc;
    desc.name = kForm;
    desc.title = "Contract";
    desc.rect = {0, 0, 60, 30};
    desc.flags = flags;
    // Shows that the test body actually ran; a form that never reached it fails here rather than
    // passing silently.
    bool ran = false;
    b.Run(desc, [&] {
      ran = true;
      whileOpen();
    });
    EXPECT_TRUE(ran) << "the form never got to the test";
    // Every backend must have destroyed the form by the time Run returns.
    EXPECT_FALSE(tk().FormExists(kForm));
  }

  Backend b;
};

using Backends = ::testing::Types<HeadlessBackend, QtBackend>;
class BackendNames {
 public:
  template <class T>
  static std::string GetName(int) {
    // Names the typed instances, so a failure reads as Headless or Qt.
    return std::is_same_v<T, HeadlessBackend> ? "Headless" : "Qt";
  }
};
// Every TYPED_TEST below runs once on each backend.
TYPED_TEST_SUITE(ToolkitContract, Backends, BackendNames);

TYPED_TEST(ToolkitContract, OpeningRaisesCreatingForTheFormAndEachControlThenLoadedThenShown) {
  this->Open({Make(Ctl::Label, kLabel, 1), Make(Ctl::Button, kButton, 3)}, [] {});
  std::vector<Seen> opening;
  for (const Seen& s : this->rec().log)
    if (s.code == Event::Creating || s.code == Event::Loaded || s.code == Event::Shown)
      opening.push_back(s);
  // The form's Creating comes first, then each control in the order it was added, then Loaded and
  // Shown for the form.
  EXPECT_EQ(opening, (std::vector<Seen>{{0, Event::Creating, 0},
                                        {kLabel, Event::Creating, 0},
                                        {kButton, Event::Creating, 0},
                                        {0, Event::Loaded, 0},
                                        {0, Event::Shown, 0}}));
  const std::vector<Seen> closing = this->rec().Of(Event::Close);
  // The only Close is the one Run makes after the test body.
  EXPECT_EQ(closing, (std::vector<Seen>{{0, Event::Close, 0}}));
}

TYPED_TEST(ToolkitContract, CloseRequestsAskTheFormAndACancelKeepsItOpen) {
  // Only the first Close is cancelled; the counter lets the second request through.
  int refusals = 1;
  this->rec().events = [&](int id, Event code, int&, int& cancel) {
    if (id == 0 && code == Event::Close && refusals > 0) {
      --refusals;
      cancel = 1;
    }
  };
  bool closedFirst = true, closedSecond = false;
  this->Open({Make(Ctl::Button, kButton, 1)}, [&] {
    // CloseBox returns false because the handler set cancel.
    closedFirst = this->b.CloseBox(kForm);
    EXPECT_TRUE(this->tk().FormExists(kForm));
    closedSecond = this->b.CloseBox(kForm);
  });
  EXPECT_FALSE(closedFirst);
  EXPECT_TRUE(closedSecond);
  // Both requests reached the form's handler, the refused one included.
  EXPECT_EQ(this->rec().Of(Event::Close).size(), 2u);
}

TYPED_TEST(ToolkitContract, EscapeLeftAloneRequestsTheCloseAndASwallowedKeyDoesNot) {
  bool swallow = true;
  this->rec().events = [&](int, Event code, int& value, int&) {
    // Setting the value to kNone swallows the key before the toolkit acts on it.
    if (code == Event::Key && value == key::kEscape && swallow) value = key::kNone;
  };
  this->Open({Make(Ctl::TextBox, kText, 1)}, [&] {
    // PressKey returns the value after the handlers, which is kNone here.
    EXPECT_EQ(this->b.PressKey(kForm, kText, key::kEscape), key::kNone);
    EXPECT_TRUE(this->tk().FormExists(kForm));
    swallow = false;
    this->b.PressKey(kForm, kText, key::kEscape);
    // An Escape no handler took closes the form.
    EXPECT_FALSE(this->tk().FormExists(kForm));
  });
  // Only the unswallowed Escape raised Close; the form is already gone when Run would close it.
  EXPECT_EQ(this->rec().Of(Event::Close).size(), 1u);
}

TYPED_TEST(ToolkitContract, SetTextRaisesOneChangeOnlyWhenTheTextDiffers) {
  this->Open({Make(Ctl::TextBox, kText, 1), Make(Ctl::Label, kLabel, 3)}, [&] {
    Toolkit& tk = this->tk();
    // Clearing the log leaves only the events from the three SetText calls.
    this->rec().log.clear();
    tk.SetText(kForm, kText, "Acme");
    tk.SetText(kForm, kText, "Acme");
    tk.SetText(kForm, kLabel, "Caption");
    // The second identical SetText and the label's caption raise no Change, so exactly one
    // remains.
    EXPECT_EQ(this->rec().Of(Event::Change), (std::vector<Seen>{{kText, Event::Change, 0}}));
    EXPECT_EQ(tk.Text(kForm, kText), "Acme");
    EXPECT_EQ(tk.Text(kForm, kLabel), "Caption");
  });
}

TYPED_TEST(ToolkitContract, AChangeHandlerThatWritesBackIntoItsBoxDoesNotLoop) {
  int changes = 0;
  this->Open({Make(Ctl::TextBox, kText, 1)}, [&] {
    // The hook appends "!" to the box from inside its own Change, starting a write-back chain.
    this->rec().events = [&](int id, Event code, int&, int&) {
      if (id != kText || code != Event::Change) return;
      ++changes;
      this->tk().SetText(kForm, kText, this->tk().Text(kForm, kText) + "!");
    };
    this->tk().SetText(kForm, kText, "a");
    this->rec().events = nullptr;
  });
  // The limit of 2 lets a backend raise one more Change for the write-back, but not the unbounded
  // chain that would follow if each one raised another.
  EXPECT_LE(changes, 2);
}

TYPED_TEST(ToolkitContract, UpperCaseBoxesAndTheProgramsText) {
  this->Open({Make(Ctl::TextBox, kText, 1, style::kUpperCase)}, [&] {
    this->tk().SetText(kForm, kText, "ab12c");
    // Known difference: the Qt box also raises letters the program sets; headless only typed ones.
    EXPECT_EQ(this->tk().Text(kForm, kText), this->kQt ? "AB12C" : "ab12c");
  });
}

TYPED_TEST(ToolkitContract, SetCheckRaisesNothingAndAClickTogglesAndClicks) {
  this->Open({Make(Ctl::CheckBox, kCheck, 1), Make(Ctl::Button, kButton, 3)}, [&] {
    Toolkit& tk = this->tk();
    this->rec().log.clear();
    // A check set by the program raises no Click.
    tk.SetCheck(kForm, kCheck, true);
    EXPECT_TRUE(tk.Check(kForm, kCheck));
    EXPECT_TRUE(this->rec().Of(Event::Click).empty());
    // Each user click toggles the check: true to false, then back to true.
    this->b.Click(kForm, kCheck);
    EXPECT_FALSE(tk.Check(kForm, kCheck));
    this->b.Click(kForm, kCheck);
    EXPECT_TRUE(tk.Check(kForm, kCheck));
    this->b.Click(kForm, kButton);
    // Known difference: Qt passes a check box's new state as the click's value, headless 0.
    EXPECT_EQ(this->rec().Of(Event::Click),
              (std::vector<Seen>{{kCheck, Event::Click, 0},
                                 {kCheck, Event::Click, this->kQt ? 1 : 0},
                                 {kButton, Event::Click, 0}}));
  });
}

TYPED_TEST(ToolkitContract, OptionButtonsInOneFrameExcludeEachOther) {
  ControlSpec frame = Make(Ctl::Frame, kFrame, 1);
  // Enlarged to cover rows 1 to 7, so the options at rows 2 and 4 lie inside it and the one at row
  // 10 does not.
  frame.rect = {1, 1, 30, 6};
  this->Open({frame, Make(Ctl::OptionButton, kOptionA, 2), Make(Ctl::OptionButton, kOptionB, 4),
              Make(Ctl::OptionButton, kOther, 10)},
             [&] {
               Toolkit& tk = this->tk();
               tk.SetCheck(kForm, kOther, true);
               tk.SetCheck(kForm, kOptionA, true);
               this->b.Click(kForm, kOptionB);
               EXPECT_FALSE(tk.Check(kForm, kOptionA));
               EXPECT_TRUE(tk.Check(kForm, kOptionB));
               EXPECT_TRUE(tk.Check(kForm, kOther));  // outside the frame
             });
}

// The three kinds of lists keep rows, texts and hidden values alike.
TYPED_TEST(ToolkitContract, ListsKeepRowsCellsAndHiddenValues) {
  // Each kind gets its own form, and the trace names the failing kind by its number.
  for (Ctl kind : {Ctl::ReportList, Ctl::ListBox, Ctl::DropDown}) {
    SCOPED_TRACE(static_cast<int>(kind));
    this->Open({Make(kind, kList, 1)}, [&] {
      Toolkit& tk = this->tk();
      if (kind == Ctl::ReportList) tk.SetColumns(kForm, kList, {{"Name", 10}, {"Phone", 8}});
      // AddRow returns the new row's index.
      EXPECT_EQ(tk.AddRow(kForm, kList, "bravo", 2), 0);
      // INT32_MIN and INT32_MAX check that extreme values survive.
      EXPECT_EQ(tk.AddRow(kForm, kList, "delta", INT32_MIN), 1);
      tk.InsertRow(kForm, kList, 0, "alpha", INT32_MAX);
      // Rows are now alpha, bravo, delta, echo; removing row 2 drops delta, and row 1 becomes
      // Bravo with value 22.
      tk.InsertRow(kForm, kList, 99, "echo", -5);  // past the end: appended
      ASSERT_EQ(tk.RowCount(kForm, kList), 4);
      tk.RemoveRow(kForm, kList, 2);
      tk.SetCell(kForm, kList, 1, 0, "Bravo");
      tk.SetRowValue(kForm, kList, 1, 22);
      std::vector<std::string> texts;
      std::vector<int32_t> values;
      for (int r = 0; r < tk.RowCount(kForm, kList); ++r) {
        texts.push_back(tk.Cell(kForm, kList, r, 0));
        values.push_back(tk.RowValue(kForm, kList, r));
      }
      EXPECT_EQ(texts, (std::vector<std::string>{"alpha", "Bravo", "echo"}));
      EXPECT_EQ(values, (std::vector<int32_t>{INT32_MAX, 22, -5}));
      if (kind == Ctl::ReportList) {
        tk.SetCell(kForm, kList, 0, 1, "555");
        EXPECT_EQ(tk.Cell(kForm, kList, 0, 1), "555");
        EXPECT_EQ(tk.ColumnCaption(kForm, kList, 1), "Phone");
      }
      // Clearing empties the list down to zero rows.
      tk.ClearRows(kForm, kList);
      EXPECT_EQ(tk.RowCount(kForm, kList), 0);
    });
  }
}

TYPED_TEST(ToolkitContract, SortIsCaseBlindAndStableAndValuesFollowTheirRows) {
  for (Ctl kind : {Ctl::ReportList, Ctl::ListBox, Ctl::DropDown}) {
    SCOPED_TRACE(static_cast<int>(kind));
    this->Open({Make(kind, kList, 1)}, [&] {
      Toolkit& tk = this->tk();
      if (kind == Ctl::ReportList) tk.SetColumns(kForm, kList, {{"Name", 10}});
      const std::vector<std::pair<std::string, int32_t>> rows = {
          {"bravo", 1}, {"Alpha", 2}, {"charlie", 3}, {"alpha", 4}};
      for (const auto& [text, value] : rows) tk.AddRow(kForm, kList, text, value);
      auto read = [&] {
        std::vector<int32_t> values;
        for (int r = 0; r < tk.RowCount(kForm, kList); ++r)
          values.push_back(tk.RowValue(kForm, kList, r));
        return values;
      };
      // Ascending, case blind and stable: Alpha (2) stays before alpha (4) because it was added
      // first, giving 2, 4, 1, 3.
      tk.SortRows(kForm, kList, 0, false);
      EXPECT_EQ(read(), (std::vector<int32_t>{2, 4, 1, 3}));
      EXPECT_EQ(tk.Cell(kForm, kList, 0, 0), "Alpha");
      // Descending keeps equal rows in insertion order too: charlie 3, bravo 1, then Alpha 2
      // before alpha 4.
      tk.SortRows(kForm, kList, 0, true);
      EXPECT_EQ(read(), (std::vector<int32_t>{3, 1, 2, 4}));
    });
  }
}

TYPED_TEST(ToolkitContract, BlankCellsSortLastWhicheverTheOrder) {
  for (Ctl kind : {Ctl::ReportList, Ctl::ListBox}) {
    SCOPED_TRACE(static_cast<int>(kind));
    this->Open({Make(kind, kList, 1)}, [&] {
      Toolkit& tk = this->tk();
      if (kind == Ctl::ReportList) tk.SetColumns(kForm, kList, {{"City", 10}});
      // Both the empty string and a single space count as blank.
      for (const char* city : {"", "Zurich", " ", "Aachen", "Mainz"}) tk.AddRow(kForm, kList, city);
      auto read = [&] {
        std::vector<std::string> out;
        for (int r = 0; r < tk.RowCount(kForm, kList); ++r)
          out.push_back(tk.Cell(kForm, kList, r, 0));
        return out;
      };
      tk.SortRows(kForm, kList, 0, false);
      // Blanks come after all other rows, and among themselves follow the sort order: "" before "
      // " ascending, " " before "" descending.
      EXPECT_EQ(read(), (std::vector<std::string>{"Aachen", "Mainz", "Zurich", "", " "}));
      tk.SortRows(kForm, kList, 0, true);
      EXPECT_EQ(read(), (std::vector<std::string>{"Zurich", "Mainz", "Aachen", " ", ""}));
    });
  }
}

TYPED_TEST(ToolkitContract, ProgramSelectionRaisesNothingAndReadsBack) {
  this->Open({Make(Ctl::ReportList, kReport, 1, style::kMultiSelect), Make(Ctl::ListBox, kList, 8)},
             [&] {
               Toolkit& tk = this->tk();
               tk.SetColumns(kForm, kReport, {{"Name", 10}});
               for (const char* t : {"a", "b", "c", "d", "e"}) {
                 tk.AddRow(kForm, kReport, t);
                 tk.AddRow(kForm, kList, t);
               }
               // From here on, no program call may raise SelectionChanged.
               this->rec().log.clear();
               tk.SelectRow(kForm, kReport, 1, true);
               tk.SelectRow(kForm, kReport, 3, true);
               tk.SelectRow(kForm, kReport, 4, true);
               // Deselecting row 4 leaves rows 1 and 3, so NextSelected steps -1 → 1 → 3 → -1.
               tk.SelectRow(kForm, kReport, 4, false);
               EXPECT_EQ(tk.SelectedCount(kForm, kReport), 2);
               EXPECT_EQ(tk.NextSelected(kForm, kReport, -1), 1);
               EXPECT_EQ(tk.NextSelected(kForm, kReport, 1), 3);
               EXPECT_EQ(tk.NextSelected(kForm, kReport, 3), -1);
               tk.SelectAll(kForm, kReport, true);
               EXPECT_EQ(tk.SelectedCount(kForm, kReport), 5);
               tk.SelectAll(kForm, kReport, false);
               EXPECT_EQ(tk.SelectedCount(kForm, kReport), 0);

               // A single-selection list: selecting a row replaces the selection.
               tk.SelectRow(kForm, kList, 1, true);
               // In the single-selection list, selecting row 2 replaces row 1.
               tk.SelectRow(kForm, kList, 2, true);
               EXPECT_EQ(tk.SelectedCount(kForm, kList), 1);
               EXPECT_EQ(tk.CurrentRow(kForm, kList), 2);
               tk.SetCurrentRow(kForm, kList, 4);
               EXPECT_EQ(tk.CurrentRow(kForm, kList), 4);
               EXPECT_EQ(tk.NextSelected(kForm, kList, -1), 4);
               // A current row of -1 clears the selection as well.
               tk.SetCurrentRow(kForm, kList, -1);
               EXPECT_EQ(tk.SelectedCount(kForm, kList), 0);
               EXPECT_TRUE(this->rec().Of(Event::SelectionChanged).empty());
             });
}

TYPED_TEST(ToolkitContract, UserRowClicksSelectAndClickWithTheRowHeaderClicksChange) {
  this->Open({Make(Ctl::ReportList, kReport, 1)}, [&] {
    Toolkit& tk = this->tk();
    tk.SetColumns(kForm, kReport, {{"Name", 10}, {"Phone", 8}});
    for (const char* t : {"a", "b", "c"}) tk.AddRow(kForm, kReport, t);
    this->rec().log.clear();
    this->b.ClickRow(kForm, kReport, 2);
    this->b.ClickHeader(kForm, kReport, 1);
    EXPECT_EQ(tk.CurrentRow(kForm, kReport), 2);
    std::vector<Seen> seen;
    // Focus events are filtered out, so only selection, click and change events are compared.
    for (const Seen& s : this->rec().log)
      if (s.id == kReport && s.code != Event::GotFocus && s.code != Event::LostFocus)
        seen.push_back(s);
    // The row click raises SelectionChanged and Click with row 2; the header click raises Change
    // with column 1 as its value.
    EXPECT_EQ(seen, (std::vector<Seen>{{kReport, Event::SelectionChanged, 2},
                                       {kReport, Event::Click, 2},
                                       {kReport, Event::Change, 1}}));
  });
}

TYPED_TEST(ToolkitContract, ChoosingADropDownItemRaisesChangeWithTheIndex) {
  this->Open({Make(Ctl::DropDown, kDrop, 1)}, [&] {
    Toolkit& tk = this->tk();
    for (const char* t : {"one", "two", "three"}) tk.AddRow(kForm, kDrop, t);
    // Known difference: a filled Qt drop-down has its first item chosen, a headless one none.
    EXPECT_EQ(tk.CurrentRow(kForm, kDrop), this->kQt ? 0 : -1);
    tk.SetText(kForm, kDrop, "TWO");
    // Known difference: headless finds the item whatever its case, Qt only the exact text.
    EXPECT_EQ(tk.CurrentRow(kForm, kDrop), this->kQt ? 0 : 1);
    // An exact match chooses the item on both backends.
    tk.SetText(kForm, kDrop, "two");  // chooses the item and raises nothing
    EXPECT_EQ(tk.CurrentRow(kForm, kDrop), 1);
    this->rec().log.clear();
    // A user's choice raises one Change carrying the item's index, and the text follows it.
    this->b.ChooseItem(kForm, kDrop, 2);
    EXPECT_EQ(tk.Text(kForm, kDrop), "three");
    EXPECT_EQ(this->rec().Of(Event::Change), (std::vector<Seen>{{kDrop, Event::Change, 2}}));
  });
}

TYPED_TEST(ToolkitContract, EnablingAndVisibilityReadBack) {
  this->Open({Make(Ctl::Button, kButton, 1), Make(Ctl::TextBox, kText, 3)}, [&] {
    Toolkit& tk = this->tk();
    EXPECT_TRUE(tk.Enabled(kForm, kButton));
    tk.SetEnabled(kForm, kButton, false);
    EXPECT_FALSE(tk.Enabled(kForm, kButton));
    tk.SetEnabled(kForm, kButton, true);
    EXPECT_TRUE(tk.Enabled(kForm, kButton));
    tk.SetVisible(kForm, kText, false);
    EXPECT_FALSE(tk.Visible(kForm, kText));
    // A hidden control still exists; an unknown id reports none.
    EXPECT_TRUE(tk.HasControl(kForm, kText));
    EXPECT_FALSE(tk.HasControl(kForm, 999));
  });
}

TYPED_TEST(ToolkitContract, LayersLeaveTheControlsOwnVisibleFlagAlone) {
  // kText is on layer 1, kOther on layer 2, and the button on layer 0.
  this->Open({Make(Ctl::TextBox, kText, 1, 0, 1), Make(Ctl::TextBox, kOther, 3, 0, 2),
              Make(Ctl::Button, kButton, 5, 0, 0)},
             [&] {
               Toolkit& tk = this->tk();
               EXPECT_EQ(tk.ShownLayer(kForm), 1);
               tk.ShowLayer(kForm, 2);
               EXPECT_EQ(tk.ShownLayer(kForm), 2);
               // Visible reports the control's own flag, so it stays true even while another layer
               // is on show.
               EXPECT_TRUE(tk.Visible(kForm, kText));  // its own flag, though not on show
               tk.SetControlLayer(kForm, kText, 2);
               EXPECT_TRUE(tk.Visible(kForm, kText));
             });
}

TYPED_TEST(ToolkitContract, SetFocusMovesTheFocusWithLostBeforeGot) {
  this->Open({Make(Ctl::TextBox, kText, 1), Make(Ctl::TextBox, kOther, 3)}, [&] {
    Toolkit& tk = this->tk();
    tk.SetFocus(kForm, kText);
    // Settle lets Qt's queued focus change arrive before Focus is read.
    Settle();
    EXPECT_EQ(tk.Focus(kForm), kText);
    this->rec().log.clear();
    tk.SetFocus(kForm, kOther);
    Settle();
    EXPECT_EQ(tk.Focus(kForm), kOther);
    std::vector<Seen> moves;
    for (const Seen& s : this->rec().log)
      if (s.code == Event::GotFocus || s.code == Event::LostFocus) moves.push_back(s);
    EXPECT_EQ(moves,
              (std::vector<Seen>{{kText, Event::LostFocus, 0}, {kOther, Event::GotFocus, 0}}));
  });
}

TYPED_TEST(ToolkitContract, ATextBoxInAToolbarActsAsAnyTextBoxAndShowsItsHint) {
  constexpr int kBar = 30, kFind = 40;
  ControlSpec bar = Make(Ctl::Toolbar, kBar, 0);
  // An empty rect; the toolbar's placement does not come from this spec.
  bar.rect = {};
  ControlSpec find = Make(Ctl::TextBox, kFind, 0);
  find.rect = {0, 0, 18, 1.5};
  // The box is placed on the toolbar instead of directly on the form.
  find.toolbar = kBar;
  find.placeholder = "Find clients";
  bool swallowEscape = true;
  // Like a find box: Escape is swallowed and clears the text, so it does not close the form.
  this->rec().events = [&](int id, Event code, int& value, int&) {
    if (id == kFind && code == Event::Key && value == key::kEscape && swallowEscape) {
      value = key::kNone;
      this->tk().SetText(kForm, kFind, "");
    }
  };
  // Set up by hand instead of through Open, because the toolbar needs SetToolbar between the two
  // AddControl calls.
  this->rec().design = [&](const std::string& form) {
    this->tk().AddControl(form, bar);
    this->tk().SetToolbar(form, kBar, 1, 2, 3, {{"New", 0}, {"Edit", 1}});
    this->tk().AddControl(form, find);
    this->tk().AddControl(form, Make(Ctl::TextBox, kText, 5));
  };
  FormSpec desc;
  desc.name = kForm;
  desc.title = "Contract";
  desc.rect = {0, 0, 60, 30};
  this->b.Run(desc, [&] {
    Toolkit& tk = this->tk();
    tk.SetFocus(kForm, kFind);
    Settle();
    EXPECT_EQ(tk.Focus(kForm), kFind);
    this->rec().log.clear();
    tk.SetText(kForm, kFind, "acme");
    EXPECT_EQ(this->rec().Of(Event::Change), (std::vector<Seen>{{kFind, Event::Change, 0}}));
    EXPECT_EQ(tk.Text(kForm, kFind), "acme");
    // Escape reaches the box's handler, which may clear it and keep the form open.
    EXPECT_EQ(this->b.PressKey(kForm, kFind, key::kEscape), key::kNone);
    EXPECT_TRUE(tk.FormExists(kForm));
    EXPECT_EQ(tk.Text(kForm, kFind), "");
    tk.SetVisible(kForm, kFind, false);
    EXPECT_FALSE(tk.Visible(kForm, kFind));
    tk.SetVisible(kForm, kFind, true);
    if constexpr (TestFixture::kQt) {
      auto& qt = static_cast<QtToolkit&>(tk);
      auto* line = qobject_cast<QLineEdit*>(qt.ControlWidget(kForm, kFind));
      ASSERT_NE(line, nullptr);
      EXPECT_EQ(line->placeholderText(), "Find clients");
      EXPECT_EQ(line->parentWidget(), qt.ControlWidget(kForm, kBar));
      EXPECT_TRUE(line->isVisible());
      // At the right end: to the right of the tool buttons, near the toolbar's edge.
      QWidget* toolbar = qt.ControlWidget(kForm, kBar);
      // Within 40 pixels of the toolbar's right edge counts as the right end.
      EXPECT_GT(line->geometry().right(), toolbar->width() - 40);
    } else {
      auto& headless = static_cast<HeadlessToolkit&>(tk);
      EXPECT_EQ(headless.Placeholder(kForm, kFind), "Find clients");
      EXPECT_EQ(headless.ToolbarOf(kForm, kFind), kBar);
      // A box added directly to the form reports toolbar 0.
      EXPECT_EQ(headless.ToolbarOf(kForm, kText), 0);
    }
  });
}

TYPED_TEST(ToolkitContract, EnterOnAFocusedPushButtonPressesIt) {
  this->Open(
      {Make(Ctl::Button, kButton, 1), Make(Ctl::OwnerButton, kOther, 3),
       Make(Ctl::CheckBox, kCheck, 5)},
      [&] {
        Toolkit& tk = this->tk();
        // Both the plain and the owner-drawn push button must raise one Click with value 0 on
        // Enter.
        for (int id : {kButton, kOther}) {
          this->rec().log.clear();
          this->b.PressKey(kForm, id, key::kEnter);
          Settle();
          EXPECT_EQ(this->rec().Of(Event::Click), (std::vector<Seen>{{id, Event::Click, 0}})) << id;
        }
        // Only push buttons: a check box is not ticked by Enter.
        this->b.PressKey(kForm, kCheck, key::kEnter);
        EXPECT_FALSE(tk.Check(kForm, kCheck));
        // A handler that takes Enter for itself keeps the button from being pressed.
        this->rec().events = [](int, Event code, int& value, int&) {
          if (code == Event::Key && value == key::kEnter) value = key::kNone;
        };
        this->rec().log.clear();
        this->b.PressKey(kForm, kButton, key::kEnter);
        this->rec().events = nullptr;
        EXPECT_TRUE(this->rec().Of(Event::Click).empty());
      });
}

TYPED_TEST(ToolkitContract, SortFollowsLanguageAndNumbersAndShowsItsArrow) {
  this->Open({Make(Ctl::ReportList, kReport, 1)}, [&] {
    Toolkit& tk = this->tk();
    tk.SetColumns(kForm, kReport, {{"Name", 10}, {"Ext", 6}});
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"Zack", "314"}, {"Élodie", "8"}, {"Elena", "12"}, {"emil", "2"}, {"Adam", "99"}};
    for (const auto& [name, ext] : rows) {
      const int r = tk.AddRow(kForm, kReport, name);
      tk.SetCell(kForm, kReport, r, 1, ext);
    }
    auto column = [&](int c) {
      std::vector<std::string> out;
      for (int r = 0; r < tk.RowCount(kForm, kReport); ++r)
        out.push_back(tk.Cell(kForm, kReport, r, c));
      return out;
    };
    tk.SortRows(kForm, kReport, 0, false);
    // Language-aware and case blind: Élodie sorts among the E names, and emil after both.
    EXPECT_EQ(column(0), (std::vector<std::string>{"Adam", "Elena", "Élodie", "emil", "Zack"}));
    tk.SortRows(kForm, kReport, 1, true);
    // The column holds numbers, so it sorts by value, 314, 99, 12, 8, 2, not as text, which would
    // put 99 first.
    EXPECT_EQ(column(1), (std::vector<std::string>{"314", "99", "12", "8", "2"}));
    int arrow = -1;
    bool descending = false;
    if constexpr (TestFixture::kQt) {
      auto* view =
          qobject_cast<QTableView*>(static_cast<QtToolkit&>(tk).ControlWidget(kForm, kReport));
      ASSERT_NE(view, nullptr);
      EXPECT_TRUE(view->horizontalHeader()->isSortIndicatorShown());
      arrow = view->horizontalHeader()->sortIndicatorSection();
      descending = view->horizontalHeader()->sortIndicatorOrder() == Qt::DescendingOrder;
    } else {
      // The headless toolkit returns the indicated column and reports the direction through
      // descending.
      arrow = static_cast<HeadlessToolkit&>(tk).SortIndicator(kForm, kReport, descending);
    }
    // The arrow is on the last column sorted, column 1, pointing descending.
    EXPECT_EQ(arrow, 1);
    EXPECT_TRUE(descending);
  });
}

TYPED_TEST(ToolkitContract, PlaceRowMovesOneRowToItsSortedPlaceWithItsSelection) {
  this->Open({Make(Ctl::ReportList, kReport, 1, style::kMultiSelect)}, [&] {
    Toolkit& tk = this->tk();
    tk.SetColumns(kForm, kReport, {{"Name", 10}});
    for (const char* name : {"Dora", "Bob", "Ann", "Cleo", "Eve"})
      tk.AddRow(kForm, kReport, name, name[0]);
    auto names = [&] {
      std::string out;
      for (int r = 0; r < tk.RowCount(kForm, kReport); ++r) out += tk.Cell(kForm, kReport, r, 0)[0];
      return out;
    };
    // Never sorted: a row stays where it is.
    EXPECT_EQ(tk.PlaceRow(kForm, kReport, 0), 0);
    tk.SortRows(kForm, kReport, 0, false);
    ASSERT_EQ(names(), "ABCDE");
    struct Case {
      int row;
      const char* text;
      bool descending;
      int to;
      const char* after;
    };
    // Each case renames one selected row and expects PlaceRow to move it to index to, leaving the
    // list spelled as in after.
    const Case cases[] = {
        {0, "Zoe", false, 4, "BCDEZ"},   // the first goes last
        {4, "Al", false, 0, "ABCDE"},    // the last goes first (Zoe → Al)
        {2, "Cora", false, 2, "ABCDE"},  // stays
        {1, "Dora", false, 3, "ACDDE"},  // after an equal one
        {0, "Bea", true, 3, "DDCBA"},    // descending: after sorting that way
        {0, " ", true, 4, "DCBA "},      // a blank goes last, as the sort puts it
    };
    for (const Case& c : cases) {
      // Sorting descending first lets PlaceRow follow the newest sort direction.
      if (c.descending) tk.SortRows(kForm, kReport, 0, true);
      const int32_t value = tk.RowValue(kForm, kReport, c.row);
      tk.SetSelectedRows(kForm, kReport, {c.row});
      tk.SetCell(kForm, kReport, c.row, 0, c.text);
      EXPECT_EQ(tk.PlaceRow(kForm, kReport, c.row), c.to) << c.text;
      EXPECT_EQ(names(), c.after) << c.text;
      // The row's value and its selection go with it to its new place.
      EXPECT_EQ(tk.RowValue(kForm, kReport, c.to), value) << c.text;
      EXPECT_EQ(tk.SelectedRows(kForm, kReport), std::vector<int>{c.to}) << c.text;
    }
    // Rows by value in one call: the first row of each, -1 for none.
    tk.AddRow(kForm, kReport, "Bis", 'B');
    EXPECT_EQ(tk.RowsOfValues(kForm, kReport, {'E', 'B', 'x', 'E'}),
              (std::vector<int>{2, 0, -1, 2}));
  });
}

TYPED_TEST(ToolkitContract, ColumnsKeepTheirIndexWhenHiddenMovedOrResized) {
  this->Open({Make(Ctl::ReportList, kReport, 1, style::kUserColumns)}, [&] {
    Toolkit& tk = this->tk();
    tk.SetColumns(kForm, kReport, {{"A", 10}, {"B", 8}, {"C", 6}, {"D", 4}});
    const int r = tk.AddRow(kForm, kReport, "a");
    tk.SetCell(kForm, kReport, r, 2, "c");
    EXPECT_EQ(tk.ColumnOrder(kForm, kReport), (std::vector<int>{0, 1, 2, 3}));
    // The repeated 2 and the out-of-range 9 are dropped, and the missing columns 1 and 3 follow in
    // index order: {2, 0, 1, 3}.
    tk.SetColumnOrder(kForm, kReport, {2, 0, 2, 9});
    EXPECT_EQ(tk.ColumnOrder(kForm, kReport), (std::vector<int>{2, 0, 1, 3}));
    tk.SetColumnWidth(kForm, kReport, 1, 12.5);
    tk.SetColumnShown(kForm, kReport, 1, false);
    EXPECT_FALSE(tk.ColumnShown(kForm, kReport, 1));
    EXPECT_DOUBLE_EQ(tk.ColumnWidth(kForm, kReport, 1), 12.5);
    // A width set while the column is hidden is the width it has when shown again.
    tk.SetColumnWidth(kForm, kReport, 1, 7);  // while hidden: the width it comes back with
    tk.SetColumnShown(kForm, kReport, 1, true);
    EXPECT_TRUE(tk.ColumnShown(kForm, kReport, 1));
    EXPECT_DOUBLE_EQ(tk.ColumnWidth(kForm, kReport, 1), 7);
    // Cells and captions stay addressed by column index whatever the display order.
    EXPECT_EQ(tk.Cell(kForm, kReport, 0, 2), "c");
    EXPECT_EQ(tk.ColumnCaption(kForm, kReport, 2), "C");
    // New columns start over: all shown, in their order.
    tk.SetColumnShown(kForm, kReport, 3, false);
    // New columns start fresh, all shown, whatever was hidden before.
    tk.SetColumns(kForm, kReport, {{"A", 10}, {"B", 8}});
    EXPECT_TRUE(tk.ColumnShown(kForm, kReport, 1));
  });
}

TYPED_TEST(ToolkitContract, ACellTooNarrowForItsTextOffersTheWholeText) {
  this->Open({Make(Ctl::ReportList, kReport, 1)}, [&] {
    Toolkit& tk = this->tk();
    tk.SetColumns(kForm, kReport, {{"Name", 6}, {"Wide", 40}});
    const std::string longName = "Müller & Söhne Maschinenbau GmbH";
    const int r = tk.AddRow(kForm, kReport, longName);
    tk.SetCell(kForm, kReport, r, 1, longName);
    const int s = tk.AddRow(kForm, kReport, "Al");
    // Only text too wide for its column gets a tooltip: the long name in the 6-wide column does,
    // the same text at 40 and the short name do not.
    EXPECT_EQ(tk.CellTooltip(kForm, kReport, r, 0), longName);
    EXPECT_EQ(tk.CellTooltip(kForm, kReport, r, 1), "");
    EXPECT_EQ(tk.CellTooltip(kForm, kReport, s, 0), "");
    // A row past the end has no tooltip.
    EXPECT_EQ(tk.CellTooltip(kForm, kReport, 9, 0), "");
    // Widening the column to 40 removes the tooltip, since the text now fits.
    tk.SetColumnWidth(kForm, kReport, 0, 40);
    EXPECT_EQ(tk.CellTooltip(kForm, kReport, r, 0), "");
  });
}

}  // namespace
}  // namespace vt
