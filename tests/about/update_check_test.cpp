/*
 * Tests the update check in small pieces and then as a whole. The pieces are splitting a
 * version-file answer into lines, comparing versions, reading the updater flag, the request text,
 * server settings and the check schedule from the settings file, and release signatures. The
 * UpdateCheckTest fixture then runs ManualUpdateCheck, CheckForUpdate and StartupUpdateCheck
 * against a LoopbackServer. RecordingMessages answers each box, and recorder scripts written as
 * the Updater and as xdg-open log their calls, so every UpdateOutcome is matched with the boxes
 * shown and the programs started. A last test drives VersionFetch on its helper thread through a
 * Handoff queue.
 */
#include "about/update_check.h"

#include <gtest/gtest.h>

#include <deque>
#include <mutex>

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
  // Each case is a whole answer and the four pieces expected from it, counted back from its end:
  // newest is the last line, page the one before, then updaterLine, then signatureLine. In the
  // first case the empty line after the header gives signatureLine "\r"; updaterLine and
  // signatureLine keep their CR while newest and page have none.
  struct Case {
    std::string response, newest, page, updaterLine, signatureLine;
  };
  const Case cases[] = {
      {"H: x\r\n\r\nhttp://u/a.zip abc 1\r\nhttp://p/\r\n3.0.039", "3.0.039", "http://p/",
       "http://u/a.zip abc 1\r", "\r"},
      {"H: x\r\n\r\nSignature: ed25519 ab\r\nhttp://u/a.zip abc 1\r\nhttp://p/\r\n3.0.039",
       "3.0.039", "http://p/", "http://u/a.zip abc 1\r", "Signature: ed25519 ab\r"},
      {"3.0.039", "3.0.039", "", "", ""},
      {"", "", "", "", ""},
      {"a\r\nb\r\n", "", "b", "a\r", ""},  // a file ending in a line break
      {"only\nlf\nlines", "lines", "", "only", ""},
  };
  for (const Case& c : cases) {
    const VersionPieces p = SplitVersionResponse(c.response);
    // The response is streamed with each failure so the failing case can be told apart.
    EXPECT_EQ(p.newest, c.newest) << c.response;
    EXPECT_EQ(p.page, c.page) << c.response;
    EXPECT_EQ(p.updaterLine, c.updaterLine) << c.response;
    EXPECT_EQ(p.signatureLine, c.signatureLine) << c.response;
  }
}

TEST(UpdatePieces, VersionsCompareWithoutTheirDots) {
  // newer tells whether this version beats kVersion, 3.0.038, which is 30038 once its dots are
  // dropped.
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
  // Each case is compared with 30038 as digits only: "3.1" becomes 31 and loses, "abc" and "" give
  // no number and lose, and the 23-digit case must count as newer without overflowing.
  for (const Case& c : cases) EXPECT_EQ(IsNewerVersion(kVersion, c.newest), c.newer) << c.newest;
  // Only the digits are kept and leading zeros go, so " 0.0.7x" gives "7".
  EXPECT_EQ(VersionNumberText("3.0.038"), "30038");
  EXPECT_EQ(VersionNumberText(" 0.0.7x"), "7");
}

TEST(UpdatePieces, UpdaterFlagIsTheFirstCharacterOfTheLastWord) {
  // The flag is the first character of the line's last space-separated word, so a trailing CR
  // after it does not matter; a trailing space leaves an empty last word, and both that and the
  // empty line give '\0'.
  EXPECT_EQ(UpdaterFlag("http://u/a.zip abc 1\r"), '1');
  EXPECT_EQ(UpdaterFlag("x 0"), '0');
  EXPECT_EQ(UpdaterFlag("x 2\r"), '2');
  EXPECT_EQ(UpdaterFlag("x 1 "), '\0');
  EXPECT_EQ(UpdaterFlag(""), '\0');
}

