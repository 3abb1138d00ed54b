/*
 * Runs the update check from request to outcome. The settings file supplies the server. One HTTP
 * request is made, on the calling thread or on a VersionFetch helper thread, and its answer is cut
 * into pieces counted from the end. HandleVersionAnswer then compares the offered version with
 * ours, verifies the signed updater line and asks the user. It ends by starting the Updater with
 * the signed values or by opening the download page in the browser. AutoUpdateDue and
 * StartupCheckDue share the "LastCheck" entry, which moves on whenever a start-up check becomes
 * due.
 */
#include "about/update_check.h"

#include <iostream>
#include <thread>

#include "core/day_serial.h"
#include "core/ini_file.h"
#include "core/launch.h"
#include "core/text_util.h"

namespace vt {
namespace {

// The pieces of text between separators, as the check counts them from the end.
std::string PieceFromEnd(const std::string& text, const std::string& sep, std::size_t fromEnd) {
  // Piece k runs from starts[k] to ends[k]; each separator found closes one piece and opens the
  // next. For example, "a\nb\nc" with "\n" gives starts {0,2,4} and ends {1,3,5}, so fromEnd 1
  // yields "c" and fromEnd 3 yields "a".
  std::vector<std::size_t> starts{0};
  std::vector<std::size_t> ends;
  std::size_t pos = 0;
  while ((pos = text.find(sep, pos)) != std::string::npos) {
    ends.push_back(pos);
    pos += sep.size();
    starts.push_back(pos);
  }
  ends.push_back(text.size());
  // A count of 0, or one past the number of pieces, yields an empty piece rather than an
  // out-of-range index.
  if (fromEnd == 0 || fromEnd > starts.size()) return std::string();
  const std::size_t i = starts.size() - fromEnd;
  return text.substr(starts[i], ends[i] - starts[i]);
}

// The words of the updater line, split at blanks, as the updater's arguments.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  // Consecutive blanks make empty words, which are dropped, so "u  h 1" still gives three words.
  for (const std::string& w : Split(Trim(line), ' ')) {
    if (!w.empty()) words.push_back(w);
  }
  return words;
}

// Cuts s to at most maxChars UTF-8 characters without splitting one. Only bytes that are not
// continuation bytes (10xxxxxx) are counted, and the cut falls just before the first byte of
// character maxChars + 1.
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
  // The page comes from the unsigned part of the answer, so it is opened only when it is a web
  // address.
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
  // A port outside 1..65535 (or text that rounds to one) falls back to 80.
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
  // The target is sent as given, normally a full http address, in an HTTP/1.0 request, so there is
  // no Host line.
  return "GET " + target + " HTTP/1.0\r\n" + "Referer: " + referer + "\r\n" +
         "User-Agent: Version check (" + agentHost + ")\r\n" + "\r\n";
}

// Read from the end, an answer whose lines end in CR LF looks like
// "...Sig\r\nUpd\r\nPage\r\nNewest". Splitting at "\n" gives Newest, then "Upd\r" and "Sig\r" as
// the third and fourth pieces. Splitting at "\r\n" gives Page, without its CR, as the second to
// last piece.
VersionPieces SplitVersionResponse(const std::string& response) {
  VersionPieces p;
  p.newest = PieceFromEnd(response, "\n", 1);
  p.page = PieceFromEnd(response, "\r\n", 2);
  p.updaterLine = PieceFromEnd(response, "\n", 3);
  p.signatureLine = PieceFromEnd(response, "\n", 4);
  return p;
}

bool VerifyRelease(const VersionPieces& pieces, const std::string& publicKey,
                   SignedRelease& release, std::string& why) {
  // Words trims the line first, so the CR kept by SplitVersionResponse does not end up in the flag
  // word.
  const std::vector<std::string> words = Words(pieces.updaterLine);
  if (words.size() != 3) {
    why = "the updater line is not \"<archive-url> <sha256> <flag>\"";
    return false;
  }
  const std::string& url = words[0];
  if (!IsWebAddress(url)) {
    why = "the archive address is not an http or https address";
    return false;
  }
  std::string digest;
  // The length test makes FromHex accept exactly 32 bytes of digest.
  if (words[1].size() != 64 || !FromHex(words[1], digest)) {
    why = "the archive checksum is not a SHA-256";
    return false;
  }
  const std::string signature = SignatureOfLine(pieces.signatureLine);
  if (signature.empty()) {
    why = "the answer is not signed";
    return false;
  }
  // The signed text uses the checksum as the answer wrote it; ReleaseSignedText compares it in
  // lower case, so either case verifies.
  if (!VerifyReleaseSignature(publicKey, ReleaseSignedText(pieces.newest, url, words[1]),
                              signature)) {
    why = "the answer's signature does not match the release key";
    return false;
  }
  // The release is filled only after every test has passed; on false it is left as it was and why
  // names the first test that failed.
  release.version = pieces.newest;
  release.archiveUrl = url;
  release.sha256 = ToLowerAscii(words[1]);
  release.signature = signature;
  release.flag = UpdaterFlag(pieces.updaterLine);
  return true;
}

