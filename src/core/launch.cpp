#include "core/launch.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "core/text_util.h"

extern char** environ;

namespace vt {
namespace {

pid_t Spawn(const std::vector<std::string>& argv) {
  if (argv.empty()) return -1;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
  if (rc != 0) {
    std::cerr << "ventaro: cannot start " << argv[0] << ": " << std::strerror(rc) << "\n";
    return -1;
  }
  return pid;
}

}  // namespace

bool SpawnDetached(const std::vector<std::string>& argv) {
  // A double fork would leave no zombie; here the child is reaped when it ends by
  // waiting without blocking the next time a program is started.
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
  return Spawn(argv) > 0;
}

int SpawnAndWait(const std::vector<std::string>& argv) {
  pid_t pid = Spawn(argv);
  if (pid <= 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool IsWebAddress(const std::string& url) {
  std::string lower = ToLowerAscii(Trim(url));
  return StartsWith(lower, "http://") || StartsWith(lower, "https://");
}

bool OpenWebAddress(const std::string& url) {
  if (!IsWebAddress(url)) {
    std::cerr << "ventaro: not a web address, not opened: " << url << "\n";
    return false;
  }
  return SpawnDetached({"xdg-open", Trim(url)});
}

}  // namespace vt
