/*
 * Keeps a client's card in SQLite tables beside the Clients table: Cards holds one row per client,
 * People one row per person numbered by Position, and CardValues the phones, e-mails, web sites,
 * addresses and tags, marked by Kind and by their person's Position (0 for the client's own). Load
 * reads the three in turn inside a read snapshot. Save wraps Write in a savepoint, and in its own
 * batch when none is open, while Write deletes everything of the client before inserting it
 * afresh. Moving a client to the trash copies its rows into the Deleted tables under the trash
 * entry, and restoring copies them back under a client number. Further queries serve tag lists,
 * quick find texts and UID lookup.
 */
#include "core/card_store.h"

#include <algorithm>

#include "core/text_fold.h"

namespace vt {

// The Deleted tables and the select, insert, trash and restore statements all use these lists, so
// their column orders always agree.
#define VT_CARD_COLUMNS "Uid, Country, Kept"
#define VT_PERSON_COLUMNS                                                                   \
  "Position, Main, Uid, FullName, Family, Given, Additional, Prefix, Suffix, Title, Role, " \
  "Department, Birthday, Note, Kept"
#define VT_VALUE_COLUMNS "Person, Kind, Label, Value, Ext, City, Region, Zip, Country"

// CardValues.Person holds a person's Position, not People.Id, and 0 for values of the client
// itself. CardValuesByKind, with Value under NOCASE, serves the tag queries.
const char* const kCreateCardTables[9] = {
    "CREATE TABLE Cards (RecNum INTEGER PRIMARY KEY, Uid TEXT UNIQUE, "
    "Country TEXT NOT NULL DEFAULT '', Kept TEXT NOT NULL DEFAULT '')",
    "CREATE TABLE People (Id INTEGER PRIMARY KEY, RecNum INTEGER NOT NULL, "
    "Position INTEGER NOT NULL, Main INTEGER NOT NULL DEFAULT 0, Uid TEXT NOT NULL DEFAULT '', "
    "FullName TEXT NOT NULL DEFAULT '', Family TEXT NOT NULL DEFAULT '', "
    "Given TEXT NOT NULL DEFAULT '', Additional TEXT NOT NULL DEFAULT '', "
    "Prefix TEXT NOT NULL DEFAULT '', Suffix TEXT NOT NULL DEFAULT '', "
    "Title TEXT NOT NULL DEFAULT '', Role TEXT NOT NULL DEFAULT '', "
    "Department TEXT NOT NULL DEFAULT '', Birthday TEXT NOT NULL DEFAULT '', "
    "Note TEXT NOT NULL DEFAULT '', Kept TEXT NOT NULL DEFAULT '')",
    "CREATE INDEX PeopleByClient ON People (RecNum, Position)",
    "CREATE TABLE CardValues (Id INTEGER PRIMARY KEY, RecNum INTEGER NOT NULL, "
    "Person INTEGER NOT NULL DEFAULT 0, Kind TEXT NOT NULL, Label TEXT NOT NULL DEFAULT '', "
    "Value TEXT NOT NULL DEFAULT '', Ext TEXT NOT NULL DEFAULT '', City TEXT NOT NULL DEFAULT '', "
    "Region TEXT NOT NULL DEFAULT '', Zip TEXT NOT NULL DEFAULT '', "
    "Country TEXT NOT NULL DEFAULT '')",
    "CREATE INDEX CardValuesByClient ON CardValues (RecNum, Person)",
    "CREATE INDEX CardValuesByKind ON CardValues (Kind, Value COLLATE NOCASE)",
    // The trash keeps them by entry, as it keeps the client's row and history.
    "CREATE TABLE DeletedCards (Entry INTEGER PRIMARY KEY, " VT_CARD_COLUMNS ")",
    "CREATE TABLE DeletedPeople (Id INTEGER PRIMARY KEY, Entry INTEGER NOT NULL, " VT_PERSON_COLUMNS
    ")",
    "CREATE TABLE DeletedCardValues (Id INTEGER PRIMARY KEY, Entry INTEGER NOT "
    "NULL, " VT_VALUE_COLUMNS ")",
};

namespace {

constexpr const char* kCard = "SELECT " VT_CARD_COLUMNS " FROM Cards WHERE RecNum = ?";
constexpr const char* kPeople =
    "SELECT " VT_PERSON_COLUMNS " FROM People WHERE RecNum = ? ORDER BY Position";
// Id order is insertion order, so each list comes back in the order Write inserted it.
constexpr const char* kValues =
    "SELECT " VT_VALUE_COLUMNS " FROM CardValues WHERE RecNum = ? ORDER BY Id";
constexpr const char* kInsertCard =
    "INSERT INTO Cards (RecNum, " VT_CARD_COLUMNS ") VALUES (?1, ?2, ?3, ?4)";
// Sixteen parameters: RecNum, then the fifteen person columns in VT_PERSON_COLUMNS order.
constexpr const char* kInsertPerson = "INSERT INTO People (RecNum, " VT_PERSON_COLUMNS
                                      ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, "
                                      "?12, ?13, ?14, ?15, ?16)";
constexpr const char* kInsertValue = "INSERT INTO CardValues (RecNum, " VT_VALUE_COLUMNS
                                     ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)";
constexpr const char* kClearCard[] = {"DELETE FROM Cards WHERE RecNum = ?",
                                      "DELETE FROM People WHERE RecNum = ?",
                                      "DELETE FROM CardValues WHERE RecNum = ?"};
constexpr const char* kClientExists = "SELECT 1 FROM Clients WHERE RecNum = ?";
constexpr const char* kUidOf = "SELECT Uid FROM Cards WHERE RecNum = ?";
// Adds a Cards row only when the client exists; when the client already has one, its Uid is set
// only if NULL or empty, so a UID already given is never overwritten.
constexpr const char* kGiveUid =
    "INSERT INTO Cards (RecNum, Uid) SELECT ?1, ?2 WHERE EXISTS "
    "(SELECT 1 FROM Clients WHERE RecNum = ?1) ON CONFLICT (RecNum) DO UPDATE SET Uid = ?2 WHERE "
    "Uid IS NULL OR Uid = ''";
// Client UIDs are searched before people's, and the LIMIT covers both, so the first match names
// the client.
constexpr const char* kFindUid =
    "SELECT RecNum FROM Cards WHERE Uid = ?1 UNION ALL "
    "SELECT RecNum FROM People WHERE Uid = ?1 LIMIT 1";
// Each tag once (ignoring case), in order: one step through the index per tag, so the cost
// follows the number of tags, not the number of clients that have them.
constexpr const char* kTags =
    "WITH RECURSIVE t(v) AS (SELECT (SELECT Value FROM CardValues WHERE Kind = 'tag' "
    "ORDER BY Value COLLATE NOCASE LIMIT 1) UNION ALL SELECT (SELECT Value FROM CardValues "
    "WHERE Kind = 'tag' AND Value > t.v COLLATE NOCASE ORDER BY Value COLLATE NOCASE LIMIT 1) "
    "FROM t WHERE t.v IS NOT NULL) SELECT v FROM t WHERE v IS NOT NULL";
// Matches ignoring case, like the tag list, and names each client once.
constexpr const char* kTagged =
    "SELECT DISTINCT RecNum FROM CardValues WHERE Kind = 'tag' AND Value = ? COLLATE NOCASE "
    "ORDER BY RecNum";
// Quick find's texts: every person's name, title, role and department, every value and the
// client's country, each table read straight through (no sorting for a grouping), joined by
// client in C++.
#define VT_PERSON_TEXT                                                                            \
  "SELECT RecNum, FullName || char(10) || Prefix || ' ' || Given || ' ' || Additional || ' ' || " \
  "Family || ' ' || Suffix || char(10) || Title || char(10) || Role || char(10) || Department "   \
  "FROM People"
#define VT_VALUE_TEXT                                                                          \
  "SELECT RecNum, Value || ' ' || City || ' ' || Region || ' ' || Zip || ' ' || Country FROM " \
  "CardValues"
#define VT_COUNTRY_TEXT "SELECT RecNum, Country FROM Cards"
// Read without ORDER BY; TextsByClient gathers the rows per client itself.
constexpr const char* kAllTexts[] = {VT_PERSON_TEXT, VT_VALUE_TEXT, VT_COUNTRY_TEXT};
// The same texts for one client, ordered as Load reads people and values.
constexpr const char* kTextsOf[] = {VT_PERSON_TEXT " WHERE RecNum = ?1 ORDER BY Position",
                                    VT_VALUE_TEXT " WHERE RecNum = ?1 ORDER BY Id",
                                    VT_COUNTRY_TEXT " WHERE RecNum = ?1"};

// ?1 is the trash entry and ?2 the client. The copies come before the deletes, and RunAll stops at
// the first failing statement, so a failed copy deletes nothing.
constexpr const char* kMoveToTrash[] = {
    "INSERT INTO DeletedCards (Entry, " VT_CARD_COLUMNS ") SELECT ?1, " VT_CARD_COLUMNS
    " FROM Cards WHERE RecNum = ?2",
    "INSERT INTO DeletedPeople (Entry, " VT_PERSON_COLUMNS ") SELECT ?1, " VT_PERSON_COLUMNS
    " FROM People WHERE RecNum = ?2 ORDER BY Id",
    "INSERT INTO DeletedCardValues (Entry, " VT_VALUE_COLUMNS ") SELECT ?1, " VT_VALUE_COLUMNS
    " FROM CardValues WHERE RecNum = ?2 ORDER BY Id",
    "DELETE FROM Cards WHERE RecNum = ?2",
    "DELETE FROM People WHERE RecNum = ?2",
    "DELETE FROM CardValues WHERE RecNum = ?2",
};
// Rows come back under the client number ?2; RestoreCardFromTrash then removes the entry's copies.
constexpr const char* kRestoreFromTrash[] = {
    "INSERT INTO Cards (RecNum, " VT_CARD_COLUMNS ") SELECT ?2, " VT_CARD_COLUMNS
    " FROM DeletedCards WHERE Entry = ?1",
    "INSERT INTO People (RecNum, " VT_PERSON_COLUMNS ") SELECT ?2, " VT_PERSON_COLUMNS
    " FROM DeletedPeople WHERE Entry = ?1 ORDER BY Id",
    "INSERT INTO CardValues (RecNum, " VT_VALUE_COLUMNS ") SELECT ?2, " VT_VALUE_COLUMNS
    " FROM DeletedCardValues WHERE Entry = ?1 ORDER BY Id",
};
// Entry 0 matches every row, so RemoveTrashedCards(store, 0) empties all three trash tables.
constexpr const char* kRemoveEntry[] = {"DELETE FROM DeletedCards WHERE Entry = ?1 OR ?1 = 0",
                                        "DELETE FROM DeletedPeople WHERE Entry = ?1 OR ?1 = 0",
                                        "DELETE FROM DeletedCardValues WHERE Entry = ?1 OR ?1 = 0"};
// Entries of clients deleted before a moment (seconds since 1970 in UTC).
#define VT_OLD_ENTRIES "(SELECT Id FROM DeletedClients WHERE DeletedAt < ?1)"
// ?1 is compared with DeletedClients.DeletedAt, so an entry's cards go when its client's deletion
// is older than that moment.
constexpr const char* kRemoveBefore[] = {
    "DELETE FROM DeletedCards WHERE Entry IN " VT_OLD_ENTRIES,
    "DELETE FROM DeletedPeople WHERE Entry IN " VT_OLD_ENTRIES,
    "DELETE FROM DeletedCardValues WHERE Entry IN " VT_OLD_ENTRIES,
};
#undef VT_OLD_ENTRIES

constexpr const char* kNotReady = "people and tags are not kept in this database";

// The Kind values stored in CardValues; Load reads back only tel and email for people and url, tag
// and adr for the client, and skips any other.
constexpr std::string_view kKindPhone = "tel";
constexpr std::string_view kKindEmail = "email";
constexpr std::string_view kKindWebsite = "url";
constexpr std::string_view kKindAddress = "adr";
constexpr std::string_view kKindTag = "tag";

// Runs each statement with ?1 and ?2 bound; SQLite result code.
// The statements are the store's cached ones: a delete of many clients runs them for each.
template <size_t N>
int RunAll(ClientStore& store, const char* const (&sqls)[N], int64_t first, int64_t second) {
  // Parameter 2 is bound only when the statement has one, since the remove statements use ?1
  // alone. Each statement is reset after its step, whatever the result, so the cached one is ready
  // for the next client; any result but SQLITE_DONE ends the run with that code.
  for (const char* sql : sqls) {
    Statement& st = store.Cached(sql);
    if (!st.ok()) return st.prepareCode();
    st.Bind(1, first);
    if (sqlite3_bind_parameter_count(st.get()) >= 2) st.Bind(2, second);
    const int rc = st.Step();
    st.Reset();
    if (rc != SQLITE_DONE) return rc;
  }
  return SQLITE_OK;
}

std::string Column(const Statement& st, int index) {
  // NULL reads as ""; the length comes from sqlite3_column_bytes, so embedded zero bytes are kept.
  const unsigned char* text = sqlite3_column_text(st.get(), index);
  if (text == nullptr) return std::string();
  return std::string(reinterpret_cast<const char*>(text),
                     static_cast<size_t>(sqlite3_column_bytes(st.get(), index)));
}

}  // namespace

