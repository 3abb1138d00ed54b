// The Qt toolkit under the offscreen platform: forms run for real, the tests act from inside
// the form's own events, as the program does.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableView>
#include <QTest>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "gui/qt/qt_toolkit.h"
#include "gui/qt/qt_util.h"
#include "gui/qt/qt_widgets.h"
#include "support/qt_application.h"

namespace vt {
namespace {

// Each event is logged with its form name so that tests running several forms can tell them apart;
// the defaulted == lets a whole log be compared at once.
struct Seen {
  std::string form;
  int id;
  Event code;
  int value;
  bool operator==(const Seen&) const = default;
};

// Routes the toolkit's calls to the test's functions and keeps a log of the events.
class TestHandler : public Handler {
 public:
  std::function<void(const std::string&)> design;
  std::function<void(const std::string&, int, Event, int&, int&)> events;
  std::vector<Seen> log;

  void Design(const std::string& form) override {
    if (design) design(form);
  }
  void Events(const std::string& form, int id, Event code, int& value, int& cancel) override {
    // DrawRow is left out of the log because painting can raise it any number of times; it is
    // still passed on to the test.
    if (code != Event::DrawRow) log.push_back({form, id, code, value});
    if (events) events(form, id, code, value, cancel);
  }
  // An id of -1 counts the code for every control; each match adds the bool as 0 or 1.
  int Count(Event code, int id = -1) const {
    int n = 0;
    for (const Seen& s : log) n += s.code == code && (id < 0 || s.id == id);
    return n;
  }
};

// One application serves the whole suite. Each test gets a new toolkit wired to the fixture's
// handler, and the toolkit is destroyed in TearDown.
class QtToolkitTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { vt::test::EnsureQtApplication(); }
  void SetUp() override {
    tk = std::make_unique<QtToolkit>();
    tk->SetHandler(&handler);
  }
  void TearDown() override { tk.reset(); }

  // A form spec at the origin, 40 by 20 units unless another size is given.
  static FormSpec Dialog(const std::string& name, double width = 40, double height = 20) {
    FormSpec desc;
    desc.name = name;
    desc.title = "Test " + name;
    desc.rect = {0, 0, width, height};
    return desc;
  }
  // Sends only a press, delivered at once, which is all the key handling in these tests needs.
  void Key(QWidget* target, int qtKey) {
    QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
  }
  void Mouse(QWidget* target, QEvent::Type type, Qt::MouseButton button, QPoint at) {
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
  }

