#pragma once
// Keeps the calendar file off the GUI thread: one helper thread reads the follow-ups through a
// read-only connection of its own, builds the iCalendar text and writes the file atomically.
// Requests made while a write runs are folded into one more write after it, so there is never
// more than one write at a time and a burst of changes costs at most two.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/clock.h"

namespace vt {

class FeedWriter {
 public:
  struct Job {
    std::string clientsPath;  // the client database, read through a connection of its own
    std::string feedPath;     // the calendar file
    LocalTime now;            // its DTSTAMP
  };
  // Runs on the helper thread after each write with "" or the message of the failure.
  using Done = std::function<void(const std::string& error)>;
  // What a write does; WriteFollowUpFile unless a test gives its own.
  using Work = std::function<std::string(const Job& job)>;

  explicit FeedWriter(Done done, Work work = {});
  ~FeedWriter();  // finishes the write that runs and the one owed, then stops
  FeedWriter(const FeedWriter&) = delete;
  FeedWriter& operator=(const FeedWriter&) = delete;

  // Asks for a write with job; returns at once. A job still waiting is replaced by this one.
  void Request(Job job);
  // Blocks until no write runs or waits (for tests, benchmarks and the program's end).
  void Wait();

 private:
  void Run();

  Done done_;
  Work work_;
  std::mutex mutex_;
  std::condition_variable wake_;  // a job came, or the writer stops
  std::condition_variable idle_;  // no job runs or waits
  std::optional<Job> pending_;
  bool running_ = false;
  bool stopping_ = false;
  std::thread thread_;  // started at the first request
};

}  // namespace vt
