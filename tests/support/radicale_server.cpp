#include "support/radicale_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/files.h"

extern char** environ;

namespace vt::test {
namespace {

namespace fs = std::filesystem;

constexpr int kStartTimeoutMs = 30000;
constexpr int kStartAttempts = 3;  // another program may take the port between choice and use
constexpr int kStopGraceMs = 5000;

// The Radicale program on PATH, else the module run by python3.
std::vector<std::string> RadicaleCommand() {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    std::error_code ec;
    if (!dir.empty() && fs::is_regular_file(fs::path(dir) / "radicale", ec) &&
        ::access((fs::path(dir) / "radicale").c_str(), X_OK) == 0)
      return {(fs::path(dir) / "radicale").string()};
  }
  return {"python3", "-m", "radicale"};
}

bool Connects(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

int FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    if (fd >= 0) ::close(fd);
    throw std::runtime_error("no free port on 127.0.0.1");
  }
  ::close(fd);
  return ntohs(a.sin_port);
}

pid_t StartProgram(const std::vector<std::string>& argv, const fs::path& logFile) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logFile.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

void StopProgram(pid_t pid) {
  // Already ended (and reaped): nothing to stop, and the number may be another's by now.
  if (pid <= 0 || ::waitpid(pid, nullptr, WNOHANG) != 0) return;
  ::kill(pid, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopGraceMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

bool WaitForPort(int port, int timeoutMs, pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (Connects(port)) return true;
    if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == pid) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

RadicaleServer::RadicaleServer(const Users& users, const std::string& rights) {
  std::string users_text;
  for (const auto& [name, password] : users) users_text += name + ":" + password + "\n";
  WriteFile(folder_.Path() / "users", users_text);
  if (!rights.empty()) WriteFile(folder_.Path() / "rights", rights);
  fs::create_directories(storage());
  std::string why;
  for (int attempt = 0; attempt < kStartAttempts; ++attempt)
    if (TryStart(why)) return;
  throw std::runtime_error("Radicale could not be started (scripts/deps.sh installs it): " + why);
}

RadicaleServer::~RadicaleServer() { Stop(); }

bool RadicaleServer::TryStart(std::string& why) {
  port_ = FreeLoopbackPort();
  const fs::path config = folder_.Path() / "config";
  const fs::path log = folder_.Path() / "radicale.log";
  std::string text =
      "[server]\nhosts = 127.0.0.1:" + std::to_string(port_) +
      "\n[auth]\ntype = htpasswd\nhtpasswd_filename = " + (folder_.Path() / "users").string() +
      "\nhtpasswd_encryption = plain\ndelay = 0\n[rights]\n";
  if (fs::exists(folder_.Path() / "rights"))
    text += "type = from_file\nfile = " + (folder_.Path() / "rights").string() + "\n";
  else
    text += "type = owner_only\n";
  text += "[storage]\nfilesystem_folder = " + storage().string() +
          "\n[web]\ntype = none\n[logging]\nlevel = warning\n";
  WriteFile(config, text);
  std::vector<std::string> argv = RadicaleCommand();
  argv.insert(argv.end(), {"--config", config.string()});
  pid_ = StartProgram(argv, log);
  if (pid_ <= 0) {
    why = "cannot start " + argv[0];
    pid_ = -1;
    return false;
  }
  if (WaitForPort(port_, kStartTimeoutMs, pid_)) return true;
  Stop();
  why = argv[0] + " did not answer on port " + std::to_string(port_) + ": " + ReadFile(log);
  return false;
}

void RadicaleServer::Stop() {
  StopProgram(pid_);
  pid_ = -1;
}

}  // namespace vt::test
