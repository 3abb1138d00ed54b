// What the program does when the client store or the settings file fail under it: another
// program holding the database, a client that cannot be read, a settings file that cannot be
// written, and one reading of a stored follow-up date everywhere it is used.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "contact/contact_form.h"
#include "contact/contact_state.h"
#include "core/day_serial.h"
#include "followup/followup_scan.h"
#include "msgbox/msgbox_form.h"
#include "print/report.h"
#include "shell/main_window.h"
#include "support/program_fixture.h"
#include "support/recording_messages.h"
#include "support/store_access.h"

namespace vt::test {
namespace {

constexpr const char* VT = "VT";
constexpr const char* CD = "CD";
using MW = MainWindow;
using CF = ContactForm;

// Another program's connection to the client database, holding a lock until released.
class OtherConnection {
 public:
  explicit OtherConnection(const std::string& path) {
    EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
  }
  ~OtherConnection() {
    Release();
    sqlite3_close(db_);
  }
  OtherConnection(const OtherConnection&) = delete;
  OtherConnection& operator=(const OtherConnection&) = delete;

  // A reader inside a transaction: the program can change rows but cannot commit.
  void HoldReadLock() {
    Exec("BEGIN");
    Exec("SELECT count(*) FROM Clients");
  }
  // A writer's exclusive lock: the program can neither read nor write.
  void HoldExclusiveLock() { Exec("BEGIN EXCLUSIVE"); }
  void Release() {
    if (sqlite3_get_autocommit(db_) == 0) Exec("ROLLBACK");
  }
  void Exec(const std::string& sql) {
    EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_, "SELECT Client FROM Clients ORDER BY Client", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
      names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return names;
  }

