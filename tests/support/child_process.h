#pragma once
// Helper programs of tests (servers): started with their output in a file, waited for until
// they listen, and ended.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vt::test {

// A port on 127.0.0.1 where nothing listened a moment ago.
int FreeLoopbackPort();

// Starts a program (looked up on PATH) with its output going to logFile; -1 when it cannot be
// started.
pid_t StartProgram(const std::vector<std::string>& argv, const std::filesystem::path& logFile);
// Ends a program started by StartProgram: SIGTERM, then SIGKILL when it is still there after a
// few seconds.
void StopProgram(pid_t pid);
// Waits up to timeoutMs until something accepts connections on 127.0.0.1:port; false when the
// time ran out or the program ended first (pid, if given).
bool WaitForPort(int port, int timeoutMs, pid_t pid = -1);

}  // namespace vt::test
