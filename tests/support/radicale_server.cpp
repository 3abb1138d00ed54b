/*
 * Runs a Radicale server for one test from files in its own temporary folder. It writes a user
 * file from the name and password pairs, an optional rights file and a config that points to them
 * and to the storage folder, then starts the server on a loopback port chosen for it. The start is
 * tried kStartAttempts times, each time with a new port and a rewritten config. The process is
 * stopped when the object is destroyed.
 */
#include "support/radicale_server.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "support/files.h"

namespace vt::test {
namespace {

namespace fs = std::filesystem;

constexpr int kStartTimeoutMs = 30000;
constexpr int kStartAttempts = 3;  // another program may take the port between choice and use

// The Radicale program on PATH, else the module run by python3.
std::vector<std::string> RadicaleCommand() {
  // PATH is split at ':' and each folder is checked for an executable regular file named radicale.
  // Empty entries are skipped, and when PATH is unset the python3 module is used instead.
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

}  // namespace

RadicaleServer::RadicaleServer(const Users& users, const std::string& rights) {
  std::string users_text;
  // One name:password line per user, matching the plain htpasswd setting that TryStart writes into
  // the config.
  for (const auto& [name, password] : users) users_text += name + ":" + password + "\n";
  WriteFile(folder_.Path() / "users", users_text);
  // An empty rights text writes no file; TryStart then picks owner_only because the file is
  // missing.
  if (!rights.empty()) WriteFile(folder_.Path() / "rights", rights);
  fs::create_directories(storage());
  std::string why;
  for (int attempt = 0; attempt < kStartAttempts; ++attempt)
    if (TryStart(why)) return;
  // Reached only after every attempt has failed; `why` holds the reason from the last attempt.
  throw std::runtime_error("Radicale could not be started (scripts/deps.sh installs it): " + why);
}

RadicaleServer::~RadicaleServer() { Stop(); }

bool RadicaleServer::TryStart(std::string& why) {
  // Each attempt chooses a new port, so a port that was taken between choice and start is not
  // tried again.
  port_ = FreeLoopbackPort();
  const fs::path config = folder_.Path() / "config";
  const fs::path log = folder_.Path() / "radicale.log";
  std::string text =
      "[server]\nhosts = 127.0.0.1:" + std::to_string(port_) +
      "\n[auth]\ntype = htpasswd\nhtpasswd_filename = " + (folder_.Path() / "users").string() +
      "\nhtpasswd_encryption = plain\ndelay = 0\n[rights]\n";
  // The rights section depends only on whether the constructor wrote a rights file.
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
  // pid_ is set back to -1 so nothing from this attempt is left for Stop to end.
  if (pid_ <= 0) {
    why = "cannot start " + argv[0];
    pid_ = -1;
    return false;
  }
  // If the port never answers, the process is stopped and its log becomes the reason for the
  // failure.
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
