// The update check as the program runs it, played through the main window on the headless
// toolkit: the request waits on a helper thread while the window goes on, the menu's check
// shows that it is checking and can be cancelled, and only a correctly signed release is
// offered and handed to the Updater.
#include "about/update_check_form.h"

#include <gtest/gtest.h>

#include "about/update_test_support.h"
#include "shell/main_window.h"
#include "support/program_fixture.h"

namespace vt {
namespace {

using nettest::LoopbackServer;
using test::AnswerMsgBox;
using test::ShownMsgBox;
using MW = MainWindow;
using UC = UpdateCheckForm;

constexpr const char* VT = "VT";
constexpr const char* kArchive = "http://127.0.0.1:9/Ventaro-3.0.039.zip";
constexpr const char* kSha = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
constexpr const char* kPage = "http://www.ventaro.example/download";

// Runs the event loop until done() holds or five seconds have passed; false on time-out.
bool PumpUntil(HeadlessToolkit& h, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    h.DoEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Runs the event loop for a while.
void PumpFor(HeadlessToolkit& h, int ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < deadline) {
    h.DoEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

class UpdateCheckFormTest : public ::testing::Test, public test::ProgramFixture {
 protected:
  void UseServer(int port) {
    SetIni("Update", "Server", "127.0.0.1");
    SetIni("Update", "Port", std::to_string(port));
  }
  void Serve(const std::string& versionFile) {
    server = std::make_unique<LoopbackServer>(
        [versionFile](const std::string&) { return LoopbackServer::Ok(versionFile); });
    UseServer(server->port());
  }
  std::string Signed() const {
    return nettest::SignedVersionFile(key, kArchive, kSha, "1", kPage, "3.0.039");
  }
  UC& Check() { return program->Module<UC>(); }
  // The test's key instead of the built-in one, and short time-outs.
  void Prepare() {
    Check().UseReleaseKey(key.publicKey);
    Check().UseTimeouts(NetTimeouts{2000, 2000, 2000});
  }
  std::string Folder() const {
    std::string f = folder.Str();
    if (f.back() == '/') f.pop_back();
    return f;
  }

  nettest::TestReleaseKey key;
  std::unique_ptr<LoopbackServer> server;
};

TEST_F(UpdateCheckFormTest, ManualCheckShowsItIsCheckingAndCanBeCancelled) {
  auto silent = LoopbackServer::Silent();
  UseServer(silent->port());
  RunMain([&](HeadlessToolkit& h) {
    Prepare();
    h.OnForm(UC::kForm, [&](HeadlessToolkit& c) {
      EXPECT_EQ(c.Title(UC::kForm), "Checking for Update");
      EXPECT_EQ(c.Text(UC::kForm, UC::kStatus),
                "Asking 127.0.0.1 for the newest version of Ventaro...");
      EXPECT_EQ(c.Text(UC::kForm, UC::kCancel), "Cancel");
      int low = -1, high = -1;
      c.Range(UC::kForm, UC::kBusy, low, high);
      EXPECT_EQ(high, 0);  // a bar without an end, which keeps moving
      // The request is with the stalling server and the window's events keep coming.
      ASSERT_TRUE(PumpUntil(c, [&] { return !silent->requests().empty(); }));
      const int pumped = c.DoEventsCount();
      PumpFor(c, 100);
      EXPECT_GT(c.DoEventsCount(), pumped);
      EXPECT_TRUE(c.IsOpen(UC::kForm));
      c.Click(UC::kForm, UC::kCancel);
    });
    h.Click(VT, MW::kMenuCheckUpdate);
    EXPECT_FALSE(h.IsOpen(UC::kForm));
    EXPECT_TRUE(h.IsOpen(VT));  // nothing more was said: the user stopped it
    EXPECT_EQ(Ini("Update", "LastCheck"), std::to_string(Today() + 10));
    h.Close(VT);
  });
}

TEST_F(UpdateCheckFormTest, ManualCheckThatCannotReachTheServerSaysSo) {
  UseServer(LoopbackServer::UnusedPort());
  ShownMsgBox shown;
  RunMain([&](HeadlessToolkit& h) {
    Prepare();
    h.OnForm(UC::kForm, [&](HeadlessToolkit& c) {
      EXPECT_TRUE(PumpUntil(c, [&] { return !c.IsOpen(UC::kForm); }));
    });
    AnswerMsgBox(h, 1, &shown);
    h.Click(VT, MW::kMenuCheckUpdate);
    h.Close(VT);
  });
  EXPECT_EQ(shown.title, "Update Server Not Reached");
  test::ExpectAllAnswersUsed(tk);
}

TEST_F(UpdateCheckFormTest, ManualCheckOffersTheSignedReleaseAndStartsTheUpdater) {
  nettest::WriteRecorder(folder.Path() / "Updater", folder.Path() / "updater.rec");
  Serve(Signed());
  ShownMsgBox shown;
  RunMain([&](HeadlessToolkit& h) {
    Prepare();
    h.OnForm(UC::kForm, [&](HeadlessToolkit& c) {
      EXPECT_TRUE(PumpUntil(c, [&] { return !c.IsOpen(UC::kForm); }));
    });
    AnswerMsgBox(h, 1, &shown);  // "&Yes"
    h.Click(VT, MW::kMenuCheckUpdate);
    EXPECT_FALSE(h.IsOpen(VT));  // closed for the Updater, without the exit question
  });
  EXPECT_EQ(shown.title, "New Version Available");
  ASSERT_TRUE(nettest::WaitForFile(folder.Path() / "updater.rec"));
  EXPECT_EQ(nettest::RecordedCalls(folder.Path() / "updater.rec"),
            (std::vector<std::vector<std::string>>{
                {"--folder", Folder(), "--version", "3.0.039", "--signature",
                 key.Sign("3.0.039", kArchive, kSha), kArchive, kSha, "1"}}));
}

TEST_F(UpdateCheckFormTest, AutomaticCheckWaitsWithoutHoldingTheWindow) {
  auto silent = LoopbackServer::Silent();
  UseServer(silent->port());
  SetIni("Update", "LastCheck", "0");
  RunMain([&](HeadlessToolkit& h) {
    // The window is up and in the user's hands while the server says nothing.
    EXPECT_TRUE(Check().AutomaticCheckRunning());
    ASSERT_TRUE(PumpUntil(h, [&] { return !silent->requests().empty(); }));
    h.OnForm("AB", [](HeadlessToolkit& c) { c.Close("AB"); });
    h.Click(VT, MW::kMenuAbout);  // the window answers, and a dialog comes and goes
    PumpFor(h, 100);
    EXPECT_TRUE(Check().AutomaticCheckRunning());
    EXPECT_TRUE(h.MessageBoxes().empty());
    h.Close(VT);
  });
  EXPECT_EQ(Ini("Update", "LastCheck"), std::to_string(Today() + 10));
}

TEST_F(UpdateCheckFormTest, AutomaticCheckOffersOnlyASignedRelease) {
  nettest::WriteRecorder(folder.Path() / "Updater", folder.Path() / "updater.rec");
  // Unsigned (an answer in the old form): nothing is said, nothing is started.
  Serve("http://127.0.0.1:9/x.zip " + std::string(kSha) + " 1\r\n" + kPage + "\r\n3.0.039");
  SetIni("Update", "LastCheck", "0");
  RunMain([&](HeadlessToolkit& h) {
    Prepare();
    ASSERT_TRUE(PumpUntil(h, [&] { return !Check().AutomaticCheckRunning(); }));
    EXPECT_TRUE(h.IsOpen(VT));
    h.Close(VT);
  });
  EXPECT_FALSE(std::filesystem::exists(folder.Path() / "updater.rec"));

  // Signed: offered, and "Yes" starts the Updater and closes the program.
  Serve(Signed());
  SetIni("Update", "LastCheck", "0");
  ShownMsgBox shown;
  RunMain([&](HeadlessToolkit& h) {
    Prepare();
    AnswerMsgBox(h, 1, &shown);
    EXPECT_TRUE(PumpUntil(h, [&] { return !h.IsOpen(VT); }));
  });
  EXPECT_EQ(shown.title, "New Version Available");
  ASSERT_TRUE(nettest::WaitForFile(folder.Path() / "updater.rec"));
  EXPECT_EQ(nettest::RecordedCalls(folder.Path() / "updater.rec").size(), 1u);
}

}  // namespace
}  // namespace vt