int MoveCardToTrash(ClientStore& store, int recNum, int64_t entry) {
  // Arguments swap places here: the entry binds ?1 and the client ?2.
  return RunAll(store, kMoveToTrash, entry, recNum);
}

int RestoreCardFromTrash(ClientStore& store, int64_t entry, int recNum) {
  // The trash copies are removed only after all three restores succeeded.
  const int rc = RunAll(store, kRestoreFromTrash, entry, recNum);
  return rc != SQLITE_OK ? rc : RemoveTrashedCards(store, entry);
}

int RemoveTrashedCards(ClientStore& store, int64_t entry) {
  return RunAll(store, kRemoveEntry, entry, 0);
}

int RemoveTrashedCardsBefore(ClientStore& store, int64_t before) {
  return RunAll(store, kRemoveBefore, before, 0);
}

StoreResult CardStore::NotReady() const {
  // SQLITE_MISUSE when no database is open, SQLITE_ERROR when one is open but Ready is false.
  return {store_.IsOpen() ? SQLITE_ERROR : SQLITE_MISUSE, kNotReady};
}

StoreResult CardStore::Load(int recNum, ClientCard& out) {
  // Reset first, and again on each later failure, so a failed Load always leaves an empty card. A
  // client with no Cards row still gets its people and values.
  out = ClientCard();
  if (!Ready()) return NotReady();
  ClientStore::ReadSnapshot snapshot(store_);
  // The statements are prepared once for the store (a client opened, an import joining people
  // to clients) and left reset after use.
  Statement& card = store_.Cached(kCard);
  if (!card.ok()) return store_.Failed();
  card.Bind(1, static_cast<int64_t>(recNum));
  int rc = card.Step();
  if (rc == SQLITE_ROW) {
    out.uid = Column(card, 0);
    out.country = Column(card, 1);
    out.kept = Column(card, 2);
  }
  card.Reset();
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return store_.Failed();
  Statement& people = store_.Cached(kPeople);
  if (!people.ok()) return store_.Failed();
  people.Bind(1, static_cast<int64_t>(recNum));
  // The Position of each person read, parallel to out.people, used to match a value's Person
  // column to its person.
  std::vector<int> positions;
  while ((rc = people.Step()) == SQLITE_ROW) {
    Person p;
    positions.push_back(sqlite3_column_int(people.get(), 0));
    p.main = sqlite3_column_int(people.get(), 1) != 0;
    std::string* fields[] = {&p.uid,      &p.fullName, &p.family, &p.given, &p.additional,
                             &p.prefix,   &p.suffix,   &p.title,  &p.role,  &p.department,
                             &p.birthday, &p.note,     &p.kept};
    for (size_t i = 0; i < std::size(fields); ++i)
      *fields[i] = Column(people, static_cast<int>(i) + 2);
    out.people.push_back(std::move(p));
  }
  if (rc != SQLITE_DONE) {
    out = ClientCard();
    return store_.Failed();
  }
  Statement& values = store_.Cached(kValues);
  if (!values.ok()) return store_.Failed();
  values.Bind(1, static_cast<int64_t>(recNum));
  while ((rc = values.Step()) == SQLITE_ROW) {
    const int position = sqlite3_column_int(values.get(), 0);
    const std::string kind = Column(values, 1);
    LabeledValue v{Column(values, 2), Column(values, 3), Column(values, 4)};
    // A value whose Position matches no person is skipped, as is a person's value of a kind other
    // than tel or email.
    if (position > 0) {
      const auto at = std::find(positions.begin(), positions.end(), position);
      if (at == positions.end()) continue;  // its person is gone
      Person& p = out.people[static_cast<size_t>(at - positions.begin())];
      if (kind == kKindPhone)
        p.phones.push_back(std::move(v));
      else if (kind == kKindEmail)
        p.emails.push_back(std::move(v));
      continue;
    }
    if (kind == kKindWebsite) {
      out.websites.push_back(std::move(v));
    } else if (kind == kKindTag) {
      out.tags.push_back(std::move(v.value));
    } else if (kind == kKindAddress) {
      // An address keeps its street in Value and city, region, zip and country in columns 5 to 8.
      out.addresses.push_back({std::move(v.label), std::move(v.value), Column(values, 5),
                               Column(values, 6), Column(values, 7), Column(values, 8)});
    }
  }
  if (rc != SQLITE_DONE) {
    out = ClientCard();
    return store_.Failed();
  }
  return {};
}

