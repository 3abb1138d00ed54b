/*
 * Runs one TCP request and its answer over POSIX sockets with every wait bounded. TcpExchange
 * connects through Connect, sends with SendAll, then reads in kReceiveChunk pieces into a sink;
 * every wait goes through WaitFor, which polls in short slices so a cancel flag set by another
 * thread is seen during the wait. Socket owns the descriptor and closes it when it goes out of
 * scope, so every early return releases the connection. The outcome comes back as ExchangeResult
 * flags plus an error text, and the string overload is the sink overload appending to one string.
 */
#include "about/update_http.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace vt {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Owns one descriptor, -1 meaning none; it can be moved but not copied, so exactly one Socket
// closes a given descriptor.
class Socket {
 public:
  Socket() = default;
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  Socket(Socket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  // The self check keeps a self-move from closing the descriptor it is about to keep.
  Socket& operator=(Socket&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = other.fd_;
      other.fd_ = -1;
    }
    return *this;
  }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// Milliseconds left until deadline, clamped at 0 so a passed deadline gives a zero poll wait
// instead of a negative one, which poll would take as waiting for ever.
int MsUntil(SteadyClock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// Waits until fd is ready for events or timeoutMs has passed; false on time-out, error or
// cancel. The cancel flag is looked at every kCancelCheckMs.
bool WaitFor(int fd, short events, int timeoutMs, const std::atomic<bool>* cancel) {
  // With a cancel flag the wait is cut into polls of at most kCancelCheckMs, so the flag is read
  // again at least that often; without one a single poll takes the whole time. Example: 200 ms
  // with a flag gives up to four 50 ms polls.
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (cancel != nullptr && cancel->load()) return false;
    const int left = MsUntil(deadline);
    pollfd p{fd, events, 0};
    const int r = ::poll(&p, 1, cancel != nullptr && left > kCancelCheckMs ? kCancelCheckMs : left);
    if (r > 0) return true;
    // An interrupted poll (EINTR) goes round again with the time that is left.
    if (r < 0 && errno != EINTR) return false;
    // left is read before the poll, so the last round is a poll of 0 ms and the loop ends after
    // it.
    if (left == 0) return false;
  }
}

bool Cancelled(const std::atomic<bool>* cancel) { return cancel != nullptr && cancel->load(); }

// Connects to one of the host's addresses within timeoutMs.
Socket Connect(const std::string& host, int port, int timeoutMs, std::string& error,
               const std::atomic<bool>* cancel) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  // Host and port are resolved together, by any address family, to stream addresses; a failure
  // returns a Socket of -1 with the resolver's text in error.
  int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (rc != 0) {
    error = "cannot find " + host + ": " + gai_strerror(rc);
    return Socket();
  }
  // One deadline covers all addresses, so an address tried later only gets what the earlier ones
  // left of connectMs.
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
  Socket result;
  // error always holds the reason of the last address that failed and is cleared only on success.
  error = "cannot connect to " + host;
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    // Non-blocking, so connect returns at once with EINPROGRESS and the time-out is kept by
    // WaitFor rather than by the system's own connect time-out.
    Socket s(::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol));
    if (s.fd() < 0) continue;
    int r = ::connect(s.fd(), a->ai_addr, a->ai_addrlen);
    if (r != 0 && errno != EINPROGRESS) {
      error = "cannot connect to " + host + ": " + std::strerror(errno);
      continue;
    }
    if (r != 0) {
      // Writable means the connect attempt has ended; whether it worked is read from SO_ERROR
      // below. A cancel stops trying further addresses, while a time-out moves on to the next one.
      if (!WaitFor(s.fd(), POLLOUT, MsUntil(deadline), cancel)) {
        error =
            Cancelled(cancel) ? "cancelled" : "no connection to " + host + " within the time-out";
        if (Cancelled(cancel)) break;
        continue;
      }
      int soError = 0;
      socklen_t len = sizeof soError;
      if (::getsockopt(s.fd(), SOL_SOCKET, SO_ERROR, &soError, &len) != 0 || soError != 0) {
        error = "cannot connect to " + host + ": " + std::strerror(soError ? soError : errno);
        continue;
      }
    }
    result = std::move(s);
    error.clear();
    break;
  }
  ::freeaddrinfo(found);
  return result;
}

