/*
 * Starts helper programs with posix_spawnp and tracks the ones still running after the wait.
 * Launch spawns the program, polls it with non-blocking waitpid until it ends or waitMs runs out,
 * and otherwise records its pid in running_. ReapFinished, run at the start of each Launch and by
 * the destructor, collects the ended ones so they do not linger as zombies. WatchExit moves a pid
 * out of running_ to a detached thread that blocks until the program ends.
 */
#include "core/process_launcher.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace vt {
namespace {

// A normal exit gives its status; a kill by signal 9 gives 137; any other status (such as a
// stopped child) gives -1.
int StatusToCode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

ProcessLauncher::~ProcessLauncher() { ReapFinished(); }

// Keeps only the pids that waitpid reports as still running (0); ended pids, and pids waitpid
// fails on, are dropped.
void ProcessLauncher::ReapFinished() {
  std::vector<pid_t> still;
  for (pid_t pid : running_) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == 0) still.push_back(pid);
  }
  running_.swap(still);
}

LaunchResult ProcessLauncher::Launch(const std::vector<std::string>& argv, int waitMs) {
  ReapFinished();
  LaunchResult result;
  if (argv.empty() || argv[0].empty()) {
    result.error = "no program named";
    return result;
  }
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  sigset_t reset;
  sigemptyset(&reset);
  // An ignored disposition of these signals in this process would otherwise carry into the child
  // across exec.
  for (int sig : {SIGPIPE, SIGCHLD, SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&reset, sig);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &reset);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

  pid_t pid = 0;
  // posix_spawnp returns its error number instead of setting errno, so rc is what strerror reads.
  int rc = posix_spawnp(&pid, args[0], nullptr, &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    result.error = std::string("cannot start ") + argv[0] + ": " + std::strerror(rc);
    return result;
  }
  result.started = true;

  // A negative waitMs gives a deadline of now, but the check below never breaks for it, so the
  // loop runs until the program ends; 0 allows exactly one waitpid check.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs < 0 ? 0 : waitMs);
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      result.finished = true;
      result.exitCode = StatusToCode(status);
      if (result.exitCode != 0) {
        result.error =
            argv[0] + std::string(" ended with status ") + std::to_string(result.exitCode);
      }
      return result;
    }
    if (r < 0 && errno != EINTR) {
      // Reaped elsewhere (a SIGCHLD handler of the process); nothing more to learn.
      return result;
    }
    if (waitMs >= 0 && std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Recorded so a later ReapFinished or WatchExit can collect it.
  running_.push_back(pid);
  result.pid = pid;
  return result;
}

void ProcessLauncher::WatchExit(pid_t pid, std::function<void(int exitCode)> exited) {
  const auto it = std::find(running_.begin(), running_.end(), pid);
  if (pid <= 0 || it == running_.end()) return;
  running_.erase(it);
  // The pid is erased from running_ first so ReapFinished cannot collect the status this thread
  // waits for.
  std::thread([pid, exited = std::move(exited)] {
    int status = 0;
    pid_t r;
    do {
      r = waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    if (r == pid && exited) exited(StatusToCode(status));
  }).detach();
}

}  // namespace vt
