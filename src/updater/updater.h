#pragma once
// The Updater program: checks the release's signature, downloads the release archive,
// refuses it unless its SHA-256 is the signed one, unpacks it safely beside the program folder
// and switches over, keeping the user's Data, Backup and VT3.ini. The old folder stays in
// place until the new one has replaced it.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/version.h"

namespace vt::updater {

namespace fs = std::filesystem;

// Exit codes of the program.
enum ExitCode : int {
  kUpdated = 0,
  kUsage = 1,
  kDownloadFailed = 2,
  kChecksumMismatch = 3,
  kArchiveRefused = 4,
  kInstallFailed = 5,
  kProgramStillRunning = 6,
  kSignatureRefused = 7,
  kNotNewer = 8,  // a signed release of the installed version or an older one
  kStopped = 9,   // ended by a signal (SIGTERM, SIGINT, SIGHUP) before the switch-over
};

// Limits that keep a hostile or broken archive from filling the disk or the memory.
constexpr std::uint64_t kMaxArchiveBytes = 512ull << 20;
constexpr std::uint64_t kMaxEntryBytes = 256ull << 20;
constexpr std::uint64_t kMaxUnpackedBytes = 1ull << 30;
constexpr std::uint64_t kMaxEntries = 20000;
constexpr std::size_t kMaxEntryName = 1024;
// The download: redirects followed, and how long it may wait.
constexpr int kMaxRedirects = 5;
constexpr int kConnectTimeoutSeconds = 60;
constexpr int kStallTimeoutSeconds = 60;
// However slowly it moves, the whole download may take kDownloadBaseSeconds and one second more
// for every kDownloadBytesPerSecond bytes of the size the server declares (of the size limit
// when it declares none): a server that sends a trickle cannot keep the Updater for days.
constexpr int kDownloadBaseSeconds = 300;
constexpr std::uint64_t kDownloadBytesPerSecond = 8 * 1024;
struct DownloadPace {
  int baseSeconds = kDownloadBaseSeconds;
  std::uint64_t bytesPerSecond = kDownloadBytesPerSecond;
  // The seconds a download of declaredBytes may take.
  std::uint64_t AllowedSeconds(std::uint64_t declaredBytes) const {
    return static_cast<std::uint64_t>(baseSeconds) + declaredBytes / bytesPerSecond;
  }
};

// The program file that must be in every release, and the user's own items that are never
// taken from an archive.
inline constexpr const char* kProgramFile = "ventaro";
inline constexpr const char* kUpdaterFile = "Updater";
inline const std::vector<std::string> kUserItems = {"Data", "Backup", "VT3.ini"};

// Collects what the updater did, for standard error and the log file.
class Log {
 public:
  void Line(const std::string& text);
  const std::string& text() const { return text_; }
  // Appends everything said so far to file (best effort).
  void AppendTo(const fs::path& file) const;

 private:
  std::string text_;
};

// Updater [--folder <program-folder>] --version <version> --signature <hex>
//         <archive-url> <sha256> <start-flag>
struct Arguments {
  std::string url;
  std::string sha256;  // 64 hex digits, lower case
  std::string version;
  std::string signature;  // 128 hex digits: Ed25519 over version, url and sha256
  fs::path programFolder;
  bool startProgram = false;  // flag "1": start the new program when done
  std::string publicKey;      // the key the signature must verify with (raw bytes)
  std::uint64_t maxArchiveBytes = kMaxArchiveBytes;
  DownloadPace pace;
  std::string caFile;  // a certificate authority trusted instead of the system's (tests only)
  // The version in the program folder: this Updater's own, as they are shipped together.
  std::string installedVersion = kVersion;
};
// Options only the test build of the Updater accepts.
struct TestOptions {
  bool allowed = false;
};
// false (with the reason in error) when the arguments are not usable. The public key is the
// built-in release key unless the test build was given --test-public-key.
bool ParseArguments(const std::vector<std::string>& args, const fs::path& ownFolder, Arguments& out,
                    std::string& error, TestOptions test = {});
// true when the signature covers the version, the address and the checksum.
bool SignatureHolds(const Arguments& args);
// true when the release's version is newer than the installed one: an old signed release
// (a downgrade) or the installed one again (a replay) is never installed.
bool NewerThanInstalled(const Arguments& args);

// Set (from a signal handler) when the Updater is asked to end: the download and the waits stop
// at once, and the staging folder is removed on the way out.
bool StopRequested();
void RequestStop();

// Downloads url (http or https; redirects limited, an https download stays https) into file
// while computing its SHA-256 (lower-case hex). More than maxBytes is refused; a download that
// takes longer than pace allows for its size, or that StopRequested, is given up. caFile, when
// given, is the only certificate authority an https server's certificate may come from.
bool Download(const std::string& url, const fs::path& file, std::string& sha256, Log& log,
              std::uint64_t maxBytes = kMaxArchiveBytes, const DownloadPace& pace = {},
              const std::string& caFile = "");
std::string Sha256OfFile(const fs::path& file);

// Unpacks archive into target (an empty folder). Refuses, before or while writing, an entry
// whose name leads outside target, a link, an encrypted entry, a damaged entry and anything
// beyond the size and count limits. Entries under the user's own items are skipped.
bool ExtractRelease(const fs::path& archive, const fs::path& target, Log& log);

// The staging folder of this Updater beside the program folder, and the removal of those
// left by Updaters that ended without removing theirs (killed, or the computer stopped): a
// folder whose process no longer runs.
fs::path StagingFolder(const fs::path& programFolder, int pid);
void RemoveStaleStaging(const fs::path& programFolder, Log& log);

// Brings the user's items and anything else of the old folder that the release does not
// provide into the new folder, keeping file times.
bool CarryOver(const fs::path& oldFolder, const fs::path& newFolder, Log& log);
// Puts newFolder in the place of programFolder. The old folder is kept until the new one is in
// place; on failure the old folder is where it was. oldParked receives where the old folder
// went (to be removed by the caller).
bool SwapFolders(const fs::path& programFolder, const fs::path& newFolder, fs::path& oldParked,
                 Log& log);

}  // namespace vt::updater
