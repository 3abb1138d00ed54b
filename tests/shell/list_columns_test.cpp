// The main list as an everyday tool, played through the headless toolkit: the columns the user
// chooses from the header's menu (remembered with their order and widths), sorting that reads
// as people expect, and the keys of the list and the contact form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contact/contact_form.h"
#include "core/day_serial.h"
#include "msgbox/msgbox_form.h"
#include "shell/main_window.h"
#include "support/program_fixture.h"

namespace vt::test {
namespace {

constexpr const char* VT = "VT";
constexpr const char* CD = "CD";
constexpr const char* kMsgBoxForm = MsgBox::kForm;
using MW = MainWindow;
using CF = ContactForm;

class ListColumnsTest : public ::testing::Test, public ProgramFixture {
 protected:
  void SeedClients() {
    ClientRecord zack = MakeClient("Zack", "Zoe", "555-0101", Today() + 3, "1");
    zack[Field::Ext] = "314";
    zack[Field::Action] = "Send the quote";
    ClientRecord elodie = MakeClient("Élodie", "Ann", "555-0102", Today() - 40, "1");
    elodie[Field::Ext] = "8";
    ClientRecord elena = MakeClient("Elena", "Bob", "555-0103", Today() - 2, "");  // flag off
    elena[Field::Ext] = "12";
    ClientRecord adam = MakeClient("adam", "Cy", "555-0104");
    adam[Field::Ext] = "2";
    Seed({zack, elodie, elena, adam});
  }
  std::vector<std::string> Column(int column) {
    std::vector<std::string> out;
    for (int r = 0; r < tk.RowCount(VT, MW::kList); ++r)
      out.push_back(tk.Cell(VT, MW::kList, r, column));
    return out;
  }
};

TEST_F(ListColumnsTest, HeaderMenuAddsAndRemovesColumnsAndTheChoiceIsRemembered) {
  SeedClients();
  RunMain([&](HeadlessToolkit& h) {
    // As designed: the five columns, the others hidden.
    EXPECT_EQ(h.ColumnOrder(VT, MW::kList),
              (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    for (int c = 0; c < MW::kColumnCount; ++c)
      EXPECT_EQ(h.ColumnShown(VT, MW::kList, c), c < 5) << c;

    h.AnswerPopup(MW::kColumnItem + MW::kFollowUpColumn);
    h.RightClickHeader(VT, MW::kList);
    const std::vector<MenuItem>& menu = h.PopupsShown().back();
    ASSERT_EQ(menu.size(), 13u);
    EXPECT_EQ(menu[5].caption, "Follow-up");
    EXPECT_EQ(menu[6].caption, "Action");
    EXPECT_FALSE(menu[0].enabled) << "the client's name always shows";
    EXPECT_TRUE(menu[4].checkable && menu[4].checked);
    EXPECT_TRUE(menu[5].checkable && !menu[5].checked);
    EXPECT_TRUE(h.ColumnShown(VT, MW::kList, MW::kFollowUpColumn));
    // The follow-up day, year-month-day, only while the follow-up is on.
    EXPECT_EQ(Column(MW::kFollowUpColumn),
              (std::vector<std::string>{"", "", FormatDay(Today() - 40), FormatDay(Today() + 3)}));

    h.AnswerPopup(MW::kColumnItem + 2);  // Phone off
    h.RightClickHeader(VT, MW::kList);
    h.AnswerPopup(MW::kColumnItem + MW::kActionColumn);
    h.RightClickHeader(VT, MW::kList);
    EXPECT_EQ(Column(MW::kActionColumn)[3], "Send the quote");
    // The user drags Action to the second place and widens Client.
    h.DragColumn(VT, MW::kList, MW::kActionColumn, 1);
    h.DragColumnWidth(VT, MW::kList, 0, 31.5);
    h.Close(VT);
  });
  EXPECT_EQ(Ini(MW::kColumnsSection, "Shown"), "0,6,1,3,4,5");
  EXPECT_EQ(Ini(MW::kColumnsSection, "Widths"), "31.5,17,10,6,12,11,20,22,12,14,6,8,11");

  RunMain([&](HeadlessToolkit& h) {
    EXPECT_FALSE(h.ColumnShown(VT, MW::kList, 2));
    EXPECT_TRUE(h.ColumnShown(VT, MW::kList, MW::kActionColumn));
    const std::vector<int> order = h.ColumnOrder(VT, MW::kList);
    EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 6),
              (std::vector<int>{0, 6, 1, 3, 4, 5}));
    EXPECT_DOUBLE_EQ(h.ColumnWidth(VT, MW::kList, 0), 31.5);
    EXPECT_DOUBLE_EQ(h.ColumnWidth(VT, MW::kList, 2), 10) << "a hidden column keeps its width";
    h.Close(VT);
  });
}

TEST_F(ListColumnsTest, FurtherColumnsShowWhatTheClientHoldsAndItsNewestContact) {
  ClientRecord acme = MakeClient("Acme", "Ann", "555-0101");
  acme[Field::Email] = "ann@acme.example";
  acme[Field::Mobile] = "0170 555 0101";
  acme[Field::City] = "Springfield";
  acme[Field::State] = "IL";
  acme[Field::Zip] = "62701";
  const std::vector<int> n = Seed({acme, MakeClient("Beta")});
  // Columns saved by an older version (seven of them) still read, the new ones hidden.
  SetIni(MW::kColumnsSection, "Shown", "0,1,2");
  SetIni(MW::kColumnsSection, "Widths", "20,17,10,6,12,11,20");
  RunMain([&](HeadlessToolkit& h) {
    for (int c = MW::kFirstMoreColumn; c < MW::kColumnCount; ++c)
      EXPECT_FALSE(h.ColumnShown(VT, MW::kList, c)) << c;
    EXPECT_EQ(h.Cell(VT, MW::kList, 0, MW::kFirstMoreColumn), "") << "read only when shown";
    for (int c = MW::kFirstMoreColumn; c < MW::kColumnCount; ++c) {
      h.AnswerPopup(MW::kColumnItem + c);
      h.RightClickHeader(VT, MW::kList);
    }
    EXPECT_EQ(h.PopupsShown().back()[MW::kLastActivityColumn].caption, "Last Activity");
    const std::vector<std::string> caps = {"E-mail", "Mobile", "City", "State", "Zip"};
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(h.ColumnCaption(VT, MW::kList, MW::kFirstMoreColumn + i), caps[i]);
    EXPECT_EQ(Column(MW::kFirstMoreColumn), (std::vector<std::string>{"ann@acme.example", ""}));
    EXPECT_EQ(Column(MW::kFirstMoreColumn + 4), (std::vector<std::string>{"62701", ""}));
    EXPECT_EQ(Column(MW::kLastActivityColumn), (std::vector<std::string>{"", ""}));
    // A call logged for Beta is its newest contact; a print is none.
    ASSERT_TRUE(program->history.Add(n[1], ActivityKind::Call, "Asked for a quote").ok());
    ASSERT_TRUE(program->history.Add(n[0], ActivityKind::Printed, "Report").ok());
    EXPECT_EQ(Column(MW::kLastActivityColumn), (std::vector<std::string>{"", FormatDay(Today())}));
    h.Close(VT);
  });
  EXPECT_EQ(Ini(MW::kColumnsSection, "Shown"), "0,1,2,7,8,9,10,11,12");
  RunMain([&](HeadlessToolkit& h) {  // shown from the start: filled at the first fill
    EXPECT_EQ(Column(MW::kFirstMoreColumn + 2), (std::vector<std::string>{"Springfield", ""}));
    h.Close(VT);
  });
}

TEST_F(ListColumnsTest, SortingByLanguageNumbersAndDatesKeepsTheStoredMeaning) {
  SeedClients();
  SetIni(MW::kColumnsSection, "Shown", "0,1,2,3,4,5,6");
  RunMain([&](HeadlessToolkit& h) {
    bool descending = true;
    EXPECT_EQ(h.SortIndicator(VT, MW::kList, descending), 0);
    EXPECT_FALSE(descending);
    EXPECT_EQ(Column(0), (std::vector<std::string>{"adam", "Elena", "Élodie", "Zack"}));

    h.ClickHeader(VT, MW::kList, 3);
    EXPECT_EQ(Column(3), (std::vector<std::string>{"2", "8", "12", "314"}));
    EXPECT_EQ(Ini("Sort", "SelCol"), "3");
    EXPECT_EQ(tk.StatusText(VT, MW::kStatus, 3), "\tSort: Ext");

    h.ClickHeader(VT, MW::kList, MW::kFollowUpColumn);
    h.ClickHeader(VT, MW::kList, MW::kFollowUpColumn);
    EXPECT_EQ(Column(MW::kFollowUpColumn),
              (std::vector<std::string>{FormatDay(Today() + 3), FormatDay(Today() - 40), "", ""}));
    EXPECT_EQ(h.SortIndicator(VT, MW::kList, descending), MW::kFollowUpColumn);
    EXPECT_TRUE(descending);
    h.Close(VT);
  });
  EXPECT_EQ(Ini("Sort", "SelCol"), "5");
  EXPECT_EQ(Ini("Sort", "LastOrder"), "255");
  EXPECT_EQ(Ini("Sort", "LastSort"), "Follow-up");
}

TEST_F(ListColumnsTest, KeysOfTheListAndTheContactForm) {
  SeedClients();
  RunMain([&](HeadlessToolkit& h) {
    // End and Home (Ctrl+End and Ctrl+Home arrive as the same keys) go to the last and first.
    EXPECT_EQ(h.PressKey(VT, MW::kList, key::kEnd), key::kNone);
    EXPECT_EQ(h.Selection(VT, MW::kList), std::vector<int>{3});
    h.PressKey(VT, MW::kList, key::kHome);
    EXPECT_EQ(h.Selection(VT, MW::kList), std::vector<int>{0});
    EXPECT_EQ(tk.StatusText(VT, MW::kStatus, 1), "\tSelected: 1");

    // Enter opens the selected client; Page Down steps on, Ctrl+S saves, Page Up at the first
    // client (no previous one) does nothing.
    h.OnForm(CD, [&](HeadlessToolkit& f) {
      EXPECT_EQ(f.Text(CD, CF::kClientBox), "adam");
      f.PressAccelerator(CD, "PGDN");
      EXPECT_EQ(f.Text(CD, CF::kClientBox), "Elena");
      f.PressAccelerator(CD, "PGUP");
      f.PressAccelerator(CD, "PGUP");
      EXPECT_EQ(f.Text(CD, CF::kClientBox), "adam");
      f.Type(CD, CF::kContactBox, "Cyrus");
      f.PressAccelerator(CD, "CTRL+S");
      EXPECT_FALSE(f.Enabled(CD, CF::kToolSave)) << "saved";
      f.Close(CD);
    });
    h.PressKey(VT, MW::kList, key::kEnter);
    EXPECT_EQ(tk.Cell(VT, MW::kList, 0, 1), "Cyrus");

    // Ctrl+E edits, Ctrl+N starts a new client, Ctrl+P prints.
    h.OnForm(CD, [&](HeadlessToolkit& f) {
      EXPECT_EQ(f.Text(CD, CF::kClientBox), "adam");
      f.Close(CD);
    });
    h.PressAccelerator(VT, "CTRL+E");
    h.OnForm(CD, [&](HeadlessToolkit& f) {
      EXPECT_EQ(f.Text(CD, CF::kClientBox), "");
      f.Close(CD);
    });
    h.PressAccelerator(VT, "CTRL+N");
    h.OnForm("PC", [&](HeadlessToolkit& f) { f.Close("PC"); });
    h.PressAccelerator(VT, "CTRL+P");

    // With two rows selected Ctrl+E does nothing, as the disabled Edit command.
    h.SelectRows(VT, MW::kList, {0, 1});
    h.PressAccelerator(VT, "CTRL+E");

    // Enter on the focused push button of a message box presses it: the question to delete
    // opens on "No, Keep Them", and Enter there keeps them.
    h.OnForm(kMsgBoxForm, [&](HeadlessToolkit& f) {
      const int focused = f.Focus(kMsgBoxForm);
      EXPECT_EQ(f.Text(kMsgBoxForm, focused), "No, Keep Them");
      f.PressKey(kMsgBoxForm, focused, key::kEnter);
      EXPECT_FALSE(f.IsOpen(kMsgBoxForm));
    });
    h.PressAccelerator(VT, "DEL");
    EXPECT_EQ(tk.RowCount(VT, MW::kList), 4);
    h.Close(VT);
  });
}

TEST_F(ListColumnsTest, EveryControlOfTheMainWindowHasANameForScreenReaders) {
  RunMain([&](HeadlessToolkit& h) {
    EXPECT_EQ(h.AccessibleName(VT, MW::kList), "Clients");
    EXPECT_FALSE(h.AccessibleDescription(VT, MW::kList).empty());
    EXPECT_EQ(h.AccessibleName(VT, MW::kFind), "Find clients");
    EXPECT_EQ(h.AccessibleName(VT, MW::kToolNew), "New");
    EXPECT_EQ(h.AccessibleDescription(VT, MW::kToolNew), "Add a new client");
    for (int id : h.ControlIds(VT)) EXPECT_FALSE(h.AccessibleName(VT, id).empty()) << id;
    h.Close(VT);
  });
}

}  // namespace
}  // namespace vt::test