std::vector<std::string> UpdaterArguments(const std::string& appFolder,
                                          const SignedRelease& release) {
  std::string folder = appFolder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return {"--folder",         folder,         "--version",
          release.version,    "--signature",  release.signature,
          release.archiveUrl, release.sha256, std::string(1, release.flag)};
}

// For example, "3.10 beta" becomes "310 beta" and reads as "310", and " 007" reads as "7". Text
// with no leading digits, or only zeros, reads as "0".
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
  // With no leading zeros, a longer digit string is the larger number, and strings of equal length
  // compare numerically by character. So "3.9" ("39") is older than "3.10" ("310").
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

char UpdaterFlag(const std::string& updaterLine) {
  const std::vector<std::string> words = Split(updaterLine, ' ');
  const std::string& last = words.back();
  // Only the first character is taken, so a trailing CR on the line does not change the flag.
  return last.empty() ? '\0' : last[0];
}

int AutoUpdateDue(const std::string& iniPath, const Clock& clock) {
  const int last = RoundedNumber(IniGet(iniPath, kUpdateSection, kLastCheckKey, "0"));
  const int today = TodaySerial(clock);
  // LastCheck holds the first day that is not yet due. For example, a check on day 45000 records
  // 45010, and the next one is due on day 45011.
  if (today <= last) return 0;
  IniPut(iniPath, kUpdateSection, kLastCheckKey, std::to_string(today + kRecheckDays));
  return 1;
}

// Only the connection uses host and target; port, referer, agent host, time-outs and size limit
// come from server.
VersionAnswer FetchVersionAnswer(const UpdateServer& server, const std::string& host,
                                 const std::string& target, const std::atomic<bool>* cancel) {
  VersionAnswer answer;
  const ExchangeResult exchange =
      TcpExchange(host, server.port, UpdateRequest(target, server.referer, server.agentHost),
                  server.timeouts, server.maxResponse, answer.response, cancel);
  answer.connected = exchange.connected;
  answer.complete = exchange.complete;
  answer.cancelled = exchange.cancelled;
  answer.error = exchange.error;
  // An answer that was cut off (time-out, size limit, failure) counts as no answer at all.
  if (!exchange.complete) answer.response.clear();
  return answer;
}

VersionFetch::VersionFetch(Handoff::Sender send) : send_(std::move(send)) {}

VersionFetch::~VersionFetch() { Cancel(); }

void VersionFetch::Start(const UpdateServer& server, const std::string& host,
                         const std::string& target, Done done) {
  // Cancelling first drops the answer of any earlier request, so done is called for the newest
  // Start only.
  Cancel();
  auto job = std::make_shared<Job>();
  job_ = job;
  // The thread keeps only its own copies and the job: it may outlive this object, and then its
  // answer is dropped.
  std::thread([job, server, host, target, send = send_, done = std::move(done)] {
    // This blocks the helper thread for up to the server's time-outs; job->cancel lets Cancel cut
    // it short.
    VersionAnswer answer = FetchVersionAnswer(server, host, target, &job->cancel);
    if (job->cancel) return;
    // The cancel flag is tested again on the GUI thread, because Cancel may run after the answer
    // was handed over but before it is delivered.
    send([job, answer = std::move(answer), done] {
      if (job->cancel) return;
      // finished is set only here, on the GUI thread, so Running stays true until done is about to
      // run.
      job->finished = true;
      done(answer);
    });
  }).detach();
}

void VersionFetch::Cancel() {
  if (job_) job_->cancel = true;
  // Dropping the reference leaves the job alive only in the thread and its pending handoff, and
  // Running is false from here on.
  job_.reset();
}

bool VersionFetch::Running() const { return job_ && !job_->finished; }

namespace {

// Markup texts are built from fixed words; a value from outside must not bring its own codes.
std::string Plain(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c != '{' && c != '}' && c != '|') out += c;
  }
  return out;
}

void ShowBox(UpdateCheck& check, const std::string& parent, const std::string& title,
             const std::string& message, const std::string& detail) {
  MarkupArgs box;
  box.parent = parent;
  box.title = title;
  box.message = message;
  box.detail = detail;
  // A single OK button, preset as the default.
  box.buttons = "&OK{G,f6}";
  box.preset = 1;
  box.style = "C";
  check.messages.MarkupMsgBox(box);
}

}  // namespace

bool OffersRelease(const VersionAnswer& answer, const std::string& currentVersion,
                   const std::string& publicKey) {
  // Applies the same tests as HandleVersionAnswer (complete, newer, verified) without showing
  // anything, so a caller can decide first whether a question would appear.
  if (!answer.complete) return false;
  const VersionPieces pieces = SplitVersionResponse(answer.response);
  SignedRelease release;
  std::string why;
  return IsNewerVersion(currentVersion, pieces.newest) &&
         VerifyRelease(pieces, publicKey, release, why);
}

