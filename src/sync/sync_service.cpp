/*
 * Runs sync passes on one worker thread that sleeps until a due time kept in the mutex-guarded
 * Shared block, while SetAccount, RunNow and RunIn move that time earlier and wake it. Each pass
 * copies the account and password under the lock, releases it, looks up a missing password, then
 * runs the engine, whose store work is posted to the store's thread and waited on through
 * OnStoreThread. Status changes are posted the same way, so status_ and the listener are changed
 * on the store's thread. After each pass, the next due time depends on whether the pass failed,
 * changes are left over, or the account has an interval.
 */
#include "sync/sync_service.h"

#include <chrono>
#include <cstdio>

#include "core/handoff.h"
#include "core/sync_store.h"
#include "sync/dav_client.h"
#include "sync/secret.h"

namespace vt::sync {

namespace {

using Steady = std::chrono::steady_clock;
// OnStoreThread waits at most this long at a time, so a stop request is seen within about 50 ms
// while its task is still queued.
constexpr auto kPollStep = std::chrono::milliseconds(50);  // longest wait between looks at stop
constexpr const char* kPasswordNeeded = "Sync needs the password: open Tools, Sync… and give it.";

// Gives zero-padded "HH:MM", e.g. hour 9 and minute 5 become "09:05".
std::string TimeText(const LocalTime& t) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", t.hour, t.minute);
  return text;
}

}  // namespace

// The state the worker and the calling threads share; its fields are changed under mutex, and
// cancel is also atomic because its address is handed to the DAV client and the engine.
struct Service::Shared {
  std::mutex mutex;
  std::condition_variable wake;
  bool stop = false;
  std::atomic<bool> cancel{false};
  // max means no pass is scheduled, so wait_until sleeps until notified.
  Steady::time_point due = Steady::time_point::max();
  Account account;
  std::string password;  // kept for this run of the program only
  // This flag, not password.empty(), decides whether the Secret Service is asked.
  bool passwordKnown = false;
  bool useSecretService = true;
  Handoff::Sender send;
};

Service::Service(ClientStore& store, const Clock& clock, Post post, ServiceOptions options)
    : store_(store),
      clock_(clock),
      options_(std::move(options)),
      shared_(std::make_shared<Shared>()) {
  handoff_ = std::make_unique<Handoff>(std::move(post));
  shared_->send = handoff_->sender();
  shared_->useSecretService = options_.useSecretService;
  watch_ = store_.Subscribe([this](const ClientChanges& c) { OnChanges(c); });
  // The sender is stored before the worker starts, so Loop never publishes through an empty
  // sender.
  worker_ = std::thread([this] { Loop(); });
}

Service::~Service() {
  {
    // stop and cancel are set together, so Loop's wait predicate sees stop and a pass in progress
    // sees cancel; the join must come before handoff_ is reset, because the worker sends through
    // it.
    const std::lock_guard lock(shared_->mutex);
    shared_->stop = true;
    shared_->cancel = true;
  }
  shared_->wake.notify_all();
  if (worker_.joinable()) worker_.join();
  handoff_.reset();  // what the helper thread queued is no longer run
}

void Service::SetAccount(const Account& account, const std::string& password) {
  // account_ is the calling thread's copy for OnChanges and account(); shared_->account is what
  // the worker reads.
  account_ = account;
  {
    const std::lock_guard lock(shared_->mutex);
    const bool sameLogin =
        shared_->account.server == account.server && shared_->account.user == account.user;
    shared_->account = account;
    if (!password.empty()) {
      shared_->password = password;
      shared_->passwordKnown = true;
    } else if (!sameLogin) {
      shared_->password.clear();
      shared_->passwordKnown = false;
    }
    // Assigning rather than taking min makes a configured account run at once and cancels any
    // scheduled pass for an unconfigured one.
    shared_->due = account.Configured() ? Steady::now() : Steady::time_point::max();
  }
  shared_->wake.notify_all();
}

void Service::RunNow() { RunIn(0); }

void Service::RunIn(int seconds) {
  {
    const std::lock_guard lock(shared_->mutex);
    if (!shared_->account.Configured()) return;
    // min keeps an earlier time: with a pass due in 10 s, RunIn(60) still leaves it at 10 s.
    shared_->due = std::min(shared_->due, Steady::now() + std::chrono::seconds(seconds));
  }
  shared_->wake.notify_all();
}

void Service::OnChanges(const ClientChanges& changes) {
  if (!account_.Configured()) return;
  if (changes.reopened) {
    // Another file, or a restored one whose tokens and ETags may be old: the next run lists
    // the collections whole and matches by UID, then by name.
    SyncStore state(store_);
    (void)state.ResetTokens();
    RunNow();
    return;
  }
  // While a pass runs, changes schedule nothing, because RunOnce checks for leftover changes
  // afterwards.
  if (!status_.running) RunIn(kAfterChangeSeconds);
}

void Service::Publish(const std::function<void(Status&)>& change) {
  shared_->send([this, change] {
    change(status_);
    if (listener_) listener_(status_);
  });
}

