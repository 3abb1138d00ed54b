// The user sets up the sync account in Tools → Sync… against a real server and sees the
// clients reach it; a second computer gets them back.
#include "sync/sync_form.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "shell/main_window.h"
#include "support/program_fixture.h"
#include "support/radicale_server.h"
#include "sync/collection.h"

namespace vt::test {
namespace {

constexpr const char* VT = "VT";
constexpr const char* SY = "SY";
using SF = SyncForm;
using MW = MainWindow;

// 3000 steps of 5 ms allow about 15 seconds before PumpUntil gives up and a helper thread counts
// as stuck.
constexpr int kPatienceSteps = 3000;  // of 5 ms: what a helper thread may take here
constexpr auto kStep = std::chrono::milliseconds(5);

// Lets the event loop run until `done` (the helper threads hand their results over there).
bool PumpUntil(HeadlessToolkit& h, const std::function<bool()>& done) {
  // The condition is checked before each pass, so a result that is already there costs no pump and
  // no sleep. The sleep keeps the loop from spinning while a helper thread works.
  for (int i = 0; i < kPatienceSteps && !done(); ++i) {
    h.DoEvents();
    std::this_thread::sleep_for(kStep);
  }
  // Checked once more after the loop, so a result handed over in the last DoEvents still counts
  // and a timeout yields false for the caller's ASSERT.
  return done();
}

class SyncFormTest : public ::testing::Test, public ProgramFixture {
 protected:
  // One server serves the whole suite through the static server_, with a single user whose
  // password the tests type.
  static void SetUpTestSuite() {
    server_ = new RadicaleServer(RadicaleServer::Users{{"ann", "ann-pw"}});
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  // Fills in the account, connects, keeps the proposed collections and saves.
  void SetUpAccount(HeadlessToolkit& h) {
    SyncForm& form = program->Module<SyncForm>();
    h.Type(SY, SF::kServer, server_->url());
    h.Type(SY, SF::kUser, "ann");
    h.Type(SY, SF::kPassword, "ann-pw");
    h.Click(SY, SF::kConnect);
    // Connect finishes on a helper thread and Busy stays true until its result comes back through
    // the event loop, so the state text is read only after this wait. An ASSERT here leaves only
    // this helper, not the calling test.
    ASSERT_TRUE(PumpUntil(h, [&] { return !form.Busy(); }));
    // rfind with position 0 tests only that the text starts with "Connected:", whatever names
    // follow.
    EXPECT_EQ(h.Text(SY, SF::kConnectState).rfind("Connected:", 0), 0U)
        << h.Text(SY, SF::kConnectState);
    h.Click(SY, SF::kSave);
    ASSERT_TRUE(PumpUntil(h, [&] { return !form.Busy(); }));
    // The last message box, if any, is printed so a failed save shows why.
    ASSERT_TRUE(form.service().account().Configured())
        << (h.MessageBoxes().empty() ? "" : h.MessageBoxes().back().text);
  }

  bool Synced(SyncForm& form) {
    const sync::Status& s = form.service().status();
    // Both a recorded good sync and an error text end the wait; callers then check the error
    // themselves.
    return !s.running && (s.lastGood > 0 || !s.error.empty());
  }

  static RadicaleServer* server_;
};

RadicaleServer* SyncFormTest::server_ = nullptr;

TEST_F(SyncFormTest, AnAccountSetUpInTheFormSendsTheClientsAndKeepsNoPasswordInTheSettings) {
  // Two clients are stored before the program starts, so the first sync has exactly two to send.
  Seed({MakeClient("Acme", "Ann Lee", "555 1000"), MakeClient("Zenith", "", "555 2000")});
  NewProgram();
  RunMain([&](HeadlessToolkit& h) {
    // The handler is registered before the menu click that opens the form, and it runs while that
    // form is open.
    h.OnForm(SY, [&](HeadlessToolkit& t) {
      SetUpAccount(t);
      SyncForm& form = program->Module<SyncForm>();
      ASSERT_TRUE(PumpUntil(t, [&] { return Synced(form); }));
      EXPECT_EQ(form.service().status().error, "");
      // 2 is the number of clients seeded above.
      EXPECT_EQ(form.service().status().last.sent, 2);
      EXPECT_NE(t.Text(SY, SF::kStatusText).find("Synced at"), std::string::npos);
      t.Click(SY, SF::kClose);
    });
    h.Click(VT, MW::kMenuSync);
    // The main window's status panel 5 must start with a tab followed by the sync time.
    EXPECT_EQ(h.StatusText(VT, MW::kStatus, 5).rfind("\tSynced at", 0), 0U)
        << h.StatusText(VT, MW::kStatus, 5);
    h.Close(VT);
  });
  EXPECT_EQ(Ini("Sync", "User"), "ann");
  EXPECT_NE(Ini("Sync", "AddressBook"), "");
  // The password typed into the form must not appear anywhere in the settings file.
  EXPECT_EQ(folder.File("VT3.ini").find("ann-pw"), std::string::npos);

  // The server holds both clients.
  dav::Client phone({"ann", "ann-pw"}, dav::ConnectionPolicy());
  // A separate client fetches the collection whose address the form saved, as a second computer
  // would.
  const dav::Changes all = dav::FetchChanges(phone, Ini("Sync", "AddressBook"),
                                             dav::CollectionKind::AddressBook, "", {});
  ASSERT_EQ(all.error, "");
  EXPECT_EQ(all.changed.size(), 2U);
}

TEST_F(SyncFormTest, AWrongPasswordIsSaidAtConnectAndNothingIsSaved) {
  NewProgram();
  RunMain([&](HeadlessToolkit& h) {
    h.OnForm(SY, [&](HeadlessToolkit& t) {
      SyncForm& form = program->Module<SyncForm>();
      t.Type(SY, SF::kServer, server_->url());
      t.Type(SY, SF::kUser, "ann");
      t.Type(SY, SF::kPassword, "not-it");
      ShownMsgBox shown;
      // Arranged before Connect so a message box raised while connecting is answered instead of
      // waiting for a user.
      AnswerMsgBox(t, 1, &shown);
      t.Click(SY, SF::kConnect);
      ASSERT_TRUE(PumpUntil(t, [&] { return !form.Busy(); }));
      EXPECT_EQ(t.Text(SY, SF::kConnectState), "Not connected.");
      EXPECT_FALSE(form.service().account().Configured());
      t.Click(SY, SF::kClose);
    });
    h.Click(VT, MW::kMenuSync);
    h.Close(VT);
  });
  // No account was saved, so the server key stays empty.
  EXPECT_EQ(Ini("Sync", "Server"), "");
}

}  // namespace
}  // namespace vt::test
