// Deleting 10,000 scattered clients of 100,000 from the main window (played on the headless
// toolkit: the selection, Delete, the question answered) and bringing them back with Undo
// Delete, beside the bare SQL of the same moves into the trash and back in one transaction
// each. The time of each is from the click to the window's list and selection being up to date.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/client_store.h"
#include "core/clock.h"
#include "gui/headless/headless_toolkit.h"
#include "msgbox/msgbox_form.h"
#include "shell/main_window.h"
#include "shell/program.h"
#include "support/store_access.h"

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

namespace {

constexpr int kClients = 100000;
constexpr int kEvery = 10;  // every tenth row of the list: 10,000 scattered clients

// Returns the seconds elapsed since from on the steady clock.
double Seconds(SteadyClock::time_point from) {
  return std::chrono::duration<double>(SteadyClock::now() - from).count();
}

// A program folder holding kClients clients.
const std::string& ProgramFolder() {
  // The lambda runs once, on the first call. It builds the folder, its Data store of kClients
  // clients and the ini, and later calls get the same path with its trailing slash.
  static const std::string folder = [] {
    std::string pattern = (fs::temp_directory_path() / "vt-bench-delete-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    const std::string dir = pattern + "/";
    fs::create_directories(dir + "Data");
    vt::ClientStore store;
    if (!store.Open(dir + "Data/Clients.db3")) std::abort();
    if (store.BeginBatch() != 0) std::abort();
    for (int i = 0; i < kClients; ++i) {
      vt::ClientRecord r;
      // Names are scrambled against insertion order. For example, i = 1 gives Client 7919 Ltd, and
      // i = 13 gives 102947 % 100000, so Client 2947 Ltd.
      r[vt::Field::Client] = "Client " + std::to_string((i * 7919) % kClients) + " Ltd";
      r[vt::Field::Contact] = "Contact " + std::to_string(i % 977);
      // The suffix stays within 1000..9999. For example, i = 300 gives 9300 % 9000 = 300, so
      // 555-1300.
      r[vt::Field::Phone] = "555-" + std::to_string(1000 + (i * 31) % 9000);
      r[vt::Field::City] = "Springfield";
      r[vt::Field::Action] = "Call back";
      // All inserts go through one batch, so the 100,000 rows are committed together at
      // CommitBatch.
      if (store.InsertQuietly(r) != 0) std::abort();
    }
    if (store.CommitBatch() != 0) std::abort();
    // The ini is written into the program folder before any Program opens it.
    std::FILE* ini = std::fopen((dir + "VT3.ini").c_str(), "w");
    std::fputs("[Update]\nLastCheck=9999999\n", ini);
    std::fclose(ini);
    return dir;
  }();
  return folder;
}

std::vector<int> ScatteredRows(int rows) {
  std::vector<int> out;
  // Starts at 5 and steps by 10, so 100,000 rows give positions 5, 15, … 99995, which is 10,000
  // entries.
  for (int r = kEvery / 2; r < rows; r += kEvery) out.push_back(r);
  return out;
}

void BM_DeleteAndUndoInMainWindow(benchmark::State& state) {
  vt::HeadlessToolkit tk;
  vt::FixedClock clock(vt::LocalTime{2026, 6, 15, 10, 30, 0});
  // One program and window serve every round. Startup is not timed, since each round's time is set
  // by hand.
  vt::Program program(tk, clock, vt::Services{}, ProgramFolder());
  double deleted = 0, undone = 0;
  tk.OnForm(vt::MainWindow::kForm, [&](vt::HeadlessToolkit& h) {
    const char* vt = vt::MainWindow::kForm;
    // The benchmark loop runs inside the main form's script, so every round works on the same
    // window and store. Each round's Undo Delete brings the list back to kClients rows for the
    // next one.
    for (auto _ : state) {
      const std::vector<int> rows = ScatteredRows(h.RowCount(vt, vt::MainWindow::kList));
      h.SelectRows(vt, vt::MainWindow::kList, rows);
      // The answer is registered before Delete is clicked, so the question is answered as soon as
      // it opens.
      h.OnForm(vt::MsgBox::kForm, [](vt::HeadlessToolkit& m) {
        m.Click(vt::MsgBox::kForm, vt::msgbox::kButtonBase + 1);  // "Yes, Delete Them"
      });
      auto start = SteadyClock::now();
      h.Click(vt, vt::MainWindow::kMenuDelete);
      // Pumping events here lets the list and selection updates finish before the clock is read.
      h.DoEvents();
      const double d = Seconds(start);
      // The list must have lost exactly the 10,000 selected rows; otherwise the run aborts.
      if (h.RowCount(vt, vt::MainWindow::kList) != kClients - static_cast<int>(rows.size()))
        std::abort();
      start = SteadyClock::now();
      h.Click(vt, vt::MainWindow::kMenuUndoDelete);
      h.DoEvents();
      const double u = Seconds(start);
      // After Undo Delete, the restored clients must all be selected again.
      if (h.SelectedCount(vt, vt::MainWindow::kList) != static_cast<int>(rows.size())) std::abort();
      deleted += d;
      undone += u;
      state.SetIterationTime(d + u);
    }
    // Closing the main form ends program.Run, which then checks for recorded failures.
    h.Close(vt);
  });
  program.Run();
  if (!tk.Failures().empty()) std::abort();
  state.counters["delete_ms"] = 1000 * deleted / static_cast<double>(state.iterations());
  state.counters["undo_ms"] = 1000 * undone / static_cast<double>(state.iterations());
}

// The same moves in bare SQL: the rows into the trash and out of the table, then back.
void BM_BareSqlDeleteAndUndo(benchmark::State& state) {
  // Works on a copy, so the window benchmark's store is never changed. overwrite_existing lets a
  // second run replace an earlier copy.
  const std::string copy = ProgramFolder() + "Data/Bare.db3";
  fs::copy_file(ProgramFolder() + "Data/Clients.db3", copy, fs::copy_options::overwrite_existing);
  vt::ClientStore store;
  if (!store.Open(copy)) std::abort();
  sqlite3* db = vt::test::StoreHandle(store);
  std::vector<int> recNums;
  store.ForEachListRow([&](const vt::ListRow& row) { recNums.push_back(row.recNum); });
  std::vector<int> chosen;
  // Takes every tenth of the row numbers in the order ForEachListRow gives them, which is 10,000
  // record numbers.
  for (int r : ScatteredRows(static_cast<int>(recNums.size()))) chosen.push_back(recNums[r]);
// The column list is shared by the four statements below and is undefined after the loop.
#define COLUMNS                                                                              \
  "Client, Address, City, State, Zip, Contact, Phone, Ext, Fax, Mobile, Gatekeeper, Email, " \
  "FollowFlag, FollowDate, Action, Notes"
  double deleted = 0, undone = 0;
  int64_t batch = 0;
  for (auto _ : state) {
    // A new batch number each round tags only this round's trash rows, so the undo below selects
    // just those.
    ++batch;
    auto start = SteadyClock::now();
    {
      // Each row is copied into DeletedClients before remove deletes it. The order matters,
      // because after the delete the SELECT would find nothing to copy.
      vt::Statement move(db, "INSERT INTO DeletedClients (Batch, DeletedAt, RecNum, " COLUMNS
                             ") SELECT ?1, 0, RecNum, " COLUMNS " FROM Clients WHERE RecNum = ?2");
      vt::Statement remove(db, "DELETE FROM Clients WHERE RecNum = ?");
      sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
      for (int recNum : chosen) {
        move.Bind(1, batch);
        move.Bind(2, static_cast<int64_t>(recNum));
        remove.Bind(1, static_cast<int64_t>(recNum));
        if (move.Step() != SQLITE_DONE || remove.Step() != SQLITE_DONE) std::abort();
        move.Reset();
        remove.Reset();
      }
      sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    const double d = Seconds(start);
    start = SteadyClock::now();
    {
      std::vector<int64_t> entries;
      // Collects the Ids of this round's trash rows, so each can be put back and dropped one by
      // one.
      vt::Statement list(db, "SELECT Id FROM DeletedClients WHERE Batch = ?");
      list.Bind(1, batch);
      while (list.Step() == SQLITE_ROW) entries.push_back(sqlite3_column_int64(list.get(), 0));
      // Rows return with their original RecNum, so the table ends as it started for the next
      // round.
      vt::Statement back(db, "INSERT INTO Clients (RecNum, " COLUMNS ") SELECT RecNum, " COLUMNS
                             " FROM DeletedClients WHERE Id = ?");
      vt::Statement drop(db, "DELETE FROM DeletedClients WHERE Id = ?");
      sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
      for (int64_t entry : entries) {
        back.Bind(1, entry);
        drop.Bind(1, entry);
        if (back.Step() != SQLITE_DONE || drop.Step() != SQLITE_DONE) std::abort();
        back.Reset();
        drop.Reset();
      }
      sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
      // Every chosen client must have had a trash entry to restore.
      if (entries.size() != chosen.size()) std::abort();
    }
    const double u = Seconds(start);
    deleted += d;
    undone += u;
    state.SetIterationTime(d + u);
  }
#undef COLUMNS
  state.counters["delete_ms"] = 1000 * deleted / static_cast<double>(state.iterations());
  state.counters["undo_ms"] = 1000 * undone / static_cast<double>(state.iterations());
}

BENCHMARK(BM_DeleteAndUndoInMainWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_BareSqlDeleteAndUndo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// Removes the shared folder after all benchmarks finish. If none of them touched it, this call
// builds it first.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::error_code ec;
  fs::remove_all(ProgramFolder(), ec);
  return 0;
}
