#pragma once
// Two-way sync of the clients (as vCards in an address book) and their follow-ups (as all-day
// events in a calendar) with a CardDAV/CalDAV server.
//
// One run: for each collection, what changed on the server since the last run is fetched and
// applied here (merged with what changed here), then what changed here is sent, each write
// guarded by the ETag the server last gave (If-Match) or by If-None-Match: * for a new one. A
// write refused because the server changed meanwhile is fetched, merged and sent again in the
// next round. Nothing is lost in a conflict: a field changed on both sides keeps the later
// change and the other value is written to the client's history.
//
// The network work runs on the thread that calls Run (a helper thread); every read and write of
// the store is handed to the store's thread through `StoreThread`, in slices short enough that
// the window never waits long.
#include <atomic>
#include <functional>
#include <string>

#include "core/client_store.h"
#include "core/clock.h"
#include "sync/collection.h"

namespace vt::sync {

struct Collections {
  std::string cards;   // the address book's URL; "" when the clients are not synced
  std::string events;  // the calendar's URL; "" when the follow-ups are not synced
};

struct Outcome {
  int received = 0;      // resources taken from the server (new, changed or merged)
  int sent = 0;          // resources written to the server
  int removedHere = 0;   // clients moved to the trash or follow-ups turned off (removed there)
  int removedThere = 0;  // resources deleted on the server
  int conflicts = 0;     // fields both sides changed differently
  std::string error;     // the first failure, in words for the user; "" when the run went through
  bool cancelled = false;
};

// Runs task on the store's thread and returns once it ran; false when it could not run (the
// program is closing), and the run stops.
using StoreThread = std::function<bool(const std::function<void()>& task)>;
using ProgressText = std::function<void(const std::string& text)>;

constexpr int kApplySlice = 100;  // server resources applied in one hand-over to the store
constexpr int kMaxRounds = 3;     // pull-and-push rounds when writes meet changes on the server
constexpr const char* kCardContentType = "text/vcard";

// The UID of the calendar event of a client's follow-up, made from its card's UID so that every
// computer syncing the client gives the same one.
std::string EventUid(const std::string& cardUid);

class Engine {
 public:
  Engine(ClientStore& store, const Clock& clock, dav::Client& client, Collections collections,
         StoreThread onStore, const std::atomic<bool>* cancel = nullptr);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  Outcome Run(const ProgressText& progress = {});

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace vt::sync
