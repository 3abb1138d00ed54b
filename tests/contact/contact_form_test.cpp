// The contact form "CD", played through the headless toolkit from the main window.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "contact/contact_form.h"
#include "core/client_store.h"
#include "core/day_serial.h"
#include "msgbox/msgbox_form.h"
#include "shell/main_window.h"
#include "support/program_fixture.h"
#include "support/recording_messages.h"

namespace vt::test {
namespace {

// VT is the main window's form name and CD is the contact form's; both are passed to every toolkit
// call.
constexpr const char* VT = "VT";
constexpr const char* CD = "CD";
// This answer matches none of the three buttons. The close-question cases show that the form
// treats it like Continue Editing: the form stays open and the edits are kept.
constexpr int kEscapeAnswer = 99;
using MW = MainWindow;
using CF = ContactForm;

// A client list form of its own ("SR" in the program): rows of clients that opens the contact
// form for its selected row, as every list the contact form steps through does.
class ClientListForm : public FormModule {
 public:
  // Each row pairs the displayed name with the value stored for that row. The scan test passes
  // negated client numbers for past-due rows.
  ClientListForm(Program& p, std::vector<std::pair<std::string, int32_t>> rows)
      : p_(p), rows_(std::move(rows)) {}
  // The list gets control id 100, the id that Events and the tests use to reach it.
  void Design(const std::string& form) override {
    ControlSpec list;
    list.kind = Ctl::ReportList;
    list.id = 100;
    list.rect = {1, 1, 40, 10};
    p_.tk.AddControl(form, list);
    p_.tk.SetColumns(form, 100, {{"Client", 20}});
    for (const auto& [text, value] : rows_) p_.tk.AddRow(form, 100, text, value);
  }
  // A double-click hands this form and its list to the main window, so the contact form steps
  // through this list rather than the main one.
  void Events(const std::string& form, int id, Event code, int&, int&) override {
    if (id == 100 && code == Event::DoubleClick)
      p_.Module<MainWindow>().EditSelectedClient(form, 100);
  }

 private:
  // This is held by reference, so the Program must outlive the form.
  Program& p_;
  std::vector<std::pair<std::string, int32_t>> rows_;
};

// Records the command lines the mail hand-over starts.
class RecordingLauncher : public ProcessLauncher {
 public:
  // Each command line is recorded, whatever the second argument. Every result is marked finished.
  // When startable is false, the launch reports not started, exit code -1 and "not found", which
  // is the failure path of the e-mail button.
  LaunchResult Launch(const std::vector<std::string>& argv, int) override {
    calls.push_back(argv);
    LaunchResult r;
    r.started = startable;
    r.finished = true;
    r.exitCode = startable ? 0 : -1;
    if (!startable) r.error = "not found";
    return r;
  }
  std::vector<std::vector<std::string>> calls;
  bool startable = true;
};

class ContactFormTest : public ::testing::Test, public ProgramFixture {
 protected:
  // Opens the client in row `row` of the main list and runs `script` on the contact form.
  void EditRow(HeadlessToolkit& h, int row, HeadlessToolkit::Script script) {
    EditRowOf(h, VT, row, std::move(script));
  }
  void EditRowOf(HeadlessToolkit& h, const std::string& form, int row,
                 HeadlessToolkit::Script script) {
    h.OnForm(CD, std::move(script));
    h.DoubleClickRow(form, 100, row);
  }
  // The contact form is opened blank through the main window's New tool.
  void EditNew(HeadlessToolkit& h, HeadlessToolkit::Script script) {
    h.OnForm(CD, std::move(script));
    h.Click(VT, MW::kToolNew);
  }

  // What the store holds now, read through a connection of its own.
  std::map<std::string, ClientRecord> Stored() {
    RecordingMessages messages;
    ClientStore store;
    std::map<std::string, ClientRecord> out;
    EXPECT_TRUE(store.Open(folder.Str() + "Data/Clients.db3"));
    store.ForEachClient([&](int, const ClientRecord& rec) { out[rec[Field::Client]] = rec; });
    return out;
  }

  std::string Status(int part) { return tk.StatusText(VT, MW::kStatus, part); }

