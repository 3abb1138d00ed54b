// Importing 100,000 vCards and 100,000 CSV rows (reading, converting, looking for duplicates
// and inserting), beside the plainest way to put the same rows into the store: one prepared
// insert inside one transaction; and 100,000 cards of clients with people and further
// properties beside the prepared inserts of the same rows, people and values.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "contacts_io/contact_import.h"
#include "contacts_io/csv_import.h"
#include "contacts_io/vcard.h"
#include "core/client_store.h"
#include "support/store_access.h"

namespace fs = std::filesystem;

namespace {

// Every client-count check below compares against this, or against kFirms, which is half of it.
constexpr int kClients = 100000;
// PhotoCard writes lines of this many 'A' characters.
constexpr std::size_t kFoldWidth = 74;  // octets of a folded line after its blank

// Only the name, address, contact and email change with i, so no two samples share a client name;
// Ext, Gatekeeper, follow-up and Action keep the ClientRecord defaults.
vt::ClientRecord Sample(int i) {
  vt::ClientRecord r;
  r[vt::Field::Client] = "Client " + std::to_string(i) + " Trading Co.";
  r[vt::Field::Address] = std::to_string(i) + " Main Street";
  r[vt::Field::City] = "Springfield";
  r[vt::Field::State] = "IL";
  r[vt::Field::Zip] = "62701";
  r[vt::Field::Contact] = "Contact Person " + std::to_string(i);
  r[vt::Field::Phone] = "555-0100";
  r[vt::Field::Fax] = "555-0101";
  r[vt::Field::Mobile] = "555-0102";
  r[vt::Field::Email] = "client" + std::to_string(i) + "@example.com";
  r[vt::Field::Notes] = "Met at the fair.";
  return r;
}

// Built once on first use and reserved up front; it is shared by the plain insert loop, the import
// of read records and CardOf's text.
const std::vector<vt::ClientRecord>& Records() {
  static const std::vector<vt::ClientRecord> records = [] {
    std::vector<vt::ClientRecord> v;
    v.reserve(kClients);
    for (int i = 1; i <= kClients; ++i) v.push_back(Sample(i));
    return v;
  }();
  return records;
}

// Every record as vCard 4.0 text in one string, built once, so writing the file is never part of a
// timed run.
const std::string& VCardText() {
  static const std::string text = [] {
    std::string t;
    for (const vt::ClientRecord& r : Records()) t += vt::WriteVCard(r, vt::VCardVersion::V4);
    return t;
  }();
  return text;
}

// Wraps the value in quotes without doubling any inner quote; the client names and notes it is
// used on contain none.
std::string CsvQuote(const std::string& s) { return "\"" + s + "\""; }

// The header line is rows[0] of the parsed table, which both CSV benchmarks pass to GuessMapping;
// the contact's name is split into First Name "Contact" and Last Name "Person i".
const std::string& CsvText() {
  static const std::string text = [] {
    std::string t =
        "Company,First Name,Last Name,Business Street,Business City,Business State,"
        "Business Postal Code,Business Phone,Business Fax,Mobile Phone,E-mail Address,Notes\r\n";
    for (int i = 1; i <= kClients; ++i) {
      const vt::ClientRecord r = Sample(i);
      // The unquoted fields (address, city, numbers, email) hold no commas, so quoting only the
      // name and notes keeps twelve columns per row.
      t += CsvQuote(r[vt::Field::Client]) + ",Contact,Person " + std::to_string(i) + "," +
           r[vt::Field::Address] + "," + r[vt::Field::City] + "," + r[vt::Field::State] + "," +
           r[vt::Field::Zip] + "," + r[vt::Field::Phone] + "," + r[vt::Field::Fax] + "," +
           r[vt::Field::Mobile] + "," + r[vt::Field::Email] + "," + CsvQuote(r[vt::Field::Notes]) +
           "\r\n";
    }
    return t;
  }();
  return text;
}

// A new empty store in a folder of its own, made and removed outside the timing.
class FreshStore {
 public:
  // Each instance gets its own mkdtemp folder, so no benchmark run sees rows from a previous one.
  FreshStore() {
    std::string tmpl = (fs::temp_directory_path() / "vt-bench-contacts-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    folder_ = tmpl;
    store_ = std::make_unique<vt::ClientStore>();
    if (!store_->Open((folder_ / "Clients.db3").string())) std::abort();
  }
  // The store is destroyed before its folder is deleted; the member is a unique_ptr so that this
  // order can be set by hand.
  ~FreshStore() {
    store_.reset();
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  // A copy would remove the same folder a second time.
  FreshStore(const FreshStore&) = delete;
  FreshStore& operator=(const FreshStore&) = delete;
  vt::ClientStore& store() { return *store_; }

 private:
  fs::path folder_;
  std::unique_ptr<vt::ClientStore> store_;
};

// A record skipped as a duplicate or not inserted leaves inserted below kClients, and the run is
// marked as failed.
void ImportAndCheck(benchmark::State& state, vt::ClientStore& store,
                    const vt::RecordList& records) {
  vt::ContactImportHooks hooks;
  hooks.progress = [](int, int) {};
  const vt::ContactImportResult r =
      vt::ImportContacts(store, records, vt::DuplicateChoice::Skip, hooks);
  if (r.inserted != kClients) state.SkipWithError("not every client was imported");
}

// The baseline: the raw SQLite handle, one BEGIN and COMMIT around everything, and one prepared
// statement whose parameters 1..kFieldCount take the record's values in field order.
void BM_PlainInsertLoop(benchmark::State& state) {
  const auto& records = Records();
  for (auto _ : state) {
    // Making and removing the store are paused out, so only the inserts and the commit are timed.
    state.PauseTiming();
    auto fresh = std::make_unique<FreshStore>();
    state.ResumeTiming();
    sqlite3* db = vt::test::StoreHandle(fresh->store());
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    vt::Statement st(db, "INSERT INTO Clients VALUES (NULL,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);");
    for (const vt::ClientRecord& r : records) {
      for (int k = 0; k < vt::kFieldCount; ++k) st.Bind(k + 1, r.values[static_cast<size_t>(k)]);
      if (st.Step() != SQLITE_DONE) state.SkipWithError("insert failed");
      // Reset lets the same statement run again with the next record's bindings.
      st.Reset();
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    state.PauseTiming();
    fresh.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PlainInsertLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

// The store side alone: the same records, already read, through the import (duplicate look-up,
// one transaction).
void BM_ImportReadRecords(benchmark::State& state) {
  // The copy into a RecordList happens once, before the loop, so it is not timed.
  const vt::RecordList records(Records());
  for (auto _ : state) {
    state.PauseTiming();
    auto fresh = std::make_unique<FreshStore>();
    state.ResumeTiming();
    ImportAndCheck(state, fresh->store(), records);
    state.PauseTiming();
    fresh.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ImportReadRecords)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportVCards(benchmark::State& state) {
  const std::string& text = VCardText();
  for (auto _ : state) {
    state.PauseTiming();
    auto fresh = std::make_unique<FreshStore>();
    state.ResumeTiming();
    // The list is on the heap so that freeing it can be moved into the paused section below.
    auto list = std::make_unique<vt::ContactList>(vt::ReadVCardContacts(text));
    ImportAndCheck(state, fresh->store(), list->records);
    // The wizard keeps what it read until it closes: freeing it is no part of the import.
    state.PauseTiming();
    list.reset();
    fresh.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ImportVCards)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportCsvRows(benchmark::State& state) {
  const std::string& text = CsvText();
  for (auto _ : state) {
    state.PauseTiming();
    auto fresh = std::make_unique<FreshStore>();
    state.ResumeTiming();
    // The table is kept on the heap as well, so its destruction is also left untimed.
    auto table = std::make_unique<vt::CsvTable>(vt::ReadCsv(text));
    // Columns are mapped from the header row, and each field is limited to the default
    // maxFieldBytes.
    auto list = std::make_unique<vt::ContactList>(vt::ContactsFromCsv(
        *table, vt::GuessMapping(table->rows[0]), true, vt::ContactLimits{}.maxFieldBytes));
    ImportAndCheck(state, fresh->store(), list->records);
    state.PauseTiming();
    list.reset();
    table.reset();
    fresh.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ImportCsvRows)->Unit(benchmark::kMillisecond)->Iterations(3);

// The reading alone (file bytes to clients), to tell it from the store's share above.
void BM_ReadVCards(benchmark::State& state) {
  const std::string& text = VCardText();
  for (auto _ : state) {
    // Here the list is freed inside the timed loop, at the end of each iteration, unlike in the
    // import benchmarks.
    const vt::ContactList list = vt::ReadVCardContacts(text);
    if (list.records.size() != kClients) state.SkipWithError("not every card was read");
  }
}
BENCHMARK(BM_ReadVCards)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadCsvRows(benchmark::State& state) {
  const std::string& text = CsvText();
  for (auto _ : state) {
    const vt::CsvTable table = vt::ReadCsv(text);
    const vt::ContactList list = vt::ContactsFromCsv(table, vt::GuessMapping(table.rows[0]), true,
                                                     vt::ContactLimits{}.maxFieldBytes);
    if (list.records.size() != kClients) state.SkipWithError("not every row was read");
  }
}
BENCHMARK(BM_ReadCsvRows)->Unit(benchmark::kMillisecond)->Iterations(3);

// Cards with people and further properties: each client of half as many as kClients goes out
// as its own card (name parts, title, birthday, two more numbers, a web site, two tags, a
// nickname and a property of another program) and one card of a second person at the firm,
// so the file holds kClients cards. The import joins each person to its client.
constexpr int kFirms = kClients / 2;

// One card per firm: the first person is marked main and the second has its own uid; kept holds
// raw CRLF-ended property lines, and the first tag cycles through twenty values by i % 20.
vt::ClientCard CardOf(int i) {
  vt::ClientCard card;
  card.uid = "firm-" + std::to_string(i);
  card.country = "USA";
  card.websites = {{"work", "https://client" + std::to_string(i) + ".example", ""}};
  card.tags = {"Tag " + std::to_string(i % 20), "Trade show"};
  card.kept = "NICKNAME:Firm " + std::to_string(i) + "\r\nX-OTHER-APP;X-PARAM=1:kept\r\n";
  vt::Person main;
  main.main = true;
  main.given = "Contact";
  main.family = "Person " + std::to_string(i);
  main.title = "Buyer";
  main.birthday = "1970-04-01";
  main.phones = {{"home", "555-0103", ""}, {"pager", "555-0104", ""}};
  vt::Person other;
  other.uid = "person-" + std::to_string(i);
  other.fullName = "Second Person " + std::to_string(i);
  other.given = "Second";
  other.family = "Person " + std::to_string(i);
  other.title = "Owner";
  other.department = "Sales";
  other.phones = {{"work", "555-0200", "12"}, {"mobile", "555-0201", ""}};
  other.emails = {{"work", "second" + std::to_string(i) + "@example.com", ""}};
  card.people = {main, other};
  return card;
}

// Firms 1..kFirms written with their cards; each writes two vCards, giving kClients in the text,
// built once.
const std::string& PeopleCardsText() {
  static const std::string text = [] {
    std::string t;
    for (int i = 1; i <= kFirms; ++i)
      t += vt::WriteVCard(Sample(i), vt::VCardVersion::V4, CardOf(i));
    return t;
  }();
  return text;
}

// The anchor for them: the same rows, people and values put into the tables with one prepared
// insert each, inside one transaction.
void BM_PlainInsertLoopWithPeople(benchmark::State& state) {
  // The records and cards are built before the loop, so the timing holds only the inserts.
  std::vector<vt::ClientRecord> records;
  std::vector<vt::ClientCard> cards;
  for (int i = 1; i <= kFirms; ++i) {
    records.push_back(Sample(i));
    cards.push_back(CardOf(i));
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto fresh = std::make_unique<FreshStore>();
    state.ResumeTiming();
    sqlite3* db = vt::test::StoreHandle(fresh->store());
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    vt::Statement client(db, "INSERT INTO Clients VALUES (NULL,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);");
    // One Cards row per client, keyed by the client's RecNum.
    vt::Statement head(db, "INSERT INTO Cards (RecNum, Uid, Country, Kept) VALUES (?,?,?,?)");
    vt::Statement person(db,
                         "INSERT INTO People (RecNum, Position, Main, Uid, FullName, Family, "
                         "Given, Title, Department, Birthday) VALUES (?,?,?,?,?,?,?,?,?,?)");
    vt::Statement value(db,
                        "INSERT INTO CardValues (RecNum, Person, Kind, Label, Value, Ext) "
                        "VALUES (?,?,?,?,?,?)");
    // Person 0 marks values of the client itself (url, tag); the people's own values use their
    // position, which starts at 1.
    auto addValue = [&](int64_t recNum, int64_t who, const char* kind, const vt::LabeledValue& v) {
      value.Bind(1, recNum);
      value.Bind(2, who);
      value.Bind(3, std::string(kind));
      value.Bind(4, v.label);
      value.Bind(5, v.value);
      value.Bind(6, v.ext);
      if (value.Step() != SQLITE_DONE) state.SkipWithError("insert failed");
      value.Reset();
    };
    for (std::size_t c = 0; c < records.size(); ++c) {
      for (int k = 0; k < vt::kFieldCount; ++k)
        client.Bind(k + 1, records[c].values[static_cast<size_t>(k)]);
      if (client.Step() != SQLITE_DONE) state.SkipWithError("insert failed");
      client.Reset();
      // The RecNum of the client just inserted, which every card, person and value row of that
      // client refers to.
      const int64_t recNum = sqlite3_last_insert_rowid(db);
      const vt::ClientCard& card = cards[c];
      head.Bind(1, recNum);
      head.Bind(2, card.uid);
      head.Bind(3, card.country);
      head.Bind(4, card.kept);
      if (head.Step() != SQLITE_DONE) state.SkipWithError("insert failed");
      head.Reset();
      for (const vt::LabeledValue& w : card.websites) addValue(recNum, 0, "url", w);
      // A tag is stored as a value with empty label and ext.
      for (const std::string& t : card.tags) addValue(recNum, 0, "tag", {"", t, ""});
      int64_t position = 0;
      for (const vt::Person& p : card.people) {
        ++position;
        person.Bind(1, recNum);
        person.Bind(2, position);
        person.Bind(3, static_cast<int64_t>(p.main ? 1 : 0));
        person.Bind(4, p.uid);
        person.Bind(5, p.fullName);
        person.Bind(6, p.family);
        person.Bind(7, p.given);
        person.Bind(8, p.title);
        person.Bind(9, p.department);
        person.Bind(10, p.birthday);
        if (person.Step() != SQLITE_DONE) state.SkipWithError("insert failed");
        person.Reset();
        for (const vt::LabeledValue& v : p.phones) addValue(recNum, position, "tel", v);
        for (const vt::LabeledValue& v : p.emails) addValue(recNum, position, "email", v);
      }
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    state.PauseTiming();
    fresh.reset();
    state.ResumeTiming();
  }
  // Counts the vCards the file holds (two per firm), the same figure the import benchmark reports.
  state.counters["cards"] = kClients;
}
BENCHMARK(BM_PlainInsertLoopWithPeople)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportVCardsWithPeople(benchmark::State& state) {
  const std::string& text = PeopleCardsText();
  for (auto _ : state) {
    state.PauseTiming();
    auto fresh = std::make_unique<FreshStore>();
    state.ResumeTiming();
    auto list = std::make_unique<vt::ContactList>(vt::ReadVCardContacts(text));
    vt::ContactImportHooks hooks;
    hooks.progress = [](int, int) {};
    const vt::ContactImportResult r = vt::ImportContacts(
        fresh->store(), list->records, vt::DuplicateChoice::Skip, hooks, list->cards);
    // Each firm must give one inserted client and one joined person, the second card being
    // attached to its client rather than inserted.
    if (r.inserted != kFirms || r.joined != kFirms)
      state.SkipWithError("not every client and person was imported");
    state.PauseTiming();
    list.reset();
    fresh.reset();
    state.ResumeTiming();
  }
  state.counters["cards"] = kClients;
}
BENCHMARK(BM_ImportVCardsWithPeople)->Unit(benchmark::kMillisecond)->Iterations(3);

// One card with a 600 KB photo folded into 76-octet lines (3.0) or run on in 2.1's unindented
// base64 lines, beside 600 KB of small cards: unfolding is linear in the file, so the photo
// card reads no slower than the same bytes of small cards.
constexpr std::size_t kPhotoBytes = 600u << 10;

std::string PhotoCard(bool v21) {
  std::string t =
      v21 ? "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Photo Person\r\nPHOTO;JPEG;ENCODING=BASE64:"
          : "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Photo Person\r\nPHOTO;ENCODING=b;TYPE=JPEG:";
  const std::string piece(kFoldWidth, 'A');
  while (t.size() < kPhotoBytes) t += piece + (v21 ? "\r\n" : "\r\n ");
  // A 2.1 base64 value ends at an empty line; the 3.0 text instead ends with one more 'A' on the
  // last continuation line.
  t += v21 ? "\r\n\r\nEND:VCARD\r\n" : "A\r\nEND:VCARD\r\n";
  return t;
}

// Whole cards are added until the text reaches kPhotoBytes, so it can pass that size by up to one
// card.
const std::string& SmallCards() {
  static const std::string text = [] {
    std::string t;
    for (int i = 1; t.size() < kPhotoBytes; ++i)
      t += vt::WriteVCard(Sample(i), vt::VCardVersion::V4);
    return t;
  }();
  return text;
}

void BM_ReadPhotoCard(benchmark::State& state) {
  // Arg 0 builds the 3.0 card, Arg 1 the 2.1 card.
  const std::string text = PhotoCard(state.range(0) != 0);
  for (auto _ : state) {
    const vt::ContactList list = vt::ReadVCardContacts(text);
    if (list.records.size() != 1) state.SkipWithError("the card was not read");
  }
  // Bytes per second lets the photo card be compared with the small cards of nearly the same size.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadPhotoCard)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ReadSmallCardsOfPhotoSize(benchmark::State& state) {
  const std::string& text = SmallCards();
  for (auto _ : state) {
    const vt::ContactList list = vt::ReadVCardContacts(text);
    // Only emptiness is checked, since the number of cards depends on the size of each.
    if (list.records.empty()) state.SkipWithError("no card was read");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadSmallCardsOfPhotoSize)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
