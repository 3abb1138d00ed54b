#pragma once
// The three-way merge of a client's card when both this computer and the server changed it
// since they last agreed: each field (and each part of the card: tags, web sites, further
// addresses, the main contact's details, what the program keeps unread) is taken from the side
// that changed it; a field both sides changed differently keeps the later change, and the
// other value is told in the words the history keeps.
#include <string>
#include <vector>

#include "core/address_book.h"
#include "core/client_record.h"

namespace vt::sync {

struct CardSide {
  ClientRecord rec;
  ClientCard card;  // only the client's own card: its main contact, no other people
};

struct MergedCard {
  CardSide result;
  bool changedHere = false;          // this computer's client takes something from the server
  bool changedThere = false;         // the server's card lacks something of this computer's
  std::vector<std::string> history;  // "Sync: phone had …" for each value a conflict left out
};

// remoteLater: the server's change is the later one (it wins a conflict).
MergedCard MergeCards(const CardSide& base, const CardSide& local, const CardSide& remote,
                      bool remoteLater);

// The same for one of the other people of a client, taken as a whole.
struct MergedPerson {
  Person result;
  bool changedHere = false;
  bool changedThere = false;
  std::vector<std::string> history;
};
MergedPerson MergePeople(const Person& base, const Person& local, const Person& remote,
                         bool remoteLater);

// The follow-up fields belong to the calendar event and are never taken from a card.
bool OwnedByEvent(Field f);

}  // namespace vt::sync