// Must run inside the savepoint Save opens. All of the client's card rows are deleted before
// inserting, so writing the same card twice leaves one copy, and an empty card leaves no Cards row
// at all.
StoreResult CardStore::Write(int recNum, const ClientCard& card) {
  {
    Statement& exists = store_.Cached(kClientExists);
    exists.Bind(1, static_cast<int64_t>(recNum));
    const int rc = exists.Step();
    exists.Reset();
    if (rc == SQLITE_DONE) return {SQLITE_NOTFOUND, "the client was not found in the database"};
    if (rc != SQLITE_ROW) return store_.Failed();
  }
  if (const int rc = RunAll(store_, kClearCard, recNum, 0); rc != SQLITE_OK) return store_.Failed();
  if (card.Empty()) return {};
  Statement& head = store_.Cached(kInsertCard);
  if (!head.ok()) return store_.Failed();
  head.Bind(1, static_cast<int64_t>(recNum));
  // A card without a UID gets a new one in the table; card itself is const, so its uid stays empty
  // until the next Load.
  head.Bind(2, card.uid.empty() ? NewUid() : card.uid);
  head.Bind(3, card.country);
  head.Bind(4, card.kept);
  if (head.Step() != SQLITE_DONE) return store_.Failed();

  Statement& value = store_.Cached(kInsertValue);
  if (!value.ok()) return store_.Failed();
  auto addValue = [&](int person, std::string_view kind, const std::string& label,
                      const std::string& text, const std::string& ext,
                      const PostalAddress* address) {
    // Reset before binding, since the cached statement still holds the previous step. Values other
    // than addresses get empty city, region, zip and country.
    value.Reset();
    value.Bind(1, static_cast<int64_t>(recNum));
    value.Bind(2, static_cast<int64_t>(person));
    value.Bind(3, std::string(kind));
    value.Bind(4, label);
    value.Bind(5, text);
    value.Bind(6, ext);
    const std::string none;
    value.Bind(7, address != nullptr ? address->city : none);
    value.Bind(8, address != nullptr ? address->region : none);
    value.Bind(9, address != nullptr ? address->zip : none);
    value.Bind(10, address != nullptr ? address->country : none);
    return value.Step() == SQLITE_DONE;
  };
  for (const LabeledValue& v : card.websites)
    if (!addValue(0, kKindWebsite, v.label, v.value, v.ext, nullptr)) return store_.Failed();
  for (const PostalAddress& a : card.addresses)
    if (!addValue(0, kKindAddress, a.label, a.street, std::string(), &a)) return store_.Failed();
  for (const std::string& t : card.tags)
    if (!addValue(0, kKindTag, std::string(), t, std::string(), nullptr)) return store_.Failed();

  Statement& person = store_.Cached(kInsertPerson);
  if (!person.ok()) return store_.Failed();
  // Positions run 1, 2, 3 in list order, matching Load's ORDER BY Position; each person's phones
  // and e-mails are written with that position right after the person.
  int position = 0;
  for (const Person& p : card.people) {
    ++position;
    person.Reset();
    person.Bind(1, static_cast<int64_t>(recNum));
    person.Bind(2, static_cast<int64_t>(position));
    person.Bind(3, static_cast<int64_t>(p.main ? 1 : 0));
    // The main contact is named by the client's own UID.
    person.Bind(4, p.uid.empty() && !p.main ? NewUid() : p.uid);
    const std::string* fields[] = {&p.fullName,   &p.family,   &p.given, &p.additional,
                                   &p.prefix,     &p.suffix,   &p.title, &p.role,
                                   &p.department, &p.birthday, &p.note,  &p.kept};
    // The twelve text fields bind parameters 5 to 16.
    for (size_t i = 0; i < std::size(fields); ++i) person.Bind(static_cast<int>(i) + 5, *fields[i]);
    if (person.Step() != SQLITE_DONE) return store_.Failed();
    for (const LabeledValue& v : p.phones)
      if (!addValue(position, kKindPhone, v.label, v.value, v.ext, nullptr)) return store_.Failed();
    for (const LabeledValue& v : p.emails)
      if (!addValue(position, kKindEmail, v.label, v.value, v.ext, nullptr)) return store_.Failed();
  }
  return {};
}

