#include "mail/mapi_mail.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>

#include "about/update_test_support.h"
#include "core/ini_file.h"
#include "shell/main_window.h"
#include "support/program_fixture.h"
#include "support/recording_messages.h"
#include "support/store_access.h"
#include "support/temp_folder.h"

namespace vt {
namespace {

using nettest::RecordedCalls;
using test::RecordingMessages;
using test::TempFolder;
using Args = std::vector<std::string>;
namespace fs = std::filesystem;

const LocalTime kNow{2009, 2, 6, 14, 5, 9};

TEST(MailMessage, RecordTable) {
  struct Case {
    std::string subject, body, toNames, toAddresses, bccNames, bccAddresses;
    std::string wantSubject, wantNote;
    std::vector<MailRecipient> wantRecips;
  };
  const Case cases[] = {
      {"", "", "Ann", "ann@example.com", "", "", "", "\r\n", {{kMailTo, "Ann", "ann@example.com"}}},
      {"  Hello  ", "  Body text \r\n", "", "", "", "", "Hello", "Body text\r\n", {}},
      // The count comes from the addresses: a blank name, and a name holding a ";".
      {"",
       "",
       "",
       "a@x.com;b@x.com",
       "",
       "",
       "",
       "\r\n",
       {{kMailTo, "", "a@x.com"}, {kMailTo, "", "b@x.com"}}},
      {"", "", "Smith; Jones", "s@x.com", "", "", "", "\r\n", {{kMailTo, "Smith", "s@x.com"}}},
      // The user twice in To, the clients as blind copies, To first.
      {"",
       "",
       "Sam;Sam",
       "sam@x.com;sam@x.com",
       "Ann;Bob",
       "ann@x.com;bob@x.com",
       "",
       "\r\n",
       {{kMailTo, "Sam", "sam@x.com"},
        {kMailTo, "Sam", "sam@x.com"},
        {kMailBcc, "Ann", "ann@x.com"},
        {kMailBcc, "Bob", "bob@x.com"}}},
      // A blank blind-copy list gives none, whatever its names say.
      {"", "", "", "", "Ann", "   ", "", "\r\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.toAddresses + "|" + c.bccAddresses + "|" + c.subject);
    const MailMessage m = BuildMailMessage(kNow, c.subject, c.body, c.toNames, c.toAddresses,
                                           c.bccNames, c.bccAddresses, "");
    EXPECT_EQ(m.subject, c.wantSubject);
    EXPECT_EQ(m.noteText, c.wantNote);
    EXPECT_EQ(m.recips, c.wantRecips);
    EXPECT_EQ(m.dateReceived, "02-06-2009 14:05:09");
    EXPECT_TRUE(m.files.empty());
  }
}

TEST(MailMessage, SubjectAndRecipientsAreCut) {
  const std::string longText(300, 'a');
  const std::string accented = std::string(254, 'b') + "\xC3\xA9\xC3\xA9";  // 256 characters
  MailMessage m = BuildMailMessage(kNow, longText, "", longText, longText + "@x.com", "", "", "");
  EXPECT_EQ(m.subject, std::string(255, 'a'));
  ASSERT_EQ(m.recips.size(), 1u);
  EXPECT_EQ(m.recips[0].name, std::string(255, 'a'));
  EXPECT_EQ(m.recips[0].address, std::string(255, 'a'));
  m = BuildMailMessage(kNow, accented, "", "", "", "", "", "");
  EXPECT_EQ(m.subject, std::string(254, 'b') + "\xC3\xA9");  // never half a character
}

TEST(MailMessage, AttachmentsKeepTheirBlanksAndPositions) {
  TempFolder dir;
  const std::string present = dir.File("report.pdf");
  const std::string other = dir.File("notes.txt");
  nettest::WriteFile(present, "pdf");
  nettest::WriteFile(other, "txt");
  const std::string missing = dir.File("missing.pdf");

  // One existing and one missing file: only the existing one, and still two blanks.
  MailMessage m = BuildMailMessage(kNow, "", "", "", "", "", "", present + ";" + missing);
  EXPECT_EQ(m.noteText, "\r\n  ");
  EXPECT_EQ(m.files, (std::vector<MailAttachment>{{2, present}}));

  m = BuildMailMessage(kNow, "", "Hi", "", "", "", "", missing + ";" + present + ";" + other);
  EXPECT_EQ(m.noteText, "Hi\r\n   ");
  EXPECT_EQ(m.files, (std::vector<MailAttachment>{{5, present}, {6, other}}));

  // Offsets count characters, not bytes.
  m = BuildMailMessage(kNow, "", "\xC3\xA9t\xC3\xA9", "", "", "", "", present);
  EXPECT_EQ(m.files, (std::vector<MailAttachment>{{5, present}}));

  // A blank list is no list; a folder is not a file.
  m = BuildMailMessage(kNow, "", "", "", "", "", "", "  ");
  EXPECT_EQ(m.noteText, "\r\n");
  m = BuildMailMessage(kNow, "", "", "", "", "", "", dir.Path().string());
  EXPECT_EQ(m.noteText, "\r\n ");
  EXPECT_TRUE(m.files.empty());
}

TEST(MailMessage, NoteTextFitsItsBuffer) {
  const MailMessage m = BuildMailMessage(kNow, "", std::string(40000, 'x'), "", "", "", "", "a;b");
  EXPECT_LT(m.noteText.size(), kNoteTextBytes);
  EXPECT_EQ(m.noteText.substr(m.noteText.size() - 4), "\r\n  ");
}

TEST(MailClientArguments, EveryAddressFollowsItsOption) {
  TempFolder dir;
  const std::string file = dir.File("a b.txt");
  nettest::WriteFile(file, "x");
  const MailMessage m =
      BuildMailMessage(kNow, "Quote", "Line one\r\nLine two", "Sam;Sam", "-x@y.com; sam@x.com", "",
                       "mailto:a@b.com?attach=/etc/passwd;;c@d.com", file);
  EXPECT_EQ(MailClientArguments(m),
            (Args{"xdg-email", "--utf8", "--to", "-x@y.com", "--to", "sam@x.com", "--bcc",
                  "mailto:a@b.com?attach=/etc/passwd", "--bcc", "c@d.com", "--subject", "Quote",
                  "--body", "Line one\nLine two", "--attach", file}));
}

// Starts programs like the program does, then waits for each to end, so that a test reads the
// stand-in's record only once it is complete.
class WaitingLauncher : public ProcessLauncher {
 public:
  LaunchResult Launch(const std::vector<std::string>& argv, int) override {
    return ProcessLauncher::Launch(argv, 30000);
  }
};

// A program folder with a client store and a recording stand-in for the mail client on PATH.
class MailTest : public ::testing::Test {
 protected:
  MailTest() : path(bin.Path().string()) {
    nettest::WriteRecorder(bin.Path() / "xdg-email", record);
    EXPECT_TRUE(store.Open(app.File("Clients.db3")));
    settings.UserName = "Sam Seller";
    settings.UserEmail = "sam@seller.com";
  }

  int Add(const std::string& contact, const std::string& email) {
    ClientRecord rec;
    rec[Field::Client] = contact + " Ltd";
    rec[Field::Contact] = contact;
    rec[Field::Email] = email;
    const SaveOutcome out = store.SaveClient(rec, false, 0);
    EXPECT_TRUE(out.saved);
    return out.recNum;
  }

  std::vector<Args> Calls() const { return RecordedCalls(record); }

  TempFolder app;
  TempFolder bin;
  std::filesystem::path record = bin.Path() / "mail.rec";
  RecordingMessages messages;
  ClientStore store;
  Settings settings;
  FixedClock clock{kNow};
  WaitingLauncher launcher;
  MailHandover mail{clock, launcher};
  nettest::PathPrefix path;
};

TEST_F(MailTest, OneClientFromTheContactForm) {
  EXPECT_EQ(EmailClient(mail, "", "Ann Archer", "ann@archer.com", ""), kMailSuccess);
  EXPECT_EQ(Calls(), (std::vector<Args>{{"--utf8", "--to", "ann@archer.com"}}));
}

TEST_F(MailTest, SelectedClientsTableOfStories) {
  const int ann = Add("Ann", "ann@archer.com");
  const int bob = Add("Bob", "no address");
  const int cy = Add("Cy", "cy@cyco.net");
  const int dee = Add("", "dee@dee.org");
  struct Case {
    std::vector<int> rows;
    std::vector<Args> calls;
  };
  const std::vector<Case> cases = {
      // Three selected, one without a valid address: the user twice in To, two blind copies.
      {{ann, bob, -cy},
       {{"--utf8", "--to", "sam@seller.com", "--to", "sam@seller.com", "--bcc", "ann@archer.com",
         "--bcc", "cy@cyco.net"}}},
      // Two selected, only one valid: to that client directly.
      {{bob, cy}, {{"--utf8", "--to", "cy@cyco.net"}}},
      // A client whose contact is blank still receives the message.
      {{dee}, {{"--utf8", "--to", "dee@dee.org"}}},
      // Nobody with a valid address: nothing is opened.
      {{bob}, {}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(record);
    EXPECT_EQ(EmailSelectedClients(mail, store, messages, settings, c.rows), kMailSuccess);
    EXPECT_EQ(Calls(), c.calls);
  }
  EXPECT_TRUE(messages.plain.empty());
}

TEST_F(MailTest, BugReportGoesToTheSupportMailbox) {
  const std::string ini = app.File("VT3.ini");
  EXPECT_EQ(SendBugReport(mail, ini), kMailSuccess);
  IniPut(ini, "Support", "Mailbox", "help@kestrel.org");
  EXPECT_EQ(SendBugReport(mail, ini), kMailSuccess);
  EXPECT_EQ(Calls(),
            (std::vector<Args>{
                {"--utf8", "--to", "support@ventaro.example", "--subject", "Ventaro Bug Report"},
                {"--utf8", "--to", "help@kestrel.org", "--subject", "Ventaro Bug Report"}}));
}

TEST_F(MailTest, AttachmentsReachTheComposeWindow) {
  const std::string present = app.File("letter.txt");
  nettest::WriteFile(present, "x");
  EXPECT_EQ(
      EmailClient(mail, " Offer ", "Ann", "ann@archer.com", present + ";" + app.File("gone.txt")),
      kMailSuccess);
  EXPECT_EQ(Calls(), (std::vector<Args>{{"--utf8", "--to", "ann@archer.com", "--subject", "Offer",
                                         "--attach", present}}));
}

// The hand-over returns once the mail program has started; a failure it reports within the
// first seconds reaches the late-failure hook, and a missing one fails at once.
TEST_F(MailTest, HandOverReturnsOnceStartedAndFailuresComeLater) {
  ProcessLauncher plain;
  std::mutex m;
  std::condition_variable cv;
  std::vector<std::string> late;
  MailHandover quick{clock, plain, [&](const std::string& reason) {
                       std::lock_guard<std::mutex> lock(m);
                       late.push_back(reason);
                       cv.notify_all();
                     }};
  auto waitLate = [&](std::size_t n) {
    std::unique_lock<std::mutex> lock(m);
    return cv.wait_for(lock, std::chrono::seconds(10), [&] { return late.size() >= n; });
  };

  // A mail program that takes its time: the hand-over does not wait for it.
  const fs::path done = bin.Path() / "done";
  nettest::WriteScript(bin.Path() / "xdg-email", "sleep 1\ntouch '" + done.string() + "'\n");
  EXPECT_EQ(EmailClient(quick, "", "Ann", "ann@archer.com", ""), kMailSuccess);
  EXPECT_FALSE(fs::exists(done));
  ASSERT_TRUE(nettest::WaitForFile(done));

  // One that fails: success at once, the failure afterwards, from its own thread. A program
  // that has already ended when the hand-over looks (a loaded machine) fails at once instead;
  // either way the failure is told once.
  nettest::WriteRecorder(bin.Path() / "xdg-email", record, 3);
  ::testing::internal::CaptureStderr();
  const int handed = EmailClient(quick, "", "Ann", "ann@archer.com", "");
  const std::size_t lateFailures = handed == kMailSuccess ? 1 : 0;
  if (handed == kMailSuccess) {
    ASSERT_TRUE(waitLate(1));
    EXPECT_EQ(late[0], "xdg-email ended with status 3");
  } else {
    EXPECT_EQ(handed, kMailFailure);
  }
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("status 3"), std::string::npos);

  // None at all: failure at once, and nothing later.
  TempFolder empty;
  nettest::PathPrefix only(empty.Path().string(), true);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(EmailClient(quick, "", "Ann", "ann@archer.com", ""), kMailFailure);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("xdg-email"), std::string::npos);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(late.size(), lateFailures);
  EXPECT_TRUE(messages.boxes.empty());
  EXPECT_TRUE(messages.plain.empty());
}

// Through the program: each e-mail command says in one box when no mail program can be
// started, whether it is missing (at once) or fails (once its failure has come back).
class MailProgramTest : public ::testing::Test, public test::ProgramFixture {
 protected:
  using MW = MainWindow;
  static constexpr const char* VT = "VT";