TEST(UpdateRequest, IsTheFourLines) {
  // An HTTP/1.0 GET of the full target address, then the referer, then the agent host in
  // parentheses in the User-Agent, ended by an empty line.
  EXPECT_EQ(UpdateRequest("http://h/VT3Version.txt", "http://site/", "site"),
            "GET http://h/VT3Version.txt HTTP/1.0\r\n"
            "Referer: http://site/\r\n"
            "User-Agent: Version check (site)\r\n"
            "\r\n");
}

TEST(UpdateServerSettings, DefaultsAndOverrides) {
  TempFolder dir;
  const std::string ini = dir.File("VT3.ini");
  // With no settings file every field has its default.
  UpdateServer s = ReadUpdateServer(ini);
  EXPECT_EQ(s.host, "update.ventaro.example");
  EXPECT_EQ(s.port, 80);
  EXPECT_EQ(s.target, "http://update.ventaro.example/VT3Version.txt");
  EXPECT_EQ(s.referer, "http://www.ventaro.example/");
  EXPECT_EQ(s.agentHost, "www.ventaro.example");

  // Server and Port together build the target address, as the next check shows.
  IniPut(ini, "Update", "Server", "127.0.0.1");
  IniPut(ini, "Update", "Port", "8080");
  s = ReadUpdateServer(ini);
  EXPECT_EQ(s.target, "http://127.0.0.1:8080/VT3Version.txt");
  // An explicit Target wins over the built address, and a Port that is no number falls back to 80.
  IniPut(ini, "Update", "Target", "http://mirror/VT3Version.txt");
  IniPut(ini, "Update", "Port", "junk");
  s = ReadUpdateServer(ini);
  EXPECT_EQ(s.port, 80);
  EXPECT_EQ(s.target, "http://mirror/VT3Version.txt");
}

TEST(AutoUpdateDue, RunsAtMostOnceInElevenDays) {
  TempFolder dir;
  const std::string ini = dir.File("VT3.ini");
  // A fixed clock makes TodaySerial give the same day number on every run.
  FixedClock clock(LocalTime{2024, 3, 15, 9, 0, 0});
  const int today = TodaySerial(clock);

  // Already checked today: not due, and LastCheck is left as it was.
  IniPut(ini, "Update", "LastCheck", std::to_string(today));
  EXPECT_EQ(AutoUpdateDue(ini, clock), 0);
  EXPECT_EQ(IniGet(ini, "Update", "LastCheck", ""), std::to_string(today));

  // Last checked yesterday: due, and LastCheck moves ten days past today.
  IniPut(ini, "Update", "LastCheck", std::to_string(today - 1));
  EXPECT_EQ(AutoUpdateDue(ini, clock), 1);
  EXPECT_EQ(IniGet(ini, "Update", "LastCheck", ""), std::to_string(today + 10));

  TempFolder fresh;  // no settings file yet: "0" is long past
  // Being due on 15 March writes that day plus ten. The serial for 25 March equals it and 26 March
  // passes it, so a check is due only when today is greater than LastCheck.
  EXPECT_EQ(AutoUpdateDue(fresh.File("VT3.ini"), clock), 1);
  clock.Set(LocalTime{2024, 3, 25, 9, 0, 0});  // day + 10: not yet
  EXPECT_EQ(AutoUpdateDue(fresh.File("VT3.ini"), clock), 0);
  clock.Set(LocalTime{2024, 3, 26, 9, 0, 0});  // day + 11
  EXPECT_EQ(AutoUpdateDue(fresh.File("VT3.ini"), clock), 1);
}

