#pragma once
// The update check: one HTTP/1.0 request for the version file on the maker's web server, the
// comparison of its version with ours, and the offer to download a newer one. A newer version
// is offered only when the answer carries a valid signature by the release key.
//
// The request runs on a helper thread (VersionFetch) and its answer is handled on the GUI
// thread (HandleVersionAnswer), so a slow or silent server never stops the window.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "about/release_signature.h"
#include "about/update_http.h"
#include "core/clock.h"
#include "core/handoff.h"
#include "core/messages.h"
#include "core/process_launcher.h"
#include "core/settings.h"

namespace vt {

inline constexpr const char* kUpdateSection = "Update";
inline constexpr const char* kLastCheckKey = "LastCheck";
inline constexpr const char* kVersionFilePath = "/VT3Version.txt";
inline constexpr const char* kUpdaterProgram = "Updater";  // in the program folder

// The server settings, section "Update" of VT3.ini, with their defaults.
inline constexpr const char* kServerKey = "Server";        // host name of the web server
inline constexpr const char* kPortKey = "Port";            // its TCP port
inline constexpr const char* kTargetKey = "Target";        // the request target
inline constexpr const char* kRefererKey = "Referer";      // the address sent as Referer
inline constexpr const char* kAgentHostKey = "AgentHost";  // the host named in the User-Agent
inline constexpr const char* kDefaultServer = "update.ventaro.example";
inline constexpr int kDefaultPort = 80;
inline constexpr const char* kDefaultReferer = "http://www.ventaro.example/";
inline constexpr const char* kDefaultAgentHost = "www.ventaro.example";

constexpr int kRecheckDays = 10;  // after a check the next automatic one is due 11 days later
constexpr std::size_t kMaxUpdateResponse = 64 * 1024;
constexpr std::size_t kMaxPageChars = 99;

struct UpdateServer {
  std::string host = kDefaultServer;
  int port = kDefaultPort;
  std::string target = std::string("http://") + kDefaultServer + kVersionFilePath;
  std::string referer = kDefaultReferer;
  std::string agentHost = kDefaultAgentHost;
  NetTimeouts timeouts;  // 60 s to connect, 60 s for the whole answer
  std::size_t maxResponse = kMaxUpdateResponse;
};

// The server settings from the settings file; a missing Target is built from the Server.
UpdateServer ReadUpdateServer(const std::string& iniPath);

// The four request lines, each ended by CR LF (the last one empty).
std::string UpdateRequest(const std::string& target, const std::string& referer,
                          const std::string& agentHost);

// The pieces of the answer the check looks at, counted from its end.
struct VersionPieces {
  std::string newest;         // after the last line feed
  std::string page;           // second to last when split at CR LF
  std::string updaterLine;    // third to last when split at line feeds (keeps its CR)
  std::string signatureLine;  // fourth to last when split at line feeds (keeps its CR)
};
VersionPieces SplitVersionResponse(const std::string& response);

// A release whose signature has been checked: the values the Updater is started with.
struct SignedRelease {
  std::string version;
  std::string archiveUrl;  // an http or https address
  std::string sha256;      // 64 lower-case hexadecimal digits
  std::string signature;   // 128 hexadecimal digits
  char flag = '\0';        // first character of the updater line's last word
};
// true when the updater line is "<archive-url> <sha256> <flag>", the line before it is the
// signature line and the signature of newest, archive-url and sha256 verifies with publicKey
// (raw bytes). Otherwise false, with the reason in why.
bool VerifyRelease(const VersionPieces& pieces, const std::string& publicKey,
                   SignedRelease& release, std::string& why);

// The Updater's arguments after its own path: the program folder the program itself lives in
// (never a folder named by the answer) and the signed values.
std::vector<std::string> UpdaterArguments(const std::string& appFolder,
                                          const SignedRelease& release);

// A version read as a number: the dots removed, then the leading digits ("" reads as 0).
std::string VersionNumberText(const std::string& version);
// true exactly when the number of current is less than the number of newest.
bool IsNewerVersion(const std::string& current, const std::string& newest);

// The first character of the last blank-separated word of the updater line: '1' or '0'
// when the updater is to be used.
char UpdaterFlag(const std::string& updaterLine);

// 1 when an automatic check is due today ("Update" / "LastCheck" below today), and then
// records today + 10 as the new "LastCheck"; else 0.
int AutoUpdateDue(const std::string& iniPath, const Clock& clock);

enum class UpdateOutcome {
  NotDue,          // the start-up check was not due (or is switched off)
  NoConnection,    // no connection was made (said only by a manual check)
  NoAnswer,        // connected, but no complete answer came (said only by a manual check)
  Cancelled,       // the user stopped the check
  Latest,          // no newer version (shown when announceLatest was set)
  Unverified,      // a newer version without a valid signature: not offered
  Postponed,       // a signed newer version came while another window was open
  Declined,        // a newer version exists and the user chose not to download it now
  UpdaterStarted,  // the updater runs: close the program now, without the exit question
  PageOpened,      // the download page was handed to the browser
  PageRefused,     // the download page is not an http or https address; nothing was opened
};

// What the check needs from the program.
struct UpdateCheck {
  Messages& messages;
  ProcessLauncher& launcher;
  Settings& settings;     // "AsktoExit" is switched off in memory when the updater starts
  std::string appFolder;  // where the program and the Updater live, ending with "/"
  UpdateServer server;
  std::string publicKey = BuiltInReleaseKey();  // the release key; tests use keys of their own
  // Installed from a package: the package manager replaces the program's files, so a newer
  // version is announced and only its download page is offered.
  bool packageManaged = false;
};

// What one request to the update server brought back.
struct VersionAnswer {
  bool connected = false;
  bool complete = false;  // the server ended its answer; otherwise response is empty
  bool cancelled = false;
  std::string response;
  std::string error;  // why there is no complete answer
};
// One request, on the calling thread (a helper thread in the program). cancel may stop it.
VersionAnswer FetchVersionAnswer(const UpdateServer& server, const std::string& host,
                                 const std::string& target,
                                 const std::atomic<bool>* cancel = nullptr);

// The request on a helper thread; its answer reaches done on the GUI thread through send.
// Cancel() (or the destructor) drops a running request: done is not called for it.
class VersionFetch {
 public:
  using Done = std::function<void(const VersionAnswer&)>;
  explicit VersionFetch(Handoff::Sender send);
  ~VersionFetch();
  VersionFetch(const VersionFetch&) = delete;
  VersionFetch& operator=(const VersionFetch&) = delete;

