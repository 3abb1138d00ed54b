/*
 * Keeps in SQLite what syncing clients with a server's collections needs: the collections with
 * their sync tokens, one row per synced resource, and the clients changed since they were last
 * sent. kCreateSyncTables creates those tables, their indexes and the triggers that mark changed
 * clients. SyncStore reads and writes the rows through the ClientStore's handle, using fresh
 * Statements for one-off queries and cached ones, reset after each use, for frequent ones. Each
 * method returns the store's failure from the first step that does not finish, and an empty result
 * otherwise.
 */
#include "core/sync_store.h"

namespace vt {

// The EXISTS test keeps every trigger idle until a collection is stored; a further change to a
// marked client raises Changed by one and sets At to now instead of adding a row.
#define VT_SYNC_DIRTY(table, rec)                                                    \
  "INSERT INTO SyncDirty (RecNum, Changed, At) SELECT " rec                          \
  ", 1, CAST(strftime('%s','now') AS INTEGER) WHERE EXISTS (SELECT 1 FROM "          \
  "SyncCollections) ON CONFLICT (RecNum) DO UPDATE SET Changed = Changed + 1, At = " \
  "CAST(strftime('%s','now') AS INTEGER)"

#define VT_SYNC_TRIGGER(name, when, table, rec) \
  "CREATE TRIGGER " name " AFTER " when " ON " table " BEGIN " VT_SYNC_DIRTY(table, rec) "; END"

// The delete triggers mark OLD.RecNum, so removing a client, card, person or value still leaves
// its client marked.
const char* const kCreateSyncTables[15] = {
    "CREATE TABLE SyncCollections (Url TEXT PRIMARY KEY, Token TEXT NOT NULL DEFAULT '')",
    "CREATE TABLE SyncItems (Id INTEGER PRIMARY KEY, Collection TEXT NOT NULL, "
    "Uid TEXT NOT NULL, RecNum INTEGER NOT NULL, Person TEXT NOT NULL DEFAULT '', "
    "Href TEXT NOT NULL, ETag TEXT NOT NULL DEFAULT '', Base TEXT NOT NULL DEFAULT '', "
    "UNIQUE (Collection, Uid))",
    "CREATE INDEX SyncItemsByClient ON SyncItems (RecNum)",
    "CREATE INDEX SyncItemsByHref ON SyncItems (Collection, Href)",
    "CREATE TABLE SyncDirty (RecNum INTEGER PRIMARY KEY, Changed INTEGER NOT NULL, "
    "At INTEGER NOT NULL)",
    VT_SYNC_TRIGGER("SyncClientAdded", "INSERT", "Clients", "NEW.RecNum"),
    VT_SYNC_TRIGGER("SyncClientChanged", "UPDATE", "Clients", "NEW.RecNum"),
    VT_SYNC_TRIGGER("SyncClientRemoved", "DELETE", "Clients", "OLD.RecNum"),
    VT_SYNC_TRIGGER("SyncCardAdded", "INSERT", "Cards", "NEW.RecNum"),
    VT_SYNC_TRIGGER("SyncCardChanged", "UPDATE", "Cards", "NEW.RecNum"),
    VT_SYNC_TRIGGER("SyncCardRemoved", "DELETE", "Cards", "OLD.RecNum"),
    VT_SYNC_TRIGGER("SyncPersonAdded", "INSERT", "People", "NEW.RecNum"),
    VT_SYNC_TRIGGER("SyncPersonRemoved", "DELETE", "People", "OLD.RecNum"),
    VT_SYNC_TRIGGER("SyncValueAdded", "INSERT", "CardValues", "NEW.RecNum"),
    VT_SYNC_TRIGGER("SyncValueRemoved", "DELETE", "CardValues", "OLD.RecNum"),
};

#undef VT_SYNC_TRIGGER
#undef VT_SYNC_DIRTY

namespace {

SyncItem ReadItem(const Statement& st) {
  SyncItem i;
  i.id = st.Int("Id");
  i.collection = st.Text("Collection");
  i.uid = st.Text("Uid");
  i.recNum = static_cast<int>(st.Int("RecNum"));
  i.person = st.Text("Person");
  i.href = st.Text("Href");
  i.etag = st.Text("ETag");
  i.base = st.Text("Base");
  return i;
}

}  // namespace

StoreResult SyncStore::AddCollection(const std::string& url, bool markAll) {
  if (!Ready()) return {SQLITE_MISUSE, "the database has no room for sync"};
  // OR IGNORE keeps an existing collection's token, so adding a collection twice does not force a
  // full listing.
  Statement add(store_.handle(), "INSERT OR IGNORE INTO SyncCollections (Url) VALUES (?)");
  add.Bind(1, url);
  if (add.Step() != SQLITE_DONE) return store_.Failed();
  if (!markAll) return {};
  // A client already marked keeps its Changed count and At rather than being reset to 1.
  Statement all(store_.handle(),
                "INSERT OR IGNORE INTO SyncDirty (RecNum, Changed, At) SELECT RecNum, 1, "
                "CAST(strftime('%s','now') AS INTEGER) FROM Clients");
  if (all.Step() != SQLITE_DONE) return store_.Failed();
  return {};
}

StoreResult SyncStore::Forget() {
  if (!Ready()) return {};
  for (const char* sql :
       {"DELETE FROM SyncItems", "DELETE FROM SyncDirty", "DELETE FROM SyncCollections"}) {
    Statement st(store_.handle(), sql);
    if (st.Step() != SQLITE_DONE) return store_.Failed();
  }
  return {};
}

StoreResult SyncStore::KeepOnly(const std::string& cards, const std::string& events) {
  if (!Ready()) return {};
  // Both statements bind the same two URLs; SyncDirty is left alone, so marked clients stay
  // marked.
  for (const char* sql : {"DELETE FROM SyncItems WHERE Collection NOT IN (?1, ?2)",
                          "DELETE FROM SyncCollections WHERE Url NOT IN (?1, ?2)"}) {
    Statement st(store_.handle(), sql);
    st.Bind(1, cards);
    st.Bind(2, events);
    if (st.Step() != SQLITE_DONE) return store_.Failed();
  }
  return {};
}

bool SyncStore::Syncing() {
  if (!Ready()) return false;
  Statement st(store_.handle(), "SELECT 1 FROM SyncCollections LIMIT 1");
  return st.Step() == SQLITE_ROW;
}

StoreResult SyncStore::Token(const std::string& collection, std::string& token) {
  token.clear();
  Statement st(store_.handle(), "SELECT Token FROM SyncCollections WHERE Url = ?");
  st.Bind(1, collection);
  const int rc = st.Step();
  // A collection that is not stored is no failure: token stays empty and the result is empty.
  if (rc == SQLITE_ROW) token = st.Text("Token");
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return store_.Failed();
  return {};
}

StoreResult SyncStore::SetToken(const std::string& collection, const std::string& token) {
  // The upsert stores a missing collection, which brings the triggers to life just as
  // AddCollection does.
  Statement st(store_.handle(),
               "INSERT INTO SyncCollections (Url, Token) VALUES (?1, ?2) "
               "ON CONFLICT (Url) DO UPDATE SET Token = ?2");
  st.Bind(1, collection);
  st.Bind(2, token);
  if (st.Step() != SQLITE_DONE) return store_.Failed();
  return {};
}

StoreResult SyncStore::ResetTokens() {
  if (!Ready()) return {};
  // Only tokens are cleared; the items' ETags and Base texts stay for comparing with the full
  // listing.
  Statement st(store_.handle(), "UPDATE SyncCollections SET Token = ''");
  if (st.Step() != SQLITE_DONE) return store_.Failed();
  return {};
}

StoreResult SyncStore::Known(const std::string& collection,
                             std::map<std::string, std::string>& etags) {
  etags.clear();
  Statement st(store_.handle(), "SELECT Href, ETag FROM SyncItems WHERE Collection = ?");
  st.Bind(1, collection);
  int rc = 0;
  while ((rc = st.Step()) == SQLITE_ROW) etags[st.Text("Href")] = st.Text("ETag");
  if (rc != SQLITE_DONE) return store_.Failed();
  return {};
}

StoreResult SyncStore::One(const char* sql, const std::string& collection, const std::string& key,
                           SyncItem& item, bool& found) {
  // Cached statements keep their bindings and position between calls, so the row is copied out
  // before Reset, and Reset runs whether or not a row was found; only the first matching row is
  // read.
  Statement& st = store_.Cached(sql);
  st.Bind(1, collection);
  st.Bind(2, key);
  const int rc = st.Step();
  found = rc == SQLITE_ROW;
  if (found) item = ReadItem(st);
  st.Reset();
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return store_.Failed();
  return {};
}

StoreResult SyncStore::ByHref(const std::string& collection, const std::string& href,
                              SyncItem& item, bool& found) {
  return One(
      "SELECT Id, Collection, Uid, RecNum, Person, Href, ETag, Base FROM SyncItems "
      "WHERE Collection = ?1 AND Href = ?2",
      collection, href, item, found);
}

StoreResult SyncStore::ByUid(const std::string& collection, const std::string& uid, SyncItem& item,
                             bool& found) {
  return One(
      "SELECT Id, Collection, Uid, RecNum, Person, Href, ETag, Base FROM SyncItems "
      "WHERE Collection = ?1 AND Uid = ?2",
      collection, uid, item, found);
}

StoreResult SyncStore::ItemsOf(int recNum, std::vector<SyncItem>& items) {
  items.clear();
  Statement& st = store_.Cached(
      "SELECT Id, Collection, Uid, RecNum, Person, Href, ETag, Base FROM SyncItems "
      "WHERE RecNum = ? ORDER BY Id");
  st.Bind(1, static_cast<int64_t>(recNum));
  int rc = 0;
  while ((rc = st.Step()) == SQLITE_ROW) items.push_back(ReadItem(st));
  st.Reset();
  if (rc != SQLITE_DONE) return store_.Failed();
  return {};
}

StoreResult SyncStore::Put(SyncItem& item) {
  // The conflict is on (Collection, Uid), so a Put with a stored pair updates that row whatever
  // item.id holds.
  Statement& st = store_.Cached(
      "INSERT INTO SyncItems (Collection, Uid, RecNum, Person, Href, ETag, Base) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT (Collection, Uid) DO UPDATE SET "
      "RecNum = ?3, Person = ?4, Href = ?5, ETag = ?6, Base = ?7");
  st.Bind(1, item.collection);
  st.Bind(2, item.uid);
  st.Bind(3, static_cast<int64_t>(item.recNum));
  st.Bind(4, item.person);
  st.Bind(5, item.href);
  st.Bind(6, item.etag);
  st.Bind(7, item.base);
  const int rc = st.Step();
  st.Reset();
  if (rc != SQLITE_DONE) return store_.Failed();
  // The Id is learnt by looking the item up again by Uid, which also fills the id of a row the
  // upsert updated; if nothing is found, id stays 0.
  if (item.id == 0) {
    bool found = false;
    SyncItem stored;
    StoreResult r = ByUid(item.collection, item.uid, stored, found);
    if (!r) return r;
    item.id = stored.id;
  }
  return {};
}

StoreResult SyncStore::Remove(int64_t id) {
  Statement& st = store_.Cached("DELETE FROM SyncItems WHERE Id = ?");
  st.Bind(1, id);
  // Deleting an id that is not stored still finishes with SQLITE_DONE and counts as success.
  const int rc = st.Step();
  st.Reset();
  if (rc != SQLITE_DONE) return store_.Failed();
  return {};
}

StoreResult SyncStore::Dirty(std::vector<DirtyClient>& out) {
  out.clear();
  Statement st(store_.handle(), "SELECT RecNum, Changed, At FROM SyncDirty ORDER BY RecNum");
  int rc = 0;
  while ((rc = st.Step()) == SQLITE_ROW)
    out.push_back({static_cast<int>(st.Int("RecNum")), st.Int("Changed"), st.Int("At")});
  if (rc != SQLITE_DONE) return store_.Failed();
  return {};
}

StoreResult SyncStore::DirtyOf(int recNum, DirtyClient& out, bool& found) {
  Statement& st = store_.Cached("SELECT RecNum, Changed, At FROM SyncDirty WHERE RecNum = ?");
  st.Bind(1, static_cast<int64_t>(recNum));
  const int rc = st.Step();
  found = rc == SQLITE_ROW;
  // recNum is taken from the argument, not from the column.
  if (found) out = {recNum, st.Int("Changed"), st.Int("At")};
  st.Reset();
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return store_.Failed();
  return {};
}

StoreResult SyncStore::Clear(const DirtyClient& client) {
  // Deletes only if the count is unchanged: if a send read Changed 2 and an edit before Clear
  // raised it to 3, nothing is deleted and the client stays marked for the next run.
  Statement& st = store_.Cached("DELETE FROM SyncDirty WHERE RecNum = ?1 AND Changed = ?2");
  st.Bind(1, static_cast<int64_t>(client.recNum));
  st.Bind(2, client.changed);
  const int rc = st.Step();
  st.Reset();
  if (rc != SQLITE_DONE) return store_.Failed();
  return {};
}

StoreResult SyncStore::Mark(int recNum, int64_t at) {
  // Unlike the triggers, this marks even while no collection is synced; MAX keeps At from going
  // back: At 1000 marked with 900 stays 1000 while Changed rises by one.
  Statement& st = store_.Cached(
      "INSERT INTO SyncDirty (RecNum, Changed, At) VALUES (?1, 1, ?2) "
      "ON CONFLICT (RecNum) DO UPDATE SET Changed = Changed + 1, At = MAX(At, ?2)");
  st.Bind(1, static_cast<int64_t>(recNum));
  st.Bind(2, at);
  const int rc = st.Step();
  st.Reset();
  if (rc != SQLITE_DONE) return store_.Failed();
  return {};
}

}  // namespace vt
