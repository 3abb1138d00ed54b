// Client store speed at 100,000 clients: the main list's query, and inserts through the
// prepared insert inside one transaction (the import) and one at a time (the contact form).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/client_store.h"

namespace {

class Scratch {
 public:
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vt-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string File(const std::string& name) const { return dir_ + "/" + name; }

 private:
  std::string dir_;
};

vt::ClientRecord Client(int i) {
  vt::ClientRecord r;
  // Names out of order, so that the list query really has to sort.
  const int k = static_cast<int>((static_cast<long long>(i) * 7919) % 1000003);
  r[vt::Field::Client] = "Client " + std::to_string(k) + " Ltd";
  r[vt::Field::Address] = std::to_string(i) + " Main Street";
  r[vt::Field::City] = "Springfield";
  r[vt::Field::State] = "IL";
  r[vt::Field::Zip] = "62701";
  r[vt::Field::Contact] = "Pat O'Brien";
  r[vt::Field::Phone] = "555-0100";
  r[vt::Field::Ext] = "12";
  r[vt::Field::Fax] = "555-0101";
  r[vt::Field::Mobile] = "555-0102";
  r[vt::Field::Gatekeeper] = "Sam";
  r[vt::Field::Email] = "pat@example.com";
  r[vt::Field::FollowFlag] = i % 3 == 0 ? "1" : "0";
  r[vt::Field::FollowDate] = i % 3 == 0 ? std::to_string(2454889 + i % 400) : "";
  r[vt::Field::Action] = "Call back";
  r[vt::Field::Notes] = "Met at the trade show.\r\nWants a quote for spring.";
  return r;
}

void Fill(vt::ClientStore& store, int count) {
  if (store.BeginBatch() != 0) std::abort();
  for (int i = 0; i < count; ++i) {
    if (store.InsertQuietly(Client(i)) != 0) std::abort();
  }
  if (store.CommitBatch() != 0) std::abort();
}

void BM_ListQuery(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Scratch scratch;
  vt::ClientStore store;
  if (!store.Open(scratch.File("Clients.db3"))) std::abort();
  Fill(store, count);
  for (auto _ : state) {
    int64_t rows = 0;
    store.ForEachListRow([&](const vt::ListRow& row) {
      benchmark::DoNotOptimize(row.client.data());
      ++rows;
    });
    if (rows != count) state.SkipWithError("wrong row count");
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ListQuery)->Arg(100000)->Unit(benchmark::kMillisecond);

// The import's way: one prepared insert, all rows in one transaction.
void BM_InsertOneTransaction(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    Scratch scratch;
    vt::ClientStore store;
    if (!store.Open(scratch.File("Clients.db3"))) std::abort();
    state.ResumeTiming();
    Fill(store, count);
    state.PauseTiming();
    store.Close();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_InsertOneTransaction)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// One save at a time, each its own transaction with its own flush to disk. Fewer rows: at
// 100,000 this would take minutes; the figure per row is what matters.
void BM_InsertAutocommit(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    Scratch scratch;
    vt::ClientStore store;
    if (!store.Open(scratch.File("Clients.db3"))) std::abort();
    state.ResumeTiming();
    for (int i = 0; i < count; ++i) {
      if (!store.SaveClient(Client(i), false, 0).saved) std::abort();
    }
    state.PauseTiming();
    store.Close();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_InsertAutocommit)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
