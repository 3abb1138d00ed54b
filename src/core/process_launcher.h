#pragma once
// Starting helper programs (the mail client hand-over, the browser, the updater) with an
// argument vector. Nothing here goes through a shell.
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace vt {

struct LaunchResult {
  bool started = false;   // the program could be started
  bool finished = false;  // it ended within the wait
  int exitCode = -1;      // exit status when finished; 128 + signal number when killed
  std::string error;      // why it could not be started, or how it ended
  pid_t pid = -1;         // the process while it still runs after the wait, else -1
  // Started, and either still running after the wait or ended with status 0.
  bool ok() const { return started && (!finished || exitCode == 0); }
};

class ProcessLauncher {
 public:
  ProcessLauncher() = default;
  virtual ~ProcessLauncher();
  ProcessLauncher(const ProcessLauncher&) = delete;
  ProcessLauncher& operator=(const ProcessLauncher&) = delete;

  // Starts argv[0] (looked up on PATH unless it holds a "/") in a session of its own, with the
  // rest of argv as its arguments, and waits up to waitMs for it to end (negative: no limit).
  // A program still running after the wait keeps running and is reaped by a later call.
  virtual LaunchResult Launch(const std::vector<std::string>& argv, int waitMs);

  // Takes over a program that Launch left running (result.pid): a helper thread waits for its
  // end and calls exited with its exit status (128 + signal number when killed) from that
  // thread. The launcher no longer reaps it itself.
  void WatchExit(pid_t pid, std::function<void(int exitCode)> exited);

 private:
  void ReapFinished();
  std::vector<pid_t> running_;
};

}  // namespace vt
