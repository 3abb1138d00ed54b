#pragma once
// What the user sees of the client store's outcomes. The store returns values and shows
// nothing; the shell and the forms go through these to show the same boxes everywhere.
#include <string>

#include "core/client_record.h"
#include "core/client_store.h"
#include "core/messages.h"

namespace vt {

// The box of a failed client operation: "Could not <doing>: <reason>.", titled "Database
// Error" (doing: "save Acme Supplies", "delete Acme Supplies", ...).
void ShowStoreFailure(Messages& messages, const std::string& doing, const StoreResult& failed);

// Opens the store at path and says what the open found: a "DB Error" box ("Error: " and the
// database's message) when it fails, a "DB Error" notice when changes cannot be saved, a
// "Clients Converted" notice when old texts were converted. true when the store is open.
[[nodiscard]] bool OpenClientStore(ClientStore& store, Messages& messages, const std::string& path);
// The two halves of OpenClientStore, for a caller that decides between them itself: the
// "DB Error" box of a failed open, and the notices of a successful one.
void ShowOpenFailure(const ClientStore& store, Messages& messages);
void ShowOpenNotes(const ClientStore& store, Messages& messages);
// Whether a failed open met another program's lock on the file, which may go: worth trying
// again, and no sign that the file is missing or damaged.
bool HeldByAnotherProgram(const StoreResult& failed);

// Reads client recNum into rec (rec is empty on failure); a failure shows "Could not read
// client <recNum>: <reason>.".
[[nodiscard]] bool LoadClient(ClientStore& store, Messages& messages, int recNum,
                              ClientRecord& rec);

// Saves rec (see ClientStore::SaveClient) and shows why not: the "No Client Name" box, the
// "Duplicate Name" box or "Could not save <name>: <reason>.". silent keeps a refused insert
// quiet (the name boxes included); a refused update is always shown, save a nameless one when
// silent.
[[nodiscard]] SaveOutcome SaveClient(ClientStore& store, Messages& messages,
                                     const ClientRecord& rec, bool isExisting, int recNum,
                                     bool silent);

}  // namespace vt