// When a batch is already open, the caller commits it and Save only adds the savepoint, so a
// failed Write undoes its own deletes without touching the rest of the batch. On failure the
// savepoint is undone, and the batch too only if Save began it.
StoreResult CardStore::Save(int recNum, const ClientCard& card) {
  if (!Ready()) return NotReady();
  sqlite3* db = store_.handle();
  const bool own = !store_.InBatch();
  if (own && store_.BeginBatch() != SQLITE_OK) return store_.Failed();
  if (sqlite3_exec(db, "SAVEPOINT Card", nullptr, nullptr, nullptr) != SQLITE_OK) {
    StoreResult failed = store_.Failed();
    if (own) static_cast<void>(store_.RollbackBatch());
    return failed;
  }
  StoreResult result = Write(recNum, card);
  if (!result.ok()) {
    store_.UndoSavepoint("Card");
    if (own) static_cast<void>(store_.RollbackBatch());
    return result;
  }
  sqlite3_exec(db, "RELEASE Card", nullptr, nullptr, nullptr);
  // Listeners hear of the update only after Write succeeded.
  store_.Changed(ClientStore::Change::Updated, recNum);
  if (own && store_.CommitBatch() != SQLITE_OK) return store_.Failed();
  return {};
}

StoreResult CardStore::Tags(std::vector<std::string>& out) {
  out.clear();
  if (!Ready()) return NotReady();
  // A fresh statement each call instead of a cached one; the tags come in NOCASE order.
  Statement st(store_.handle(), kTags);
  if (!st.ok()) return store_.Failed();
  int rc;
  while ((rc = st.Step()) == SQLITE_ROW) out.push_back(Column(st, 0));
  if (rc != SQLITE_DONE) return store_.Failed();
  return {};
}

