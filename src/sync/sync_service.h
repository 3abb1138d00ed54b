#pragma once
// Runs the sync in the background: at start, a short while after each change here, every few
// minutes, and when asked. One helper thread does the network work and waits; the store is
// read and written only on the thread that owns it, through the post function, in short
// slices. A failed run (no network, a server down, a wrong password) keeps everything here,
// says so once in the status and tries again later.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/client_store.h"
#include "core/clock.h"
#include "core/handoff.h"
#include "sync/sync_account.h"
#include "sync/sync_engine.h"

namespace vt::sync {

struct Status {
  bool running = false;
  std::string text;             // what the status bar shows ("Synced at 10:42", "Syncing… 40%")
  std::string error;            // the last run's failure, "" after a good run
  bool passwordNeeded = false;  // no password: the Secret Service has none and none was given
  int64_t lastGood = 0;         // when the last run went through (seconds since 1970, UTC)
  Outcome last;                 // what the last run did
};

// For tests: a certificate authority file trusted instead of the system's.
struct ServiceOptions {
  std::string caFile;
  bool useSecretService = true;  // false: the password is kept in memory only
};

class Service {
 public:
  using Post = std::function<void(std::function<void()>)>;    // queues a task on the store's thread
  using StatusListener = std::function<void(const Status&)>;  // told on the store's thread

  Service(ClientStore& store, const Clock& clock, Post post, ServiceOptions options = {});
  ~Service();  // stops a run in progress and waits for the helper thread
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  void OnStatus(StatusListener listener) { listener_ = std::move(listener); }
  // A new or changed account; password "" looks it up in the Secret Service (or keeps the one
  // given earlier in this run).
  void SetAccount(const Account& account, const std::string& password);
  const Account& account() const { return account_; }
  void RunNow();
  void RunIn(int seconds);
  const Status& status() const { return status_; }

 private:
  struct Shared;
  void Loop();
  void RunOnce(const Account& account, const std::string& password);
  bool OnStoreThread(const std::function<void()>& task);
  void Publish(const std::function<void(Status&)>& change);
  void OnChanges(const ClientChanges& changes);

  ClientStore& store_;
  const Clock& clock_;
  ServiceOptions options_;
  std::shared_ptr<Shared> shared_;
  std::unique_ptr<Handoff> handoff_;
  Account account_;
  Status status_;
  StatusListener listener_;
  ClientStore::Subscription watch_;
  std::thread worker_;
};

}  // namespace vt::sync
