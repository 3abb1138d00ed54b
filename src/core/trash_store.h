#pragma once
// The trash of deleted clients: the DeletedClients and DeletedActivities tables in Clients.db3.
//
//   DeletedClients (Id INTEGER PRIMARY KEY AUTOINCREMENT, Batch INTEGER NOT NULL, DeletedAt INTEGER
//   NOT NULL,
//                   RecNum INTEGER NOT NULL, Client, Address, ..., Notes)
//   DeletedActivities (Id INTEGER PRIMARY KEY, Entry INTEGER NOT NULL, At, Kind, Text,
//                      FollowDate, FollowAction)
//
// A delete moves the client's row (its 16 fields exactly as stored) into DeletedClients and its
// history into DeletedActivities, tied to the trash entry by Entry, in the transaction that
// removes them from Clients and Activities. Batch numbers the delete that moved the entry (all
// clients of one selection share it), so that Undo brings them back together. DeletedAt is the
// moment of the delete in whole seconds since 1970-01-01 00:00 UTC.
//
// The Clients table never holds a deleted client: the list, the scan, the reports, the export and
// every count read Clients alone.
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/client_store.h"
#include "core/clock.h"

namespace vt {

// The steps that bring a database of schema version 1 (the history of contacts) to version 2.
extern const char* const kCreateTrashTables[4];

// The settings of the trash in VT3.ini: section "Trash", key "KeepDays".
inline constexpr const char* kTrashSection = "Trash";
inline constexpr const char* kTrashKeepDaysKey = "KeepDays";
inline constexpr int kDefaultTrashKeepDays = 30;
// A number of days from 1 on, capped at 36500; 0, blank, words and negative numbers are the
// default.
int ParseKeepDays(std::string_view text);
int TrashKeepDays(const std::string& iniPath);

// Moves client recNum with its history (and, with cards, its people and card data) into the
// trash under batch, stamped at. Runs inside the caller's transaction; SQLITE_OK also when
// there is no such client (nothing moves then).
int MoveClientToTrash(ClientStore& store, int recNum, int64_t batch, int64_t at, bool cards);
// The next unused batch number (1 for an empty trash); -1 when the query fails.
int64_t NextTrashBatch(sqlite3* db);

struct TrashEntry {
  int64_t id = 0;
  int64_t batch = 0;
  int64_t deletedAt = 0;  // seconds since 1970-01-01 00:00 UTC
  int recNum = 0;         // the number the client had
  std::string client, contact;
};

// A client brought back from the trash.
struct RestoredClient {
  int64_t entry = 0;
  int recNum = 0;        // its number now: the old one when it was free
  std::string name;      // its name now
  std::string oldName;   // its name in the trash
  bool renamed = false;  // the old name was taken, so it came back as "Name (restored)"
};

// The notice for clients that came back under a new name, one line each
// ("Acme" came back as "Acme (restored)"); "" when none did.
std::string RenamedNotice(const std::vector<RestoredClient>& restored);

class TrashStore {
 public:
  TrashStore(ClientStore& store, const Clock& clock) : store_(store), clock_(clock) {}

  // Whether the open file has the trash (its schema is current).
  bool Ready() const { return store_.TrashReady(); }

  // Deletes the clients: all of them move to the trash under one new batch, or (at the first
  // failure) none does and both tables stay as they were. *batch gets the batch number (0 when
  // the file has no trash: the clients are then deleted for good, as before the trash existed).
  StoreResult DeleteClients(const std::vector<int>& recNums, int64_t* batch);
  // Brings back the entries, all of them or (at a failure) none. A client gets its old number
  // when it is free, else a new one; a client whose name another client has meanwhile comes
  // back as "Name (restored)" ("Name (restored 2)", ... when that is taken too).
  StoreResult Restore(const std::vector<int64_t>& entries, std::vector<RestoredClient>* out);
  // Brings back every entry of batch that is still in the trash.
  StoreResult RestoreBatch(int64_t batch, std::vector<RestoredClient>* out);
  // Entries of batch still in the trash (0 when none, or when it cannot be read).
  int CountBatch(int64_t batch);
  // Removes the entries (with their history) for good, all or none.
  StoreResult DeletePermanently(const std::vector<int64_t>& entries);
  StoreResult Empty();
  // Removes for good every entry deleted more than keepDays days before now; *removed (when
  // given) gets how many.
  StoreResult RemoveExpired(int keepDays, int* removed = nullptr);
  // Every entry, the newest delete first.
  StoreResult List(std::vector<TrashEntry>& out);

 private:
  StoreResult NotReady() const;
  // Runs work inside a transaction of its own (or inside the batch that is open), rolling back
  // everything it did when it fails.
  template <class Work>
  StoreResult InTransaction(Work work);
  // Brings back one entry; with ownNumberOnly, only when its old number is free (else nothing
  // changes and deferred is set).
  StoreResult RestoreOne(int64_t entry, bool ownNumberOnly, RestoredClient& restored,
                         bool& deferred);
  int64_t Now() const;

  ClientStore& store_;
  const Clock& clock_;
};

}  // namespace vt
