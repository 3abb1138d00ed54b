#pragma once
// The update check: one HTTP/1.0 request for the version file on the maker's web server, the
// comparison of its version with ours, and the offer to download a newer one.
#include <cstddef>
#include <string>

#include "about/update_http.h"
#include "core/clock.h"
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
  std::string newest;       // after the last line feed
  std::string page;         // second to last when split at CR LF
  std::string updaterLine;  // third to last when split at line feeds (keeps its CR)
};
VersionPieces SplitVersionResponse(const std::string& response);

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
  NoConnection,    // no connection was made; nothing was shown
  Latest,          // no newer version (shown when announceLatest was set)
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
  std::string appFolder;  // where the Updater program lives, ending with "/"
  UpdateServer server;
  // Installed from a package: the package manager replaces the program's files, so a newer
  // version is announced and only its download page is offered.
  bool packageManaged = false;
};

// One check. The caller closes the program (without the exit question) when the result is
// UpdateOutcome::UpdaterStarted; see ClosesProgram.
UpdateOutcome CheckForUpdate(UpdateCheck& check, const std::string& parent, const std::string& host,
                             const std::string& target, const std::string& currentVersion,
                             int announceLatest);
inline bool ClosesProgram(UpdateOutcome outcome) {
  return outcome == UpdateOutcome::UpdaterStarted;
}

// The check at start-up: when "AutoUpdate" is on and AutoUpdateDue says so, a check that
// says nothing when there is no newer version. NotDue when no check was due.
UpdateOutcome StartupUpdateCheck(UpdateCheck& check, const std::string& iniPath, const Clock& clock,
                                 const std::string& parent, const std::string& currentVersion);
// The menu's check ("LastCheck" has already been moved on by the caller).
UpdateOutcome ManualUpdateCheck(UpdateCheck& check, const std::string& parent,
                                const std::string& currentVersion);

}  // namespace vt