 public:
  // The five toolbar states are listed in a fixed order. The defaulted == lets EXPECT_EQ compare a
  // whole toolbar at once.
  struct Buttons {
    bool save, newClient, print, previous, next;
    bool operator==(const Buttons&) const = default;
  };
  Buttons Tools(HeadlessToolkit& h) {
    return {h.Enabled(CD, CF::kToolSave), h.Enabled(CD, CF::kToolNew),
            h.Enabled(CD, CF::kToolPrint), h.Enabled(CD, CF::kToolPrevious),
            h.Enabled(CD, CF::kToolNext)};
  }
};

// This gives gtest a readable dump of Buttons when a toolbar comparison fails.
void PrintTo(const ContactFormTest::Buttons& b, std::ostream* os) {
  *os << "{save " << b.save << ", new " << b.newClient << ", print " << b.print << ", previous "
      << b.previous << ", next " << b.next << "}";
}

// ---------------------------------------------------------------- the date the picker shows

TEST(PickerDayFor, ShowsTheFollowUpDateOrTodayWhenThereIsNoneToShow) {
  // Empty, zero, non-numeric and negative text, and serials outside the picker's range, all show
  // today. Surrounding spaces are ignored, and 2461242 is the serial of the due day.
  const int today = DayToSerial(6, 15, 2026);
  const int due = DayToSerial(7, 20, 2026);
  const struct {
    const char* text;
    int shown;
  } cases[] = {
      {"", today},          {"0", today},       {"soon", today},
      {"-5", today},        {"2305813", today},  // 31 December 1600: before a picker's first day
      {"2305814", 2305814},                      // 1 January 1601
      {"5373484", 5373484},                      // 31 December 9999
      {"5373485", today},   {"2461242", due},   {" 2461242 ", due},
  };
  for (const auto& c : cases) EXPECT_EQ(PickerDayFor(c.text, today), c.shown) << c.text;
}

// ---------------------------------------------------------------- the form itself

TEST_F(ContactFormTest, DesignHasTheArrangementAndEveryControlInItsFrame) {
  RunMain([&](HeadlessToolkit& h) {
    EditNew(h, [&](HeadlessToolkit& c) {
      EXPECT_EQ(c.Title(CD), "Contact Information");
      const CellRect form = c.FormRect(CD);
      // Sizes are measured in character cells, so fractions are possible.
      EXPECT_DOUBLE_EQ(form.width, 62.75);
      EXPECT_DOUBLE_EQ(form.height, 26.75);
      EXPECT_EQ(c.Opened().back().parent, VT);

      const std::vector<std::string> captions = {
          "Client:", "Address:", "City:",   "State:",      "Zip:",    "Contact:", "Phone:",
          "Ext:",    "Fax:",     "Mobile:", "Gatekeeper:", "e-mail:", "Action:"};
      // Label ids run in steps of 5 from kLabelClient, so caption i belongs to id kLabelClient + 5
      // * i.
      for (size_t i = 0; i < captions.size(); ++i)
        EXPECT_EQ(c.Text(CD, CF::kLabelClient + 5 * static_cast<int>(i)), captions[i]);
      EXPECT_EQ(c.Text(CD, CF::kSendEmail), "Send E-mail");
      EXPECT_EQ(c.Text(CD, CF::kFollowUp), "&Follow up");
      EXPECT_EQ(c.Text(CD, CF::kNotesFrame), "Notes");
      EXPECT_EQ(c.Text(CD, CF::kDetailFrame), "Contact Detail");
      EXPECT_EQ(c.Kind(CD, CF::kFollowDate), Ctl::DatePicker);
      EXPECT_TRUE(c.Style(CD, CF::kStateBox) & style::kUpperCase);
      EXPECT_EQ(c.Style(CD, CF::kNotesBox) & (style::kMultiLine | style::kVScroll),
                style::kMultiLine | style::kVScroll);
      EXPECT_EQ(c.FontOf(CD, CF::kClientBox), font::kRegular);
      EXPECT_EQ(c.FontOf(CD, CF::kLabelGatekeeper), font::kRegular);

      auto inside = [](const CellRect& in, const CellRect& out) {
        return in.col >= out.col && in.row >= out.row && in.col + in.width <= out.col + out.width &&
               in.row + in.height <= out.row + out.height;
      };
      // The comparisons are strict, so rectangles that only touch do not count: a at column 0 with
      // width 10 and b at column 10 give 10 < 10, which is false.
      auto overlap = [](const CellRect& a, const CellRect& b) {
        return a.col < b.col + b.width && b.col < a.col + a.width && a.row < b.row + b.height &&
               b.row < a.row + a.height;
      };
      const CellRect detail = c.ControlRect(CD, CF::kDetailFrame);
      const CellRect notesFrame = c.ControlRect(CD, CF::kNotesFrame);
      std::vector<int> detailIds;
      // Detail controls sit on two id runs, each in steps of 5; both runs must lie within the
      // detail frame.
      for (int id = CF::kLabelClient; id <= CF::kActionBox; id += 5) detailIds.push_back(id);
      for (int id = CF::kTagsLabel; id <= CF::kCountryBox; id += 5) detailIds.push_back(id);
      for (int id : detailIds) {
        EXPECT_TRUE(inside(c.ControlRect(CD, id), detail)) << "control " << id;
        // Comparing only with smaller ids checks each pair once.
        for (int other : detailIds)
          if (other < id) {
            EXPECT_FALSE(overlap(c.ControlRect(CD, id), c.ControlRect(CD, other)))
                << id << " overlaps " << other;
          }
      }
      EXPECT_TRUE(inside(c.ControlRect(CD, CF::kNotesBox), notesFrame));
      for (int id = CF::kPeopleList; id <= CF::kEmailPerson; id += 5)
        EXPECT_TRUE(inside(c.ControlRect(CD, id), c.ControlRect(CD, CF::kPeopleFrame))) << id;
      EXPECT_FALSE(overlap(detail, notesFrame));
      // The notes frame is checked against the form's own area, taken from the origin.
      EXPECT_TRUE(inside(notesFrame, {0, 0, form.width, form.height}));
      // The narrow fields, and the e-mail box widest with its button at its right.
      EXPECT_LT(c.ControlRect(CD, CF::kStateBox).width, c.ControlRect(CD, CF::kCityBox).width);
      EXPECT_LT(c.ControlRect(CD, CF::kExtBox).width, c.ControlRect(CD, CF::kPhoneBox).width);
      const CellRect email = c.ControlRect(CD, CF::kEmailBox);
      const CellRect send = c.ControlRect(CD, CF::kSendEmail);
      EXPECT_GT(email.width, c.ControlRect(CD, CF::kAddressBox).width);
      EXPECT_GE(send.col, email.col + email.width);
      c.Click(CD, CF::kToolDone);
    });
    h.Close(VT);
  });
}

// A screen reader names each box after the label beside it, not after whichever label was
// added last (all twelve boxes once read "Action").
TEST_F(ContactFormTest, EveryBoxIsNamedAfterItsOwnLabel) {
  RunMain([&](HeadlessToolkit& h) {
    EditNew(h, [&](HeadlessToolkit& c) {
      const std::vector<std::string> names = {"Client", "Address", "City",       "State",
                                              "Zip",    "Contact", "Phone",      "Ext",
                                              "Fax",    "Mobile",  "Gatekeeper", "e-mail"};
      for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(c.AccessibleName(CD, CF::kClientBox + 5 * static_cast<int>(i)), names[i]);
      EXPECT_EQ(c.AccessibleName(CD, CF::kFollowDate), "Follow up");
      EXPECT_EQ(c.AccessibleName(CD, CF::kActionBox), "Action");
      EXPECT_EQ(c.AccessibleName(CD, CF::kNotesBox), "Notes");
      EXPECT_EQ(c.AccessibleName(CD, CF::kHistoryList), "History");
      c.Click(CD, CF::kToolDone);
    });
    h.Close(VT);
  });
}

TEST_F(ContactFormTest, ToolbarAndTooltips) {
  Seed({MakeClient("Acme")});
  RunMain([&](HeadlessToolkit& h) {
    EditRow(h, 0, [&](HeadlessToolkit& c) {
      const std::vector<std::string> tips = {
          "Create a new client",          "Save changes to this client", "Print this client",
          "Move to previous client",      "Move to next client",         "Get help on this screen",
          "Return to Ventaro main screen"};
      // The seven toolbar buttons have ids kToolbar + 1 to kToolbar + 7, in the order of the tips.
      for (int k = 1; k <= 7; ++k) EXPECT_EQ(c.RequestTooltip(CD, CF::kToolbar + k), tips[k - 1]);
      EXPECT_EQ(c.RequestTooltip(CD, CF::kFollowDate), "Select date for follow up reminder");
      EXPECT_EQ(c.RequestTooltip(CD, CF::kClientBox), "");
      // With an empty address, the Send E-mail tooltip says why the button cannot be used.
      EXPECT_EQ(c.RequestTooltip(CD, CF::kSendEmail), "No e-mail address");
      c.Click(CD, CF::kFollowUp);
      c.Type(CD, CF::kActionBox, "  call back  ");
      // The action box's tooltip is its text with the surrounding spaces trimmed.
      EXPECT_EQ(c.RequestTooltip(CD, CF::kActionBox), "call back");
      // Answer 2, "No, Don't Save", lets Done close despite the follow-up change.
      AnswerMsgBox(c, 2);
      c.Click(CD, CF::kToolDone);
    });
    h.Close(VT);
  });
}

// ---------------------------------------------------------------- editing and its states

TEST_F(ContactFormTest, NewClientNeedsANameBeforeSaveIsOffered) {
  RunMain([&](HeadlessToolkit& h) {
    EditNew(h, [&](HeadlessToolkit& c) {
      EXPECT_EQ(c.Focus(CD), CF::kClientBox);
      EXPECT_EQ(Tools(c), (Buttons{false, true, false, false, false}));
      c.Type(CD, CF::kAddressBox, "1 Main St");
      c.Type(CD, CF::kPhoneBox, "555-0100");
      c.Type(CD, CF::kNotesBox, "met at the fair");
      // A name made only of spaces does not count as a name, so Save stays off.
      c.Type(CD, CF::kClientBox, "   ");
      EXPECT_EQ(Tools(c), (Buttons{false, true, false, false, false}));
      c.Type(CD, CF::kClientBox, "Acme");
      // A real name turns Save on and New off, since there is now something unsaved.
      EXPECT_EQ(Tools(c), (Buttons{true, false, false, false, false}));
      // Typed fields go straight into the program's current client record, before any save.
      EXPECT_EQ(program->client[Field::Address], "1 Main St");
      c.Click(CD, CF::kToolSave);
      c.Click(CD, CF::kToolDone);
    });
    h.Close(VT);
  });
  const auto stored = Stored();
  ASSERT_EQ(stored.count("Acme"), 1u);
  EXPECT_EQ(stored.at("Acme")[Field::Phone], "555-0100");
  EXPECT_EQ(stored.at("Acme")[Field::Notes], "met at the fair");
}

TEST_F(ContactFormTest, ClearingTheNameOfAClientNeverSavesItAndAsksBeforeDroppingTheChanges) {
  Seed({MakeClient("Acme"), MakeClient("Beta"), MakeClient("Cobalt")});
  RunMain([&](HeadlessToolkit& h) {
    EditRow(h, 1, [&](HeadlessToolkit& c) {
      EXPECT_EQ(c.Text(CD, CF::kClientBox), "Beta");
      // An existing client in the middle of the list starts with Save off and every other command
      // on.
      EXPECT_EQ(Tools(c), (Buttons{false, true, true, true, true}));
      c.Type(CD, CF::kPhoneBox, "555-0199");
      // Any edit turns Save on and turns off every command that would leave or replace the shown
      // client.
      EXPECT_EQ(Tools(c), (Buttons{true, false, false, false, false}));
      // A client without a name cannot be saved; the other commands stay as they were.
      c.Type(CD, CF::kClientBox, "  ");
      EXPECT_EQ(Tools(c), (Buttons{false, false, false, false, false}));
      // The typed phone still counts: Done asks, and saving is refused with a clear box.
      ShownMsgBox question, refusal;
      // Queued answers are used in the order the boxes open: "Yes, Save It" for the close
      // question, then OK for the refusal that follows.
      AnswerMsgBox(c, 1, &question);
      AnswerMsgBox(c, 1, &refusal);
      c.Click(CD, CF::kToolDone);
      EXPECT_EQ(question.title, "Changes Not Saved");
      EXPECT_EQ(refusal.title, "No Client Name");
      EXPECT_EQ(refusal.message, "A client must have a name.");
      EXPECT_EQ(refusal.parent, CD);
      EXPECT_TRUE(c.IsOpen(CD));
      EXPECT_EQ(c.Focus(CD), CF::kClientBox);
      EXPECT_EQ(c.Text(CD, CF::kPhoneBox), "555-0199");
      AnswerMsgBox(c, 2);  // "No, Don't Save"
      c.Click(CD, CF::kToolDone);
    });
    EXPECT_FALSE(h.IsOpen(CD));
    h.Close(VT);
  });
  const auto stored = Stored();
  EXPECT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored.at("Beta")[Field::Phone], "");
}

TEST_F(ContactFormTest, NewClientWithTypedFieldsButNoNameAsksBeforeDiscarding) {
  RunMain([&](HeadlessToolkit& h) {
    EditNew(h, [&](HeadlessToolkit& c) {
      // With nothing typed and no name, Done closes without a question.
      c.Click(CD, CF::kToolDone);  // nothing typed: nothing to ask about
    });
    EXPECT_FALSE(h.IsOpen(CD));
    EditNew(h, [&](HeadlessToolkit& c) {
      c.Type(CD, CF::kAddressBox, "1 Main St");
      c.Type(CD, CF::kNotesBox, "met at the fair");
      ShownMsgBox shown;
      // Answer 3 is Continue Editing, so the typed fields survive until a name is given.
      AnswerMsgBox(c, 3, &shown);
      c.Click(CD, CF::kToolDone);
      EXPECT_EQ(shown.title, "Changes Not Saved");
      EXPECT_TRUE(c.IsOpen(CD));
      c.Type(CD, CF::kClientBox, "Acme");
      c.Click(CD, CF::kToolSave);
      c.Click(CD, CF::kToolDone);
    });
    h.Close(VT);
  });
  EXPECT_EQ(Stored().at("Acme")[Field::Notes], "met at the fair");
}

TEST_F(ContactFormTest, FollowUpOnANamelessClientDoesNotOfferSave) {
  RunMain([&](HeadlessToolkit& h) {
    EditNew(h, [&](HeadlessToolkit& c) {
      // The follow-up date and action are disabled until the box is ticked.
      EXPECT_FALSE(c.Enabled(CD, CF::kFollowDate));
      EXPECT_FALSE(c.Enabled(CD, CF::kActionBox));
      c.Click(CD, CF::kFollowUp);
      // A follow-up change on a client with no name leaves every toolbar command off, Save
      // included.
      EXPECT_EQ(Tools(c), (Buttons{false, false, false, false, false}));
      EXPECT_TRUE(c.Enabled(CD, CF::kFollowDate));
      EXPECT_TRUE(c.Enabled(CD, CF::kActionBox));
      EXPECT_EQ(program->client[Field::FollowFlag], "1");
      // Ticking fills in today's serial as the follow-up date.
      EXPECT_EQ(program->client[Field::FollowDate], std::to_string(Today()));
      c.PickDate(CD, CF::kFollowDate, 7, 1, 2026);
      EXPECT_EQ(program->client[Field::FollowDate], std::to_string(DayToSerial(7, 1, 2026)));
      AnswerMsgBox(c, 2);
      c.Click(CD, CF::kToolDone);
    });
    h.Close(VT);
  });
  EXPECT_TRUE(Stored().empty());
}

TEST_F(ContactFormTest, UntickingFollowUpWritesTodayAndHidesTheActionItKeeps) {
  const int due = DayToSerial(7, 20, 2026);
  ClientRecord acme = MakeClient("Acme", "Ann", "", due, "1");
  acme[Field::Action] = "Send the quote";
  Seed({acme});
  RunMain([&](HeadlessToolkit& h) {
    EditRow(h, 0, [&](HeadlessToolkit& c) {
      EXPECT_TRUE(c.Check(CD, CF::kFollowUp));
      int m = 0, d = 0, y = 0;
      c.GetDate(CD, CF::kFollowDate, m, d, y);
      EXPECT_EQ((CalendarDate{m, d, y}), (CalendarDate{7, 20, 2026}));
      EXPECT_EQ(c.Text(CD, CF::kActionBox), "Send the quote");

      // Unticking disables the date and action and blanks the action box's display. It resets the
      // date to today but keeps the action in the record, as the checks below show.
      c.Click(CD, CF::kFollowUp);
      EXPECT_FALSE(c.Enabled(CD, CF::kFollowDate));
      EXPECT_FALSE(c.Enabled(CD, CF::kActionBox));
      EXPECT_EQ(c.Text(CD, CF::kActionBox), "");
      c.GetDate(CD, CF::kFollowDate, m, d, y);
      EXPECT_EQ(DayToSerial(m, d, y), Today());
      EXPECT_EQ(program->client[Field::FollowDate], std::to_string(Today()));
      EXPECT_EQ(program->client[Field::Action], "Send the quote");
      // Follow-up changes leave the neighbours alone but still lock New and Print.
      EXPECT_EQ(Tools(c), (Buttons{true, false, false, false, false}));
      c.Click(CD, CF::kToolSave);
      // After saving, New and Print come back. With only one client in the list, there is no
      // neighbour to step to.
      EXPECT_EQ(Tools(c), (Buttons{false, true, true, false, false}));
      // Ticking again brings the kept action back into view.
      c.Click(CD, CF::kFollowUp);
      EXPECT_EQ(c.Text(CD, CF::kActionBox), "Send the quote");
      AnswerMsgBox(c, 2);
      c.Click(CD, CF::kToolDone);
    });
    h.Close(VT);
  });
  const ClientRecord saved = Stored().at("Acme");
  // The saved flag is "0" after unticking, and the kept action is stored with it.
  EXPECT_EQ(saved[Field::FollowFlag], "0");
  EXPECT_EQ(saved[Field::FollowDate], std::to_string(Today()));
  EXPECT_EQ(saved[Field::Action], "Send the quote");
}

TEST_F(ContactFormTest, FollowUpSetWithoutADateShowsToday) {
  ClientRecord odd = MakeClient("Acme", "", "", 0, "1");
  Seed({odd});
  RunMain([&](HeadlessToolkit& h) {
    EditRow(h, 0, [&](HeadlessToolkit& c) {
      int m = 0, d = 0, y = 0;
      c.GetDate(CD, CF::kFollowDate, m, d, y);
      EXPECT_EQ(DayToSerial(m, d, y), Today());
      // A ticked follow-up with no date shows today without counting as a change.
      EXPECT_FALSE(c.Enabled(CD, CF::kToolSave));
      c.Click(CD, CF::kToolDone);
    });
    h.Close(VT);
  });
}

// ---------------------------------------------------------------- the unsaved-changes question

struct CloseCase {
  int answer;
  bool closes;
  const char* storedPhone;
};

class CloseQuestionTest : public ContactFormTest,
                          public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseQuestionTest, AnswerDecidesWhetherTheFormClosesAndWhatIsKept) {
  const CloseCase param = GetParam();
  Seed({MakeClient("Acme", "", "555-0100")});
  RunMain([&](HeadlessToolkit& h) {
    EditRow(h, 0, [&](HeadlessToolkit& c) {
      c.Type(CD, CF::kPhoneBox, "555-0199");
      ShownMsgBox shown;
      AnswerMsgBox(c, param.answer, &shown);
      // Close returns whether the form actually closed after the question was answered.
      EXPECT_EQ(c.Close(CD), param.closes);
      EXPECT_EQ(shown.title, "Changes Not Saved");
      EXPECT_EQ(shown.buttons, (std::vector<std::string>{"&Yes, Save It", "&No, Don't Save",
                                                         "&Continue Editing"}));
      // The first button, "Yes, Save It", has the focus when the question opens.
      EXPECT_EQ(shown.focus, 1);
      EXPECT_EQ(shown.parent, CD);
      if (!param.closes) {
        EXPECT_EQ(c.Text(CD, CF::kPhoneBox), "555-0199");
        EXPECT_TRUE(c.Enabled(CD, CF::kToolSave));
        c.Click(CD, CF::kToolSave);
        c.Click(CD, CF::kToolDone);  // saved: no second question
      }
    });
    h.Close(VT);
  });
  EXPECT_EQ(Stored().at("Acme")[Field::Phone], param.storedPhone);
}