// Blocks the worker until the task has run on the store's thread. If stopping before the task
// starts, it marks the call abandoned and returns false, and the queued task later does nothing,
// since it holds call by shared_ptr. Once the task has started, it is always waited for, because
// it may refer to the caller's locals.
bool Service::OnStoreThread(const std::function<void()>& task) {
  struct Call {
    std::mutex mutex;
    std::condition_variable done;
    bool started = false, abandoned = false, finished = false;
  };
  auto call = std::make_shared<Call>();
  shared_->send([call, task] {
    {
      const std::lock_guard lock(call->mutex);
      if (call->abandoned) return;
      call->started = true;
    }
    task();
    {
      const std::lock_guard lock(call->mutex);
      call->finished = true;
    }
    call->done.notify_all();
  });
  std::unique_lock lock(call->mutex);
  while (!call->finished) {
    call->done.wait_for(lock, kPollStep);
    if (call->finished) break;
    bool stopping = false;
    {
      const std::lock_guard sharedLock(shared_->mutex);
      stopping = shared_->stop;
    }
    if (stopping && !call->started) {
      call->abandoned = true;
      return false;
    }
  }
  return true;
}

void Service::Loop() {
  std::unique_lock lock(shared_->mutex);
  while (!shared_->stop) {
    shared_->wake.wait_until(lock, shared_->due,
                             [this] { return shared_->stop || Steady::now() >= shared_->due; });
    if (shared_->stop) break;
    const Account account = shared_->account;
    // Reset before the pass, so a RunIn or SetAccount arriving during the pass leaves an earlier
    // due time that RunOnce's min keeps.
    shared_->due = Steady::time_point::max();
    if (!account.Configured()) continue;
    std::string password = shared_->password;
    bool known = shared_->passwordKnown;
    const bool useSecret = shared_->useSecretService;
    lock.unlock();
    // The lookup runs without the lock, so SetAccount and RunIn do not wait on it.
    if (!known && useSecret) {
      const SecretResult found = LookupPassword(account.server, account.user);
      if (found.found) {
        password = found.password;
        known = true;
        const std::lock_guard keep(shared_->mutex);
        shared_->password = password;
        shared_->passwordKnown = true;
      }
    }
    // No retry is scheduled: the worker sleeps until SetAccount or RunIn sets a new due time.
    if (!known) {
      Publish([](Status& s) {
        s.running = false;
        s.passwordNeeded = true;
        s.error = kPasswordNeeded;
        s.text = "Sync: password needed";
      });
      lock.lock();
      continue;
    }
    RunOnce(account, password);
    lock.lock();
  }
}

void Service::RunOnce(const Account& account, const std::string& password) {
  Publish([](Status& s) {
    s.running = true;
    s.passwordNeeded = false;
    s.text = "Syncing…";
  });
  dav::ConnectionPolicy policy;
  policy.allowPlainHttp = account.plainHttpAccepted;
  policy.caFile = options_.caFile;
  dav::Client client({account.user, password}, policy, &shared_->cancel);
  Engine engine(
      store_, clock_, client, {account.addressBook, account.calendar},
      [this](const std::function<void()>& task) { return OnStoreThread(task); }, &shared_->cancel);
  const Outcome out = engine.Run([this](const std::string& text) {
    Publish([text](Status& s) { s.text = "Sync: " + text; });
  });
  bool stillChanged = false;
  // Runs only after a good, uncancelled pass; if the store task is abandoned, stillChanged stays
  // false.
  if (out.error.empty() && !out.cancelled) {
    OnStoreThread([this, &stillChanged] {
      SyncStore state(store_);
      std::vector<DirtyClient> dirty;
      stillChanged = state.Dirty(dirty).ok() && !dirty.empty();
    });
  }
  {
    const std::lock_guard lock(shared_->mutex);
    const auto now = Steady::now();
    auto next = Steady::time_point::max();
    // A failure retries after kRetrySeconds, leftover changes after kAfterChangeSeconds, otherwise
    // after everyMinutes; with none of these, nothing is scheduled.
    if (!out.error.empty())
      next = now + std::chrono::seconds(kRetrySeconds);
    else if (stillChanged)
      next = now + std::chrono::seconds(kAfterChangeSeconds);
    else if (account.everyMinutes > 0)
      next = now + std::chrono::minutes(account.everyMinutes);
    shared_->due = std::min(shared_->due, next);
  }
  Publish([this, out](Status& s) {
    s.running = false;
    s.last = out;
    s.error = out.error;
    // A pass cancelled without an error keeps the previous text; lastGood comes from the Clock,
    // not from the steady clock.
    if (out.error.empty() && !out.cancelled) {
      const LocalTime now = clock_.Now();
      s.lastGood = UtcSeconds(now);
      s.text = "Synced at " + TimeText(now);
    } else if (!out.error.empty()) {
      s.text = "Sync failed: " + out.error;
    }
  });
}

}  // namespace vt::sync