TEST(ReleaseSignature, VerifiesOnlyTheSignedValuesWithTheirKey) {
  // other is a second fresh key, used only to show that a wrong public key refuses the good
  // signature.
  const nettest::TestReleaseKey key, other;
  const std::string sha(64, 'a');
  const std::string url = "https://dl.example/Ventaro-3.0.039.zip";
  const std::string good = key.Sign("3.0.039", url, sha);
  EXPECT_TRUE(VerifyReleaseSignature(key.publicKey, ReleaseSignedText("3.0.039", url, sha), good));
  // The checksum is compared in lower case, so an upper-case line signs the same.
  EXPECT_TRUE(VerifyReleaseSignature(
      key.publicKey, ReleaseSignedText("3.0.039", url, "AAAA" + sha.substr(4)), good));

  // Changing the eleventh character between '0' and '1' always alters it, whatever it was. The
  // signature keeps its length and hex form but no longer matches.
  std::string flipped = good;
  flipped[10] = flipped[10] == '0' ? '1' : '0';
  struct Case {
    const char* what;
    std::string publicKey, version, url, signature;
  };
  // Each row changes one thing against the good signature and must fail: the key, a signed value,
  // the signature itself or its form. The built-in key must also refuse a signature made with the
  // test key.
  const Case refused[] = {
      {"another key", other.publicKey, "3.0.039", url, good},
      {"another version", key.publicKey, "3.0.040", url, good},
      {"another address", key.publicKey, "3.0.039", "https://evil.example/x.zip", good},
      {"a changed signature", key.publicKey, "3.0.039", url, flipped},
      {"a short signature", key.publicKey, "3.0.039", url, good.substr(0, 126)},
      {"no hex", key.publicKey, "3.0.039", url, std::string(128, 'z')},
      {"no key", "", "3.0.039", url, good},
      {"the built-in key", BuiltInReleaseKey(), "3.0.039", url, good},
  };
  for (const Case& c : refused) {
    EXPECT_FALSE(
        VerifyReleaseSignature(c.publicKey, ReleaseSignedText(c.version, c.url, sha), c.signature))
        << c.what;
  }
  // The built-in key has exactly kReleaseKeyBytes.
  EXPECT_EQ(BuiltInReleaseKey().size(), kReleaseKeyBytes);
  // SignatureOfLine undoes SignatureLine even with a trailing CR. A signature two hex characters
  // short, or a scheme other than ed25519, gives an empty string.
  EXPECT_EQ(SignatureOfLine(SignatureLine(good) + "\r"), good);
  EXPECT_EQ(SignatureOfLine("Signature: ed25519 " + good.substr(2)), "");
  EXPECT_EQ(SignatureOfLine("Signature: rsa " + good), "");
}

// One program folder, its settings and a check against a loopback server, trusting a release
// key made for the test.
class UpdateCheckTest : public ::testing::Test {
 protected:
  // The check gets the fixture's messages, launcher, settings and program folder, then the
  // loopback host, two-second time-outs and the test key. AsktoExit starts true so each test can
  // see whether starting the Updater cleared it.
  UpdateCheckTest() : check{messages, launcher, settings, app.Str(), UpdateServer{}} {
    settings.AsktoExit = true;
    check.server.host = "127.0.0.1";
    check.server.timeouts = NetTimeouts{2000, 2000, 2000};
    check.publicKey = key.publicKey;
  }

  // Serves the version file with the usual headers.
  void Serve(const std::string& versionFile) {
    // Replacing the pointer destroys any earlier server first, which stops its thread and closes
    // its socket; port and target then point at the new one.
    server = std::make_unique<LoopbackServer>(
        [versionFile](const std::string&) { return LoopbackServer::Ok(versionFile); });
    check.server.port = server->port();
    // The request expected further down shows that kVersionFilePath gives the path
    // /VT3Version.txt.
    check.server.target = "http://127.0.0.1:" + std::to_string(server->port()) + kVersionFilePath;
  }
  // Serves version 3.0.039, signed, with the given flag.
  void ServeSigned(const std::string& flag, const std::string& page = kPage) {
    Serve(nettest::SignedVersionFile(key, kArchive, kSha, flag, page, "3.0.039"));
  }