// 1 saves and closes, and 2 closes and keeps the old phone. Escape and 3 stay open, after which
// the test saves explicitly, so the new phone is stored in those cases too.
INSTANTIATE_TEST_SUITE_P(Answers, CloseQuestionTest,
                         ::testing::Values(CloseCase{1, true, "555-0199"},
                                           CloseCase{2, true, "555-0100"},
                                           CloseCase{kEscapeAnswer, false, "555-0199"},
                                           CloseCase{3, false, "555-0199"}));

TEST_F(ContactFormTest, SaveEnablesNewAgainAndClosingAsksAboutLaterEdits) {
  Seed({MakeClient("Acme")});
  RunMain([&](HeadlessToolkit& h) {
    EditRow(h, 0, [&](HeadlessToolkit& c) {
      c.Click(CD, CF::kFollowUp);
      EXPECT_FALSE(c.Enabled(CD, CF::kToolNew));
      // Clearing the name turns Save off even though the follow-up change is still pending.
      c.Type(CD, CF::kClientBox, "");  // an empty name: nothing to save yet
      EXPECT_FALSE(c.Enabled(CD, CF::kToolSave));
      c.Type(CD, CF::kClientBox, "Acme Ltd");
      c.Click(CD, CF::kToolSave);
      EXPECT_TRUE(c.Enabled(CD, CF::kToolNew));

      c.Type(CD, CF::kContactBox, "Cy");
      c.Click(CD, CF::kFollowUp);  // Save on, New off; the follow-up change keeps it so
      EXPECT_EQ(Tools(c), (Buttons{true, false, false, false, false}));
      AnswerMsgBox(c, 3);
      EXPECT_FALSE(c.Close(CD));
      EXPECT_EQ(c.Text(CD, CF::kContactBox), "Cy");
      AnswerMsgBox(c, 1);
      c.Click(CD, CF::kToolDone);
    });
    h.Close(VT);
  });
  const auto stored = Stored();
  EXPECT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored.at("Acme Ltd")[Field::Contact], "Cy");
  // The second follow-up click reversed the first, and "Yes, Save It" stored that along with the
  // new contact.
  EXPECT_EQ(stored.at("Acme Ltd")[Field::FollowFlag], "0");
}

