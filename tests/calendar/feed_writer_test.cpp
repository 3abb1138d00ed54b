// The calendar file's helper thread: writes one at a time, a burst of requests folded into one
// more write, the write owed finished at the end; and what it reads through its own connection.
#include "calendar/feed_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "calendar/followup_feed.h"
#include "core/client_store.h"
#include "support/program_fixture.h"

namespace vt::test {
namespace {

// A write that waits until the test lets it go, and keeps what it was asked.
class GatedWork {
 public:
  std::string operator()(const FeedWriter::Job& job) {
    const int now = ++running_;
    int seen = maxRunning_.load();
    while (now > seen && !maxRunning_.compare_exchange_weak(seen, now)) {
    }
    std::unique_lock<std::mutex> lock(mutex_);
    started_.push_back(job.feedPath);
    changed_.notify_all();
    changed_.wait(lock, [&] { return open_; });
    threads_.push_back(std::this_thread::get_id());
    --running_;
    return job.feedPath == "bad" ? "failed" : "";
  }
  void WaitStarted(std::size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return started_.size() >= n; });
  }
  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  std::vector<std::string> Started() {
    std::lock_guard<std::mutex> lock(mutex_);
    return started_;
  }
  std::vector<std::thread::id> Threads() {
    std::lock_guard<std::mutex> lock(mutex_);
    return threads_;
  }
  int MaxRunning() const { return maxRunning_; }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  std::vector<std::string> started_;
  std::vector<std::thread::id> threads_;
  std::atomic<int> running_{0}, maxRunning_{0};
};

FeedWriter::Job JobFor(const std::string& feed) { return {"clients.db3", feed, LocalTime{}}; }

TEST(FeedWriter, RequestsDuringAWriteBecomeOneMoreWriteOfTheNewest) {
  GatedWork work;
  std::mutex mutex;
  std::vector<std::string> outcomes;
  FeedWriter writer(
      [&](const std::string& error) {
        std::lock_guard<std::mutex> lock(mutex);
        outcomes.push_back(error);
      },
      [&](const FeedWriter::Job& job) { return work(job); });
  writer.Request(JobFor("first"));
  work.WaitStarted(1);  // Request returned while the write waits: the caller is never held
  for (const char* feed : {"second", "third", "bad"}) writer.Request(JobFor(feed));
  work.Open();
  writer.Wait();
  EXPECT_EQ(work.Started(), (std::vector<std::string>{"first", "bad"}));
  EXPECT_EQ(work.MaxRunning(), 1);
  EXPECT_EQ(outcomes, (std::vector<std::string>{"", "failed"}));
  for (const std::thread::id& id : work.Threads()) EXPECT_NE(id, std::this_thread::get_id());
}

TEST(FeedWriter, TheWriteOwedIsFinishedAtTheEnd) {
  GatedWork work;
  {
    FeedWriter writer({}, [&](const FeedWriter::Job& job) { return work(job); });
    writer.Request(JobFor("first"));
    work.WaitStarted(1);
    writer.Request(JobFor("last"));
    work.Open();
  }
  EXPECT_EQ(work.Started(), (std::vector<std::string>{"first", "last"}));
}

// The helper reads the committed clients through its own connection: a batch the GUI thread
// has open is not seen until it is committed, and a file that is not there says so.
TEST(FeedWriter, ReadsTheCommittedFollowUpsThroughItsOwnConnection) {
  const TempFolder folder;
  const std::string path = folder.File("c.db3");
  ClientStore store;
  ASSERT_TRUE(store.Open(path));
  ASSERT_TRUE(store.SaveClient(MakeClient("Committed", "", "", 46000, "1"), false, 0).saved);
  ASSERT_EQ(store.BeginBatch(), 0);
  ASSERT_EQ(store.InsertQuietly(MakeClient("Open Batch", "", "", 46001, "1")), SQLITE_OK);

  CollectedFollowUps found;
  std::thread([&] { found = CollectFollowUpsFromFile(path, FollowUpFilter{}); }).join();
  ASSERT_TRUE(found.ok) << found.error;
  ASSERT_EQ(found.entries.size(), 1u);
  EXPECT_EQ(found.entries[0].client, "Committed");

  ASSERT_EQ(store.CommitBatch(), 0);
  found = CollectFollowUpsFromFile(path, FollowUpFilter{});
  EXPECT_EQ(found.entries.size(), 2u);

  const std::string feed = folder.File("feed.ics");
  EXPECT_EQ(WriteFollowUpFile(path, LocalTime{2025, 1, 2, 3, 4, 5}, feed), "");
  std::ifstream in(feed, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("Follow up: Open Batch"), std::string::npos);

  found = CollectFollowUpsFromFile(folder.File("none.db3"), FollowUpFilter{});
  EXPECT_FALSE(found.ok);
  EXPECT_FALSE(found.error.empty());
  EXPECT_EQ(WriteFollowUpFile(folder.File("none.db3"), LocalTime{}, feed)
                .rfind("The follow-ups could not be read: ", 0),
            0u);
}

}  // namespace
}  // namespace vt::test
