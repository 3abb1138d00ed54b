// Importing 100,000 clients of the previous version, beside the plainest way to put the
// same rows into the store: one prepared insert inside one transaction.
//
// The argument is how often a client has a notes file (0 = never, 10 = every tenth).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/client_store.h"
#include "legacy/legacy_import.h"
#include "legacy/legacy_reader.h"
#include "support/store_access.h"

namespace fs = std::filesystem;

namespace {

constexpr int kClients = 100000;

// Overwrites exactly text.size() bytes from offset, so the record keeps its length. The rest of
// the field keeps the spaces the record was filled with, as long as the text ends before the next
// field's offset.
void Put(std::string& rec, std::size_t offset, const std::string& text) {
  rec.replace(offset, text.size(), text);
}

// Writes v as four bytes, lowest first. For example, 258 becomes 02 01 00 00, and -1 becomes four
// 0xFF bytes through the unsigned cast.
void PutInt(std::string& rec, std::size_t offset, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (int b = 0; b < 4; ++b) rec[offset + b] = static_cast<char>((u >> (8 * b)) & 0xFF);
}

// A folder with Clients.dat of kClients clients and their notes files, made once per setting.
class OldData {
 public:
  explicit OldData(int notesEvery) {
    // mkdtemp fills in the trailing XXXXXX in place, which is why the pattern is a writable
    // std::string. If it fails the run aborts, since no data can be built without the folder.
    std::string tmpl = (fs::temp_directory_path() / "vt-bench-legacy-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    folder_ = tmpl;
    // Clients are appended after this zeroed record, so client i starts i records into the file
    // and LegacyClients() is indexed from 1 below.
    std::string bytes(vt::LegacyClientRecord::kSize, '\0');  // record 0
    for (int i = 1; i <= kClients; ++i) {
      std::string rec(vt::LegacyClientRecord::kSize, ' ');
      Put(rec, 0, "Client " + std::to_string(i) + " Trading Co.");
      Put(rec, 50, std::to_string(i) + " Main Street");
      Put(rec, 100, "Springfield");
      Put(rec, 130, "IL");
      Put(rec, 132, "62701");
      Put(rec, 142, "Contact " + std::to_string(i));
      Put(rec, 172, "555-0100");
      Put(rec, 184, "12");
      Put(rec, 188, "555-0101");
      Put(rec, 200, "555-0102");
      Put(rec, 212, "Gate Keeper");
      Put(rec, 242, "client" + std::to_string(i) + "@example.com");
      PutInt(rec, 302, i % 2);
      PutInt(rec, 306, 730485 + i % 5000);
      Put(rec, 310, "Call back about the offer");
      // The notesEvery > 0 test runs first, so i % 0 is never evaluated. With 10, clients 10, 20,
      // … 100000 get notes, which is 10,000 files.
      const bool notes = notesEvery > 0 && i % notesEvery == 0;
      // The client's number goes here, the same number NotesFileName gets below. The next field is
      // 1 exactly when that notes file is written.
      PutInt(rec, 340, i);
      PutInt(rec, 344, notes ? 1 : 0);
      bytes += rec;
      if (notes) {
        // The temporary stream closes at the end of this statement, so each notes file is complete
        // before the next client is built.
        std::ofstream(folder_ / vt::NotesFileName(i), std::ios::binary)
            << "Met at the fair.\r\nWants a quote for " << i << " units.\r\n";
      }
    }
    std::ofstream(ClientsPath(), std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // Removal errors land in ec instead of being thrown from the destructor, which runs when the
  // static map in DataFor is destroyed at exit.
  ~OldData() {
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  std::string ClientsPath() const { return (folder_ / "Clients.dat").string(); }
  fs::path DbPath() const { return folder_ / "store" / "Clients.db3"; }

 private:
  fs::path folder_;
};

// Keeps one OldData per argument for the life of the program. The 100,000 records are built once
// per setting and shared by both benchmarks given that argument. The first call builds them before
// any timing starts.
OldData& DataFor(int notesEvery) {
  static std::map<int, std::unique_ptr<OldData>> made;
  auto& slot = made[notesEvery];
  if (!slot) slot = std::make_unique<OldData>(notesEvery);
  return *slot;
}

// A fresh, empty store for each round.
std::unique_ptr<vt::ClientStore> FreshStore(const OldData& data) {
  std::error_code ec;
  // Removing and recreating the store folder before Open makes each round start from an empty
  // database. ec absorbs the first round, when the folder is not there yet.
  fs::remove_all(data.DbPath().parent_path(), ec);
  fs::create_directories(data.DbPath().parent_path());
  auto store = std::make_unique<vt::ClientStore>();
  if (!store->Open(data.DbPath().string())) std::abort();
  return store;
}

void BM_ImportLegacyClients(benchmark::State& state) {
  OldData& data = DataFor(static_cast<int>(state.range(0)));
  vt::LegacyReader reader;
  // The file is read once, before the loop, so rounds time only the import. Any count other than
  // kClients aborts rather than timing a partial run.
  if (reader.ReadLegacyClients(data.ClientsPath()) != kClients) std::abort();
  for (auto _ : state) {
    state.PauseTiming();
    auto store = FreshStore(data);
    state.ResumeTiming();
    vt::LegacyImportHooks hooks;  // the default pace: a report every 50 ms
    int reports = 0;
    // Each progress report bumps reports. DoNotOptimize below keeps the counter live, so the
    // hook's cost stays in the measurement.
    hooks.record = [&](int, int) { ++reports; };
    const auto result = vt::ImportLegacyClients(reader, *store, hooks);
    if (result.inserted != kClients) std::abort();
    benchmark::DoNotOptimize(reports);
    state.PauseTiming();
    store.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kClients);
}

void BM_PlainPreparedInsertLoop(benchmark::State& state) {
  OldData& data = DataFor(static_cast<int>(state.range(0)));
  vt::LegacyReader reader;
  if (reader.ReadLegacyClients(data.ClientsPath()) != kClients) std::abort();
  // The same rows as the import writes, converted beforehand (notes files read too).
  std::vector<vt::ClientRecord> rows;
  rows.reserve(kClients);
  const std::string folder = fs::path(data.ClientsPath()).parent_path().string();
  for (int i = 1; i <= kClients; ++i) {
    rows.push_back(vt::ConvertLegacyRecord(reader, reader.LegacyClients()[i], folder));
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto store = FreshStore(data);
    state.ResumeTiming();
    sqlite3* db = vt::test::StoreHandle(*store);
    // The first column gets NULL and the sixteen placeholders take the record's values. Preparing
    // the statement falls inside the timed part.
    vt::Statement insert(db, "INSERT INTO Clients VALUES (NULL,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);");
    // A single BEGIN/COMMIT around all 100,000 inserts makes SQLite commit once instead of once
    // per row.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const auto& rec : rows) {
      // SQLite parameters count from 1, so field f goes to parameter f + 1. Every parameter is
      // rebound for each row, so nothing carries over after Reset.
      for (int f = 0; f < vt::kFieldCount; ++f) insert.Bind(f + 1, rec.values[f]);
      if (insert.Step() != SQLITE_DONE) std::abort();
      insert.Reset();
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    state.PauseTiming();
    // The insert is replaced by an empty Statement before the store is reset, so it is let go
    // while its connection is still open.
    insert = vt::Statement();
    store.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kClients);
}

void BM_ReadLegacyClients(benchmark::State& state) {
  OldData& data = DataFor(0);
  vt::LegacyReader reader;
  // Uses the setting without notes files and times only the parsing of Clients.dat, the step the
  // other benchmarks do outside their timing.
  for (auto _ : state) benchmark::DoNotOptimize(reader.ReadLegacyClients(data.ClientsPath()));
  state.SetItemsProcessed(state.iterations() * kClients);
}

// Arg 0 and 10 pick the folders DataFor builds; five fixed iterations keep the 100,000-row rounds
// few.
BENCHMARK(BM_ImportLegacyClients)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlainPreparedInsertLoop)
    ->Arg(0)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_ReadLegacyClients)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