// ---------------------------------------------------------------- stepping through a list

TEST_F(ContactFormTest, NeighbourButtonsAndSteppingKeepTheListOnTheClientShown) {
  Seed({MakeClient("Acme", "Ann"), MakeClient("Beta", "Bob"), MakeClient("Cobalt", "Cy")});
  RunMain([&](HeadlessToolkit& h) {
    EditRow(h, 0, [&](HeadlessToolkit& c) {
      // On the first row, Previous is off; Save is off because nothing has changed yet.
      EXPECT_EQ(Tools(c), (Buttons{false, true, true, false, true}));
      c.Click(CD, CF::kToolNext);
      EXPECT_EQ(c.Text(CD, CF::kClientBox), "Beta");
      // Stepping moves the main list's selection along with the client shown.
      EXPECT_EQ(c.Selection(VT, MW::kList), std::vector<int>{1});
      EXPECT_EQ(Tools(c), (Buttons{false, true, true, true, true}));
      c.Click(CD, CF::kToolNext);
      EXPECT_EQ(c.Text(CD, CF::kContactBox), "Cy");
      EXPECT_EQ(Tools(c), (Buttons{false, true, true, true, false}));
      EXPECT_EQ(c.Selection(VT, MW::kList), std::vector<int>{2});
      c.Click(CD, CF::kToolPrevious);
      EXPECT_EQ(c.Text(CD, CF::kClientBox), "Beta");
      // ListIndex follows the shown client's row in the list being stepped through.
      EXPECT_EQ(program->contact.ListIndex, 1);
      c.Click(CD, CF::kToolDone);
    });
    // After Done, the list stays on the last client shown, not on the row first opened.
    EXPECT_EQ(h.Selection(VT, MW::kList), std::vector<int>{1});
    EXPECT_EQ(Status(1), "\tSelected: 1");
    EditRow(h, 2, [&](HeadlessToolkit& c) {
      EXPECT_EQ(Tools(c), (Buttons{false, true, true, true, false}));
      c.Click(CD, CF::kToolDone);
    });
    h.Close(VT);
  });
}