  // Manual and Automatic ask the same server. The tests below show that only the manual check
  // shows a box for no newer version, an unverified answer or no server.
  UpdateOutcome Manual() { return ManualUpdateCheck(check, "VT", kVersion); }
  UpdateOutcome Automatic() {
    return CheckForUpdate(check, "VT", check.server.host, check.server.target, kVersion, 0);
  }

  static constexpr const char* kArchive = "https://dl.ventaro.example/Ventaro-3.0.039.zip";
  static constexpr const char* kSha =
      "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

  nettest::TestReleaseKey key;
  TempFolder app;
  TempFolder bin;
  RecordingMessages messages;
  ProcessLauncher launcher;
  Settings settings;
  // Declared after key, app, messages, launcher and settings, because the constructor hands those
  // to check and members are built in declaration order.
  UpdateCheck check;
  std::unique_ptr<LoopbackServer> server;
};

TEST_F(UpdateCheckTest, NewerVersionIsOfferedWithTheExactTexts) {
  ServeSigned("1");
  // Answers are 1-based button numbers; 2 is the second button after the leading markup part of
  // the buttons string.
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

  // Exactly one request reaches the server, in the form UpdateRequest builds.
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
    // The updater line is unsigned, yet the outcome is Latest: a version that is not newer ends
    // the check before any signature is looked at.
    Serve("x 1\r\n" + std::string(kPage) + "\r\n" + last);
    messages.boxes.clear();
    // 1 presses the only button, OK.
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
    // The automatic check reaches the same outcome and shows nothing.
    EXPECT_EQ(Automatic(), UpdateOutcome::Latest);
    EXPECT_TRUE(messages.boxes.empty());
  }
}

TEST_F(UpdateCheckTest, OnlyTheCorrectlySignedReleaseIsOffered) {
  // Written as the Updater in the program folder; its record file must never appear in this test.
  nettest::WriteRecorder(app.Path() / "Updater", app.Path() / "updater.rec");
  const nettest::TestReleaseKey other;
  const std::string sig = key.Sign("3.0.039", kArchive, kSha);
  const std::string tail = std::string(kPage) + "\r\n3.0.039";
  const std::string line = std::string(kArchive) + " " + kSha + " 1\r\n";
  struct Case {
    const char* what;
    std::string versionFile;
  };
  // Each answer carries a newer version but fails the signature: none at all, another key, changed
  // values, an extra word before the flag, a signature cut to half its length, a line that holds
  // no signature, or plain garbage.
  const Case refused[] = {
      {"an old answer without a signature", line + tail},
      {"signed with another key",
       nettest::SignedVersionFile(other, kArchive, kSha, "1", kPage, "3.0.039")},
      {"another archive under the signature",
       SignatureLine(sig) + "\r\nhttps://evil.example/x.zip " + kSha + " 1\r\n" + tail},
      {"another checksum under the signature",
       SignatureLine(sig) + "\r\n" + kArchive + " " + std::string(64, 'b') + " 1\r\n" + tail},
      {"another version under the signature",
       SignatureLine(sig) + "\r\n" + line + kPage + "\r\n3.0.040"},
      {"a folder slipped into the updater line",
       SignatureLine(sig) + "\r\n" + kArchive + " " + kSha + " /home 1\r\n" + tail},
      {"a cut signature", "Signature: ed25519 " + sig.substr(0, 64) + "\r\n" + line + tail},
      {"a signature line that is no signature", "Signature: none\r\n" + line + tail},
      {"garbage with a newer version", "\x01\x02garbage\xff\r\n\r\n3.0.039"},
  };
  // Each case runs both ways: the manual check shows one Update Not Verified box with only OK, and
  // the automatic check gives the same outcome silently.
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    Serve(c.versionFile);
    messages.boxes.clear();
    messages.Answer(1);
    EXPECT_EQ(Manual(), UpdateOutcome::Unverified);
    ASSERT_EQ(messages.boxes.size(), 1u);  // one clear box, and no offer
    EXPECT_EQ(messages.boxes[0].title, "Update Not Verified");
    EXPECT_EQ(messages.boxes[0].buttons, "&OK{G,f6}");
    messages.boxes.clear();
    EXPECT_EQ(Automatic(), UpdateOutcome::Unverified);
    EXPECT_TRUE(messages.boxes.empty());
  }
  // No case started the Updater or cleared AsktoExit.
  EXPECT_FALSE(std::filesystem::exists(app.Path() / "updater.rec"));
  EXPECT_TRUE(settings.AsktoExit);

  // The same release, correctly signed, is offered (and an upper-case checksum is fine).
  std::string upper = kSha;
  // The cast to unsigned char keeps std::toupper defined for every byte value.
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  // Signed over the upper-case checksum and served upper-case, this still verifies because the
  // checksum is compared in lower case.
  Serve(SignatureLine(key.Sign("3.0.039", kArchive, upper)) + "\r\n" + kArchive + " " + upper +
        " 1\r\n" + tail);
  // Declining gives Declined and one offer box, which shows the release was offered.
  messages.Answer(2);
  EXPECT_EQ(Automatic(), UpdateOutcome::Declined);
  ASSERT_EQ(messages.boxes.size(), 1u);
  EXPECT_EQ(messages.boxes[0].title, "New Version Available");
}