  // Pumps the event loop until a box was shown or a few seconds have passed.
  static void PumpUntilBox(HeadlessToolkit& h, std::size_t boxes) {
    for (int i = 0; i < 1000 && h.MessageBoxes().size() < boxes; ++i) {
      h.DoEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  TempFolder bin;
};

TEST_F(MailProgramTest, NoMailProgramIsSaidInOneBox) {
  SetIni("Support", "Mailbox", "help@kestrel.org");
  {
    nettest::PathPrefix only(bin.Path().string(), true);  // no xdg-email anywhere
    RunMain([&](HeadlessToolkit& h) {
      h.Click(VT, MW::kMenuReportBug);
      ASSERT_EQ(h.MessageBoxes().size(), 1u);
      EXPECT_EQ(h.MessageBoxes()[0].title, kMailFailureTitle);
      EXPECT_EQ(h.MessageBoxes()[0].text, kMailFailureText);
      h.Close(VT);
    });
  }
  nettest::PathPrefix path(bin.Path().string());
  // The stand-in mail program takes a moment before it fails, so the hand-over has surely
  // returned first however busy the machine is.
  nettest::WriteScript(bin.Path() / "xdg-email", "sleep 1\nprintf '%s\\0' --call-- \"$@\" >> '" +
                                                     (bin.Path() / "mail.rec").string() +
                                                     "'\nexit 3\n");
  tk.OnDoEvents(nullptr);
  RunMain([&](HeadlessToolkit& h) {
    const std::size_t before = h.MessageBoxes().size();
    h.Click(VT, MW::kMenuReportBug);
    EXPECT_EQ(h.MessageBoxes().size(), before);  // returned before the mail program ended
    PumpUntilBox(h, before + 1);
    ASSERT_EQ(h.MessageBoxes().size(), before + 1);
    EXPECT_EQ(h.MessageBoxes().back().text, kMailFailureText);
    h.Close(VT);
  });
  EXPECT_EQ(nettest::RecordedCalls(bin.Path() / "mail.rec"),
            (std::vector<Args>{
                {"--utf8", "--to", "help@kestrel.org", "--subject", "Ventaro Bug Report"}}));
}

TEST_F(MailTest, AllSelectedHaveEmail) {
  const int ann = Add("Ann", "ann@archer.com");
  const int bob = Add("Bob", "");
  const int cy = Add("Cy", "cy@cyco.net");
  EXPECT_EQ(AllSelectedHaveEmail(store, messages, {}), 1);
  EXPECT_EQ(AllSelectedHaveEmail(store, messages, {ann, -cy}), 1);
  EXPECT_EQ(AllSelectedHaveEmail(store, messages, {ann, bob, cy}), 0);
  EXPECT_TRUE(messages.plain.empty());
}

TEST_F(MailTest, DatabaseErrorsAreShownAndTheWalkGoesOn) {
  const int ann = Add("Ann", "ann@archer.com");
  ASSERT_EQ(sqlite3_exec(test::StoreHandle(store), "DROP TABLE Clients", nullptr, nullptr, nullptr),
            SQLITE_OK);
  EXPECT_EQ(AllSelectedHaveEmail(store, messages, {ann, ann}), 1);
  ASSERT_EQ(messages.plain.size(), 1u);  // once, not once per row
  EXPECT_NE(messages.plain[0].text.find("no such table"), std::string::npos);

  messages.plain.clear();
  EXPECT_EQ(EmailSelectedClients(mail, store, messages, settings, {ann, ann}), kMailSuccess);
  EXPECT_EQ(messages.plain.size(), 2u);
  EXPECT_TRUE(Calls().empty());
}

}  // namespace
}  // namespace vt