UpdateOutcome HandleVersionAnswer(UpdateCheck& check, const std::string& parent,
                                  const VersionAnswer& answer, const std::string& currentVersion,
                                  int announceLatest) {
  // Cancellation is tested before the connection flags, so a stopped check is never reported as
  // unreachable.
  if (answer.cancelled) return UpdateOutcome::Cancelled;
  if (!answer.connected || !answer.complete) {
    std::cerr << "Ventaro: update check: " << answer.error << std::endl;
    if (announceLatest != 0) {
      ShowBox(check, parent, "Update Server Not Reached",
              "Ventaro could not get an answer from its update server.{f7}",
              "Please check the connection to the internet and try again later.|(" +
                  Plain(answer.error) + "){f6}");
    }
    // Both failures are logged, but only a manual check shows a box; the outcome still tells
    // connected from not connected.
    return answer.connected ? UpdateOutcome::NoAnswer : UpdateOutcome::NoConnection;
  }

  const VersionPieces pieces = SplitVersionResponse(answer.response);
  // An equal or older version ends the check here, before the signature is looked at.
  if (!IsNewerVersion(currentVersion, pieces.newest)) {
    if (announceLatest != 0) {
      ShowBox(check, parent, "No Newer Version Available",
              "Version " + currentVersion + " of Ventaro is the latest version available.{f7}",
              "Thank you for checking!{f6}");
    }
    return UpdateOutcome::Latest;
  }

  SignedRelease release;
  std::string why;
  if (!VerifyRelease(pieces, check.publicKey, release, why)) {
    std::cerr << "Ventaro: update check: version " << pieces.newest << " is not offered: " << why
              << std::endl;
    if (announceLatest != 0) {
      ShowBox(check, parent, "Update Not Verified",
              "The update server's answer could not be verified.{f7}",
              "Ventaro installs only releases signed by its maker,|so nothing was downloaded. "
              "Please try again later.{f6}");
    }
    return UpdateOutcome::Unverified;
  }

  MarkupArgs box;
  box.parent = parent;
  box.title = "New Version Available";
  box.message = "Version " + Plain(release.version) + " of Ventaro is available.{f7}";
  box.detail = check.packageManaged ? "This copy was installed from a package: your package "
                                      "manager installs the new version.|Would you like to see "
                                      "its download page now?{f6}"
                                    : "Would you like to download it now?{f6}";
  box.buttons = "*{G,f6}|&Yes|&No, Maybe Later";
  box.preset = 1;
  box.style = "C";
  // Any result other than 1 counts as declining, including closing the box.
  if (check.messages.MarkupMsgBox(box) != 1) return UpdateOutcome::Declined;

  // The page is cut to 99 characters before it is opened.
  const std::string page = CutChars(pieces.page, kMaxPageChars);
  if (check.packageManaged) return OpenPage(check, page);
  // An updater flag other than '1' or '0', including an empty one, sends the user to the page
  // instead of the Updater.
  if (release.flag != '1' && release.flag != '0') return OpenPage(check, page);

  // appFolder ends with "/", so this joins to the Updater's path, which the argument list then
  // follows.
  std::vector<std::string> argv{check.appFolder + kUpdaterProgram};
  for (std::string& a : UpdaterArguments(check.appFolder, release)) argv.push_back(std::move(a));
  const LaunchResult r = check.launcher.Launch(argv, 0);
  if (!r.started) {
    // The program keeps running; the download page is the way left to the user.
    std::cerr << "Ventaro: " << r.error << std::endl;
    return OpenPage(check, page);
  }
  // Switched off only in memory, so closing for the Updater asks nothing.
  check.settings.AsktoExit = false;
  return UpdateOutcome::UpdaterStarted;
}

UpdateOutcome CheckForUpdate(UpdateCheck& check, const std::string& parent, const std::string& host,
                             const std::string& target, const std::string& currentVersion,
                             int announceLatest) {
  // No cancel flag is passed, so this call waits until the server answers or a time-out ends it.
  return HandleVersionAnswer(check, parent, FetchVersionAnswer(check.server, host, target),
                             currentVersion, announceLatest);
}

bool StartupCheckDue(const Settings& settings, const std::string& iniPath, const Clock& clock) {
  // AutoUpdateDue runs, and moves LastCheck on, only when AutoUpdate is on.
  return settings.AutoUpdate && AutoUpdateDue(iniPath, clock) == 1;
}

UpdateOutcome StartupUpdateCheck(UpdateCheck& check, const std::string& iniPath, const Clock& clock,
                                 const std::string& parent, const std::string& currentVersion) {
  if (!StartupCheckDue(check.settings, iniPath, clock)) return UpdateOutcome::NotDue;
  // announceLatest 0 keeps the check silent unless a signed newer version is offered.
  return CheckForUpdate(check, parent, check.server.host, check.server.target, currentVersion, 0);
}

UpdateOutcome ManualUpdateCheck(UpdateCheck& check, const std::string& parent,
                                const std::string& currentVersion) {
  return CheckForUpdate(check, parent, check.server.host, check.server.target, currentVersion, 1);
}

}  // namespace vt
