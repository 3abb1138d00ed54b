#pragma once
// What the sync with an address book and calendar server remembers, in Clients.db3 beside the
// clients (so it travels with backups):
//
//   SyncCollections (Url TEXT PRIMARY KEY, Token TEXT)   the collections synced, with the
//                                                         server's sync token of the last run
//   SyncItems (Id, Collection, Uid, RecNum, Person, Href, ETag, Base)
//       one row per resource on the server: the card of a client (Person ''), the card of one
//       of its other people (Person = that person's UID) or the event of its follow-up; Base
//       is the text both sides last agreed on, what a three-way merge compares with
//   SyncDirty (RecNum INTEGER PRIMARY KEY, Changed INTEGER, At INTEGER)
//       clients changed here since they were last sent: Changed counts the changes, At is the
//       moment of the last one (seconds since 1970, UTC)
//
// Triggers on the client and card tables fill SyncDirty in the same transaction as the change,
// whoever makes it, so a change is never missed however the program ends; they do nothing
// while no collection is synced.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/client_store.h"

namespace vt {

extern const char* const kCreateSyncTables[15];

struct SyncItem {
  int64_t id = 0;  // 0 for one not stored yet
  std::string collection, uid;
  int recNum = 0;
  std::string person;  // "" for the client's own card or event
  std::string href, etag, base;
};

struct DirtyClient {
  int recNum = 0;
  int64_t changed = 0;  // the change count read; cleared only if still the same
  int64_t at = 0;
};

class SyncStore {
 public:
  explicit SyncStore(ClientStore& store) : store_(store) {}

  bool Ready() const { return store_.SyncReady(); }

  // Starts syncing a collection (its triggers come alive); with markAll every client counts as
  // changed, so that the first sync sends them all.
  StoreResult AddCollection(const std::string& url, bool markAll);
  // Forgets everything about the collections (the account was removed).
  StoreResult Forget();
  // Forgets the collections other than these ("" stands for none), as when another address
  // book or calendar is chosen.
  StoreResult KeepOnly(const std::string& cards, const std::string& events);
  bool Syncing();  // a collection is synced
  StoreResult Token(const std::string& collection, std::string& token);
  StoreResult SetToken(const std::string& collection, const std::string& token);
  // Every token dropped: the next run lists the collections whole and compares (after a
  // restore, whose tokens and ETags may be old).
  StoreResult ResetTokens();

  StoreResult Known(const std::string& collection, std::map<std::string, std::string>& etags);
  StoreResult ByHref(const std::string& collection, const std::string& href, SyncItem& item,
                     bool& found);
  StoreResult ByUid(const std::string& collection, const std::string& uid, SyncItem& item,
                    bool& found);
  StoreResult ItemsOf(int recNum, std::vector<SyncItem>& items);
  StoreResult Put(SyncItem& item);  // inserts (id 0) or replaces by id
  StoreResult Remove(int64_t id);

  StoreResult Dirty(std::vector<DirtyClient>& out);
  StoreResult DirtyOf(int recNum, DirtyClient& out, bool& found);
  // Clears the mark if nothing changed the client since `changed` was read.
  StoreResult Clear(const DirtyClient& client);
  // Marks a client as changed here (a merge whose result the server does not have yet).
  StoreResult Mark(int recNum, int64_t at);

 private:
  // The item of `collection` the statement sql finds by key (?1 collection, ?2 key).
  StoreResult One(const char* sql, const std::string& collection, const std::string& key,
                  SyncItem& item, bool& found);
  ClientStore& store_;
};

}  // namespace vt