TEST_F(ContactFormTest, SteppingWithUnsavedChangesAsksAndContinueEditingStays) {
  Seed({MakeClient("Acme"), MakeClient("Beta")});
  RunMain([&](HeadlessToolkit& h) {
    EditRow(h, 0, [&](HeadlessToolkit& c) {
      c.Click(CD, CF::kFollowUp);  // the neighbours stay reachable after a follow-up change
      EXPECT_TRUE(c.Enabled(CD, CF::kToolNext));
      // Continue Editing cancels the step: the form stays on Acme with Save still on.
      AnswerMsgBox(c, 3);
      c.Click(CD, CF::kToolNext);
      EXPECT_EQ(c.Text(CD, CF::kClientBox), "Acme");
      EXPECT_EQ(c.Selection(VT, MW::kList), std::vector<int>{0});
      EXPECT_TRUE(c.Enabled(CD, CF::kToolSave));

      // "Yes, Save It" saves Acme's follow-up and then moves on to Beta.
      AnswerMsgBox(c, 1);
      c.Click(CD, CF::kToolNext);
      EXPECT_EQ(c.Text(CD, CF::kClientBox), "Beta");
      EXPECT_FALSE(c.Check(CD, CF::kFollowUp));
      EXPECT_EQ(Tools(c), (Buttons{false, true, true, true, false}));

      c.Click(CD, CF::kFollowUp);
      AnswerMsgBox(c, kEscapeAnswer);
      c.Click(CD, CF::kToolPrevious);  // Escape is "Continue Editing": nothing is dropped
      EXPECT_EQ(c.Text(CD, CF::kClientBox), "Beta");
      EXPECT_TRUE(c.Check(CD, CF::kFollowUp));
      EXPECT_TRUE(c.Enabled(CD, CF::kToolSave));
      // "No, Don't Save" drops Beta's unsaved tick and goes back to Acme, which shows its saved
      // tick.
      AnswerMsgBox(c, 2);
      c.Click(CD, CF::kToolPrevious);  // only "No, Don't Save" drops the change and goes on
      EXPECT_EQ(c.Text(CD, CF::kClientBox), "Acme");
      EXPECT_TRUE(c.Check(CD, CF::kFollowUp));
      c.Click(CD, CF::kToolDone);
    });
    h.Close(VT);
  });
  const auto stored = Stored();
  EXPECT_EQ(stored.at("Acme")[Field::FollowFlag], "1");
  // Beta's flag was never saved, so it keeps the empty value it was seeded with.
  EXPECT_EQ(stored.at("Beta")[Field::FollowFlag], "");
}

TEST_F(ContactFormTest, TwoEscapesNeverThrowEditsAway) {
  Seed({MakeClient("Acme", "", "555-0100")});
  RunMain([&](HeadlessToolkit& h) {
    EditRow(h, 0, [&](HeadlessToolkit& c) {
      c.Type(CD, CF::kNotesBox, "call back Monday");
      // Escape in the notes box asks to close the form; Escape in the question stays.
      AnswerMsgBox(c, kEscapeAnswer);
      c.PressKey(CD, CF::kNotesBox, key::kEscape);
      EXPECT_TRUE(c.IsOpen(CD));
      // The question's close box is the same answer.
      c.OnForm(MsgBox::kForm, [](HeadlessToolkit& box) { box.Close(MsgBox::kForm); });
      EXPECT_FALSE(c.Close(CD));
      EXPECT_EQ(c.Text(CD, CF::kNotesBox), "call back Monday");
      EXPECT_TRUE(c.Enabled(CD, CF::kToolSave));
      c.Click(CD, CF::kToolSave);
      c.Click(CD, CF::kToolDone);
    });
    h.Close(VT);
  });
  EXPECT_EQ(Stored().at("Acme")[Field::Notes], "call back Monday");
}