 private:
  sqlite3* db_ = nullptr;
};

class StoreSafetyTest : public ::testing::Test, public ProgramFixture {
 protected:
  std::string DbPath() const { return folder.File("Data/Clients.db3"); }
  // The program need not wait the full busy time for a lock that will not go.
  void ShortBusyWait() { sqlite3_busy_timeout(test::StoreHandle(program->store), 20); }
  std::vector<std::string> BoxTexts(const std::string& title) const {
    std::vector<std::string> texts;
    for (const auto& m : tk.MessageBoxes())
      if (m.title == title) texts.push_back(m.text);
    return texts;
  }
};

// Another program holds the database locked when the program starts: the user is told so and
// may try again; an empty list never stands in for the clients.
TEST_F(StoreSafetyTest, ADatabaseLockedAtStartIsOfferedAgainOrTheProgramQuits) {
  Seed({MakeClient("Acme"), MakeClient("Beta")});
  for (const bool retry : {true, false}) {
    SCOPED_TRACE(retry ? "retry" : "quit");
    OtherConnection other(DbPath());
    other.HoldExclusiveLock();
    other.Exec("UPDATE Clients SET Contact = 'held' WHERE Client = 'Acme'");
    const size_t boxesBefore = tk.MessageBoxes().size();
    NewProgram().store.SetBusyTimeout(20);
    ShownMsgBox first, second;
    AnswerMsgBox(tk, 1, &first);  // retry while the lock is still held: asked again
    if (retry) {
      tk.OnForm(MsgBox::kForm, [&](HeadlessToolkit& h) {
        second.title = h.Title(MsgBox::kForm);
        other.Release();
        h.Click(MsgBox::kForm, msgbox::kButtonBase + 1);
      });
    } else {
      AnswerMsgBox(tk, 2, &second);
    }
    bool listShown = false;
    if (retry) {
      tk.OnForm(VT, [&](HeadlessToolkit& h) {
        listShown = true;
        EXPECT_EQ(h.RowTexts(VT, MW::kList), (std::vector<std::string>{"Acme", "Beta"}));
        EXPECT_EQ(h.StatusText(VT, MW::kStatus, 0), "\tClients: 2");
        h.Close(VT);
      });
    }
    program->Run();
    ExpectAllAnswersUsed(tk);
    EXPECT_EQ(listShown, retry);
    EXPECT_EQ(first.title, "Database in Use");
    EXPECT_EQ(first.message, "Another program holds the client database.");
    EXPECT_EQ(first.buttons, (std::vector<std::string>{"&Retry", "&Quit"}));
    EXPECT_EQ(second.title, "Database in Use");
    // Neither the database's own error nor "No database." passes for the state of the clients.
    EXPECT_EQ(tk.MessageBoxes().size(), boxesBefore) << tk.MessageBoxes().back().text;
    EXPECT_FALSE(program->store.IsOpen() && !retry);
    if (!retry) other.Release();
    EXPECT_EQ(other.Names(), (std::vector<std::string>{"Acme", "Beta"}));
  }
}

TEST_F(StoreSafetyTest, DeleteWhoseCommitFailsSaysSoKeepsTheClientsAndLeavesNoTransaction) {
  Seed({MakeClient("Acme"), MakeClient("Beta"), MakeClient("Cobalt")});
  OtherConnection other(DbPath());
  RunMain([&](HeadlessToolkit& h) {
    ShortBusyWait();
    other.HoldReadLock();
    h.SelectRows(VT, MW::kList, {0, 2});
    AnswerMsgBox(h, 1);  // yes, delete them
    h.Click(VT, MW::kToolDelete);
    ASSERT_FALSE(h.MessageBoxes().empty());
    EXPECT_EQ(h.MessageBoxes().back().text,
              "Nothing was deleted, because the database could not save the change: the database "
              "is in use by another program.");
    EXPECT_EQ(h.MessageBoxes().back().title, "Database Error");
    // The list shows what is stored: nothing went.
    EXPECT_EQ(h.RowTexts(VT, MW::kList), (std::vector<std::string>{"Acme", "Beta", "Cobalt"}));
    EXPECT_NE(sqlite3_get_autocommit(test::StoreHandle(program->store)), 0)
        << "a transaction was left open";

    // Once the other program lets go, a delete reaches the file at once.
    other.Release();
    h.SelectRows(VT, MW::kList, {1});
    AnswerMsgBox(h, 1);
    h.Click(VT, MW::kToolDelete);
    EXPECT_EQ(other.Names(), (std::vector<std::string>{"Acme", "Cobalt"}));
    h.Close(VT);
  });
}

TEST_F(StoreSafetyTest, AClientThatCannotBeLoadedShowsNothingOfTheClientBefore) {
  ClientRecord acme = MakeClient("Acme", "Pat", "555-0100", 0, "", "pat@acme.example");
  acme[Field::Notes] = "Acme's notes";
  Seed({acme, MakeClient("Beta", "Bo", "555-0200")});
  OtherConnection other(DbPath());
  RunMain([&](HeadlessToolkit& h) {
    ShortBusyWait();
    h.OnForm(CD, [&](HeadlessToolkit& c) {
      EXPECT_EQ(c.Text(CD, CF::kClientBox), "Acme");
      other.HoldExclusiveLock();
      c.Click(CD, CF::kToolNext);  // Beta cannot be read now
      other.Release();
      for (int box : {CF::kClientBox, CF::kContactBox, CF::kPhoneBox, CF::kEmailBox, CF::kNotesBox})
        EXPECT_EQ(c.Text(CD, box), "") << "control " << box;
      EXPECT_EQ(program->client.values, ClientRecord().values);
      EXPECT_FALSE(c.Enabled(CD, CF::kToolSave));
      // What is typed over a client that could not be read is never saved over its row.
      c.Type(CD, CF::kClientBox, "Gamma");
      c.Type(CD, CF::kNotesBox, "typed over nothing");
      EXPECT_FALSE(c.Enabled(CD, CF::kToolSave));
      c.Click(CD, CF::kToolDone);
    });
    h.DoubleClickRow(VT, MW::kList, 0);
    EXPECT_EQ(BoxTexts("Database Error").size(), 1u);  // the store said what and why
    EXPECT_EQ(other.Names(), (std::vector<std::string>{"Acme", "Beta"}));
    h.Close(VT);
  });
}

// The main list, the scan, the reports and the contact form read every kind of stored value
// as the same day, so a client is past due in all of them or in none.
TEST_F(StoreSafetyTest, EveryPartReadsAStoredFollowDateAsTheSameDay) {
  const int today = Today();
  struct Case {
    std::string name;
    std::string sqlValue;  // as it goes into the column
    int day;               // the day everyone must read
  };
  const std::vector<Case> cases = {
      {"Whole", std::to_string(today - 1), today - 1},
      {"Half before today", std::to_string(today - 1) + ".5", today},
      {"Fraction yesterday", std::to_string(today - 2) + ".75", today - 1},
      {"Fraction today", std::to_string(today) + ".25", today},
      {"Text with digits", "'" + std::to_string(today - 1) + " days'", today - 1},
      {"Empty text", "''", 0},
      {"Text without number", "'soon'", 0},
      {"Negative", "-3", 0},
  };
  std::vector<ClientRecord> clients;
  for (const Case& c : cases) clients.push_back(MakeClient(c.name, "", "", today, "1"));
  const std::vector<int> recNums = Seed(clients);
  {
    OtherConnection db(DbPath());
    for (size_t i = 0; i < cases.size(); ++i)
      db.Exec("UPDATE Clients SET FollowDate = " + cases[i].sqlValue +
              " WHERE RecNum = " + std::to_string(recNums[i]));
  }

  std::map<std::string, bool> listPastDue;
  RunMain([&](HeadlessToolkit& h) {
    const std::vector<std::string> names = h.RowTexts(VT, MW::kList);
    const std::vector<int32_t> values = h.RowValues(VT, MW::kList);
    for (size_t r = 0; r < names.size(); ++r) listPastDue[names[r]] = values[r] < 0;
    h.Close(VT);
  });

  RecordingMessages messages;
  ClientStore store;
  ASSERT_TRUE(store.Open(DbPath()));
  std::map<int, int32_t> scanned;
  for (int32_t hit : FindFollowUps(store, 1, today + 1, today)) scanned[std::abs(hit)] = hit;

  print::PrintEngine engine(printMeasurer, printed);
  print::PrintRequest request;
  request.style = print::kStyleFollowUp;
  request.recNums = recNums;

  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const bool pastDue = c.day >= 1 && c.day < today;
    EXPECT_EQ(listPastDue.at(c.name), pastDue) << "main list";
    if (c.day == 0) {
      EXPECT_EQ(scanned.count(recNums[i]), 0u) << "scan";
    } else {
      ASSERT_EQ(scanned.count(recNums[i]), 1u) << "scan";
      EXPECT_EQ(scanned[recNums[i]] < 0, pastDue) << "scan";
    }
    ClientRecord rec;
    ASSERT_TRUE(store.ReadClient(recNums[i], rec));
    EXPECT_EQ(PickerDayFor(rec[Field::FollowDate], today), c.day == 0 ? today : c.day)
        << "contact form";

    request.recNums = {recNums[i]};
    printed.finished.clear();
    ASSERT_TRUE(print::PrintClients(engine, store, clock, messages, request));
    ASSERT_EQ(printed.finished.size(), 1u);
    const std::string dayText = c.day == 0 ? "" : FormatDay(c.day);
    bool found = false;
    for (const auto& item : printed.finished[0].document.pages.at(0).items)
      found |= item.kind == print::Item::Kind::Text && item.x == 7.05 && item.text == dayText;
    EXPECT_EQ(found, c.day != 0) << "report";
  }
  EXPECT_TRUE(messages.boxes.empty() && messages.plain.empty());
}

TEST_F(StoreSafetyTest, AnUnwritableSettingsFileIsReportedOncePerStart) {
  // A folder where VT3.ini belongs: it can be neither read nor written, whoever runs this.
  std::filesystem::remove(folder.File("VT3.ini"));
  std::filesystem::create_directory(folder.File("VT3.ini"));
  const std::string expected = "The settings file " + folder.File("VT3.ini") +
                               " cannot be written, so settings changed from now on (options, "
                               "window places, the list's sort, remembered dates) will not be "
                               "kept.\n\nCheck that the file and its folder can be written, then "
                               "start the program again.";
  Seed({MakeClient("Acme"), MakeClient("Beta")});
  RunMain([&](HeadlessToolkit& h) {
    h.ClickHeader(VT, MW::kList, 2);  // writes the sort
    h.ClickHeader(VT, MW::kList, 2);
    EXPECT_EQ(BoxTexts("Settings Not Saved"), std::vector<std::string>{expected});
    // Reads keep their defaults.
    EXPECT_EQ(tk.StatusText(VT, MW::kStatus, 3), "\tSort: Phone");
    h.Close(VT);  // writes the window's place
  });
  EXPECT_EQ(BoxTexts("Settings Not Saved").size(), 1u);
  EXPECT_TRUE(std::filesystem::is_directory(folder.File("VT3.ini")));

  // A new start says it again, once.
  RunMain([&](HeadlessToolkit& h) { h.Close(VT); });
  EXPECT_EQ(BoxTexts("Settings Not Saved").size(), 2u);
}

}  // namespace
}  // namespace vt::test