StoreResult CardStore::Tagged(const std::string& tag, std::vector<int>& recNums) {
  recNums.clear();
  if (!Ready()) return NotReady();
  Statement st(store_.handle(), kTagged);
  if (!st.ok()) return store_.Failed();
  st.Bind(1, tag);
  int rc;
  while ((rc = st.Step()) == SQLITE_ROW) recNums.push_back(sqlite3_column_int(st.get(), 0));
  if (rc != SQLITE_DONE) return store_.Failed();
  return {};
}

// Each query's texts are appended to the client's entry, joined by newlines; a client appears only
// when it has a person, a value or a Cards row. The map is cleared on any failure.
StoreResult CardStore::TextsByClient(std::unordered_map<int, std::string>& out) {
  out.clear();
  if (!Ready()) return NotReady();
  for (const char* sql : kAllTexts) {
    Statement st(store_.handle(), sql);
    if (!st.ok()) return store_.Failed();
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) {
      std::string& text = out[sqlite3_column_int(st.get(), 0)];
      if (!text.empty()) text += '\n';
      text += Column(st, 1);
    }
    if (rc != SQLITE_DONE) {
      out.clear();
      return store_.Failed();
    }
  }
  return {};
}

// The three texts in order: people by Position, values by Id, then the country.
StoreResult CardStore::TextOf(int recNum, std::string& out) {
  out.clear();
  if (!Ready()) return NotReady();
  for (const char* sql : kTextsOf) {
    Statement st(store_.handle(), sql);
    if (!st.ok()) return store_.Failed();
    st.Bind(1, static_cast<int64_t>(recNum));
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) {
      if (!out.empty()) out += '\n';
      out += Column(st, 1);
    }
    if (rc != SQLITE_DONE) {
      out.clear();
      return store_.Failed();
    }
  }
  return {};
}

