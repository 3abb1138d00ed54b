#include "trash/trash_form.h"

#include <gtest/gtest.h>

#include "shell/main_window.h"
#include "support/program_fixture.h"

namespace vt::test {
namespace {

constexpr const char* VT = "VT";
constexpr const char* DT = "DT";
using MW = MainWindow;
using TF = TrashForm;

class TrashFormTest : public ::testing::Test, public ProgramFixture {
 protected:
  std::string Status(int part) { return tk.StatusText(VT, MW::kStatus, part); }
  void Delete(HeadlessToolkit& h, const std::vector<int>& rows) {
    h.SelectRows(VT, MW::kList, rows);
    AnswerMsgBox(h, 1);
    h.Click(VT, MW::kToolDelete);
  }
  // Opens the window of deleted clients from the Tools menu and plays `script` on it.
  void OnTrash(HeadlessToolkit& h, HeadlessToolkit::Script script) {
    h.OnForm(DT, [script](HeadlessToolkit& t) {
      script(t);
      if (t.IsOpen(DT)) t.Click(DT, TF::kClose);
    });
    h.Click(VT, MW::kMenuTrash);
  }
};

TEST_F(TrashFormTest, UndoBringsBackTheLastDeleteTogetherAndIsThenOff) {
  ClientRecord acme = MakeClient("Acme", "Ann", "555-0100");
  acme[Field::Notes] = "long notes";
  Seed({acme, MakeClient("Beta"), MakeClient("Cobalt"), MakeClient("Delta")});
  RunMain([&](HeadlessToolkit& h) {
    EXPECT_FALSE(h.Enabled(VT, MW::kMenuUndoDelete));
    h.PressAccelerator(VT, "CTRL+Z");  // nothing to undo: nothing happens
    EXPECT_EQ(h.RowCount(VT, MW::kList), 4);

    Delete(h, {3});
    Delete(h, {0, 2});
    EXPECT_EQ(h.RowTexts(VT, MW::kList), (std::vector<std::string>{"Beta"}));
    EXPECT_EQ(Status(0), "\tClients: 1");
    EXPECT_TRUE(h.Enabled(VT, MW::kMenuUndoDelete));

    // Only the last delete comes back, both of its clients, selected.
    h.PressAccelerator(VT, "CTRL+Z");
    EXPECT_EQ(h.RowTexts(VT, MW::kList), (std::vector<std::string>{"Acme", "Beta", "Cobalt"}));
    EXPECT_EQ(h.Selection(VT, MW::kList), (std::vector<int>{0, 2}));
    EXPECT_EQ(Status(0), "\tClients: 3");
    EXPECT_EQ(Status(1), "\tSelected: 2");
    EXPECT_FALSE(h.Enabled(VT, MW::kMenuUndoDelete));
    ClientRecord back;
    ASSERT_TRUE(program->store.ReadClient(1, back).ok());
    EXPECT_EQ(back.values, acme.values);

    // Delta stays among the deleted clients; the menu item undoes as the key does.
    Delete(h, {1});
    h.Click(VT, MW::kMenuUndoDelete);
    EXPECT_EQ(h.RowTexts(VT, MW::kList), (std::vector<std::string>{"Acme", "Beta", "Cobalt"}));
    OnTrash(h, [](HeadlessToolkit& t) {
      EXPECT_EQ(t.RowTexts(DT, TF::kList), (std::vector<std::string>{"Delta"}));
    });
    EXPECT_TRUE(h.MessageBoxes().empty());
    h.Close(VT);
  });
}

TEST_F(TrashFormTest, TheWindowRestoresUnderAFreeNameDeletesForGoodAndEmpties) {
  Seed({MakeClient("Acme", "Ann"), MakeClient("Beta", "Bo"), MakeClient("Cobalt"),
        MakeClient("Delta")});
  clock.Set({2026, 6, 15, 10, 0, 0});
  RunMain([&](HeadlessToolkit& h) {
    EXPECT_TRUE(h.Enabled(VT, MW::kMenuTrash));
    Delete(h, {0});  // Acme at 10:00
    clock.Set({2026, 6, 15, 11, 30, 0});
    Delete(h, {0, 1, 2});  // the rest at 11:30
    // A new Acme is made meanwhile.
    ClientRecord other = MakeClient("ACME");
    ASSERT_TRUE(program->store.SaveClient(other, false, 0).saved);

    OnTrash(h, [&](HeadlessToolkit& t) {
      EXPECT_EQ(t.Title(DT), "Deleted Clients");
      EXPECT_EQ(t.Text(DT, TF::kKeepLabel),
                "Deleted clients are kept for 30 days, then removed for good:");
      ASSERT_EQ(t.RowCount(DT, TF::kList), 4);
      const auto rows = t.Rows(DT, TF::kList);
      EXPECT_EQ(rows.back(), (std::vector<std::string>{"Acme", "Ann", "2026-06-15 10:00"}));
      EXPECT_EQ(rows.front()[2], "2026-06-15 11:30");
      EXPECT_FALSE(t.Enabled(DT, TF::kRestore));
      EXPECT_FALSE(t.Enabled(DT, TF::kDeleteForGood));
      EXPECT_TRUE(t.Enabled(DT, TF::kEmpty));

      // Acme and Beta come back; Acme's name is taken.
      std::vector<int> chosen;
      for (int r = 0; r < 4; ++r)
        if (rows[static_cast<size_t>(r)][0] == "Acme" || rows[static_cast<size_t>(r)][0] == "Beta")
          chosen.push_back(r);
      t.SelectRows(DT, TF::kList, chosen);
      EXPECT_TRUE(t.Enabled(DT, TF::kRestore));
      t.Click(DT, TF::kRestore);
      ASSERT_FALSE(t.MessageBoxes().empty());
      EXPECT_EQ(t.MessageBoxes().back().text,
                "Another client has this name now, so the deleted client came back under a new "
                "name:\n\"Acme\" came back as \"Acme (restored)\"");
      // The newest delete first; within one delete, the last client moved first.
      EXPECT_EQ(t.RowTexts(DT, TF::kList), (std::vector<std::string>{"Delta", "Cobalt"}));
      // The main list follows at once.
      EXPECT_EQ(t.RowTexts(VT, MW::kList),
                (std::vector<std::string>{"ACME", "Acme (restored)", "Beta"}));

      // Delete Permanently asks; No keeps, Yes removes.
      t.SelectRows(DT, TF::kList, {0});
      ShownMsgBox shown;
      AnswerMsgBox(t, 2, &shown);
      t.Click(DT, TF::kDeleteForGood);
      EXPECT_EQ(shown.title, "Delete Permanently");
      EXPECT_EQ(shown.message, "Delete Delta permanently?");
      EXPECT_EQ(shown.focus, 2);
      EXPECT_EQ(t.RowCount(DT, TF::kList), 2);
      AnswerMsgBox(t, 1);
      t.PressKey(DT, TF::kList, key::kDelete);
      EXPECT_EQ(t.RowTexts(DT, TF::kList), (std::vector<std::string>{"Cobalt"}));

      AnswerMsgBox(t, 1, &shown);
      t.Click(DT, TF::kEmpty);
      EXPECT_EQ(shown.message, "Delete all 1 client in the trash permanently?");
      EXPECT_EQ(shown.detail, "(The client's details, notes and history are lost for good.)");
      EXPECT_EQ(t.RowCount(DT, TF::kList), 0);
      EXPECT_FALSE(t.Enabled(DT, TF::kEmpty));
    });
    // The last delete is gone from the trash: nothing to undo.
    EXPECT_FALSE(h.Enabled(VT, MW::kMenuUndoDelete));
    EXPECT_EQ(Status(0), "\tClients: 3");
    h.Close(VT);
  });
}

TEST_F(TrashFormTest, StartUpRemovesWhatIsOlderThanTheKeepPeriod) {
  Seed({MakeClient("Acme"), MakeClient("Beta")});
  RunMain([&](HeadlessToolkit& h) {
    Delete(h, {0});
    clock.Set({2026, 7, 1, 12, 0, 0});
    Delete(h, {0});
    h.Close(VT);
  });
  auto trashRows = [&] {
    std::vector<std::string> names;
    RunMain([&](HeadlessToolkit& h) {
      OnTrash(h, [&](HeadlessToolkit& t) { names = t.RowTexts(DT, TF::kList); });
      h.Close(VT);
    });
    return names;
  };
  // 31 days after the first delete: with 45 days both stay, with the default 30 Acme goes.
  clock.Set({2026, 7, 16, 12, 0, 0});
  SetIni("Trash", "KeepDays", "45");
  EXPECT_EQ(trashRows(), (std::vector<std::string>{"Beta", "Acme"}));
  SetIni("Trash", "KeepDays", "0");
  EXPECT_EQ(trashRows(), (std::vector<std::string>{"Beta"}));
}

}  // namespace
}  // namespace vt::test