TEST_F(UpdateCheckTest, NoServerIsSaidOnlyByTheManualCheck) {
  // A port where nothing listens makes the connection fail at once.
  check.server.port = LoopbackServer::UnusedPort();
  messages.Answer(1);
  EXPECT_EQ(Manual(), UpdateOutcome::NoConnection);
  ASSERT_EQ(messages.boxes.size(), 1u);
  EXPECT_EQ(messages.boxes[0].title, "Update Server Not Reached");
  EXPECT_EQ(messages.boxes[0].message,
            "Ventaro could not get an answer from its update server.{f7}");
  // The detail names the host that could not be reached.
  EXPECT_NE(messages.boxes[0].detail.find("cannot connect to 127.0.0.1"), std::string::npos);
  messages.boxes.clear();
  EXPECT_EQ(Automatic(), UpdateOutcome::NoConnection);
  EXPECT_TRUE(messages.boxes.empty());
}

TEST_F(UpdateCheckTest, ServerThatNeverAnswersOrSendsTooMuchIsNoAnswer) {
  // Accepts and records the request but never answers.
  auto silent = LoopbackServer::Silent();
  check.server.port = silent->port();
  // Shorter time-outs end the wait on the silent server sooner, and the detail must mention a
  // time-out.
  check.server.timeouts = NetTimeouts{2000, 300, 300};
  messages.Answer(1);
  EXPECT_EQ(Manual(), UpdateOutcome::NoAnswer);
  ASSERT_EQ(messages.boxes.size(), 1u);
  EXPECT_EQ(messages.boxes[0].title, "Update Server Not Reached");
  EXPECT_NE(messages.boxes[0].detail.find("time-out"), std::string::npos);

  messages.boxes.clear();
  // A first line of 100 KiB makes the answer too long, which also counts as NoAnswer; the
  // automatic check says nothing about it.
  Serve(std::string(100 * 1024, 'x') + "\r\n" + kPage + "\r\n3.0.039");
  EXPECT_EQ(Automatic(), UpdateOutcome::NoAnswer);
  EXPECT_TRUE(messages.boxes.empty());
}