TEST_F(ContactFormTest, SteppingThroughAnotherListMovesThatListsSelection) {
  const std::vector<int> ids =
      Seed({MakeClient("Acme"), MakeClient("Beta"), MakeClient("Cobalt"), MakeClient("Delta")});
  RunMain([&](HeadlessToolkit& h) {
    // Scan results: past-due clients come with negated numbers.
    program->AddModule(std::make_unique<ClientListForm>(
                           *program,
                           std::vector<std::pair<std::string, int32_t>>{
                               {"Delta", -ids[3]}, {"Beta", ids[1]}, {"Acme", -ids[0]}}),
                       {"SR"});
    // A main-list selection is set first, so the end of the test can show that stepping through SR
    // left it alone.
    h.SelectRows(VT, MW::kList, {2});
    // This script runs when SR is opened by OpenForm further down.
    h.OnForm("SR", [&](HeadlessToolkit& s) {
      EditRowOf(s, "SR", 1, [&](HeadlessToolkit& c) {
        EXPECT_EQ(c.Text(CD, CF::kClientBox), "Beta");
        EXPECT_EQ(Tools(c), (Buttons{false, true, true, true, true}));
        c.Click(CD, CF::kToolNext);
        // Acme's row holds a negated number, yet stepping still shows that client.
        EXPECT_EQ(c.Text(CD, CF::kClientBox), "Acme");
        EXPECT_EQ(c.Selection("SR", 100), std::vector<int>{2});
        EXPECT_FALSE(c.Enabled(CD, CF::kToolNext));
        c.Click(CD, CF::kToolPrevious);
        c.Click(CD, CF::kToolPrevious);
        EXPECT_EQ(c.Text(CD, CF::kClientBox), "Delta");
        EXPECT_EQ(c.Selection("SR", 100), std::vector<int>{0});
        c.Click(CD, CF::kToolDone);
      });
      // The contact form opened from SR is parented on SR, not on the main window.
      EXPECT_EQ(s.Opened().back().parent, "SR");
      s.Close("SR");
    });
    program->OpenForm("SR", VT);
    EXPECT_EQ(h.Selection(VT, MW::kList), std::vector<int>{2});  // the main list is left alone
    h.Close(VT);
  });
}

// ---------------------------------------------------------------- saving

TEST_F(ContactFormTest, DuplicateNameOnInsertShowsTheBoxAndKeepsTheChanges) {
  Seed({MakeClient("Acme")});
  RunMain([&](HeadlessToolkit& h) {
    EditNew(h, [&](HeadlessToolkit& c) {
      // "ACME" collides with the stored "Acme", so names are compared without regard to case.
      c.Type(CD, CF::kClientBox, "ACME");
      ShownMsgBox shown;
      AnswerMsgBox(c, 1, &shown);
      c.Click(CD, CF::kToolSave);
      EXPECT_EQ(shown.title, "Duplicate Name");
      EXPECT_EQ(Tools(c), (Buttons{true, false, false, false, false}));
      // A failed insert leaves the client still new, so the next save tries an insert again.
      EXPECT_FALSE(program->contact.IsExisting);
      c.Type(CD, CF::kClientBox, "Acme West");
      c.Click(CD, CF::kToolSave);
      EXPECT_FALSE(c.Enabled(CD, CF::kToolSave));
      c.Click(CD, CF::kToolDone);
    });
    h.Close(VT);
  });
  EXPECT_EQ(Stored().size(), 2u);
}

TEST_F(ContactFormTest, DuplicateNameOnUpdateShowsTheSameBoxAndKeepsTheChanges) {
  Seed({MakeClient("Acme"), MakeClient("Beta")});
  RunMain([&](HeadlessToolkit& h) {
    EditRow(h, 1, [&](HeadlessToolkit& c) {
      c.Type(CD, CF::kClientBox, "acme");
      ShownMsgBox shown;
      AnswerMsgBox(c, 1, &shown);
      c.Click(CD, CF::kToolSave);
      EXPECT_EQ(shown.title, "Duplicate Name");
      // The message quotes the name as typed and includes its embedded line break.
      EXPECT_EQ(shown.message, "The name \"acme\" is already \npresent in the database.");
      EXPECT_EQ(shown.parent, CD);
      // The toolkit's own message boxes stay empty: only the form's Duplicate Name box was shown.
      EXPECT_TRUE(c.MessageBoxes().empty());  // never the database's own text
      EXPECT_TRUE(c.Enabled(CD, CF::kToolSave));
      EXPECT_EQ(c.Text(CD, CF::kClientBox), "acme");
      // Saving through the close question fails the same way and keeps the form open.
      AnswerMsgBox(c, 1);
      AnswerMsgBox(c, 1, &shown);
      EXPECT_FALSE(c.Close(CD));
      EXPECT_EQ(shown.title, "Duplicate Name");
      AnswerMsgBox(c, 2);
      c.Click(CD, CF::kToolDone);
    });
    h.Close(VT);
  });
  const auto stored = Stored();
  EXPECT_EQ(stored.count("Beta"), 1u);
}

TEST_F(ContactFormTest, NewClientSavedTwiceIsUpdatedAndHelpStaysOnTheNewClientTopic) {
  Seed({MakeClient("Acme")});
  RunMain([&](HeadlessToolkit& h) {
    EditNew(h, [&](HeadlessToolkit& c) {
      c.PressAccelerator(CD, "F1");
      c.Type(CD, CF::kClientBox, "Zenith");
      c.Click(CD, CF::kToolSave);
      // After the first save, the client counts as existing with a record number, so a later save
      // updates it.
      EXPECT_TRUE(program->contact.IsExisting);
      EXPECT_NE(program->contact.RecNum, 0);
      EXPECT_EQ(Tools(c), (Buttons{false, true, true, false, false}));
      c.Type(CD, CF::kPhoneBox, "555-0777");
      c.Click(CD, CF::kToolSave);  // an update: no "Duplicate Name" box opens
      EXPECT_FALSE(c.Enabled(CD, CF::kToolSave));
      c.PressAccelerator(CD, "F1");
      c.Click(CD, CF::kToolHelp);
      c.Click(CD, CF::kToolDone);
    });
    // The list is refilled and the new client selected.
    EXPECT_EQ(h.RowTexts(VT, MW::kList), (std::vector<std::string>{"Acme", "Zenith"}));
    EXPECT_EQ(h.Selection(VT, MW::kList), std::vector<int>{1});
    EXPECT_EQ(Status(0), "\tClients: 2");
    EXPECT_EQ(Status(1), "\tSelected: 1");
    // Once the contact form has closed, the program's help context is back to 100.
    EXPECT_EQ(program->helpContext, 100);
    h.Close(VT);
  });
  // Two F1 presses and one Help click all show topic 290, even after the new client has been
  // saved.
  ASSERT_EQ(help.shown.size(), 3u);
  for (const auto& r : help.shown) {
    EXPECT_EQ(r.what, "topic");
    EXPECT_EQ(r.context, 290);
  }
  const auto stored = Stored();
  EXPECT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored.at("Zenith")[Field::Phone], "555-0777");
}