// uids matches recNums one for one. A batch is begun only when a UID must actually be given and
// none is open, so reading UIDs that exist writes nothing.
StoreResult CardStore::EnsureUids(const std::vector<int>& recNums, std::vector<std::string>& uids) {
  uids.clear();
  if (!Ready()) return NotReady();
  sqlite3* db = store_.handle();
  Statement read(db, kUidOf);
  Statement give(db, kGiveUid);
  if (!read.ok() || !give.ok()) return store_.Failed();
  const bool own = !store_.InBatch();
  bool began = false;
  StoreResult result;
  for (int recNum : recNums) {
    read.Reset();
    read.Bind(1, static_cast<int64_t>(recNum));
    const int rc = read.Step();
    std::string uid = rc == SQLITE_ROW ? Column(read, 0) : std::string();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
      result = store_.Failed();
      break;
    }
    if (uid.empty()) {
      if (own && !began) {
        // Nothing has been begun yet, so there is nothing to roll back.
        if (store_.BeginBatch() != SQLITE_OK) return store_.Failed();
        began = true;
      }
      uid = NewUid();
      give.Reset();
      give.Bind(1, static_cast<int64_t>(recNum));
      give.Bind(2, uid);
      if (give.Step() != SQLITE_DONE) {
        result = store_.Failed();
        break;
      }
    }
    uids.push_back(std::move(uid));
  }
  // On failure the list is cleared, and a batch EnsureUids began is rolled back; one the caller
  // opened is left to the caller.
  if (!result.ok()) {
    uids.clear();
    if (began) static_cast<void>(store_.RollbackBatch());
    return result;
  }
  // A UID is no change the listeners need to hear of: nothing they show differs.
  if (began && store_.CommitBatch() != SQLITE_OK) {
    uids.clear();
    return store_.Failed();
  }
  return {};
}

StoreResult CardStore::FindUid(const std::string& uid, int& recNum) {
  // recNum stays 0 when neither a card nor a person has the UID.
  recNum = 0;
  if (!Ready()) return NotReady();
  Statement st(store_.handle(), kFindUid);
  if (!st.ok()) return store_.Failed();
  st.Bind(1, uid);
  const int rc = st.Step();
  if (rc == SQLITE_ROW) recNum = sqlite3_column_int(st.get(), 0);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return store_.Failed();
  return {};
}

#undef VT_CARD_COLUMNS
#undef VT_PERSON_COLUMNS
#undef VT_VALUE_COLUMNS

}  // namespace vt
