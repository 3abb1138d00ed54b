#pragma once
// A real address book and calendar server for tests: Radicale on 127.0.0.1 with a port of its
// own, a fresh storage folder and the users a test gives (passwords in the clear in its user
// file). Stopped at the end of the test; a server that cannot start fails the test loudly, with
// what it said.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/child_process.h"
#include "support/temp_folder.h"

namespace vt::test {

class RadicaleServer {
 public:
  using Users = std::vector<std::pair<std::string, std::string>>;  // name, password

  // rights: the text of a rights file ("" keeps Radicale's owner_only rule).
  explicit RadicaleServer(const Users& users, const std::string& rights = "");
  ~RadicaleServer();
  RadicaleServer(const RadicaleServer&) = delete;
  RadicaleServer& operator=(const RadicaleServer&) = delete;

  // "http://127.0.0.1:<port>/"
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  int port() const { return port_; }
  std::filesystem::path storage() const { return folder_.Path() / "storage"; }

 private:
  bool TryStart(std::string& why);
  void Stop();

  TempFolder folder_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace vt::test