TEST_F(UpdateCheckTest, UpdaterGetsTheProgramFolderAndTheSignedValuesOnly) {
  // The Updater is looked for in the program folder, where the recorder logs its arguments.
  nettest::WriteRecorder(app.Path() / "Updater", app.Path() / "updater.rec");
  ServeSigned("1");
  messages.Answer(1);  // "&Yes"
  // Yes starts the Updater, and the outcome closes the program and clears AsktoExit, so closing
  // does not ask first.
  const UpdateOutcome outcome = Manual();
  EXPECT_EQ(outcome, UpdateOutcome::UpdaterStarted);
  EXPECT_TRUE(ClosesProgram(outcome));
  EXPECT_FALSE(settings.AsktoExit);
  // The Updater is started without being waited for, so the record file is polled.
  ASSERT_TRUE(nettest::WaitForFile(app.Path() / "updater.rec"));
  const auto calls = RecordedCalls(app.Path() / "updater.rec");
  ASSERT_EQ(calls.size(), 1u);
  // The folder goes without its trailing slash, followed by the signed version, its signature, the
  // archive, the checksum and the flag, in that order.
  std::string folder = app.Str();
  if (folder.back() == '/') folder.pop_back();
  EXPECT_EQ(calls[0],
            (std::vector<std::string>{"--folder", folder, "--version", "3.0.039", "--signature",
                                      key.Sign("3.0.039", kArchive, kSha), kArchive, kSha, "1"}));
}

TEST_F(UpdateCheckTest, OtherFlagOpensTheDownloadPageAndKeepsRunning) {
  // PathPrefix puts bin first on PATH until the test ends, so the recorder there answers for
  // xdg-open.
  nettest::PathPrefix path(bin.Path().string());
  nettest::WriteRecorder(bin.Path() / "xdg-open", bin.Path() / "open.rec");
  nettest::WriteRecorder(app.Path() / "Updater", app.Path() / "updater.rec");
  // With flag 2 the page is opened instead of starting the Updater: PageOpened, the program keeps
  // running and AsktoExit stays set.
  ServeSigned("2");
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
  // Pages that are no web address are refused: a file address, a word starting with a dash, a
  // script address and an empty page.
  for (const std::string page : {"file:///etc/passwd", "--help", "javascript:alert(1)", ""}) {
    SCOPED_TRACE(page);
    ServeSigned("2", page);
    messages.Answer(1);
    EXPECT_EQ(Manual(), UpdateOutcome::PageRefused);
  }
  // The opener would be started without being waited for, so a short pause gives any call time to
  // leave its record file.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(std::filesystem::exists(bin.Path() / "open.rec"));
}

TEST_F(UpdateCheckTest, MissingUpdaterKeepsTheProgramAndOffersThePage) {
  // No Updater is written in the program folder here.
  nettest::PathPrefix path(bin.Path().string());
  nettest::WriteRecorder(bin.Path() / "xdg-open", bin.Path() / "open.rec");
  ServeSigned("1");
  messages.Answer(1);
  // With flag 1 but no Updater, Yes opens the page instead and the program stays open.
  EXPECT_EQ(Manual(), UpdateOutcome::PageOpened);
  EXPECT_TRUE(settings.AsktoExit);
  ASSERT_TRUE(nettest::WaitForFile(bin.Path() / "open.rec"));
}

TEST_F(UpdateCheckTest, StartupCheckHonoursTheOptionAndTheSchedule) {
  ServeSigned("1");
  const std::string ini = app.File("VT3.ini");
  FixedClock clock(LocalTime{2024, 3, 15, 9, 0, 0});
  // Only one box is expected, since only one of the three calls is due; 2 declines it.
  messages.Answer(2);  // the one check that is due

  // With the option off the check is not due, and the next call shows it left the schedule alone.
  settings.AutoUpdate = false;
  EXPECT_EQ(StartupUpdateCheck(check, ini, clock, "VT", kVersion), UpdateOutcome::NotDue);
  settings.AutoUpdate = true;
  // The settings file has no LastCheck yet, so this call is due and moves LastCheck ten days
  // ahead; the second call on the same day is then not due.
  EXPECT_EQ(StartupUpdateCheck(check, ini, clock, "VT", kVersion), UpdateOutcome::Declined);
  EXPECT_EQ(StartupUpdateCheck(check, ini, clock, "VT", kVersion), UpdateOutcome::NotDue);
  // Only the one due call reached the server.
  EXPECT_EQ(server->requests().size(), 1u);
}

