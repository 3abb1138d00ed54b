#pragma once
// Test helpers shared by the update, mail and updater tests: a loopback HTTP server,
// recording stand-in programs on PATH and release keys made by the test itself.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "about/release_signature.h"
#include "support/files.h"

namespace vt::nettest {

namespace fs = std::filesystem;

// Writes a file, making its folder first.
inline void WriteFile(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  test::WriteFile(path, content);
}

using test::ReadFile;

// An executable shell script.
// Written beside and renamed into place, so a program starting it never finds it half written
// or still open for writing ("Text file busy").
inline void WriteScript(const fs::path& path, const std::string& body) {
  const fs::path fresh = path.string() + ".new";
  WriteFile(fresh, "#!/bin/sh\n" + body);
  fs::permissions(fresh, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
                  fs::perm_options::replace);
  fs::rename(fresh, path);
}

// A stand-in program that appends "--call--" and its arguments, each ended by a NUL byte,
// to recordFile, then ends with exitCode.
inline void WriteRecorder(const fs::path& program, const fs::path& recordFile, int exitCode = 0) {
  WriteScript(program, "printf '%s\\0' --call-- \"$@\" >> '" + recordFile.string() + "'\nexit " +
                           std::to_string(exitCode) + "\n");
}

// The calls a recorder saw, each as its argument list.
inline std::vector<std::vector<std::string>> RecordedCalls(const fs::path& recordFile) {
  std::vector<std::vector<std::string>> calls;
  const std::string data = ReadFile(recordFile);
  std::size_t start = 0;
  while (start < data.size()) {
    std::size_t end = data.find('\0', start);
    if (end == std::string::npos) end = data.size();
    std::string arg = data.substr(start, end - start);
    if (arg == "--call--") {
      calls.emplace_back();
    } else if (!calls.empty()) {
      calls.back().push_back(arg);
    }
    start = end + 1;
  }
  return calls;
}

// Waits (up to a few seconds) until a file written by a program started without waiting exists
// and is no longer growing.
inline bool WaitForFile(const fs::path& path, int timeoutMs = 10000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code ec;
    if (fs::exists(path, ec)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Puts a folder in front of PATH (or makes it the whole PATH) while in scope.
class PathPrefix {
 public:
  explicit PathPrefix(const std::string& folder, bool only = false) {
    const char* old = std::getenv("PATH");
    hadOld_ = old != nullptr;
    if (hadOld_) old_ = old;
    std::string value = only || !hadOld_ ? folder : folder + ":" + old_;
    ::setenv("PATH", value.c_str(), 1);
  }
  ~PathPrefix() {
    if (hadOld_)
      ::setenv("PATH", old_.c_str(), 1);
    else
      ::unsetenv("PATH");
  }
  PathPrefix(const PathPrefix&) = delete;
  PathPrefix& operator=(const PathPrefix&) = delete;

 private:
  bool hadOld_ = false;
  std::string old_;
};

// An HTTP server on 127.0.0.1 (port chosen by the system) that answers each request with the
// handler's text and closes the connection. A server made with Silent() accepts connections
// and never answers.
class LoopbackServer {
 public:
  using Handler = std::function<std::string(const std::string& request)>;

  explicit LoopbackServer(Handler handler) : handler_(std::move(handler)) { Start(); }
  static std::unique_ptr<LoopbackServer> Silent() {
    auto s = std::unique_ptr<LoopbackServer>(new LoopbackServer());
    s->silent_ = true;
    s->Start();
    return s;
  }
  ~LoopbackServer() {
    stop_ = true;
    char c = 0;
    [[maybe_unused]] ssize_t n = ::write(wake_[1], &c, 1);
    if (thread_.joinable()) thread_.join();
    ::close(listen_);
    ::close(wake_[0]);
    ::close(wake_[1]);
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const { return port_; }
  // From now on the first `at once` bytes of every answer go out at once, the rest one byte
  // every `pause`: a server that is slow but never still.
  void Drip(std::size_t atOnce, std::chrono::milliseconds pause) {
    dripAtOnce_ = atOnce;
    dripPauseMs_ = static_cast<int>(pause.count());
  }
  std::vector<std::string> requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

  // "HTTP/1.0 200 OK" with a plain-text type and the body.
  static std::string Ok(const std::string& body) {
    return "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
  }

  // A port on 127.0.0.1 where nothing listens.
  static int UnusedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
  }

 private:
  LoopbackServer() = default;

  void Start() {
    if (::pipe(wake_) != 0) throw std::runtime_error("pipe failed");
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listen_, 8) != 0) {
      throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    socklen_t len = sizeof a;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }

  // Waits for fd to be readable; false when the server is being stopped.
  bool WaitReadable(int fd) {
    pollfd p[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    while (!stop_) {
      int r = ::poll(p, 2, 200);
      if (r > 0 && (p[1].revents & POLLIN)) return false;
      if (r > 0 && (p[0].revents & (POLLIN | POLLHUP | POLLERR))) return true;
    }
    return false;
  }

  void Serve() {
    while (WaitReadable(listen_)) {
      int conn = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (conn < 0) continue;
      std::string request;
      char buf[4096];
      while (request.find("\r\n\r\n") == std::string::npos && WaitReadable(conn)) {
        ssize_t n = ::recv(conn, buf, sizeof buf, 0);
        if (n <= 0) break;
        request.append(buf, static_cast<std::size_t>(n));
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(request);
      }
      if (silent_) {
        while (WaitReadable(conn)) {
          ssize_t n = ::recv(conn, buf, sizeof buf, 0);
          if (n <= 0) break;
        }
      } else {
        const std::string response = handler_(request);
        std::size_t sent = 0;
        const int pauseMs = dripPauseMs_;
        while (sent < response.size() && !stop_) {
          std::size_t piece = response.size() - sent;
          if (pauseMs > 0 && sent >= dripAtOnce_) {
            piece = 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
          } else if (pauseMs > 0) {
            piece = std::min(piece, dripAtOnce_ - sent);
          }
          ssize_t n = ::send(conn, response.data() + sent, piece, MSG_NOSIGNAL);
          if (n <= 0) break;
          sent += static_cast<std::size_t>(n);
        }
      }
      ::close(conn);
    }
  }

  Handler handler_;
  bool silent_ = false;
  int listen_ = -1;
  int wake_[2] = {-1, -1};
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> dripAtOnce_{0};
  std::atomic<int> dripPauseMs_{0};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
};

// A throwaway release key made for one test; its public half is handed to the code under test
// in place of the built-in key.
struct TestReleaseKey {
  TestReleaseKey() {
    std::string error;
    if (!NewReleaseKey(pem, publicKey, error)) throw std::runtime_error(error);
  }
  std::string Sign(const std::string& version, const std::string& url,
                   const std::string& sha256) const {
    std::string signature, error;
    if (!SignReleaseText(pem, ReleaseSignedText(version, url, sha256), signature, error))
      throw std::runtime_error(error);
    return signature;
  }
  std::string Hex() const { return ToHex(publicKey); }

  std::string pem;
  std::string publicKey;
};

// A version file as a release publishes it: the signature line, the updater line, the download
// page and the version, CR LF between the lines and none after the last.
inline std::string SignedVersionFile(const TestReleaseKey& key, const std::string& url,
                                     const std::string& sha256, const std::string& flag,
                                     const std::string& page, const std::string& version) {
  return SignatureLine(key.Sign(version, url, sha256)) + "\r\n" + url + " " + sha256 + " " + flag +
         "\r\n" + page + "\r\n" + version;
}

}  // namespace vt::nettest
