#include "about/update_check.h"

#include <gtest/gtest.h>

#include "about/update_test_support.h"
#include "core/day_serial.h"
#include "core/ini_file.h"
#include "support/recording_messages.h"
#include "support/temp_folder.h"

namespace vt {
namespace {

using nettest::LoopbackServer;
using nettest::RecordedCalls;
using test::RecordingMessages;
using test::TempFolder;

constexpr const char* kVersion = "3.0.038";
constexpr const char* kPage = "http://www.ventaro.example/download";

TEST(UpdatePieces, SplitCountsFromTheEnd) {
  struct Case {
    std::string response, newest, page, updaterLine;
  };
  const Case cases[] = {
      {"H: x\r\n\r\nhttp://u/a.zip abc 1\r\nhttp://p/\r\n3.0.039", "3.0.039", "http://p/",
       "http://u/a.zip abc 1\r"},
      {"3.0.039", "3.0.039", "", ""},
      {"", "", "", ""},
      {"a\r\nb\r\n", "", "b", "a\r"},  // a file ending in a line break
      {"only\nlf\nlines", "lines", "", "only"},
  };
  for (const Case& c : cases) {
    const VersionPieces p = SplitVersionResponse(c.response);
    EXPECT_EQ(p.newest, c.newest) << c.response;
    EXPECT_EQ(p.page, c.page) << c.response;
    EXPECT_EQ(p.updaterLine, c.updaterLine) << c.response;
  }
}

TEST(UpdatePieces, VersionsCompareWithoutTheirDots) {
  struct Case {
    const char* newest;
    bool newer;
  };
  const Case cases[] = {
      {"3.0.039", true},
      {"3.0.038", false},
      {"3.1", false},  // 31 against 30038
      {"", false},
      {"abc", false},
      {"3.0.040 beta", true},
      {"10.0.000", true},
      {"99999999999999999999999", true},  // no overflow
      {"3.0.037\r", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsNewerVersion(kVersion, c.newest), c.newer) << c.newest;
  EXPECT_EQ(VersionNumberText("3.0.038"), "30038");
  EXPECT_EQ(VersionNumberText(" 0.0.7x"), "7");
}

TEST(UpdatePieces, UpdaterFlagIsTheFirstCharacterOfTheLastWord) {
  EXPECT_EQ(UpdaterFlag("http://u/a.zip abc 1\r"), '1');
  EXPECT_EQ(UpdaterFlag("x 0"), '0');
  EXPECT_EQ(UpdaterFlag("x 2\r"), '2');
  EXPECT_EQ(UpdaterFlag("x 1 "), '\0');
  EXPECT_EQ(UpdaterFlag(""), '\0');
}

TEST(UpdateRequest, IsTheFourLines) {
  EXPECT_EQ(UpdateRequest("http://h/VT3Version.txt", "http://site/", "site"),
            "GET http://h/VT3Version.txt HTTP/1.0\r\n"
            "Referer: http://site/\r\n"
            "User-Agent: Version check (site)\r\n"
            "\r\n");
}

TEST(UpdateServerSettings, DefaultsAndOverrides) {
  TempFolder dir;
  const std::string ini = dir.File("VT3.ini");
  UpdateServer s = ReadUpdateServer(ini);
  EXPECT_EQ(s.host, "update.ventaro.example");
  EXPECT_EQ(s.port, 80);
  EXPECT_EQ(s.target, "http://update.ventaro.example/VT3Version.txt");
  EXPECT_EQ(s.referer, "http://www.ventaro.example/");
  EXPECT_EQ(s.agentHost, "www.ventaro.example");

  IniPut(ini, "Update", "Server", "127.0.0.1");
  IniPut(ini, "Update", "Port", "8080");
  s = ReadUpdateServer(ini);
  EXPECT_EQ(s.target, "http://127.0.0.1:8080/VT3Version.txt");
  IniPut(ini, "Update", "Target", "http://mirror/VT3Version.txt");
  IniPut(ini, "Update", "Port", "junk");
  s = ReadUpdateServer(ini);
  EXPECT_EQ(s.port, 80);
  EXPECT_EQ(s.target, "http://mirror/VT3Version.txt");
}

TEST(AutoUpdateDue, RunsAtMostOnceInElevenDays) {
  TempFolder dir;
  const std::string ini = dir.File("VT3.ini");
  FixedClock clock(LocalTime{2024, 3, 15, 9, 0, 0});
  const int today = TodaySerial(clock);

  IniPut(ini, "Update", "LastCheck", std::to_string(today));
  EXPECT_EQ(AutoUpdateDue(ini, clock), 0);
  EXPECT_EQ(IniGet(ini, "Update", "LastCheck", ""), std::to_string(today));

  IniPut(ini, "Update", "LastCheck", std::to_string(today - 1));
  EXPECT_EQ(AutoUpdateDue(ini, clock), 1);
  EXPECT_EQ(IniGet(ini, "Update", "LastCheck", ""), std::to_string(today + 10));

  TempFolder fresh;  // no settings file yet: "0" is long past
  EXPECT_EQ(AutoUpdateDue(fresh.File("VT3.ini"), clock), 1);
  clock.Set(LocalTime{2024, 3, 25, 9, 0, 0});  // day + 10: not yet
  EXPECT_EQ(AutoUpdateDue(fresh.File("VT3.ini"), clock), 0);
  clock.Set(LocalTime{2024, 3, 26, 9, 0, 0});  // day + 11
  EXPECT_EQ(AutoUpdateDue(fresh.File("VT3.ini"), clock), 1);
}

// One program folder, its settings and a check against a loopback server.
class UpdateCheckTest : public ::testing::Test {
 protected:
  UpdateCheckTest() : check{messages, launcher, settings, app.Str(), UpdateServer{}} {
    settings.AsktoExit = true;
    check.server.host = "127.0.0.1";
    check.server.timeouts = NetTimeouts{2000, 2000, 2000};
  }

  // Serves the version file with the usual headers.
  void Serve(const std::string& versionFile) {
    server = std::make_unique<LoopbackServer>(
        [versionFile](const std::string&) { return LoopbackServer::Ok(versionFile); });
    check.server.port = server->port();
    check.server.target = "http://127.0.0.1:" + std::to_string(server->port()) + kVersionFilePath;
  }

  UpdateOutcome Manual() { return ManualUpdateCheck(check, "VT", kVersion); }

  TempFolder app;
  TempFolder bin;
  RecordingMessages messages;
  ProcessLauncher launcher;
  Settings settings;
  UpdateCheck check;
  std::unique_ptr<LoopbackServer> server;
};

TEST_F(UpdateCheckTest, NewerVersionIsOfferedWithTheExactTexts) {
  Serve("http://x/Ventaro.zip 0123 1\r\n" + std::string(kPage) + "\r\n3.0.039");
  messages.Answer(2);  // "&No, Maybe Later"
  EXPECT_EQ(Manual(), UpdateOutcome::Declined);

  ASSERT_EQ(messages.boxes.size(), 1u);
  const MarkupArgs& box = messages.boxes[0];
  EXPECT_EQ(box.parent, "VT");
  EXPECT_EQ(box.title, "New Version Available");
  EXPECT_EQ(box.message, "Version 3.0.039 of Ventaro is available.{f7}");
  EXPECT_EQ(box.detail, "Would you like to download it now?{f6}");
  EXPECT_EQ(box.checkText, "");
  EXPECT_EQ(box.buttons, "*{G,f6}|&Yes|&No, Maybe Later");
  EXPECT_EQ(box.picture, "");
  EXPECT_EQ(box.preset, 1);
  EXPECT_EQ(box.style, "C");
  EXPECT_TRUE(settings.AsktoExit);

  ASSERT_EQ(server->requests().size(), 1u);
  EXPECT_EQ(server->requests()[0],
            "GET http://127.0.0.1:" + std::to_string(server->port()) +
                "/VT3Version.txt HTTP/1.0\r\nReferer: http://www.ventaro.example/\r\n"
                "User-Agent: Version check (www.ventaro.example)\r\n\r\n");
}

TEST_F(UpdateCheckTest, NoNewerVersionIsAnnouncedOnlyOnRequest) {
  // The last three cases are never newer: 31 against 30038, and a last line that is empty.
  for (const std::string last : {"3.0.038", "3.1", "3.0.039\r\n", ""}) {
    SCOPED_TRACE(last);
    Serve("x 1\r\n" + std::string(kPage) + "\r\n" + last);
    messages.boxes.clear();
    messages.Answer(1);
    EXPECT_EQ(Manual(), UpdateOutcome::Latest);
    ASSERT_EQ(messages.boxes.size(), 1u);
    const MarkupArgs& box = messages.boxes[0];
    EXPECT_EQ(box.title, "No Newer Version Available");
    EXPECT_EQ(box.message, "Version 3.0.038 of Ventaro is the latest version available.{f7}");
    EXPECT_EQ(box.detail, "Thank you for checking!{f6}");
    EXPECT_EQ(box.buttons, "&OK{G,f6}");
    EXPECT_EQ(box.preset, 1);
    EXPECT_EQ(box.style, "C");

    messages.boxes.clear();
    EXPECT_EQ(CheckForUpdate(check, "VT", check.server.host, check.server.target, kVersion, 0),
              UpdateOutcome::Latest);
    EXPECT_TRUE(messages.boxes.empty());
  }
}

TEST_F(UpdateCheckTest, NoServerShowsNothing) {
  check.server.port = LoopbackServer::UnusedPort();
  EXPECT_EQ(Manual(), UpdateOutcome::NoConnection);
  EXPECT_TRUE(messages.boxes.empty());
}

TEST_F(UpdateCheckTest, ServerThatNeverAnswersIsCutOff) {
  auto silent = LoopbackServer::Silent();
  check.server.port = silent->port();
  check.server.timeouts = NetTimeouts{2000, 300, 300};
  messages.Answer(1);
  EXPECT_EQ(Manual(), UpdateOutcome::Latest);  // connected, but no answer: nothing newer
  ASSERT_EQ(messages.boxes.size(), 1u);
  EXPECT_EQ(messages.boxes[0].title, "No Newer Version Available");
}

TEST_F(UpdateCheckTest, OversizedAnswerIsNotBelieved) {
  Serve(std::string(100 * 1024, 'x') + "\r\n" + kPage + "\r\n3.0.039");
  messages.Answer(1);  // "No Newer Version Available"
  EXPECT_EQ(Manual(), UpdateOutcome::Latest);
}

TEST_F(UpdateCheckTest, UpdaterStartsWithTheLineAndTheProgramCloses) {
  nettest::WriteRecorder(app.Path() / "Updater", app.Path() / "updater.rec");
  Serve("http://127.0.0.1/Ventaro-3.0.039.zip 9f86d081 1\r\n" + std::string(kPage) + "\r\n3.0.039");
  messages.Answer(1);  // "&Yes"
  const UpdateOutcome outcome = Manual();
  EXPECT_EQ(outcome, UpdateOutcome::UpdaterStarted);
  EXPECT_TRUE(ClosesProgram(outcome));
  EXPECT_FALSE(settings.AsktoExit);
  ASSERT_TRUE(nettest::WaitForFile(app.Path() / "updater.rec"));
  const auto calls = RecordedCalls(app.Path() / "updater.rec");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0],
            (std::vector<std::string>{"http://127.0.0.1/Ventaro-3.0.039.zip", "9f86d081", "1"}));
}

TEST_F(UpdateCheckTest, OtherFlagOpensTheDownloadPageAndKeepsRunning) {
  nettest::PathPrefix path(bin.Path().string());
  nettest::WriteRecorder(bin.Path() / "xdg-open", bin.Path() / "open.rec");
  nettest::WriteRecorder(app.Path() / "Updater", app.Path() / "updater.rec");
  Serve("http://x/a.zip 0123 2\r\n" + std::string(kPage) + "\r\n3.0.039");
  messages.Answer(1);
  const UpdateOutcome outcome = Manual();
  EXPECT_EQ(outcome, UpdateOutcome::PageOpened);
  EXPECT_FALSE(ClosesProgram(outcome));
  EXPECT_TRUE(settings.AsktoExit);
  ASSERT_TRUE(nettest::WaitForFile(bin.Path() / "open.rec"));
  EXPECT_EQ(RecordedCalls(bin.Path() / "open.rec"),
            (std::vector<std::vector<std::string>>{{kPage}}));
  EXPECT_FALSE(std::filesystem::exists(app.Path() / "updater.rec"));
}

TEST_F(UpdateCheckTest, PageThatIsNoWebAddressIsNotOpened) {
  nettest::PathPrefix path(bin.Path().string());
  nettest::WriteRecorder(bin.Path() / "xdg-open", bin.Path() / "open.rec");
  for (const std::string page : {"file:///etc/passwd", "--help", "javascript:alert(1)", ""}) {
    SCOPED_TRACE(page);
    Serve("x 2\r\n" + page + "\r\n3.0.039");
    messages.Answer(1);
    EXPECT_EQ(Manual(), UpdateOutcome::PageRefused);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(std::filesystem::exists(bin.Path() / "open.rec"));
}

TEST_F(UpdateCheckTest, MissingUpdaterKeepsTheProgramAndOffersThePage) {
  nettest::PathPrefix path(bin.Path().string());
  nettest::WriteRecorder(bin.Path() / "xdg-open", bin.Path() / "open.rec");
  Serve("http://x/a.zip 0123 1\r\n" + std::string(kPage) + "\r\n3.0.039");
  messages.Answer(1);
  EXPECT_EQ(Manual(), UpdateOutcome::PageOpened);
  EXPECT_TRUE(settings.AsktoExit);
  ASSERT_TRUE(nettest::WaitForFile(bin.Path() / "open.rec"));
}

TEST_F(UpdateCheckTest, StartupCheckHonoursTheOptionAndTheSchedule) {
  Serve("x 1\r\n" + std::string(kPage) + "\r\n3.0.039");
  const std::string ini = app.File("VT3.ini");
  FixedClock clock(LocalTime{2024, 3, 15, 9, 0, 0});
  messages.Answer(2);  // the one check that is due

  settings.AutoUpdate = false;
  EXPECT_EQ(StartupUpdateCheck(check, ini, clock, "VT", kVersion), UpdateOutcome::NotDue);
  settings.AutoUpdate = true;
  EXPECT_EQ(StartupUpdateCheck(check, ini, clock, "VT", kVersion), UpdateOutcome::Declined);
  EXPECT_EQ(StartupUpdateCheck(check, ini, clock, "VT", kVersion), UpdateOutcome::NotDue);
  EXPECT_EQ(server->requests().size(), 1u);
}

TEST_F(UpdateCheckTest, PackageInstalledCopyOffersThePageAndNeverStartsTheUpdater) {
  nettest::PathPrefix path(bin.Path().string());
  nettest::WriteRecorder(bin.Path() / "xdg-open", bin.Path() / "open.rec");
  nettest::WriteRecorder(app.Path() / "Updater", app.Path() / "updater.rec");
  check.packageManaged = true;
  Serve("http://x/a.zip 0123 1\r\n" + std::string(kPage) + "\r\n3.0.039");
  messages.Answer(1);  // "&Yes"
  const UpdateOutcome outcome = Manual();
  EXPECT_EQ(outcome, UpdateOutcome::PageOpened);
  EXPECT_FALSE(ClosesProgram(outcome));
  EXPECT_TRUE(settings.AsktoExit);
  ASSERT_EQ(messages.boxes.size(), 1u);
  EXPECT_EQ(messages.boxes[0].title, "New Version Available");
  EXPECT_EQ(messages.boxes[0].message, "Version 3.0.039 of Ventaro is available.{f7}");
  EXPECT_NE(messages.boxes[0].detail.find("package manager"), std::string::npos);
  ASSERT_TRUE(nettest::WaitForFile(bin.Path() / "open.rec"));
  EXPECT_EQ(RecordedCalls(bin.Path() / "open.rec"),
            (std::vector<std::vector<std::string>>{{kPage}}));
  EXPECT_FALSE(std::filesystem::exists(app.Path() / "updater.rec"));
}

}  // namespace
}  // namespace vt