  void Start(const UpdateServer& server, const std::string& host, const std::string& target,
             Done done);
  void Cancel();
  bool Running() const;

 private:
  struct Job {
    std::atomic<bool> cancel{false};
    std::atomic<bool> finished{false};
  };
  Handoff::Sender send_;
  std::shared_ptr<Job> job_;
};

// true when the answer names a newer version than currentVersion with a valid signature.
bool OffersRelease(const VersionAnswer& answer, const std::string& currentVersion,
                   const std::string& publicKey);

// What the check does with an answer: compare, verify, ask, start the Updater or open the
// page. With announceLatest set (the manual check) it also says when there is no newer
// version, when the server could not be reached and when an answer fails its signature.
UpdateOutcome HandleVersionAnswer(UpdateCheck& check, const std::string& parent,
                                  const VersionAnswer& answer, const std::string& currentVersion,
                                  int announceLatest);

// One whole check on the calling thread: FetchVersionAnswer, then HandleVersionAnswer. The
// caller closes the program (without the exit question) when the result is
// UpdateOutcome::UpdaterStarted; see ClosesProgram.
UpdateOutcome CheckForUpdate(UpdateCheck& check, const std::string& parent, const std::string& host,
                             const std::string& target, const std::string& currentVersion,
                             int announceLatest);
inline bool ClosesProgram(UpdateOutcome outcome) {
  return outcome == UpdateOutcome::UpdaterStarted;
}

// true when the start-up check is to run now: "AutoUpdate" is on and AutoUpdateDue says so.
bool StartupCheckDue(const Settings& settings, const std::string& iniPath, const Clock& clock);
// The check at start-up, on the calling thread: when StartupCheckDue, a check that says
// nothing unless a signed newer version is there. NotDue when no check was due.
UpdateOutcome StartupUpdateCheck(UpdateCheck& check, const std::string& iniPath, const Clock& clock,
                                 const std::string& parent, const std::string& currentVersion);
// The menu's check on the calling thread ("LastCheck" has already been moved on by the caller).
UpdateOutcome ManualUpdateCheck(UpdateCheck& check, const std::string& parent,
                                const std::string& currentVersion);

}  // namespace vt
