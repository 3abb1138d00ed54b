// The agenda at 100,000 clients (a third of them with a follow-up, spread over 400 days): the
// month view from the query to the drawn grid beside the bare SQL of its query, and a follow-up
// moved to another day (the date and its history line, committed) beside the bare SQL of the
// same update and insert.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <QApplication>
#include <QImage>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "agenda/agenda.h"
#include "core/activity_store.h"
#include "core/client_store.h"
#include "core/day_serial.h"
#include "gui/qt/qt_charts.h"
#include "support/store_access.h"

namespace {

constexpr int kClients = 100000;
constexpr int kSpreadDays = 400;
constexpr int kGridWidth = 880, kGridHeight = 528;
const int kFirstDay = vt::DayToSerial(1, 1, 2026);
const int kToday = vt::DayToSerial(6, 15, 2026);

struct Fixture {
  Fixture() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vt-agenda-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    dir = pattern;
    if (!store.Open(dir + "/Clients.db3")) std::abort();
    if (store.BeginBatch() != 0) std::abort();
    for (int i = 0; i < kClients; ++i) {
      vt::ClientRecord r;
      r[vt::Field::Client] = "Client " + std::to_string((i * 7919) % kClients) + " Ltd";
      r[vt::Field::FollowFlag] = i % 3 == 0 ? "1" : "0";
      r[vt::Field::FollowDate] = std::to_string(kFirstDay + i % kSpreadDays);
      r[vt::Field::Action] = "Call back";
      if (store.InsertQuietly(r) != 0) std::abort();
    }
    if (store.CommitBatch() != 0) std::abort();
  }
  ~Fixture() {
    store.Close();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string dir;
  vt::ClientStore store;
  vt::FixedClock clock{{2026, 6, 15, 9, 0, 0}};
  vt::ActivityStore history{store, clock};
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

// The month view: the range's follow-ups in one query, the days' cells, the grid drawn.
void BM_MonthView(benchmark::State& state) {
  Fixture& f = Shared();
  vt::qtk::DayGridWidget grid(nullptr, [](int) { return QColor(); });
  grid.resize(kGridWidth, kGridHeight);
  QImage picture(kGridWidth, kGridHeight, QImage::Format_RGB32);
  size_t shown = 0;
  for (auto _ : state) {
    const std::vector<int> days = vt::agenda::GridDays(vt::agenda::View::Month, kToday, 0);
    std::vector<vt::FollowUpEntry> entries;
    if (!vt::agenda::LoadEntries(f.store, days.front(), days.back(), entries)) std::abort();
    const std::vector<vt::agenda::DayCell> cells =
        vt::agenda::BuildCells(days, 6, entries, kToday, vt::agenda::kMonthItems);
    std::vector<vt::GridCell> shownCells;
    for (const vt::agenda::DayCell& d : cells) {
      vt::GridCell g;
      g.heading = d.Heading();
      for (const auto& item : d.shown) g.items.push_back({item.Text(), item.recNum});
      g.more = d.MoreText();
      g.accessibleName = d.AccessibleName();
      shownCells.push_back(std::move(g));
    }
    grid.SetCells({"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}, shownCells);
    grid.render(&picture);
    shown = entries.size();
  }
  state.counters["follow-ups"] = static_cast<double>(shown);
}
BENCHMARK(BM_MonthView)->Unit(benchmark::kMillisecond);

// The anchor: the range's rows in bare SQL, read.
void BM_MonthViewBareSql(benchmark::State& state) {
  Fixture& f = Shared();
  sqlite3* db = vt::test::StoreHandle(f.store);
  const std::vector<int> days = vt::agenda::GridDays(vt::agenda::View::Month, kToday, 0);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT RecNum, FollowDate, Client, Action FROM Clients WHERE FollowFlag = "
                     "'1' AND FollowDate BETWEEN ? AND ?",
                     -1, &st, nullptr);
  for (auto _ : state) {
    sqlite3_bind_int(st, 1, days.front());
    sqlite3_bind_int(st, 2, days.back());
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      benchmark::DoNotOptimize(sqlite3_column_text(st, 2));
      ++rows;
    }
    sqlite3_reset(st);
    benchmark::DoNotOptimize(rows);
  }
  sqlite3_finalize(st);
}
BENCHMARK(BM_MonthViewBareSql)->Unit(benchmark::kMillisecond);

// A drag's commit: the date moved and its history line written in one transaction.
void BM_MoveFollowUp(benchmark::State& state) {
  Fixture& f = Shared();
  int day = kToday;
  for (auto _ : state) {
    day = day == kToday ? kToday + 1 : kToday;
    if (!f.history.MoveFollowUp(1, day).ok()) std::abort();
  }
}
BENCHMARK(BM_MoveFollowUp)->Unit(benchmark::kMillisecond);

// The anchor: the same update and insert in bare SQL, one transaction.
void BM_MoveFollowUpBareSql(benchmark::State& state) {
  Fixture& f = Shared();
  sqlite3* db = vt::test::StoreHandle(f.store);
  int day = kToday;
  for (auto _ : state) {
    day = day == kToday ? kToday + 1 : kToday;
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    const std::string sql =
        "UPDATE Clients SET FollowDate = '" + std::to_string(day) +
        "' WHERE RecNum = 4; INSERT INTO Activities (RecNum, At, Kind, Text) VALUES (4, 0, "
        "'followup', 'moved')";
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
}
BENCHMARK(BM_MoveFollowUpBareSql)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
