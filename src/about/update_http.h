#pragma once
// A plain TCP exchange for the update check: connect by host name with a
// time-out, send one request, read the answer until the server closes the connection.
// Every wait is bounded and the answer is read only up to a stated size. Meant for a helper
// thread: a cancel flag set by another thread ends the exchange within kCancelCheckMs.
#include <atomic>
#include <cstddef>
#include <functional>
#include <string>

namespace vt {

struct NetTimeouts {
  int connectMs = 60000;  // making the connection
  int idleMs = 60000;     // longest wait for the next piece of the answer
  int totalMs = 60000;    // the whole answer, from the request on; 0 for no limit
};

struct ExchangeResult {
  bool connected = false;  // a connection was made
  bool complete = false;   // the server ended the answer by closing the connection
  bool timedOut = false;   // cut off by a time-out
  bool tooLarge = false;   // cut off at the size limit
  bool cancelled = false;  // stopped by the cancel flag
  std::size_t received = 0;
  std::string error;  // why the exchange stopped early
};

// Receives the answer piece by piece (at most 4,096 bytes each); returning false stops.
using ReceiveSink = std::function<bool(const char* data, std::size_t size)>;

constexpr std::size_t kReceiveChunk = 4096;
constexpr int kCancelCheckMs = 50;  // longest wait between two looks at the cancel flag

ExchangeResult TcpExchange(const std::string& host, int port, const std::string& request,
                           const NetTimeouts& timeouts, std::size_t maxBytes,
                           const ReceiveSink& sink, const std::atomic<bool>* cancel = nullptr);
// The same, collecting the answer into response (at most maxBytes).
ExchangeResult TcpExchange(const std::string& host, int port, const std::string& request,
                           const NetTimeouts& timeouts, std::size_t maxBytes, std::string& response,
                           const std::atomic<bool>* cancel = nullptr);

}  // namespace vt
