// The main window at 100,000 clients on the Qt toolkit (offscreen), side by side with the bare
// list query: stepping the query in-process and with the sqlite3 command-line tool, refilling
// the list (query to painted list; also with 300,000 people at the clients), sorting a column
// from a header click, and a whole start of the program until its filled window is on the
// screen and idle.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/client_store.h"
#include "core/launch.h"
#include "gui/qt/qt_toolkit.h"
#include "shell/main_window.h"
#include "shell/program.h"
#include "support/store_access.h"

namespace {

constexpr int kClients = 100000;

constexpr int kPeoplePerClient = 3;

// Three people at each client, with a title, a number and an e-mail address each, and a tag:
// written with plain inserts, which is quicker to set up than the store's own saving.
void AddPeople(vt::ClientStore& store) {
  sqlite3* db = vt::test::StoreHandle(store);
  vt::Statement person(db,
                       "INSERT INTO People (RecNum, Position, Uid, FullName, Title) "
                       "VALUES (?,?,?,?,?)");
  vt::Statement value(db,
                      "INSERT INTO CardValues (RecNum, Person, Kind, Label, Value) "
                      "VALUES (?,?,?,?,?)");
  auto add = [&](int64_t recNum, int64_t who, const char* kind, const std::string& text) {
    value.Bind(1, recNum);
    value.Bind(2, who);
    value.Bind(3, std::string(kind));
    value.Bind(4, std::string("work"));
    value.Bind(5, text);
    if (value.Step() != SQLITE_DONE) std::abort();
    value.Reset();
  };
  for (int64_t recNum = 1; recNum <= kClients; ++recNum) {
    for (int64_t k = 1; k <= kPeoplePerClient; ++k) {
      const std::string name = "Person " + std::to_string(recNum * kPeoplePerClient + k);
      person.Bind(1, recNum);
      person.Bind(2, k);
      person.Bind(3, "uid-" + std::to_string(recNum) + "-" + std::to_string(k));
      person.Bind(4, name);
      person.Bind(5, std::string("Buyer"));
      if (person.Step() != SQLITE_DONE) std::abort();
      person.Reset();
      add(recNum, k, "tel", "555-" + std::to_string(1000 + k));
      add(recNum, k, "email", "p" + std::to_string(recNum * kPeoplePerClient + k) + "@example.com");
    }
    add(recNum, 0, "tag", "Tag " + std::to_string(recNum % 20));
  }
}

bool madeFolder[2] = {false, false};

// A program folder holding a Clients.db3 of 100,000 clients, a tenth of them past due; with
// people, kPeoplePerClient people at each of them.
const std::string& ProgramFolder(bool withPeople = false) {
  static std::string folders[2];
  std::string& folder = folders[withPeople ? 1 : 0];
  if (!folder.empty()) return folder;
  folder = [&] {
    std::string pattern = (std::filesystem::temp_directory_path() / "vt-mainlist-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    std::string dir = pattern + "/";
    std::filesystem::create_directories(dir + "Data");
    vt::ClientStore store;
    if (!store.Open(dir + "Data/Clients.db3")) std::abort();
    if (store.BeginBatch() != 0) std::abort();
    for (int i = 0; i < kClients; ++i) {
      vt::ClientRecord r;
      r[vt::Field::Client] = "Client " + std::to_string((i * 7919) % kClients) + " Ltd";
      r[vt::Field::Contact] = "Contact " + std::to_string(i % 977);
      r[vt::Field::Phone] = "555-" + std::to_string(1000 + (i * 31) % 9000);
      r[vt::Field::Ext] = std::to_string(i % 100);
      r[vt::Field::Gatekeeper] = "Keeper " + std::to_string(i % 53);
      r[vt::Field::FollowFlag] = "1";
      r[vt::Field::FollowDate] = std::to_string(2461000 + (i % 10 == 0 ? -30 : 30));
      if (store.InsertQuietly(r) != 0) std::abort();
    }
    if (withPeople) AddPeople(store);
    if (store.CommitBatch() != 0) std::abort();
    store.Close();
    // The automatic update check stays out of the measurements.
    std::FILE* ini = std::fopen((dir + "VT3.ini").c_str(), "w");
    std::fputs("[Update]\nLastCheck=9999999\n", ini);
    std::fclose(ini);
    return dir;
  }();
  madeFolder[withPeople ? 1 : 0] = true;
  return folder;
}

// Runs the program; `work` runs once its main window is up and the event loop is idle.
void WithProgram(const std::function<void(vt::Program&)>& work, bool withPeople = false) {
  vt::QtToolkit toolkit;
  vt::SystemClock clock;
  vt::Program program(toolkit, clock, vt::Services{}, ProgramFolder(withPeople));
  QTimer::singleShot(0, [&] {
    work(program);
    program.Module<vt::MainWindow>().RequestClose();
  });
  program.Run();
}

void BM_BareQueryInProcess(benchmark::State& state) {
  vt::ClientStore store;
  if (!store.Open(ProgramFolder() + "Data/Clients.db3")) std::abort();
  for (auto _ : state) {
    int rows = 0;
    store.ForEachListRow([&](const vt::ListRow&) { ++rows; });
    benchmark::DoNotOptimize(rows);
  }
}
BENCHMARK(BM_BareQueryInProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareQuerySqlite3Tool(benchmark::State& state) {
  vt::ProcessLauncher launcher;
  const std::string db = ProgramFolder() + "Data/Clients.db3";
  for (auto _ : state) {
    // The tool prints every row; its output goes to /dev/null through a shell-free redirect.
    auto r = launcher.Launch(
        {"sh", "-c", "sqlite3 \"$0\" 'SELECT * FROM Clients ORDER BY Client' >/dev/null", db}, -1);
    if (!r.ok()) state.SkipWithError("sqlite3 could not run");
  }
}
BENCHMARK(BM_BareQuerySqlite3Tool)->Unit(benchmark::kMillisecond)->UseRealTime();

// Arg 1: with kPeoplePerClient people at every client (300,000 people), against none.
void BM_FillClientListPainted(benchmark::State& state) {
  WithProgram(
      [&](vt::Program& p) {
        auto& main = p.Module<vt::MainWindow>();
        for (auto _ : state) {
          main.FillClientList();
          QCoreApplication::processEvents();  // the repaint
        }
      },
      state.range(0) != 0);
}
BENCHMARK(BM_FillClientListPainted)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

void BM_SortColumnFromHeaderClick(benchmark::State& state) {
  WithProgram([&](vt::Program& p) {
    int value = 2;
    int cancel = 0;
    for (auto _ : state) {
      p.Events(vt::MainWindow::kForm, vt::MainWindow::kList, vt::Event::Change, value, cancel);
      QCoreApplication::processEvents();
    }
  });
}
BENCHMARK(BM_SortColumnFromHeaderClick)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

// One client changed, added or deleted through the store, until the list shows it: the store's
// own work and the list's, on the window's thread. Beside it the bare UPDATE of one row.
void BM_OneClientChangeToShownRow(benchmark::State& state) {
  WithProgram([&](vt::Program& p) {
    vt::ClientStore& store = p.store;
    vt::ClientRecord rec;
    int recNum = 0;
    store.ForEachListRow([&](const vt::ListRow& row) {
      if (recNum == 0 && row.client.starts_with("Client 5")) recNum = row.recNum;
    });
    if (!store.ReadClient(recNum, rec).ok()) std::abort();
    int round = 0;
    for (auto _ : state) {
      switch (state.range(0)) {
        case 0:  // renamed: the row changes and moves to its new place in the sort
          rec[vt::Field::Client] = (round++ % 2 ? "Client 5" : "Client 0") + std::string(" Moved");
          if (!store.SaveClient(rec, true, recNum).saved) std::abort();
          break;
        case 1: {  // a new client, then deleted
          vt::ClientRecord added_rec = rec;
          added_rec[vt::Field::Client] = "Client 5 New " + std::to_string(round++);
          const int added = store.SaveClient(added_rec, false, 0).recNum;
          if (added == 0 || store.DeleteClient(added) != 0) std::abort();
          break;
        }
      }
      QCoreApplication::processEvents();  // the repaint
    }
  });
}
BENCHMARK(BM_OneClientChangeToShownRow)
    ->ArgName("added_and_deleted")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);

void BM_BareSqlOneUpdate(benchmark::State& state) {
  vt::ClientStore store;
  if (!store.Open(ProgramFolder() + "Data/Clients.db3")) std::abort();
  vt::ClientRecord rec;
  if (!store.ReadClient(1, rec).ok()) std::abort();
  for (auto _ : state)
    if (!store.SaveClient(rec, true, 1).saved) std::abort();
}
BENCHMARK(BM_BareSqlOneUpdate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_StartToFilledWindow(benchmark::State& state) {
  ProgramFolder();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::chrono::duration<double> shown{};
    WithProgram([&](vt::Program&) { shown = std::chrono::steady_clock::now() - start; });
    state.SetIterationTime(shown.count());
  }
}
BENCHMARK(BM_StartToFilledWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::error_code ec;
  for (bool withPeople : {false, true})
    if (madeFolder[withPeople ? 1 : 0]) std::filesystem::remove_all(ProgramFolder(withPeople), ec);
  return 0;
}
