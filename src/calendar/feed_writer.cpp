#include "calendar/feed_writer.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <utility>

#include "calendar/followup_feed.h"

namespace vt {

namespace {

// The file is background work: the helper yields the processor to the window's thread.
constexpr int kHelperNice = 10;

}  // namespace

FeedWriter::FeedWriter(Done done, Work work) : done_(std::move(done)), work_(std::move(work)) {
  if (!work_)
    work_ = [](const Job& job) {
      return WriteFollowUpFile(job.clientsPath, job.now, job.feedPath);
    };
}

FeedWriter::~FeedWriter() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void FeedWriter::Request(Job job) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_ = std::move(job);
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
  }
  wake_.notify_one();
}

void FeedWriter::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  idle_.wait(lock, [this] { return !running_ && !pending_; });
}

void FeedWriter::Run() {
  // Linux gives each thread its own nice value; a failure only leaves it at the program's.
  (void)setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), kHelperNice);
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || pending_.has_value(); });
    if (!pending_) return;  // stopping, and nothing is owed
    const Job job = std::move(*pending_);
    pending_.reset();
    running_ = true;
    lock.unlock();
    const std::string error = work_(job);
    if (done_) done_(error);
    lock.lock();
    running_ = false;
    if (!pending_) idle_.notify_all();
  }
}

}  // namespace vt