  TestHandler handler;
  std::unique_ptr<QtToolkit> tk;
};

constexpr int kList = 100;

TEST_F(QtToolkitTest, ReportList_FillSortSelectAndColours) {
  // Rows: name, phone; the hidden value is negative for the past-due ones.
  const std::vector<std::tuple<std::string, std::string, int32_t>> rows = {
      {"bravo", "3", 1}, {"Alpha", "1", -2}, {"charlie", "2", 3}, {"alpha", "4", 4}};
  std::vector<std::string> order;
  std::vector<int> values;
  int selected = -1, next = -1, selectedAfterSort = -1;
  QColor pastDue;
  QVariant plain;
  int drawEvents = 0;
  handler.design = [&](const std::string& form) {
    ControlSpec list;
    list.kind = Ctl::ReportList;
    list.id = kList;
    list.rect = {1, 1, 38, 15};
    list.style = style::kMultiSelect;
    tk->AddControl(form, list);
    tk->SetColumns(form, kList, {{"Client", 20}, {"Phone", 10}});
  };
  handler.events = [&](const std::string& form, int id, Event code, int& value, int&) {
    if (code == Event::DrawRow) {
      ++drawEvents;
      DrawTarget t = tk->CurrentDraw();
      EXPECT_EQ(t.form, form);
      EXPECT_EQ(t.row, value);
      // CurrentDraw names the row being painted. Rows with a negative hidden value are given
      // colour 45; -1 is passed for the other argument.
      if (tk->RowValue(form, id, t.row) < 0) tk->SetDrawColors(-1, 45);
      return;
    }
    if (code == Event::Loaded) {
      tk->DefineColor(45, {255, 220, 220});
      // Redraw stays off while the rows are filled and sorted and is turned on again afterwards.
      tk->SetRedraw(form, kList, false);
      tk->ClearRows(form, kList);
      for (const auto& [name, phone, hidden] : rows) {
        int row = tk->AddRow(form, kList, name, hidden);
        tk->SetCell(form, kList, row, 1, phone);
      }
      EXPECT_EQ(tk->RowCount(form, kList), 4);  // the program sees rows the view has not yet
      // Sorting column 0 with true gives descending, case-folded order: charlie, bravo, Alpha,
      // alpha.
      tk->SortRows(form, kList, 0, true);
      tk->SetRedraw(form, kList, true);
    }
    if (code == Event::Shown) {
      for (int r = 0; r < tk->RowCount(form, kList); ++r) {
        order.push_back(tk->Cell(form, kList, r, 0));
        values.push_back(tk->RowValue(form, kList, r));
      }
      // Rows 1 and 3 are bravo and alpha. NextSelected(…, 1) gives the first selected row after 1,
      // which is 3.
      tk->SelectRow(form, kList, 1, true);
      tk->SelectRow(form, kList, 3, true);
      selected = tk->SelectedCount(form, kList);
      next = tk->NextSelected(form, kList, 1);
      // Sorting again keeps the selection on the same rows of data.
      tk->SortRows(form, kList, 1, false);  // by phone: Alpha(1) charlie(2) bravo(3) alpha(4)
      // Starting from -1 gives the first selected row; bravo has moved to row 2.
      selectedAfterSort = tk->NextSelected(form, kList, -1);
      auto* view = static_cast<QTableView*>(tk->ControlWidget(form, kList));
      // grab paints the view offscreen. This raises the DrawRow events, whose colours the model
      // then returns.
      view->grab();  // paints, asking for the colours
      QAbstractItemModel* model = view->model();
      // After the phone sort, row 0 is Alpha, whose hidden value is -2, so its back colour is past
      // due.
      pastDue = model->data(model->index(0, 1), Qt::BackgroundRole).value<QBrush>().color();
      plain = model->data(model->index(1, 1), Qt::BackgroundRole);  // the view's own
      tk->CloseForm(form);
    }
  };
  tk->RunForm(Dialog("RL"));

  // Descending, case-folded and stable: "alpha" keeps its place after "Alpha".
  EXPECT_EQ(order, (std::vector<std::string>{"charlie", "bravo", "Alpha", "alpha"}));
  // The hidden values move with their rows through the sort.
  EXPECT_EQ(values, (std::vector<int>{3, 1, -2, 4}));
  EXPECT_EQ(selected, 2);
  EXPECT_EQ(next, 3);
  EXPECT_EQ(selectedAfterSort, 2);  // bravo and alpha, now rows 2 and 3
  EXPECT_GT(drawEvents, 0);
  EXPECT_EQ(pastDue, QColor(255, 220, 220));
  EXPECT_FALSE(plain.isValid());
  EXPECT_EQ(handler.Count(Event::SelectionChanged), 0);  // program-side selection is silent
}

// The selection read and set in one pass, and the intervals kept between questions following
// every change: the program's, the user's, rows taken away and a sort.
TEST_F(QtToolkitTest, ReportList_BulkSelectionFollowsEveryChange) {
  std::vector<std::vector<int>> seen;
  std::vector<int> chain, counts;
  handler.design = [&](const std::string& form) {
    ControlSpec list;
    list.kind = Ctl::ReportList;
    list.id = kList;
    list.rect = {1, 1, 38, 15};
    list.style = style::kMultiSelect;
    tk->AddControl(form, list);
    tk->SetColumns(form, kList, {{"Client", 20}});
    for (int i = 0; i < 10; ++i) tk->AddRow(form, kList, "Client " + std::to_string(i), i);
  };
  handler.events = [&](const std::string& form, int, Event code, int&, int&) {
    if (code != Event::Shown) return;
    auto look = [&] {
      seen.push_back(tk->SelectedRows(form, kList));
      counts.push_back(tk->SelectedCount(form, kList));
    };
    // Order does not matter and rows outside 0..9, here 42 and -1, are left out, giving 2 3 7 9.
    tk->SetSelectedRows(form, kList, {7, 2, 3, 9, 42, -1});
    look();
    // Walking NextSelected from -1 until it returns a negative number visits the same rows in
    // ascending order.
    for (int r = tk->NextSelected(form, kList, -1); r >= 0; r = tk->NextSelected(form, kList, r))
      chain.push_back(r);
    auto* view = static_cast<QTableView*>(tk->ControlWidget(form, kList));
    // A change made through the view's selection model counts as the user's, so it is the one
    // change that raises SelectionChanged.
    view->selectionModel()->select(view->model()->index(5, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    look();                         // the user's change: 2 3 5 7 9
    // Rows after the removed one each move up by one: 5 7 9 become 4 6 8, and row 2 stays where it
    // is.
    tk->RemoveRow(form, kList, 3);  // 2 4 6 8
    look();
    tk->SortRows(form, kList, 0, true);  // Client 9 first: rows 9-r
    look();
    // Deselecting row 0 (Client 9) leaves 2 4 6.
    tk->SelectRow(form, kList, 0, false);
    look();
    // An empty list clears the whole selection.
    tk->SetSelectedRows(form, kList, {});
    look();
    tk->CloseForm(form);
  };
  tk->RunForm(Dialog("BS"));
  using Rows = std::vector<int>;
  EXPECT_EQ(chain, (Rows{2, 3, 7, 9}));
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_EQ(seen[0], (Rows{2, 3, 7, 9}));
  EXPECT_EQ(seen[1], (Rows{2, 3, 5, 7, 9}));
  EXPECT_EQ(seen[2], (Rows{2, 4, 6, 8}));
  EXPECT_EQ(seen[3], (Rows{0, 2, 4, 6}));  // Client 9, 7, 5, 2 of the rows left
  EXPECT_EQ(seen[4], (Rows{2, 4, 6}));
  EXPECT_EQ(seen[5], Rows{});
  EXPECT_EQ(counts, (Rows{4, 5, 4, 4, 3, 0}));
  EXPECT_EQ(handler.Count(Event::SelectionChanged), 1);  // the user's change alone
}

TEST_F(QtToolkitTest, ReportList_MouseAndHeaderReachTheProgram) {
  int rows = 0, selectedAfterRightPress = -1, pressedRow = -2, pressedBelow = -2;
  handler.design = [&](const std::string& form) {
    ControlSpec list;
    list.kind = Ctl::ReportList;
    list.id = kList;
    list.rect = {1, 1, 38, 15};
    list.style = style::kMultiSelect;
    tk->AddControl(form, list);
    tk->SetColumns(form, kList, {{"Client", 20}, {"Phone", 10}});
    for (int i = 0; i < 5; ++i) {
      tk->AddRow(form, kList, "Client " + std::to_string(i), i + 1);
      tk->SetCell(form, kList, i, 1, std::to_string(100 + i));
    }
  };
  handler.events = [&](const std::string& form, int, Event code, int&, int&) {
    if (code != Event::Shown) return;
    auto* view = static_cast<QTableView*>(tk->ControlWidget(form, kList));
    QWidget* viewport = view->viewport();
    const QPoint cell = view->visualRect(view->model()->index(2, 1)).center();
    // A left click on row 2 selects that row alone, so the count is 1, and logs SelectionChanged
    // and Click with value 2.
    Mouse(viewport, QEvent::MouseButtonPress, Qt::LeftButton, cell);
    Mouse(viewport, QEvent::MouseButtonRelease, Qt::LeftButton, cell);
    rows = tk->SelectedCount(form, kList);
    const QPoint other = view->visualRect(view->model()->index(4, 0)).center();
    // The right press on row 4 leaves the selection on row 2, but PressedRow reports row 4.
    Mouse(viewport, QEvent::MouseButtonPress, Qt::RightButton, other);
    Mouse(viewport, QEvent::MouseButtonRelease, Qt::RightButton, other);
    selectedAfterRightPress = tk->NextSelected(form, kList, -1);
    pressedRow = tk->PressedRow(form, kList);
    const QRect last = view->visualRect(view->model()->index(4, 0));
    // A point one row height below the last row, still inside the viewport as the next line
    // checks, where PressedRow must give -1.
    const QPoint below(last.center().x(), last.bottom() + last.height());
    EXPECT_LT(below.y(), viewport->height());
    Mouse(viewport, QEvent::MouseButtonPress, Qt::RightButton, below);
    Mouse(viewport, QEvent::MouseButtonRelease, Qt::RightButton, below);
    pressedBelow = tk->PressedRow(form, kList);
    QHeaderView* header = view->horizontalHeader();
    // Five pixels into the Phone section. A header click is logged as a Change with the column
    // index, and ClickedColumn reads the same 1.
    const QPoint phone(header->sectionViewportPosition(1) + 5, header->height() / 2);
    Mouse(header->viewport(), QEvent::MouseButtonPress, Qt::LeftButton, phone);
    Mouse(header->viewport(), QEvent::MouseButtonRelease, Qt::LeftButton, phone);
    EXPECT_EQ(tk->ClickedColumn(form, kList), 1);
    tk->CloseForm(form);
  };
  tk->RunForm(Dialog("RM"));

  EXPECT_EQ(rows, 1);
  EXPECT_EQ(selectedAfterRightPress, 2);  // the right press is consumed
  EXPECT_EQ(pressedRow, 4);               // and the program learns the row under the mouse
  EXPECT_EQ(pressedBelow, -1);
  // Returns the value of the first logged event with the code, or -999 when there is none.
  auto find = [&](Event code) {
    for (const Seen& s : handler.log)
      if (s.code == code) return s.value;
    return -999;
  };
  EXPECT_EQ(find(Event::SelectionChanged), 2);
  EXPECT_EQ(find(Event::Click), 2);
  EXPECT_EQ(find(Event::RawMessage), kRightButtonDown);
  EXPECT_EQ(find(Event::Change), 1);  // the header of column 1
}

TEST_F(QtToolkitTest, ReportList_HeaderMenuPressAndDraggedColumnsOfUserColumns) {
  int headerPresses = 0, plainListPresses = 0;
  std::vector<int> orderAfterDrag;
  double widthAfterDrag = 0;
  handler.design = [&](const std::string& form) {
    for (int id : {kList, kList + 1}) {
      ControlSpec list;
      list.kind = Ctl::ReportList;
      list.id = id;
      // Two identical lists, and only the first has kUserColumns; the right presses below go to
      // both headers.
      list.rect = {1, id == kList ? 1.0 : 10.0, 38, 8};
      list.style = id == kList ? style::kUserColumns : 0;
      tk->AddControl(form, list);
      tk->SetColumns(form, id, {{"Client", 20}, {"Phone", 10}, {"Ext", 5}});
    }
  };
  handler.events = [&](const std::string& form, int id, Event code, int& value, int&) {
    // Counts header right presses per list.
    if (code == Event::RawMessage && value == kHeaderRightButtonDown)
      (id == kList ? headerPresses : plainListPresses)++;
    if (code != Event::Shown) return;
    for (int list : {kList, kList + 1}) {
      QHeaderView* header =
          static_cast<QTableView*>(tk->ControlWidget(form, list))->horizontalHeader();
      const QPoint at(header->sectionViewportPosition(1) + 5, header->height() / 2);
      Mouse(header->viewport(), QEvent::MouseButtonPress, Qt::RightButton, at);
      Mouse(header->viewport(), QEvent::MouseButtonRelease, Qt::RightButton, at);
    }
    // The user drags a column and an edge: the program reads back what the header shows.
    QHeaderView* header =
        static_cast<QTableView*>(tk->ControlWidget(form, kList))->horizontalHeader();
    EXPECT_TRUE(header->sectionsMovable());
    // Moving Ext to the front makes ColumnOrder give logical columns in shown order: {2, 0, 1}.
    header->moveSection(2, 0);
    // Phone is set to 160 pixels, and ColumnWidth reads it back as 20 in the form's units.
    header->resizeSection(1, 160);
    orderAfterDrag = tk->ColumnOrder(form, kList);
    widthAfterDrag = tk->ColumnWidth(form, kList, 1);
    tk->CloseForm(form);
  };
  tk->RunForm(Dialog("HM"));
  EXPECT_EQ(headerPresses, 1);
  EXPECT_EQ(plainListPresses, 0) << "a list without kUserColumns keeps its header to itself";
  EXPECT_EQ(orderAfterDrag, (std::vector<int>{2, 0, 1}));
  EXPECT_DOUBLE_EQ(widthAfterDrag, 20);
}

TEST_F(QtToolkitTest, ReportList_TheLastColumnOfUserColumnsFillsTheListButKeepsItsWidth) {
  int shownWidth = 0;
  double readWidth = 0, readOther = 0;
  handler.design = [&](const std::string& form) {
    ControlSpec list;
    list.kind = Ctl::ReportList;
    list.id = kList;
    list.rect = {1, 1, 60, 8};
    list.style = style::kUserColumns;
    tk->AddControl(form, list);
    tk->SetColumns(form, kList, {{"Client", 20}, {"Phone", 10}, {"Ext", 5}});
    // Widths of 10, 10 and 5 units leave most of the 60-unit list for the last column to fill.
    for (int c = 0; c < 3; ++c) tk->SetColumnWidth(form, kList, c, c == 2 ? 5 : 10);
  };
  handler.events = [&](const std::string& form, int, Event code, int&, int&) {
    if (code != Event::Shown) return;
    // The pixel width actually shown, compared below with the width the program reads back in
    // units.
    shownWidth = static_cast<QTableView*>(tk->ControlWidget(form, kList))->columnWidth(2);
    readWidth = tk->ColumnWidth(form, kList, 2);
    readOther = tk->ColumnWidth(form, kList, 0);
    tk->CloseForm(form);
  };
  tk->RunForm(Dialog("ST", 64, 12));
  EXPECT_GT(shownWidth, 30 * 8) << "the last column takes the room the others leave";
  EXPECT_DOUBLE_EQ(readWidth, 5) << "and is remembered at the width it was given";
  EXPECT_DOUBLE_EQ(readOther, 10);
}

TEST_F(QtToolkitTest, Buttons_AScreenReadersActionDoesWhatAClickDoes) {
  constexpr int kFirst = 10, kSecond = 11, kCheck = 12;
  std::vector<std::string> actions;
  handler.design = [&](const std::string& form) {
    double y = 1;
    for (const auto& [kind, id] : {std::pair{Ctl::OptionButton, kFirst},
                                   {Ctl::OptionButton, kSecond},
                                   {Ctl::CheckBox, kCheck}}) {
      ControlSpec b;
      b.kind = kind;
      b.id = id;
      b.caption = "Option " + std::to_string(id);
      b.rect = {1, y, 20, 1.25};
      y += 2;
      tk->AddControl(form, b);
    }
    // The first option starts checked.
    tk->SetCheck(form, kFirst, true);
  };
  handler.events = [&](const std::string& form, int, Event code, int&, int&) {
    if (code != Event::Shown) return;
    // Only the events after this point are checked.
    handler.log.clear();
    // The action a screen reader offers for each, done through the accessibility interface.
    for (int id : {kSecond, kCheck}) {
      QAccessibleInterface* a = QAccessible::queryAccessibleInterface(tk->ControlWidget(form, id));
      ASSERT_NE(a, nullptr);
      ASSERT_NE(a->actionInterface(), nullptr);
      const QStringList names = a->actionInterface()->actionNames();
      ASSERT_FALSE(names.isEmpty());
      actions.push_back(names.first().toStdString());
      // The first offered action, expected to be "Toggle", must raise the same Click with value 1
      // that a mouse click does.
      a->actionInterface()->doAction(names.first());
    }
    // A mouse click on the first option: heard once.
    static_cast<QAbstractButton*>(tk->ControlWidget(form, kFirst))->click();
    tk->CloseForm(form);
  };
  tk->RunForm(Dialog("AX"));
  EXPECT_EQ(actions, (std::vector<std::string>{"Toggle", "Toggle"}));
  std::vector<Seen> clicks;
  for (const Seen& s : handler.log)
    if (s.code == Event::Click) clicks.push_back(s);
  // Clicks come in the order the actions were done: second option, check box, then the first
  // option's click.
  EXPECT_EQ(clicks, (std::vector<Seen>{{"AX", kSecond, Event::Click, 1},
                                       {"AX", kCheck, Event::Click, 1},
                                       {"AX", kFirst, Event::Click, 1}}));
}

TEST_F(QtToolkitTest, TextBox_AProgramTextShowsItsStart) {
  int cursor = -1;
  handler.design = [&](const std::string& form) {
    ControlSpec box;
    box.kind = Ctl::TextBox;
    box.id = 10;
    box.rect = {1, 1, 10, 1.5};
    tk->AddControl(form, box);
  };
  handler.events = [&](const std::string& form, int, Event code, int&, int&) {
    if (code != Event::Shown) return;
    tk->SetFocus(form, 10);
    // The box has focus when the text is set; the cursor must still be at 0 so that the start of a
    // text longer than the box is what shows.
    tk->SetText(form, 10, "Harbour Lane Garden Supplies and Tools of the Valley");
    cursor = static_cast<QLineEdit*>(tk->ControlWidget(form, 10))->cursorPosition();
    tk->CloseForm(form);
  };
  tk->RunForm(Dialog("TB"));
  EXPECT_EQ(cursor, 0);
}

TEST_F(QtToolkitTest, RunForm_EventOrderAndRefusedClose) {
  // Only the first Close is refused; the next one is let through.
  int refusals = 1;
  bool existsAfterRefusal = false;
  handler.design = [&](const std::string& form) {
    // Logged between the toolkit's Creating and Loaded, which shows where Design runs.
    handler.log.push_back({form, -1, Event::Creating, -1});  // marks where Design ran
  };
  handler.events = [&](const std::string& form, int, Event code, int&, int& cancel) {
    if (code == Event::Close && refusals > 0) {
      --refusals;
      cancel = 1;
    }
    if (code == Event::Shown) {
      // cancel is set to 1 for this first request, so the form still exists afterwards.
      tk->CloseForm(form);  // refused
      existsAfterRefusal = tk->FormExists(form);
      // The close box raises a second Close. This one is not refused, so the form closes and
      // RunForm returns.
      tk->FormWindow(form)->close();  // the close box: asks again, later
    }
  };
  tk->RunForm(Dialog("RF"));

  EXPECT_TRUE(existsAfterRefusal);
  EXPECT_FALSE(tk->FormExists("RF"));
  std::vector<Seen> expected = {{"RF", 0, Event::Creating, 0}, {"RF", -1, Event::Creating, -1},
                                {"RF", 0, Event::Loaded, 0},   {"RF", 0, Event::Shown, 0},
                                {"RF", 0, Event::Close, 0},    {"RF", 0, Event::Close, 0}};
  EXPECT_EQ(handler.log, expected);
}

TEST_F(QtToolkitTest, Keys_SwallowedReplacedOrClosing) {
  constexpr int kSwallow = 10, kEnterToTab = 11, kPlain = 12;
  int focusAfterEnter = 0, closeRequests = 0;
  bool openAfterSwallow = false;
  handler.design = [&](const std::string& form) {
    for (int id : {kSwallow, kEnterToTab, kPlain}) {
      ControlSpec box;
      box.kind = Ctl::TextBox;
      box.id = id;
      box.rect = {1, 1.5 * (id - 9), 20, 1.25};
      tk->AddControl(form, box);
    }
  };
  handler.events = [&](const std::string& form, int id, Event code, int& value, int&) {
    if (code == Event::Close) ++closeRequests;
    // Setting kNone swallows Escape, so the form neither asks to close nor closes.
    if (code == Event::Key && id == kSwallow && value == key::kEscape) value = key::kNone;
    // Enter replaced by Tab moves focus on to the next box, kPlain.
    if (code == Event::Key && id == kEnterToTab && value == key::kEnter) value = key::kTab;
    if (code != Event::Shown) return;
    QWidget* swallow = tk->ControlWidget(form, kSwallow);
    swallow->setFocus();
    Key(swallow, Qt::Key_Escape);
    openAfterSwallow = tk->FormExists(form) && closeRequests == 0;
    QWidget* enter = tk->ControlWidget(form, kEnterToTab);
    enter->setFocus();
    Key(enter, Qt::Key_Return);
    focusAfterEnter = tk->Focus(form);
    QWidget* plain = tk->ControlWidget(form, kPlain);
    plain->setFocus();
    Key(plain, Qt::Key_Escape);  // nobody swallows it: the form closes
  };
  tk->RunForm(Dialog("KE"));

  EXPECT_TRUE(openAfterSwallow);
  EXPECT_EQ(focusAfterEnter, kPlain);
  EXPECT_EQ(closeRequests, 1);
  EXPECT_FALSE(tk->FormExists("KE"));
}

TEST_F(QtToolkitTest, TextChange_EchoesOnceAndCannotLoop) {
  constexpr int kBox = 20;
  std::string final;
  handler.design = [&](const std::string& form) {
    ControlSpec box;
    box.kind = Ctl::TextBox;
    box.id = kBox;
    box.rect = {1, 1, 20, 1.25};
    box.style = style::kUpperCase;
    tk->AddControl(form, box);
  };
  handler.events = [&](const std::string& form, int id, Event code, int&, int&) {
    // A handler that writes into the control it was told about.
    if (code == Event::Change && id == kBox) tk->SetText(form, kBox, tk->Text(form, kBox) + "!");
    if (code == Event::Shown) {
      tk->SetText(form, kBox, "ny");
      tk->SetText(form, kBox, "NY!");  // the same text: no change
      auto* edit = static_cast<QLineEdit*>(tk->ControlWidget(form, kBox));
      edit->setFocus();
      Key(edit, Qt::Key_End);
      QKeyEvent typed(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
      QApplication::sendEvent(edit, &typed);
      final = tk->Text(form, kBox);
      tk->CloseForm(form);
    }
  };
  tk->RunForm(Dialog("TC"));

  EXPECT_EQ(final, "NY!A!");  // upper case as typed, one echo per change
  EXPECT_EQ(handler.Count(Event::Change, kBox), 2);
}

TEST(QtFileFilter, ConvertsPairsToQtForm) {
  // Descriptions and patterns alternate, split by "|". "*.*" becomes "*", ";" between patterns
  // becomes a blank, and a trailing "|" adds nothing. A description without the patterns gets them
  // appended, and an empty one is replaced by them.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"CSV files (*.csv)|*.csv|All files (*.*)|*.*", "CSV files (*.csv);;All files (*)"},
      {"Zip Files|*.zip", "Zip Files (*.zip)"},
      {"Text (*.txt;*.csv)|*.txt;*.csv|", "Text (*.txt *.csv)"},
      {"|*.dat", "*.dat (*.dat)"},
      {"", ""},
  };
  for (const auto& [windows, qt] : cases) EXPECT_EQ(qtk::QtFileFilter(windows), qt) << windows;
  // Index 1 picks the patterns of the second pair.
  EXPECT_EQ(qtk::FilterPatterns("A|*.a|B|*.b", 1), "*.b");
}

TEST_F(QtToolkitTest, MenuItemShowsTheKeysOfItsCommandAndClicksOnce) {
  constexpr int kUndo = 20, kPlain = 21;
  std::string undoKeys = "?", plainKeys = "?";
  Qt::ShortcutContext undoContext = Qt::WindowShortcut;
  handler.design = [&](const std::string& form) {
    // The accelerator binds CTRL+Z to command kUndo, the same id as the Undo menu item below.
    tk->AddAccelerator(form, "CTRL+Z," + std::to_string(kUndo));
  };
  handler.events = [&](const std::string& form, int, Event code, int&, int&) {
    if (code != Event::Shown) return;
    for (QAction* a : tk->FormWindow(form)->findChildren<QAction*>()) {
      // &Plain has no accelerator, so its shortcut text is empty.
      if (a->text() == "&Plain") plainKeys = a->shortcut().toString().toStdString();
      if (a->text() != "&Undo") continue;
      undoKeys = a->shortcut().toString().toStdString();
      undoContext = a->shortcutContext();
      // Triggering the item must raise exactly one Click for kUndo.
      a->trigger();
    }
    tk->CloseForm(form);
  };
  FormSpec desc = Dialog("MK");
  desc.flags = form::kMainWindow;
  desc.menus = {{1, "&Edit", {{kUndo, "&Undo"}, {kPlain, "&Plain"}}}};
  tk->RunForm(desc);

  EXPECT_EQ(undoKeys, "Ctrl+Z");
  EXPECT_EQ(undoContext, Qt::WidgetShortcut);  // never beside the form's own shortcut
  EXPECT_EQ(plainKeys, "");
  EXPECT_EQ(handler.Count(Event::Click, kUndo), 1);
}

// Ctrl+Z in a text field: while the menu item with those keys is enabled it is the item's
// command; while the item is disabled the field undoes its own typing.
TEST_F(QtToolkitTest, EnabledMenuItemsKeysWinOverATextField) {
  constexpr int kUndo = 20, kBox = 21;
  struct Case {
    bool enabled;
    int clicks;
    std::string text;
  };
  // Enabled: the keys go to the item, giving one Click, and the field keeps "abc". Disabled: no
  // Click, and the field's own undo clears the typing.
  const std::vector<Case> cases = {{true, 1, "abc"}, {false, 0, ""}};
  for (const Case& c : cases) {
    handler.log.clear();
    std::string text = "?";
    handler.design = [&](const std::string& form) {
      ControlSpec box;
      box.kind = Ctl::TextBox;
      box.id = kBox;
      box.rect = {1, 1, 20, 1.25};
      tk->AddControl(form, box);
      tk->AddAccelerator(form, "CTRL+Z," + std::to_string(kUndo));
      tk->SetEnabled(form, kUndo, c.enabled);
    };
    handler.events = [&](const std::string& form, int, Event code, int&, int&) {
      if (code != Event::Shown) return;
      QWidget* box = tk->ControlWidget(form, kBox);
      QWidget* window = tk->FormWindow(form);
      // The keys are sent only once the window is active, so they are handled as in an active
      // window.
      window->activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(window));
      box->setFocus();
      QTest::keyClicks(box, "abc");
      QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
      text = tk->Text(form, kBox);
      tk->CloseForm(form);
    };
    FormSpec desc = Dialog("MZ");
    desc.flags = form::kMainWindow;
    desc.menus = {{1, "&Edit", {{kUndo, "&Undo"}}}};
    tk->RunForm(desc);

    EXPECT_EQ(handler.Count(Event::Click, kUndo), c.clicks) << c.enabled;
    EXPECT_EQ(text, c.text) << c.enabled;
  }
}

// The size a resizable main window is given is the size of its inside, below the menu bar:
// read back and given again (as at each start), it stays the same, before and after showing.
TEST_F(QtToolkitTest, ResizedMainWindowKeepsTheInsideItWasGiven) {
  std::vector<std::pair<double, double>> inside;
  auto resizeAndRead = [&](const std::string& form, double width, double height) {
    tk->ResizeForm(form, width, height);
    double w = 0, h = 0;
    tk->ClientSize(form, w, h);
    inside.emplace_back(w, h);
  };
  // Design resizes once before the form shows, then Shown does so again afterwards.
  handler.design = [&](const std::string& form) { resizeAndRead(form, 70, 40); };
  handler.events = [&](const std::string& form, int, Event code, int&, int&) {
    if (code != Event::Shown) return;
    resizeAndRead(form, 70, 40);
    // Each round gives back the size just read, as at each start. Together with the two calls
    // above this makes five readings, and all of them must stay at 70 by 40.
    for (int restart = 0; restart < 3; ++restart)
      resizeAndRead(form, inside.back().first, inside.back().second);
    tk->CloseForm(form);
  };
  FormSpec desc = Dialog("MG", 60, 30);
  desc.flags = form::kMainWindow | form::kResizable | form::kCentred;
  desc.menus = {{1, "&File", {{10, "E&xit"}}}};
  tk->RunForm(desc);

  ASSERT_EQ(inside.size(), 5u);
  for (const auto& [w, h] : inside) {
    EXPECT_NEAR(w, 70, 0.1);
    EXPECT_NEAR(h, 40, 0.1);
  }
}

// On a resizable form a growing list takes the room, the buttons kept to the right and bottom
// edges move with them; a form maximised before it shows comes up maximised, and its inside is
// still told as the size it goes back to.
TEST_F(QtToolkitTest, ResizableDialogMovesKeptButtonsAndMaximisesOverItsNormalSize) {
  constexpr int kSide = 101, kUnder = 102;
  QRect list, side, under, grownList, grownSide, grownUnder;
  bool maximized = false;
  double insideWidth = 0, insideHeight = 0;
  handler.design = [&](const std::string& form) {
    ControlSpec c;
    c.kind = Ctl::ReportList;
    c.id = kList;
    c.rect = {1, 1, 20, 10};
    // The list grows in both directions as the form grows.
    c.style = style::kGrowWidth | style::kGrowHeight;
    tk->AddControl(form, c);
    c.kind = Ctl::Button;
    c.id = kSide;
    c.caption = "Side";
    c.rect = {25, 1, 8, 1.5};
    // The side button keeps its distance from the right edge and the under button its distance
    // from the bottom.
    c.style = style::kKeepRight;
    tk->AddControl(form, c);
    c.id = kUnder;
    c.caption = "Under";
    c.rect = {1, 15, 8, 1.5};
    c.style = style::kKeepBottom;
    tk->AddControl(form, c);
  };
  handler.events = [&](const std::string& form, int, Event code, int&, int&) {
    // Only the "RM" form is maximised, at Loaded, before it shows.
    if (code == Event::Loaded && form == "RM") tk->SetMaximized(form, true);
    if (code != Event::Shown) return;
    if (form == "RB") {
      // The form is grown to 50 by 30 and then set back to its designed 40 by 20; processEvents
      // lets the controls be moved before their geometry is read.
      tk->ResizeForm(form, 50, 30);
      QApplication::processEvents();
      grownList = tk->ControlWidget(form, kList)->geometry();
      grownSide = tk->ControlWidget(form, kSide)->geometry();
      grownUnder = tk->ControlWidget(form, kUnder)->geometry();
      tk->ResizeForm(form, 40, 20);
      QApplication::processEvents();
      list = tk->ControlWidget(form, kList)->geometry();
      side = tk->ControlWidget(form, kSide)->geometry();
      under = tk->ControlWidget(form, kUnder)->geometry();
    } else {
      QApplication::processEvents();
      maximized = tk->Maximized(form);
      tk->ClientSize(form, insideWidth, insideHeight);
    }
    tk->CloseForm(form);
  };
  FormSpec desc = Dialog("RB");
  desc.flags = form::kResizable | form::kCentred;
  tk->RunForm(desc);
  // The list's growth gives dx and dy. The side button must move right by exactly dx and the under
  // button down by exactly dy, each keeping its other coordinate.
  const int dx = grownList.width() - list.width(), dy = grownList.height() - list.height();
  EXPECT_GT(dx, 0);
  EXPECT_GT(dy, 0);
  EXPECT_EQ(grownSide.left() - side.left(), dx);
  EXPECT_EQ(grownSide.top(), side.top());
  EXPECT_EQ(grownUnder.top() - under.top(), dy);
  EXPECT_EQ(grownUnder.left(), under.left());

  desc = Dialog("RM");
  desc.flags = form::kResizable | form::kCentred;
  tk->RunForm(desc);
  EXPECT_TRUE(maximized);
  // While maximised, the inside is still reported at the 40 by 20 it returns to.
  EXPECT_NEAR(insideWidth, 40, 0.1);
  EXPECT_NEAR(insideHeight, 20, 0.1);
}

TEST(QtStatusBar, APartWhoseTextIsLongerThanItsShareTakesRoomTheOthersDoNotNeed) {
  test::EnsureQtApplication();
  qtk::StatusBarWidget bar(nullptr);
  bar.resize(560, 22);  // the main window's status bar at its designed width
  // Shares are percentages of the bar's width and add up to 100.
  bar.SetParts({18, 18, 19, 20, 25});
  const QString longText = "\tClients: 18908 of 100003";
  const QStringList texts = {longText, "\tSelected: 0", "\tPast Due: 0", "\tSort: Client",
                             "\t3.0.038 - 2009-02-26"};
  for (int i = 0; i < texts.size(); ++i) bar.SetPartText(i, texts[i]);
  // One direct child label per part.
  const QList<QLabel*> parts = bar.findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
  ASSERT_EQ(parts.size(), 5);
  int right = 0;
  for (const QLabel* part : parts) {
    // Every label is wide enough for its whole text, so none needs a tooltip.
    EXPECT_GE(part->contentsRect().width(), part->fontMetrics().horizontalAdvance(part->text()))
        << part->text().toStdString();
    EXPECT_TRUE(part->toolTip().isEmpty());
    EXPECT_GE(part->geometry().left(), right);  // in order, never over each other
    right = part->geometry().right();
  }
  EXPECT_LE(right, bar.width());

  // Short texts keep their shares as given.
  bar.SetPartText(0, "\tClients: 3");
  // 560 * 18 / 100 is 100 in integer arithmetic, so the expected width is 98, give or take one
  // pixel.
  EXPECT_NEAR(parts[0]->width(), 560 * 18 / 100 - 2, 1);

  // Too narrow for everything: the text that cannot fit is whole in its tooltip.
  bar.resize(200, 22);
  // At 200 pixels the long text cannot fit; its tooltip holds the whole text without the leading
  // tab.
  bar.SetPartText(0, longText);
  EXPECT_EQ(parts[0]->toolTip().toStdString(), "Clients: 18908 of 100003");
}

TEST(QtAccelerator, ParsesKeysAndCommand) {
  struct Case {
    std::string definition;
    bool ok;
    std::string keys;
    int id;
  };
  // Key names and "Ctrl" are matched in any case, a blank after the comma is allowed, and "^"
  // stands for Ctrl. F25, a missing id, an unknown modifier and a non-numeric id are all refused.
  const std::vector<Case> cases = {
      {"F1,911", true, "F1", 911},   {"DEL,4004", true, "Del", 4004},
      {"del, 7", true, "Del", 7},    {"Ctrl+S,52", true, "Ctrl+S", 52},
      {"^P,60", true, "Ctrl+P", 60}, {"F25,1", false, "", 0},
      {"F1", false, "", 0},          {"Hyper+X,3", false, "", 0},
      {"F1,abc", false, "", 0},
  };
  for (const Case& c : cases) {
    auto acc = qtk::ParseAccelerator(c.definition);
    ASSERT_EQ(acc.has_value(), c.ok) << c.definition;
    if (!acc) continue;
    EXPECT_EQ(acc->keys, c.keys) << c.definition;
    EXPECT_EQ(acc->id, c.id) << c.definition;
  }
}

}  // namespace
}  // namespace vt