bool SendAll(int fd, const std::string& data, SteadyClock::time_point deadline, std::string& error,
             const std::atomic<bool>* cancel) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    // MSG_NOSIGNAL turns a connection closed by the peer into an error return here instead of a
    // SIGPIPE that would end the process.
    ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // The socket is non-blocking, so a full send buffer gives EAGAIN; the loop waits for room
    // until the deadline, then resumes from the bytes already sent.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitFor(fd, POLLOUT, MsUntil(deadline), cancel)) {
        error =
            Cancelled(cancel) ? "cancelled" : "the request could not be sent within the time-out";
        return false;
      }
      continue;
    }
    error = std::string("the request could not be sent: ") + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

ExchangeResult TcpExchange(const std::string& host, int port, const std::string& request,
                           const NetTimeouts& timeouts, std::size_t maxBytes,
                           const ReceiveSink& sink, const std::atomic<bool>* cancel) {
  ExchangeResult result;
  // Rejected before any lookup, since getaddrinfo would take the number as a service name.
  if (port <= 0 || port > 65535) {
    result.error = "invalid port " + std::to_string(port);
    return result;
  }
  Socket s = Connect(host, port, timeouts.connectMs, result.error, cancel);
  // A cancel during Connect returns here with connected still false, even when an address had
  // answered.
  result.cancelled = Cancelled(cancel);
  if (s.fd() < 0 || result.cancelled) return result;
  result.connected = true;

  const auto start = SteadyClock::now();
  // Each wait gets the sooner of an idle deadline counted from now and the fixed total deadline.
  // Example: idle and total 60 s, 50 s after the start the next wait gets only the 10 s left of
  // the total; with totalMs 0 only the idle deadline counts.
  const bool hasTotal = timeouts.totalMs > 0;
  const auto totalDeadline = start + std::chrono::milliseconds(hasTotal ? timeouts.totalMs : 0);
  auto nextDeadline = [&] {
    auto idle = SteadyClock::now() + std::chrono::milliseconds(timeouts.idleMs);
    return hasTotal && totalDeadline < idle ? totalDeadline : idle;
  };

  if (!SendAll(s.fd(), request, nextDeadline(), result.error, cancel)) {
    result.cancelled = Cancelled(cancel);
    // SendAll reports a time-out only in its message, so the text is searched to set timedOut.
    result.timedOut = !result.cancelled && result.error.find("time-out") != std::string::npos;
    return result;
  }

  char buffer[kReceiveChunk];
  for (;;) {
    if (!WaitFor(s.fd(), POLLIN, MsUntil(nextDeadline()), cancel)) {
      if (Cancelled(cancel)) {
        result.cancelled = true;
        result.error = "cancelled";
        return result;
      }
      result.timedOut = true;
      result.error = "no complete answer within the time-out";
      return result;
    }
    std::size_t want = kReceiveChunk;
    // want is cut to what maxBytes still allows. Example: maxBytes 10000 gives reads of 4096, 4096
    // and 1808, after which want is 0.
    if (maxBytes - result.received < want) want = maxBytes - result.received;
    if (want == 0) {
      // The limit is reached: anything more is refused.
      char probe;
      // At the limit one more byte is asked for: end of stream means the answer fitted exactly and
      // is complete, any byte means it is too large, and nothing beyond maxBytes reaches the sink.
      ssize_t more = ::recv(s.fd(), &probe, 1, 0);
      if (more == 0) {
        result.complete = true;
      } else if (more > 0) {
        result.tooLarge = true;
        result.error = "the answer is larger than " + std::to_string(maxBytes) + " bytes";
      } else {
        result.error = std::string("receiving failed: ") + std::strerror(errno);
      }
      return result;
    }
    ssize_t n = ::recv(s.fd(), buffer, want, 0);
    // The server closing the connection is the only way an answer counts as complete.
    if (n == 0) {
      result.complete = true;
      return result;
    }
    if (n < 0) {
      // A spurious wake-up after poll leaves nothing to read; the loop waits again under the
      // deadline.
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      result.error = std::string("receiving failed: ") + std::strerror(errno);
      return result;
    }
    result.received += static_cast<std::size_t>(n);
    // received is counted before the sink sees the piece, so a sink that stops still has its piece
    // in the count.
    if (!sink(buffer, static_cast<std::size_t>(n))) {
      result.error = "receiving stopped";
      return result;
    }
  }
}

ExchangeResult TcpExchange(const std::string& host, int port, const std::string& request,
                           const NetTimeouts& timeouts, std::size_t maxBytes, std::string& response,
                           const std::atomic<bool>* cancel) {
  // Cleared first so that a failed exchange never leaves an earlier answer in response.
  response.clear();
  return TcpExchange(
      host, port, request, timeouts, maxBytes,
      [&response](const char* data, std::size_t size) {
        response.append(data, size);
        return true;
      },
      cancel);
}

}  // namespace vt