// A helper-thread request hands its answer over only through the queue that stands for the GUI
// thread, and a cancelled one never does.
TEST(VersionFetch, AnswersThroughTheHandoffAndStopsWhenCancelled) {
  std::mutex mutex;
  std::deque<std::function<void()>> queue;
  // The handoff's sender pushes each task onto this queue, and only the test thread runs it.
  Handoff handoff([&](std::function<void()> task) {
    std::lock_guard<std::mutex> lock(mutex);
    queue.push_back(std::move(task));
  });
  // Swaps the queue out under the lock and runs the tasks outside it, so a task that queues
  // another cannot deadlock; it repeats until waitMs milliseconds have passed.
  auto runQueued = [&](int waitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (std::chrono::steady_clock::now() < deadline) {
      std::deque<std::function<void()>> tasks;
      {
        std::lock_guard<std::mutex> lock(mutex);
        tasks.swap(queue);
      }
      for (auto& t : tasks) t();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  LoopbackServer served([](const std::string&) { return LoopbackServer::Ok("3.0.039"); });
  UpdateServer server;
  server.port = served.port();
  server.timeouts = NetTimeouts{2000, 2000, 2000};
  // done checks that it runs on this thread, the one that drains the queue.
  const std::thread::id gui = std::this_thread::get_id();

  VersionFetch fetch(handoff.sender());
  std::vector<VersionAnswer> answers;
  auto done = [&](const VersionAnswer& a) {
    EXPECT_EQ(std::this_thread::get_id(), gui);
    answers.push_back(a);
  };
  fetch.Start(server, "127.0.0.1", "/VT3Version.txt", done);
  EXPECT_TRUE(fetch.Running());
  // Up to 400 rounds of 5 ms each, stopping once the answer has come.
  for (int i = 0; i < 400 && answers.empty(); ++i) runQueued(5);
  ASSERT_EQ(answers.size(), 1u);
  // The answer is complete and holds the body, and once it has been handed over the fetch is no
  // longer Running.
  EXPECT_TRUE(answers[0].complete);
  EXPECT_NE(answers[0].response.find("3.0.039"), std::string::npos);
  EXPECT_FALSE(fetch.Running());

  // A server that stalls: the request waits on its thread; cancelled, its answer never comes.
  auto silent = LoopbackServer::Silent();
  server.port = silent->port();
  fetch.Start(server, "127.0.0.1", "/VT3Version.txt", done);
  // Pumps until the silent server holds the request, so Cancel meets a request that is really
  // waiting.
  for (int i = 0; i < 200 && silent->requests().empty(); ++i) runQueued(5);
  EXPECT_TRUE(fetch.Running());
  fetch.Cancel();
  EXPECT_FALSE(fetch.Running());
  // Running the queue for 300 ms afterwards shows that nothing was queued for the cancelled
  // request.
  runQueued(300);
  EXPECT_EQ(answers.size(), 1u);

  // And a request still waiting when its owner goes away is dropped too.
  {
    // This fetch goes out of scope while its request still waits on the silent server.
    VersionFetch gone(handoff.sender());
    gone.Start(server, "127.0.0.1", "/VT3Version.txt", done);
  }
  runQueued(300);
  EXPECT_EQ(answers.size(), 1u);
}

TEST_F(UpdateCheckTest, PackageInstalledCopyOffersThePageAndNeverStartsTheUpdater) {
  nettest::PathPrefix path(bin.Path().string());
  nettest::WriteRecorder(bin.Path() / "xdg-open", bin.Path() / "open.rec");
  nettest::WriteRecorder(app.Path() / "Updater", app.Path() / "updater.rec");
  // With packageManaged set, Yes opens the page, the detail mentions the package manager, and the
  // Updater is never run.
  check.packageManaged = true;
  ServeSigned("1");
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