TEST_F(ContactFormTest, ExistingClientHelpAndNewFromItKeepTheOpeningTopic) {
  Seed({MakeClient("Acme")});
  RunMain([&](HeadlessToolkit& h) {
    EditRow(h, 0, [&](HeadlessToolkit& c) {
      c.PressAccelerator(CD, "F1");
      c.Click(CD, CF::kToolNew);
      EXPECT_EQ(c.Text(CD, CF::kClientBox), "");
      EXPECT_EQ(c.Focus(CD), CF::kClientBox);
      EXPECT_EQ(Tools(c), (Buttons{false, true, false, false, false}));
      c.Click(CD, CF::kToolHelp);
      c.Click(CD, CF::kToolDone);
    });
    h.PressAccelerator(VT, "F1");
    h.Close(VT);
  });
  ASSERT_EQ(help.shown.size(), 3u);
  // Help for an existing client is topic 140, and it stays 140 after New blanks the form; F1 on
  // the main window gives 100.
  EXPECT_EQ(help.shown[0].context, 140);
  EXPECT_EQ(help.shown[1].context, 140);
  EXPECT_EQ(help.shown[2].context, 100);
}

TEST_F(ContactFormTest, ClosingAfterARenameRefillsTheListAndSelectsTheClientShown) {
  Seed({MakeClient("Acme"), MakeClient("Beta"), MakeClient("Cobalt")});
  RunMain([&](HeadlessToolkit& h) {
    EditRow(h, 0, [&](HeadlessToolkit& c) {
      c.Type(CD, CF::kClientBox, "Zulu");
      c.Click(CD, CF::kToolSave);
      c.Click(CD, CF::kToolDone);
    });
    // The list is refilled in name order, and the selection follows the renamed client to row 2.
    EXPECT_EQ(h.RowTexts(VT, MW::kList), (std::vector<std::string>{"Beta", "Cobalt", "Zulu"}));
    EXPECT_EQ(h.Selection(VT, MW::kList), std::vector<int>{2});
    EXPECT_EQ(program->contact.ListIndex, 2);
    EXPECT_TRUE(h.Enabled(VT, MW::kToolEdit));
    h.Close(VT);
  });
}

// ---------------------------------------------------------------- keys, focus and print

TEST_F(ContactFormTest, EnterMovesOnEscapeClosesFromAnyFieldAndNotesTakeNewLines) {
  RunMain([&](HeadlessToolkit& h) {
    EditNew(h, [&](HeadlessToolkit& c) {
      c.Type(CD, CF::kClientBox, "  Acme  ");
      EXPECT_EQ(c.TextColor(CD, CF::kClientBox), 0);
      // The box with the focus gets the kFocusBack background; leaving it restores -1.
      EXPECT_EQ(c.BackColor(CD, CF::kClientBox), CF::kFocusBack);
      // Enter in a single-line box is passed on as Tab, which moves the focus to the next box.
      EXPECT_EQ(c.PressKey(CD, CF::kClientBox, key::kEnter), key::kTab);
      EXPECT_EQ(c.Focus(CD), CF::kAddressBox);
      EXPECT_EQ(c.Text(CD, CF::kClientBox), "Acme");  // trimmed on leaving
      EXPECT_EQ(c.BackColor(CD, CF::kClientBox), -1);
      EXPECT_EQ(c.BackColor(CD, CF::kAddressBox), CF::kFocusBack);
      // Trimming the name on leaving is not an edit of its own; New is off only because the name
      // was typed.
      EXPECT_FALSE(c.Enabled(CD, CF::kToolNew));  // trimming counted no change of its own
      c.Type(CD, CF::kEmailBox, "ann@acme.com");
      // Escape from any field asks about the unsaved client as Done does; "&Continue
      // Editing" stays.
      for (int id : {CF::kAddressBox, CF::kStateBox, CF::kEmailBox, CF::kSendEmail, CF::kFollowUp,
                     CF::kTagsBox}) {
        ShownMsgBox shown;
        AnswerMsgBox(c, 3, &shown);
        c.PressKey(CD, id, key::kEscape);
        EXPECT_EQ(shown.title, "Changes Not Saved") << id;
        EXPECT_TRUE(c.IsOpen(CD));
      }
      c.Type(CD, CF::kNotesBox, "first");
      // In the notes, Enter stays Enter and adds a line break.
      EXPECT_EQ(c.PressKey(CD, CF::kNotesBox, key::kEnter), key::kEnter);
      EXPECT_EQ(c.Text(CD, CF::kNotesBox), "first\n");
      EXPECT_EQ(c.Focus(CD), CF::kNotesBox);
      EXPECT_EQ(c.BackColor(CD, CF::kNotesBox), CF::kFocusBack);
      // Escape in the notes closes the form, through the question.
      AnswerMsgBox(c, 2);
      c.PressKey(CD, CF::kNotesBox, key::kEscape);
      EXPECT_FALSE(c.IsOpen(CD));
    });
    h.Close(VT);
  });
  EXPECT_EQ(tk.Color(CF::kFocusBack), (Rgb{255, 250, 205}));
  EXPECT_TRUE(Stored().empty());
}

