// Updater [--folder <program-folder>] --version <version> --signature <hex>
//         <archive-url> <sha256> <flag>
//
// Started by Ventaro's update check with its own program folder and the values of a version
// answer whose signature it has checked, or by hand. Checks the signature again with the
// release key built in, refuses a release not newer than the installed one, downloads the
// release archive, refuses it unless its SHA-256 is the signed one, unpacks it beside the
// program folder, waits for the running program to close, brings the user's Data, Backup and
// VT3.ini over and puts the new folder in place. With the flag 1 it then starts the program
// (the new one, or the old one when the update failed).
#include <curl/curl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <exception>
#include <thread>

#include "core/process_launcher.h"
#include "updater/updater.h"

namespace {

using namespace vt::updater;

constexpr int kWaitForProgramMs = 120000;

fs::path OwnFolder() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::current_path(ec) : exe.parent_path();
}

// true when the process that started us is the program itself.
bool IsProgram(pid_t pid) {
  std::error_code ec;
  std::string exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).string();
  if (ec) return false;
  const std::string deleted = " (deleted)";
  if (exe.size() > deleted.size() &&
      exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) == 0) {
    exe.resize(exe.size() - deleted.size());
  }
  return fs::path(exe).filename() == kProgramFile;
}

// SIGTERM, SIGINT and SIGHUP end the Updater by way of its normal exit, which removes the
// staging folder; before the switch-over nothing has changed in the program folder.
extern "C" void OnStopSignal(int) { RequestStop(); }

void HandleStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

// Waits until the program that started us has ended (false on a stop request).
bool WaitForExit(pid_t parent, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (StopRequested()) return false;
    if (::getppid() != parent) return true;
    if (::kill(parent, 0) != 0 && errno == ESRCH) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

int Update(const Arguments& args, const fs::path& staging, bool waitForProgram, pid_t parent,
           Log& log) {
  const fs::path archive = staging / "release.zip";
  const fs::path fresh = staging / "new";
  std::string sha;
  if (!Download(args.url, archive, sha, log, args.maxArchiveBytes, args.pace, args.caFile))
    return StopRequested() ? kStopped : kDownloadFailed;
  if (sha != args.sha256) {
    log.Line("The archive's SHA-256 " + sha + " does not match " + args.sha256 +
             "; nothing was installed.");
    return kChecksumMismatch;
  }
  std::error_code ec;
  if (!fs::create_directory(fresh, ec)) {
    log.Line("Cannot create " + fresh.string() + ": " + ec.message());
    return kInstallFailed;
  }
  if (!ExtractRelease(archive, fresh, log)) {
    log.Line("The archive was refused; nothing was installed.");
    return kArchiveRefused;
  }
  fs::remove(archive, ec);
  if (StopRequested()) return kStopped;
  if (waitForProgram && !WaitForExit(parent, kWaitForProgramMs)) {
    if (StopRequested()) return kStopped;
    log.Line("Ventaro is still running; close it and start the update again.");
    return kProgramStillRunning;
  }
  if (StopRequested()) return kStopped;
  if (!CarryOver(args.programFolder, fresh, log)) return kInstallFailed;
  fs::path parked;
  if (!SwapFolders(args.programFolder, fresh, parked, log)) return kInstallFailed;
  if (!parked.empty() && parked.parent_path() != staging) {
    fs::remove_all(parked, ec);
    if (ec) log.Line("The old program remains in " + parked.string() + ": " + ec.message());
  }
  log.Line("Installed the new program in " + args.programFolder.string() + ".");
  return kUpdated;
}

}  // namespace

int main(int argc, char** argv) {
  Log log;
  std::vector<std::string> raw(argv + 1, argv + argc);
  Arguments args;
  std::string error;
  TestOptions test;
#ifdef VT_UPDATER_TEST_OPTIONS
  test.allowed = true;
#endif
  if (!ParseArguments(raw, OwnFolder(), args, error, test)) {
    log.Line(error);
    return kUsage;
  }
  HandleStopSignals();
  curl_global_init(CURL_GLOBAL_DEFAULT);
  const pid_t parent = ::getppid();
  const bool fromProgram = IsProgram(parent);

  RemoveStaleStaging(args.programFolder, log);
  const fs::path staging = StagingFolder(args.programFolder, ::getpid());
  std::error_code ec;
  int code = kInstallFailed;
  if (!SignatureHolds(args)) {
    // Checked before anything is made or fetched: nothing changes.
    log.Line("The release signature of version " + args.version + " (" + args.url +
             ") does not match the release key; nothing was downloaded or installed.");
    code = kSignatureRefused;
  } else if (!NewerThanInstalled(args)) {
    // A genuine but old release (or the installed one again) would take the user back.
    log.Line("Version " + args.version + " is not newer than the installed version " +
             args.installedVersion + "; nothing was downloaded or installed.");
    code = kNotNewer;
  } else {
    fs::remove_all(staging, ec);
    if (!fs::create_directory(staging, ec)) {
      log.Line("Cannot create " + staging.string() + " beside the program folder: " + ec.message());
    } else {
      try {
        code = Update(args, staging, fromProgram, parent, log);
      } catch (const std::exception& e) {
        log.Line(std::string("The update stopped: ") + e.what());
        code = kInstallFailed;
      }
    }
    fs::remove_all(staging, ec);
    if (ec) log.Line("Cannot remove " + staging.string() + ": " + ec.message());
  }
  if (code == kStopped) log.Line("The Updater was stopped; nothing was installed.");
  log.AppendTo(args.programFolder / "Updater.log");
  if (code == kStopped) return code;
  if (args.startProgram) {
    if (fromProgram && code != kUpdated && code != kProgramStillRunning &&
        !WaitForExit(parent, kWaitForProgramMs)) {
      return code;
    }
    if (code != kProgramStillRunning) {
      vt::ProcessLauncher launcher;
      const vt::LaunchResult r = launcher.Launch({(args.programFolder / kProgramFile).string()}, 0);
      if (!r.started) log.Line(r.error);
    }
  }
  return code;
}
