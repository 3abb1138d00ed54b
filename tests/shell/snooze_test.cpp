// The snooze of the main list's context menu: the selected clients' follow-ups move with their
// history lines, and the list follows the store's change notice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agenda/agenda_form.h"
#include "core/activity_store.h"
#include "core/day_serial.h"
#include "shell/main_window.h"
#include "support/program_fixture.h"
#include "support/recording_messages.h"

namespace vt::test {
namespace {

constexpr const char* VT = "VT";
using MW = MainWindow;
using AF = AgendaForm;

class ListSnoozeTest : public ::testing::Test, public ProgramFixture {
 protected:
  ClientRecord Stored(int recNum) {
    RecordingMessages messages;
    ClientStore store;
    EXPECT_TRUE(store.Open(folder.Str() + "Data/Clients.db3"));
    ClientRecord rec;
    EXPECT_TRUE(store.ReadClient(recNum, rec).ok());
    return rec;
  }
  std::vector<std::string> History(int recNum) {
    RecordingMessages messages;
    ClientStore store;
    EXPECT_TRUE(store.Open(folder.Str() + "Data/Clients.db3"));
    ActivityStore history(store, clock);
    std::vector<Activity> entries;
    EXPECT_TRUE(history.ForClient(recNum, entries).ok());
    std::vector<std::string> texts;
    for (const Activity& a : entries) texts.push_back(a.text);
    return texts;
  }
};

TEST_F(ListSnoozeTest, TheContextMenuSnoozesTheSelectedClientsAndTheListFollows) {
  // Sorted by name: Acme (past due), Beta (no follow-up), Cora (due today).
  const std::vector<int> ids = Seed({MakeClient("Acme", "", "", Today() - 2, "1"),
                                     MakeClient("Beta"), MakeClient("Cora", "", "", Today(), "1")});
  RunMain([&](HeadlessToolkit& h) {
    EXPECT_EQ(h.StatusText(VT, MW::kStatus, 2), "\tPast Due: 1");
    h.SelectRows(VT, MW::kList, {0, 1, 2});
    h.AnswerPopup(MW::kPopupSnooze + AF::kMenuNextMonth);
    h.RightClick(VT, MW::kList, 0);
    const std::vector<MenuItem>& menu = h.PopupsShown().back();
    std::vector<std::string> captions;
    for (const MenuItem& item : menu) captions.push_back(item.caption);
    EXPECT_EQ(captions, (std::vector<std::string>{"&Select All", "&Unselect All", "-", "&Log...",
                                                  "Snooze to &Tomorrow", "Snooze to &Next Week",
                                                  "Snooze to Next &Month", "Snooze to a D&ate…",
                                                  "-", "&Print Clients", "&Delete Clients"}));
    // The rows show the new dates, and nothing is past due any more.
    EXPECT_EQ(h.Cell(VT, MW::kList, 0, MW::kFollowUpColumn), "2026-07-15");
    EXPECT_EQ(h.Cell(VT, MW::kList, 2, MW::kFollowUpColumn), "2026-07-15");
    EXPECT_EQ(h.StatusText(VT, MW::kStatus, 2), "\tPast Due: 0");
    EXPECT_TRUE(h.MessageBoxes().empty());

    // A client without a follow-up alone: nothing to snooze, and the box says so.
    h.SelectRows(VT, MW::kList, {1});
    h.AnswerPopup(MW::kPopupSnooze + AF::kMenuTomorrow);
    h.RightClick(VT, MW::kList, 1);
    ASSERT_EQ(h.MessageBoxes().size(), 1u);
    EXPECT_EQ(h.MessageBoxes()[0].title, "Snooze Follow-up");
    h.Close(VT);
  });
  EXPECT_EQ(Stored(ids[0])[Field::FollowDate], std::to_string(DayToSerial(7, 15, 2026)));
  EXPECT_EQ(Stored(ids[1])[Field::FollowFlag], "");
  EXPECT_EQ(History(ids[0]),
            (std::vector<std::string>{"Follow-up moved from 2026-06-13 to 2026-07-15"}));
  EXPECT_TRUE(History(ids[1]).empty());
  ExpectAllAnswersUsed(tk);
}

}  // namespace
}  // namespace vt::test
