// The sync against a local Radicale: the first sync of n clients beside a plain client PUTting
// the same cards one after another (the anchor), and a run when nothing changed beside the
// server's own answer to the one question such a run asks (what changed since the token). The
// counter "longest_handover_ms" is the longest piece of work the sync handed to the store's
// thread (the window's), which the window waits for.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "contacts_io/vcard.h"
#include "core/card_store.h"
#include "core/clock.h"
#include "core/sync_store.h"
#include "support/radicale_server.h"
#include "support/temp_folder.h"
#include "sync/collection.h"
#include "sync/sync_engine.h"

namespace {

using Steady = std::chrono::steady_clock;
constexpr const char* kUser = "bench";
constexpr const char* kPassword = "bench-pw";

vt::test::RadicaleServer& Server() {
  static vt::test::RadicaleServer server(vt::test::RadicaleServer::Users{{kUser, kPassword}});
  return server;
}

vt::dav::Client& Plain() {
  static vt::dav::Client client({kUser, kPassword}, vt::dav::ConnectionPolicy());
  return client;
}

std::string NewBook() {
  static int number = 0;
  const vt::dav::CreateResult made = vt::dav::CreateCollection(
      Plain(), Server().url() + kUser + "/", "bench " + std::to_string(++number),
      vt::dav::CollectionKind::AddressBook);
  if (!made.error.empty()) std::abort();
  return made.url;
}

vt::ClientRecord Client(int i) {
  vt::ClientRecord r;
  r[vt::Field::Client] = "Client " + std::to_string(i) + " Ltd";
  r[vt::Field::Contact] = "Contact " + std::to_string(i % 977);
  r[vt::Field::Phone] = "555-" + std::to_string(1000 + (i * 31) % 9000);
  r[vt::Field::Email] = "c" + std::to_string(i) + "@example.com";
  r[vt::Field::City] = "Springfield";
  r[vt::Field::Notes] = "Met at the fair.";
  return r;
}

// A store of n clients, each with its UID.
struct Filled {
  vt::test::TempFolder dir;
  vt::ClientStore store;
  explicit Filled(int n) {
    if (!store.Open(dir.File("Clients.db3"))) std::abort();
    if (store.BeginBatch() != 0) std::abort();
    std::vector<int> recNums;
    for (int i = 0; i < n; ++i) {
      int recNum = 0;
      if (store.InsertQuietly(Client(i), &recNum) != 0) std::abort();
      recNums.push_back(recNum);
    }
    if (store.CommitBatch() != 0) std::abort();
    vt::CardStore cards(store);
    std::vector<std::string> uids;
    if (!cards.EnsureUids(recNums, uids)) std::abort();
  }
};

struct Timed {
  double longest = 0;
  vt::sync::StoreThread Thread() {
    return [this](const std::function<void()>& task) {
      const auto from = Steady::now();
      task();
      longest = std::max(longest,
                         std::chrono::duration<double, std::milli>(Steady::now() - from).count());
      return true;
    };
  }
};

void BM_FirstSync(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  vt::FixedClock clock;
  double longest = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Filled filled(n);
    const std::string book = NewBook();
    vt::SyncStore(filled.store).AddCollection(book, true).ok();
    vt::dav::Client client({kUser, kPassword}, vt::dav::ConnectionPolicy());
    Timed timed;
    vt::sync::Engine engine(filled.store, clock, client, {book, ""}, timed.Thread());
    ::sync();  // the store just written reaches the disk before the timing, not during it
    state.ResumeTiming();
    const vt::sync::Outcome out = engine.Run();
    if (!out.error.empty() || out.sent != n) state.SkipWithError(out.error.c_str());
    longest = std::max(longest, timed.longest);
  }
  state.counters["longest_handover_ms"] = longest;
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_PlainPutLoop(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<std::string> cards;
  for (int i = 0; i < n; ++i) {
    vt::ClientCard card;
    card.uid = vt::NewUid();
    cards.push_back(vt::WriteVCard(Client(i), vt::VCardVersion::V3, card));
  }
  for (auto _ : state) {
    state.PauseTiming();
    const std::string book = NewBook();
    state.ResumeTiming();
    for (int i = 0; i < n; ++i) {
      const vt::dav::Response r =
          Plain().Put(book + "c" + std::to_string(i) + ".vcf", cards[static_cast<std::size_t>(i)],
                      "text/vcard; charset=utf-8", "");
      if (!r.Ok()) state.SkipWithError("a PUT failed");
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_IdleSync(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  vt::FixedClock clock;
  Filled filled(n);
  const std::string book = NewBook();
  vt::SyncStore(filled.store).AddCollection(book, true).ok();
  vt::dav::Client client({kUser, kPassword}, vt::dav::ConnectionPolicy());
  Timed timed;
  vt::sync::Engine engine(filled.store, clock, client, {book, ""}, timed.Thread());
  if (!engine.Run().error.empty()) std::abort();
  for (auto _ : state) {
    const vt::sync::Outcome out = engine.Run();
    if (!out.error.empty() || out.sent + out.received != 0) state.SkipWithError("not idle");
  }
}

// The server's own time for what an idle run asks: the changes since the token.
void BM_ServerAnswer(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string book = NewBook();
  for (int i = 0; i < n; ++i) {
    vt::ClientCard card;
    card.uid = vt::NewUid();
    Plain().Put(book + "c" + std::to_string(i) + ".vcf",
                vt::WriteVCard(Client(i), vt::VCardVersion::V3, card), "text/vcard; charset=utf-8",
                "");
  }
  const vt::dav::Changes first =
      vt::dav::FetchChanges(Plain(), book, vt::dav::CollectionKind::AddressBook, "", {});
  for (auto _ : state) {
    const vt::dav::Changes none = vt::dav::FetchChanges(
        Plain(), book, vt::dav::CollectionKind::AddressBook, first.newToken, {});
    if (!none.error.empty() || !none.changed.empty()) state.SkipWithError("not idle");
  }
}

// 1,000 by default; --benchmark_filter with /10000 for the full figure.
BENCHMARK(BM_PlainPutLoop)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstSync)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServerAnswer)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleSync)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
