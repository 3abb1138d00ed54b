#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>

#include "msgbox/msgbox_form.h"
#include "shell/main_window.h"
#include "support/program_fixture.h"

namespace vt::test {
namespace {

constexpr const char* VT = "VT";
using MW = MainWindow;

class MainWindowTest : public ::testing::Test, public ProgramFixture {
 protected:
  std::string Status(int part) { return tk.StatusText(VT, MW::kStatus, part); }
};

TEST_F(MainWindowTest, EmptyStoreShowsZeroCountsAndDisablesListCommands) {
  RunMain([&](HeadlessToolkit& h) {
    EXPECT_EQ(h.Title(VT), "Ventaro");
    EXPECT_EQ(h.RowCount(VT, MW::kList), 0);
    EXPECT_EQ(Status(0), "\tClients: 0");
    EXPECT_EQ(Status(1), "\tSelected: 0");
    EXPECT_EQ(Status(2), "\tPast Due: 0");
    EXPECT_EQ(Status(3), "\tSort: Client");
    EXPECT_EQ(Status(4), "\t3.0.038 - 2009-02-26");
    EXPECT_FALSE(h.Enabled(VT, MW::kToolPrint));
    EXPECT_FALSE(h.Enabled(VT, MW::kMenuPrint));
    EXPECT_FALSE(h.Enabled(VT, MW::kToolEdit));
    EXPECT_FALSE(h.Enabled(VT, MW::kToolDelete));
    EXPECT_FALSE(h.Enabled(VT, MW::kMenuEmail));
    EXPECT_EQ(h.StatusParts(VT, MW::kStatus), (std::vector<int>{18, 18, 19, 20, 25}));
    h.Close(VT);
  });
  EXPECT_TRUE(std::filesystem::is_directory(folder.Path() / "Data"));
  EXPECT_TRUE(std::filesystem::is_directory(folder.Path() / "Backup"));
  EXPECT_TRUE(std::filesystem::exists(folder.Path() / "Data" / "Clients.db3"));
}

TEST_F(MainWindowTest, PastDueIsAFollowUpThatIsOnAndBeforeToday) {
  const int today = Today();
  Seed({MakeClient("Due Yesterday", "", "", today - 1, "1"),
        MakeClient("Due Today", "", "", today, "1"), MakeClient("No Date"),
        MakeClient("Next Week", "", "", today + 7, "1"),
        // The follow-up is off: the stored date stays, the client is not due.
        MakeClient("Off Last Month", "", "", today - 30, "0"),
        MakeClient("Unflagged", "", "", today - 2, "")});
  RunMain([&](HeadlessToolkit& h) {
    EXPECT_EQ(h.RowTexts(VT, MW::kList),
              (std::vector<std::string>{"Due Today", "Due Yesterday", "Next Week", "No Date",
                                        "Off Last Month", "Unflagged"}));
    std::vector<int32_t> values = h.RowValues(VT, MW::kList);
    for (int r : {0, 2, 3, 4, 5}) EXPECT_GT(values[r], 0) << r;
    EXPECT_LT(values[1], 0);
    EXPECT_EQ(Status(2), "\tPast Due: 1");
    h.DrawRows(VT, MW::kList);
    EXPECT_EQ(h.RowColors(VT, MW::kList, 1).back, color::kPastDue);
    for (int r : {0, 4, 5}) EXPECT_EQ(h.RowColors(VT, MW::kList, r).back, -1) << r;
    h.Close(VT);
  });
}

// The list follows the store's change notice: a client changed anywhere changes its own row
// (the selection stays, the order and the counts follow); new and deleted clients come and go.
TEST_F(MainWindowTest, TheListFollowsEveryChangeOfTheStore) {
  const int today = Today();
  const std::vector<int> n =
      Seed({MakeClient("Acme", "Ann"), MakeClient("Beta", "Bob"), MakeClient("Cobalt", "Cy")});
  RunMain([&](HeadlessToolkit& h) {
    ClientStore& store = program->store;
    h.SelectRows(VT, MW::kList, {1});
    ClientRecord beta = MakeClient("Zeta", "Bea", "", today - 1, "1");
    ASSERT_TRUE(store.SaveClient(beta, true, n[1]).saved);
    EXPECT_EQ(h.RowTexts(VT, MW::kList), (std::vector<std::string>{"Acme", "Cobalt", "Zeta"}));
    EXPECT_EQ(h.Cell(VT, MW::kList, 2, 1), "Bea");
    EXPECT_LT(h.RowValue(VT, MW::kList, 2), 0);  // past due now
    EXPECT_EQ(h.SelectedCount(VT, MW::kList), 1);
    EXPECT_EQ(h.NextSelected(VT, MW::kList, -1), 2);
    EXPECT_EQ(Status(2), "\tPast Due: 1");

    // With a find on, a changed client is found, or no longer found, by what it now holds.
    h.Type(VT, MW::kFind, "bea");
    EXPECT_EQ(h.RowTexts(VT, MW::kList), std::vector<std::string>{"Zeta"});
    ClientRecord cobalt = MakeClient("Cobalt", "Beatrix");
    ASSERT_TRUE(store.SaveClient(cobalt, true, n[2]).saved);
    EXPECT_EQ(h.RowTexts(VT, MW::kList), (std::vector<std::string>{"Cobalt", "Zeta"}));
    h.Type(VT, MW::kFind, "");

    // New and deleted clients are rows added and taken, each in its place: the selected row
    // stays selected (a fill would lose it), a find on shows only what it finds, and the
    // count leaves out the deleted.
    h.SelectRows(VT, MW::kList, {1});  // Cobalt
    const int delta = store.SaveClient(MakeClient("Delta"), false, 0).recNum;
    ASSERT_EQ(store.DeleteClient(n[0]), SQLITE_OK);
    EXPECT_EQ(h.RowTexts(VT, MW::kList), (std::vector<std::string>{"Cobalt", "Delta", "Zeta"}));
    EXPECT_EQ(h.SelectedRows(VT, MW::kList), std::vector<int>{0});
    EXPECT_EQ(Status(0), "\tClients: 3");
    h.Type(VT, MW::kFind, "d");
    ASSERT_TRUE(store.SaveClient(MakeClient("Dune"), false, 0).saved);
    ASSERT_TRUE(store.SaveClient(MakeClient("Echo"), false, 0).saved);
    ASSERT_EQ(store.DeleteClient(delta), SQLITE_OK);
    EXPECT_EQ(h.RowTexts(VT, MW::kList), std::vector<std::string>{"Dune"});
    EXPECT_EQ(Status(0), "\tClients: 1 of 4");
    h.Type(VT, MW::kFind, "");
    // Sorted the other way, a renamed client moves to its place in that order.
    h.ClickHeader(VT, MW::kList, 0);
    ASSERT_EQ(h.RowTexts(VT, MW::kList),
              (std::vector<std::string>{"Zeta", "Echo", "Dune", "Cobalt"}));
    ASSERT_TRUE(store.SaveClient(MakeClient("Able"), true, n[1]).saved);
    EXPECT_EQ(h.RowTexts(VT, MW::kList),
              (std::vector<std::string>{"Echo", "Dune", "Cobalt", "Able"}));
    h.Close(VT);
  });
}

TEST_F(MainWindowTest, HeaderClicksSortAndTheSortSurvivesARestart) {
  Seed({MakeClient("Acme", "Zed", "555-0300"), MakeClient("beta", "Amy", "555-0100"),
        MakeClient("Cobalt", "Max", "555-0200")});
  RunMain([&](HeadlessToolkit& h) {
    h.ClickHeader(VT, MW::kList, 2);
    EXPECT_EQ(h.RowTexts(VT, MW::kList), (std::vector<std::string>{"beta", "Cobalt", "Acme"}));
    h.ClickHeader(VT, MW::kList, 2);
    EXPECT_EQ(h.RowTexts(VT, MW::kList), (std::vector<std::string>{"Acme", "Cobalt", "beta"}));
    EXPECT_EQ(Status(3), "\tSort: Phone");
    h.Close(VT);
  });
  EXPECT_EQ(Ini("Sort", "SelCol"), "2");
  EXPECT_EQ(Ini("Sort", "LastOrder"), "255");
  RunMain([&](HeadlessToolkit& h) {
    EXPECT_EQ(h.RowTexts(VT, MW::kList), (std::vector<std::string>{"Acme", "Cobalt", "beta"}));
    EXPECT_EQ(Status(3), "\tSort: Phone");
    h.Close(VT);
  });
}

TEST_F(MainWindowTest, SelectionDrivesCommandsAndTooltips) {
  Seed({MakeClient("Acme"), MakeClient("Beta"), MakeClient("Cobalt")});
  RunMain([&](HeadlessToolkit& h) {
    h.SelectRows(VT, MW::kList, {0, 1});
    EXPECT_EQ(Status(1), "\tSelected: 2");
    EXPECT_FALSE(h.Enabled(VT, MW::kToolEdit));
    EXPECT_FALSE(h.Enabled(VT, MW::kMenuEdit));
    EXPECT_TRUE(h.Enabled(VT, MW::kToolDelete));
    EXPECT_TRUE(h.Enabled(VT, MW::kMenuDelete));
    EXPECT_EQ(h.RequestTooltip(VT, MW::kToolDelete), "Delete the selected clients");
    h.SelectRows(VT, MW::kList, {2});
    EXPECT_EQ(h.RequestTooltip(VT, MW::kToolDelete), "Delete the selected client");
    EXPECT_EQ(h.RequestTooltip(VT, MW::kList), "Right-click for options");

    h.AnswerPopup(MW::kPopupSelectAll);
    h.RightClick(VT, MW::kList);
    EXPECT_EQ(h.Selection(VT, MW::kList), (std::vector<int>{0, 1, 2}));
    h.AnswerPopup(MW::kPopupUnselectAll);
    h.RightClick(VT, MW::kList);
    EXPECT_TRUE(h.Selection(VT, MW::kList).empty());
    // "&Delete Clients" is offered disabled without a selection.
    h.AnswerPopup(0);
    h.RightClick(VT, MW::kList);
    const auto& popup = h.PopupsShown().back();
    EXPECT_EQ(popup.back().caption, "&Delete Clients");
    EXPECT_FALSE(popup.back().enabled);
    h.Close(VT);
  });
}

TEST_F(MainWindowTest, DeletingAsksAndRemovesTheSelectedClients) {
  Seed({MakeClient("Acme"), MakeClient("Beta"), MakeClient("Cobalt"), MakeClient("Delta")});
  RunMain([&](HeadlessToolkit& h) {
    // Declined: nothing goes.
    h.SelectRows(VT, MW::kList, {1});
    AnswerMsgBox(h, 2);
    h.Click(VT, MW::kToolDelete);
    EXPECT_EQ(h.RowCount(VT, MW::kList), 4);

    // Escape keeps them too.
    AnswerMsgBox(h, 99);
    h.PressAccelerator(VT, "DEL");
    EXPECT_EQ(h.RowCount(VT, MW::kList), 4);

    ShownMsgBox shown;
    h.SelectRows(VT, MW::kList, {0, 1, 3});
    AnswerMsgBox(h, 1, &shown);
    h.Click(VT, MW::kToolDelete);
    EXPECT_EQ(shown.title, "Delete Selected Clients");
    EXPECT_EQ(shown.message, "Delete 3 clients?");
    EXPECT_EQ(shown.detail, "(They go to the trash: Undo Delete brings them back.)");
    EXPECT_EQ(shown.buttons, (std::vector<std::string>{"&Yes, Delete Them", "No, Keep Them"}));
    EXPECT_EQ(shown.focus, 2);
    EXPECT_EQ(h.RowTexts(VT, MW::kList), (std::vector<std::string>{"Cobalt"}));
    EXPECT_EQ(Status(0), "\tClients: 1");
    EXPECT_EQ(Status(1), "\tSelected: 0");

    h.SelectRows(VT, MW::kList, {0});
    AnswerMsgBox(h, 1, &shown);
    h.PressAccelerator(VT, "DEL");
    EXPECT_EQ(shown.title, "Delete Selected Client");
    EXPECT_EQ(shown.message, "Delete Cobalt?");
    EXPECT_EQ(shown.detail, "(It goes to the trash: Undo Delete brings it back.)");
    EXPECT_EQ(shown.buttons, (std::vector<std::string>{"&Yes, Delete It", "No, Keep It"}));
    EXPECT_EQ(h.RowCount(VT, MW::kList), 0);
    h.Close(VT);
  });
}

// A name with a line break is asked about on one line, ending in its "?".
TEST_F(MainWindowTest, TheDeleteQuestionShowsANameWithALineBreakOnOneLine) {
  Seed({MakeClient("Evil1\r\nEvil2")});
  RunMain([&](HeadlessToolkit& h) {
    h.SelectRows(VT, MW::kList, {0});
    ShownMsgBox shown;
    AnswerMsgBox(h, 2, &shown);  // keep it
    h.Click(VT, MW::kToolDelete);
    EXPECT_EQ(shown.message, "Delete Evil1 Evil2?");
    EXPECT_EQ(h.RowCount(VT, MW::kList), 1);
    h.Close(VT);
  });
}

TEST_F(MainWindowTest, RightClickActsOnTheRowPointedAt) {
  Seed({MakeClient("Acme Supplies"), MakeClient("Beta"), MakeClient("Cobalt {West} | East"),
        MakeClient("Delta")});
  RunMain([&](HeadlessToolkit& h) {
    // Acme is selected (and may be scrolled out of sight); the user points at Cobalt.
    h.SelectRows(VT, MW::kList, {0});
    ShownMsgBox shown;
    AnswerMsgBox(h, 1, &shown);
    h.AnswerPopup(MW::kPopupDelete);
    h.RightClick(VT, MW::kList, 2);
    EXPECT_EQ(shown.message, "Delete Cobalt {West} | East?");  // whole: no markup breaks it
    EXPECT_EQ(h.RowTexts(VT, MW::kList),
              (std::vector<std::string>{"Acme Supplies", "Beta", "Delta"}));

    // A press on a row of the selection keeps the whole selection.
    h.SelectRows(VT, MW::kList, {0, 2});
    AnswerMsgBox(h, 2, &shown);
    h.AnswerPopup(MW::kPopupDelete);
    h.RightClick(VT, MW::kList, 2);
    EXPECT_EQ(shown.message, "Delete 2 clients?");
    EXPECT_EQ(h.Selection(VT, MW::kList), (std::vector<int>{0, 2}));

    // A press on another row selects it alone, and the status bar follows.
    h.AnswerPopup(0);
    h.RightClick(VT, MW::kList, 1);
    EXPECT_EQ(h.Selection(VT, MW::kList), (std::vector<int>{1}));
    EXPECT_EQ(Status(1), "\tSelected: 1");
    AnswerMsgBox(h, 1, &shown);
    h.AnswerPopup(MW::kPopupDelete);
    h.RightClick(VT, MW::kList, 0);
    EXPECT_EQ(shown.message, "Delete Acme Supplies?");
    EXPECT_EQ(h.RowTexts(VT, MW::kList), (std::vector<std::string>{"Beta", "Delta"}));

    // Below the last row nothing is pointed at: the selection goes and so does Delete.
    h.SelectRows(VT, MW::kList, {1});
    h.AnswerPopup(0);
    h.RightClick(VT, MW::kList);
    EXPECT_TRUE(h.Selection(VT, MW::kList).empty());
    EXPECT_FALSE(h.PopupsShown().back().back().enabled);
    h.Close(VT);
  });
}

TEST_F(MainWindowTest, ExitQuestionAndWindowPlace) {
  SetIni("Options", "AsktoExit", "1");
  RunMain([&](HeadlessToolkit& h) {
    ShownMsgBox shown;
    AnswerMsgBox(h, 2, &shown);
    EXPECT_FALSE(h.Close(VT));
    EXPECT_EQ(shown.title, "Exit Ventaro?");
    EXPECT_EQ(shown.focus, 2);
    EXPECT_EQ(Ini("VT", "LastCol"), "");  // nothing written while the window stays
    // Escape and the question's own close box are no consent to exit either.
    AnswerMsgBox(h, 99);
    EXPECT_FALSE(h.Close(VT));
    h.OnForm(MsgBox::kForm, [](HeadlessToolkit& box) { box.Close(MsgBox::kForm); });
    h.Click(VT, MW::kToolExit);
    EXPECT_TRUE(h.IsOpen(VT));
    EXPECT_EQ(Ini("VT", "LastCol"), "");
    AnswerMsgBox(h, 1);
    EXPECT_TRUE(h.Close(VT));
  });
  EXPECT_NE(Ini("VT", "LastCol"), "");
  EXPECT_EQ(Ini("VT", "FormWid"), "88");
  EXPECT_EQ(Ini("VT", "FormHgt"), "23");

  SetIni("Options", "AsktoExit", "0");
  RunMain([&](HeadlessToolkit& h) { EXPECT_TRUE(h.Close(VT)); });
}

TEST_F(MainWindowTest, TheWindowGrowsTheListTakesTheRoomAndTheSizeComesBackOnItsScreen) {
  // Two screens side by side; the window was last on the second one.
  tk.SetScreens({{0, 0, 1024, 768}, {1024, 0, 1920, 1080}});
  RunMain([&](HeadlessToolkit& h) {
    EXPECT_TRUE(h.FormFlags(VT) & form::kResizable);
    const CellRect list = h.ControlRect(VT, MW::kList);
    h.UserResize(VT, 60, 20);  // never below the design
    EXPECT_DOUBLE_EQ(h.FormRect(VT).width, 88);
    EXPECT_DOUBLE_EQ(h.FormRect(VT).height, 23);
    h.UserResize(VT, 120, 40);
    const CellRect grown = h.ControlRect(VT, MW::kList);
    EXPECT_DOUBLE_EQ(grown.col, list.col);
    EXPECT_DOUBLE_EQ(grown.row, list.row);
    EXPECT_DOUBLE_EQ(grown.width, list.width + 32);  // 120 - 88
    EXPECT_DOUBLE_EQ(grown.height, list.height + 17);
    h.MoveForm(VT, 140, 5);  // on the second screen
    h.Close(VT);
  });
  EXPECT_EQ(Ini("VT", "FormWid"), "120");
  EXPECT_EQ(Ini("VT", "FormHgt"), "40");
  EXPECT_EQ(Ini("VT", "LastCol"), "140");
  EXPECT_EQ(Ini("VT", "LastRow"), "5");
  RunMain([&](HeadlessToolkit& h) {
    EXPECT_DOUBLE_EQ(h.FormRect(VT).width, 120);
    EXPECT_DOUBLE_EQ(h.FormRect(VT).height, 40);
    EXPECT_DOUBLE_EQ(h.FormRect(VT).col, 140) << "kept on the second screen";
    EXPECT_DOUBLE_EQ(h.FormRect(VT).row, 5);
    h.Close(VT);
  });
  // The second screen is gone: the window comes back onto the first, at a size that fits it.
  tk.SetScreens({{0, 0, 1024, 768}});
  RunMain([&](HeadlessToolkit& h) {
    const CellRect r = h.FormRect(VT);
    EXPECT_DOUBLE_EQ(r.width, 120);
    EXPECT_LE(r.col * 8 + r.width * 8, 1024);
    EXPECT_LE(r.row * 16 + r.height * 16, 768);
    EXPECT_GE(r.col, 0);
    h.Close(VT);
  });
}

TEST_F(MainWindowTest, AMaximisedWindowComesBackMaximisedOverItsNormalPlace) {
  RunMain([&](HeadlessToolkit& h) {
    h.UserResize(VT, 100, 30);
    h.MoveForm(VT, 10, 4);
    h.SetMaximized(VT, true);
    h.Close(VT);
  });
  EXPECT_EQ(Ini("Maximized", "VT"), "1");
  EXPECT_EQ(Ini("VT", "FormWid"), "100");  // the size it goes back to
  RunMain([&](HeadlessToolkit& h) {
    EXPECT_TRUE(h.Maximized(VT));
    EXPECT_DOUBLE_EQ(h.FormRect(VT).width, 100);
    EXPECT_DOUBLE_EQ(h.FormRect(VT).height, 30);
    EXPECT_DOUBLE_EQ(h.FormRect(VT).col, 10);
    h.SetMaximized(VT, false);  // un-maximised by the user
    h.Close(VT);
  });
  EXPECT_EQ(Ini("Maximized", "VT"), "0");
  RunMain([&](HeadlessToolkit& h) {
    EXPECT_FALSE(h.Maximized(VT));
    EXPECT_DOUBLE_EQ(h.FormRect(VT).height, 30);  // no height lost from start to start
    h.Close(VT);
  });
}

TEST_F(MainWindowTest, TitleCarriesTheUserName) {
  struct Case {
    std::string name, title;
  };
  for (const Case& c :
       {Case{"James", "James' Ventaro"}, Case{"Ann", "Ann's Ventaro"}, Case{"", "Ventaro"}}) {
    SetIni("User", "Name", c.name);
    RunMain([&](HeadlessToolkit& h) {
      EXPECT_EQ(h.Title(VT), c.title) << c.name;
      h.Close(VT);
    });
  }
}

TEST_F(MainWindowTest, HelpCommands) {
  RunMain([&](HeadlessToolkit& h) {
    h.PressAccelerator(VT, "F1");
    h.Click(VT, MW::kToolHelp);
    h.Click(VT, MW::kMenuHelpIndex);
    h.Close(VT);
  });
  ASSERT_EQ(help.shown.size(), 3u);
  EXPECT_EQ(help.shown[0].what, "topic");
  EXPECT_EQ(help.shown[0].context, 100);
  EXPECT_EQ(help.shown[1].what, "contents");
  EXPECT_EQ(help.shown[2].what, "index");
}

// Alt and a letter reach one command: within the menu bar and within each menu, every item
// has its own access key.
TEST_F(MainWindowTest, EveryMenuItemHasAnAccessKeyOfItsOwn) {
  auto accessKey = [](const std::string& caption) {
    const size_t amp = caption.find('&');
    return amp + 1 < caption.size() ? static_cast<char>(std::tolower(caption[amp + 1])) : '\0';
  };
  RunMain([&](HeadlessToolkit& h) {
    std::map<char, std::string> bar;
    for (const Menu& menu : h.Menus(VT)) {
      EXPECT_TRUE(bar.emplace(accessKey(menu.caption), menu.caption).second) << menu.caption;
      std::map<char, std::string> seen;
      for (const MenuItem& item : menu.items) {
        if (item.caption == "-") continue;
        const char key = accessKey(item.caption);
        EXPECT_NE(key, '\0') << item.caption;
        const auto [at, fresh] = seen.emplace(key, item.caption);
        EXPECT_TRUE(fresh) << item.caption << " shares its key with " << at->second;
      }
    }
    h.Close(VT);
  });
}

TEST_F(MainWindowTest, AFileNamedDataLeavesTheProgramWithoutADatabase) {
  std::ofstream(folder.File("Data")) << "not a folder";
  RunMain([&](HeadlessToolkit& h) {
    EXPECT_EQ(h.RowCount(VT, MW::kList), 0);
    h.Close(VT);
  });
  bool sawNoDatabase = false;
  for (const auto& m : tk.MessageBoxes()) sawNoDatabase |= m.text == "No database.";
  EXPECT_TRUE(sawNoDatabase);
}

}  // namespace
}  // namespace vt::test