TEST_F(ContactFormTest, TheFormGrowsTheNotesTakeTheRoomAndItComesBackAsItWasLeft) {
  Seed({MakeClient("Acme")});
  RunMain([&](HeadlessToolkit& h) {
    EditRow(h, 0, [&](HeadlessToolkit& c) {
      EXPECT_TRUE(c.FormFlags(CD) & form::kResizable);
      const CellRect design = c.FormRect(CD);
      const CellRect notes = c.ControlRect(CD, CF::kNotesBox);
      const CellRect log = c.ControlRect(CD, CF::kLogButton);
      const CellRect add = c.ControlRect(CD, CF::kAddPerson);
      const CellRect client = c.ControlRect(CD, CF::kClientBox);
      const CellRect address = c.ControlRect(CD, CF::kAddressBox);
      const CellRect zip = c.ControlRect(CD, CF::kZipBox);
      // The form grows by 30 columns and 12 rows, and the checks below compare against the design
      // sizes.
      c.UserResize(CD, design.width + 30, design.height + 12);
      // The notes, the history and the people take the room; the buttons beside them keep to
      // the right edge and those under the people to the bottom; the fields stay.
      EXPECT_DOUBLE_EQ(c.ControlRect(CD, CF::kNotesBox).width, notes.width + 30);
      EXPECT_DOUBLE_EQ(c.ControlRect(CD, CF::kNotesBox).height, notes.height + 12);
      EXPECT_DOUBLE_EQ(c.ControlRect(CD, CF::kHistoryList).height, notes.height + 12);
      EXPECT_DOUBLE_EQ(c.ControlRect(CD, CF::kPeopleList).width, notes.width + 30);
      EXPECT_DOUBLE_EQ(c.ControlRect(CD, CF::kLogButton).col, log.col + 30);
      EXPECT_DOUBLE_EQ(c.ControlRect(CD, CF::kLogButton).row, log.row);
      EXPECT_DOUBLE_EQ(c.ControlRect(CD, CF::kAddPerson).row, add.row + 12);
      // The client box keeps its width while the address box widens and the zip box moves right.
      EXPECT_DOUBLE_EQ(c.ControlRect(CD, CF::kClientBox).width, client.width);
      EXPECT_DOUBLE_EQ(c.ControlRect(CD, CF::kAddressBox).width, address.width + 30);
      EXPECT_DOUBLE_EQ(c.ControlRect(CD, CF::kZipBox).col, zip.col + 30);
      c.MoveForm(CD, 20, 6);
      c.Click(CD, CF::kToolDone);
    });
    // It opens again where it was left, at the size it had; maximised, it keeps the place it
    // goes back to.
    EditRow(h, 0, [&](HeadlessToolkit& c) {
      const CellRect r = c.FormRect(CD);
      // The size reopened is the design size plus the growth from the first visit.
      EXPECT_DOUBLE_EQ(r.width, 62.75 + 30);
      EXPECT_DOUBLE_EQ(r.height, 26.75 + 12);
      EXPECT_DOUBLE_EQ(r.col, 20);
      EXPECT_DOUBLE_EQ(r.row, 6);
      EXPECT_FALSE(c.Maximized(CD));
      c.SetMaximized(CD, true);
      // With nothing unsaved, Escape closes at once without a question.
      c.PressKey(CD, CF::kClientBox, key::kEscape);  // nothing unsaved: closes at once
      EXPECT_FALSE(c.IsOpen(CD));
    });
    EditRow(h, 0, [&](HeadlessToolkit& c) {
      EXPECT_TRUE(c.Maximized(CD));
      EXPECT_DOUBLE_EQ(c.FormRect(CD).col, 20);
      EXPECT_DOUBLE_EQ(c.FormRect(CD).width, 62.75 + 30);
      c.Click(CD, CF::kToolDone);
    });
    h.Close(VT);
  });
  // The stored width is 62.75 + 30 = 92.75.
  EXPECT_EQ(Ini("CD", "FormWid"), "92.75");
  EXPECT_EQ(Ini("Maximized", "CD"), "1");
}

TEST_F(ContactFormTest, PrintOpensThePrintFormOverTheMainWindowAndHelpComesBack) {
  Seed({MakeClient("Acme")});
  RunMain([&](HeadlessToolkit& h) {
    EditRow(h, 0, [&](HeadlessToolkit& c) {
      // The print form is closed as soon as it opens, so the test returns to the contact form.
      c.OnForm("PC", [](HeadlessToolkit& p) { p.Close("PC"); });
      c.Click(CD, CF::kToolPrint);
      EXPECT_EQ(c.Opened().back().name, "PC");
      EXPECT_EQ(c.Opened().back().parent, VT);
      // Printing points the program's current list at the main window's list.
      EXPECT_EQ(program->currentList, (ListRef{VT, MW::kList}));
      c.PressAccelerator(CD, "F1");
      c.Click(CD, CF::kToolDone);
    });
    h.Close(VT);
  });
  ASSERT_EQ(help.shown.size(), 1u);
  EXPECT_EQ(help.shown[0].context, 140);
}

// ---------------------------------------------------------------- e-mail

TEST_F(ContactFormTest, SendEmailFollowsTheAddressAndHandsTheClientToTheMailProgram) {
  Seed({MakeClient("Acme", "Ann Archer", "", 0, "", "Ann.Archer@ACME.COM"),
        MakeClient("Beta", "Bob", "", 0, "", "bob@beta.info")});
  RecordingLauncher launcher;
  RunMain([&](HeadlessToolkit& h) {
    // The recording launcher is set before the form opens, so every hand-over is captured.
    program->Module<ContactForm>().UseLauncher(launcher);
    EditRow(h, 0, [&](HeadlessToolkit& c) {
      EXPECT_TRUE(c.Enabled(CD, CF::kSendEmail));
      c.Click(CD, CF::kSendEmail);
      c.Click(CD, CF::kToolNext);
      // An ending of four letters after the last dot is accepted, as ".info" is.
      EXPECT_TRUE(c.Enabled(CD, CF::kSendEmail));  // four letters after the last dot
      EXPECT_EQ(c.RequestTooltip(CD, CF::kSendEmail), "");
      for (const char* usable : {"ann+sales@example.co.uk", "soren@example-nordic.info"}) {
        c.Type(CD, CF::kEmailBox, usable);
        EXPECT_TRUE(c.Enabled(CD, CF::kSendEmail)) << usable;
      }
      c.Type(CD, CF::kEmailBox, "bob at beta");
      EXPECT_FALSE(c.Enabled(CD, CF::kSendEmail));
      // The tooltip gives the reason the button is disabled.
      EXPECT_EQ(c.RequestTooltip(CD, CF::kSendEmail), "The address has no \"@\"");
      c.Type(CD, CF::kEmailBox, "bob@beta.biz");
      EXPECT_TRUE(c.Enabled(CD, CF::kSendEmail));
      // Spaces around the address are trimmed before the hand-over, as the second recorded call
      // shows.
      c.Type(CD, CF::kEmailBox, " bob@beta.biz ");
      launcher.startable = false;
      c.Click(CD, CF::kSendEmail);  // not saved first, and a failure is said
      ASSERT_EQ(c.MessageBoxes().size(), 1u);
      EXPECT_NE(c.MessageBoxes()[0].text.find("e-mail program"), std::string::npos);
      AnswerMsgBox(c, 2);
      c.Click(CD, CF::kToolDone);
    });
    h.Close(VT);
  });
  // The first call keeps the address's case as stored; the second uses the trimmed typed address.
  ASSERT_EQ(launcher.calls.size(), 2u);
  EXPECT_EQ(launcher.calls[0],
            (std::vector<std::string>{"xdg-email", "--utf8", "--to", "Ann.Archer@ACME.COM"}));
  EXPECT_EQ(launcher.calls[1],
            (std::vector<std::string>{"xdg-email", "--utf8", "--to", "bob@beta.biz"}));
  // Sending does not save, and the form was closed with "No, Don't Save", so Beta's stored address
  // is unchanged.
  EXPECT_EQ(Stored().at("Beta")[Field::Email], "bob@beta.info");
}

}  // namespace
}  // namespace vt::test
