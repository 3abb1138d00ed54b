#include "about/update_check.h"

#include <iostream>

#include "core/day_serial.h"
#include "core/ini_file.h"
#include "core/launch.h"
#include "core/text_util.h"

namespace vt {
namespace {

// The pieces of text between separators, as the check counts them from the end.
std::string PieceFromEnd(const std::string& text, const std::string& sep, std::size_t fromEnd) {
  std::vector<std::size_t> starts{0};
  std::vector<std::size_t> ends;
  std::size_t pos = 0;
  while ((pos = text.find(sep, pos)) != std::string::npos) {
    ends.push_back(pos);
    pos += sep.size();
    starts.push_back(pos);
  }
  ends.push_back(text.size());
  if (fromEnd == 0 || fromEnd > starts.size()) return std::string();
  const std::size_t i = starts.size() - fromEnd;
  return text.substr(starts[i], ends[i] - starts[i]);
}

// The words of the updater line, split at blanks, as the updater's arguments.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  for (const std::string& w : Split(Trim(line), ' ')) {
    if (!w.empty()) words.push_back(w);
  }
  return words;
}

std::string CutChars(const std::string& s, std::size_t maxChars) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (chars == maxChars) return s.substr(0, i);
      ++chars;
    }
  }
  return s;
}

// Hands the download page to the browser when it is a web address.
UpdateOutcome OpenPage(UpdateCheck& check, const std::string& page) {
  const std::string address = Trim(page);
  if (!IsWebAddress(address)) {
    std::cerr << "Ventaro: the download page is not a web address and was not opened: " << page
              << std::endl;
    return UpdateOutcome::PageRefused;
  }
  OpenWebAddress(check.launcher, address);
  return UpdateOutcome::PageOpened;
}

}  // namespace

UpdateServer ReadUpdateServer(const std::string& iniPath) {
  UpdateServer s;
  s.host = IniGet(iniPath, kUpdateSection, kServerKey, kDefaultServer);
  const int port =
      RoundedNumber(IniGet(iniPath, kUpdateSection, kPortKey, std::to_string(kDefaultPort)));
  s.port = port > 0 && port <= 65535 ? port : kDefaultPort;
  s.target =
      IniGet(iniPath, kUpdateSection, kTargetKey,
             "http://" + s.host + (s.port == kDefaultPort ? "" : ":" + std::to_string(s.port)) +
                 kVersionFilePath);
  s.referer = IniGet(iniPath, kUpdateSection, kRefererKey, kDefaultReferer);
  s.agentHost = IniGet(iniPath, kUpdateSection, kAgentHostKey, kDefaultAgentHost);
  return s;
}

std::string UpdateRequest(const std::string& target, const std::string& referer,
                          const std::string& agentHost) {
  return "GET " + target + " HTTP/1.0\r\n" + "Referer: " + referer + "\r\n" +
         "User-Agent: Version check (" + agentHost + ")\r\n" + "\r\n";
}

VersionPieces SplitVersionResponse(const std::string& response) {
  VersionPieces p;
  p.newest = PieceFromEnd(response, "\n", 1);
  p.page = PieceFromEnd(response, "\r\n", 2);
  p.updaterLine = PieceFromEnd(response, "\n", 3);
  return p;
}

std::string VersionNumberText(const std::string& version) {
  std::string digits;
  std::size_t i = 0;
  std::string rest;
  for (char c : version) {
    if (c != '.') rest += c;
  }
  while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t')) ++i;
  for (; i < rest.size() && rest[i] >= '0' && rest[i] <= '9'; ++i) digits += rest[i];
  const std::size_t nonZero = digits.find_first_not_of('0');
  return nonZero == std::string::npos ? "0" : digits.substr(nonZero);
}

