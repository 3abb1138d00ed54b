#pragma once
// The address-book side of each client (core/address_book.h) in Clients.db3, beside the
// Clients table (which it never changes):
//
//   Cards (RecNum INTEGER PRIMARY KEY, Uid TEXT UNIQUE, Country, Kept)
//   People (Id INTEGER PRIMARY KEY, RecNum, Position, Main, Uid, FullName, Family, Given,
//           Additional, Prefix, Suffix, Title, Role, Department, Birthday, Note, Kept)
//   CardValues (Id INTEGER PRIMARY KEY, RecNum, Person, Kind, Label, Value, Ext, City, Region,
//               Zip, Country)
//
// A client without anything of the kind has no rows there. Person is the person's Position
// (from 1), 0 for a value of the client itself; Kind is "tel", "email", "url", "adr" or "tag";
// an address keeps its street in Value. Deleted clients keep theirs in the trash
// (DeletedCards, DeletedPeople, DeletedCardValues, by trash entry).
#include <sqlite3.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "core/address_book.h"
#include "core/client_store.h"

namespace vt {

// The statements that add the tables (schema version 3, core/activity_store.h).
extern const char* const kCreateCardTables[9];

// Moves the card rows of a client to the trash entry, and back; removes those of entries.
int MoveCardToTrash(ClientStore& store, int recNum, int64_t entry);
int RestoreCardFromTrash(ClientStore& store, int64_t entry, int recNum);
int RemoveTrashedCards(ClientStore& store, int64_t entry);  // entry 0: every entry
int RemoveTrashedCardsBefore(ClientStore& store, int64_t before);

class CardStore {
 public:
  explicit CardStore(ClientStore& store) : store_(store) {}

  bool Ready() const { return store_.CardsReady(); }
  // What the store holds for the client; an empty card when nothing.
  StoreResult Load(int recNum, ClientCard& out);
  // Puts card in place of what the client had, in one transaction (or inside the open
  // batch), and tells it as a change of the client. A card with data but no UID gets one.
  StoreResult Save(int recNum, const ClientCard& card);
  // Every tag in use, each once, sorted without regard to case. Quick at any number of clients
  // (the main window asks after every change).
  StoreResult Tags(std::vector<std::string>& out);
  // The clients with the tag (compared without regard to case), in RecNum order.
  StoreResult Tagged(const std::string& tag, std::vector<int>& recNums);
  // Quick find's texts (FindText) of every client that has any, and of one client.
  StoreResult TextsByClient(std::unordered_map<int, std::string>& out);
  StoreResult TextOf(int recNum, std::string& out);
  // The UID of each client, giving one (kept from then on) to those that have none.
  StoreResult EnsureUids(const std::vector<int>& recNums, std::vector<std::string>& uids);
  // The client whose card (or one of whose people) has the UID; 0 when none.
  StoreResult FindUid(const std::string& uid, int& recNum);

 private:
  StoreResult NotReady() const;
  StoreResult Write(int recNum, const ClientCard& card);
  ClientStore& store_;
};

}  // namespace vt