bool IsNewerVersion(const std::string& current, const std::string& newest) {
  const std::string a = VersionNumberText(current);
  const std::string b = VersionNumberText(newest);
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

char UpdaterFlag(const std::string& updaterLine) {
  const std::vector<std::string> words = Split(updaterLine, ' ');
  const std::string& last = words.back();
  return last.empty() ? '\0' : last[0];
}

int AutoUpdateDue(const std::string& iniPath, const Clock& clock) {
  const int last = RoundedNumber(IniGet(iniPath, kUpdateSection, kLastCheckKey, "0"));
  const int today = TodaySerial(clock);
  if (today <= last) return 0;
  IniPut(iniPath, kUpdateSection, kLastCheckKey, std::to_string(today + kRecheckDays));
  return 1;
}

UpdateOutcome CheckForUpdate(UpdateCheck& check, const std::string& parent, const std::string& host,
                             const std::string& target, const std::string& currentVersion,
                             int announceLatest) {
  const UpdateServer& server = check.server;
  std::string response;
  const ExchangeResult exchange =
      TcpExchange(host, server.port, UpdateRequest(target, server.referer, server.agentHost),
                  server.timeouts, server.maxResponse, response);
  if (!exchange.connected) return UpdateOutcome::NoConnection;
  // An answer that was cut off (time-out, size limit, failure) counts as no answer at all.
  if (!exchange.complete) {
    std::cerr << "Ventaro: update check: " << exchange.error << std::endl;
    response.clear();
  }

  const VersionPieces pieces = SplitVersionResponse(response);
  if (!IsNewerVersion(currentVersion, pieces.newest)) {
    if (announceLatest != 0) {
      MarkupArgs box;
      box.parent = parent;
      box.title = "No Newer Version Available";
      box.message =
          "Version " + currentVersion + " of Ventaro is the latest version available.{f7}";
      box.detail = "Thank you for checking!{f6}";
      box.buttons = "&OK{G,f6}";
      box.preset = 1;
      box.style = "C";
      check.messages.MarkupMsgBox(box);
    }
    return UpdateOutcome::Latest;
  }

  MarkupArgs box;
  box.parent = parent;
  box.title = "New Version Available";
  box.message = "Version " + pieces.newest + " of Ventaro is available.{f7}";
  box.detail = check.packageManaged ? "This copy was installed from a package: your package "
                                      "manager installs the new version.|Would you like to see "
                                      "its download page now?{f6}"
                                    : "Would you like to download it now?{f6}";
  box.buttons = "*{G,f6}|&Yes|&No, Maybe Later";
  box.preset = 1;
  box.style = "C";
  if (check.messages.MarkupMsgBox(box) != 1) return UpdateOutcome::Declined;

  const std::string page = CutChars(pieces.page, kMaxPageChars);
  if (check.packageManaged) return OpenPage(check, page);
  const char flag = UpdaterFlag(pieces.updaterLine);
  if (flag != '1' && flag != '0') return OpenPage(check, page);

  std::vector<std::string> argv{check.appFolder + kUpdaterProgram};
  for (std::string& w : Words(pieces.updaterLine)) argv.push_back(std::move(w));
  const LaunchResult r = check.launcher.Launch(argv, 0);
  if (!r.started) {
    // The program keeps running; the download page is the way left to the user.
    std::cerr << "Ventaro: " << r.error << std::endl;
    return OpenPage(check, page);
  }
  check.settings.AsktoExit = false;
  return UpdateOutcome::UpdaterStarted;
}

UpdateOutcome StartupUpdateCheck(UpdateCheck& check, const std::string& iniPath, const Clock& clock,
                                 const std::string& parent, const std::string& currentVersion) {
  if (!check.settings.AutoUpdate) return UpdateOutcome::NotDue;
  if (AutoUpdateDue(iniPath, clock) != 1) return UpdateOutcome::NotDue;
  return CheckForUpdate(check, parent, check.server.host, check.server.target, currentVersion, 0);
}

UpdateOutcome ManualUpdateCheck(UpdateCheck& check, const std::string& parent,
                                const std::string& currentVersion) {
  return CheckForUpdate(check, parent, check.server.host, check.server.target, currentVersion, 1);
}

}  // namespace vt
