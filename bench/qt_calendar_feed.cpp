// One save of a client at 100,000 clients, all with their follow-up on, with the calendar file
// kept and without it, on the Qt toolkit (offscreen): what the window spends from the save to the
// end of the event loop turn that follows it (the store's commit, the list's update, the calendar
// file handed to its helper thread). The counter feed_ms is what the helper thread then spends
// building and writing the file, off the window's thread.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "calendar/calendar_form.h"
#include "core/client_store.h"
#include "core/clock.h"
#include "gui/qt/qt_toolkit.h"
#include "shell/main_window.h"
#include "shell/program.h"

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

namespace {

constexpr int kClients = 100000;

// A program folder of kClients clients, each with a follow-up on and a date.
const std::string& ProgramFolder() {
  static const std::string folder = [] {
    std::string pattern = (fs::temp_directory_path() / "vt-bench-feed-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    const std::string dir = pattern + "/";
    fs::create_directories(dir + "Data");
    vt::ClientStore store;
    if (!store.Open(dir + "Data/Clients.db3")) std::abort();
    if (store.BeginBatch() != 0) std::abort();
    for (int i = 0; i < kClients; ++i) {
      vt::ClientRecord r;
      r[vt::Field::Client] = "Client " + std::to_string((i * 7919) % kClients) + " Ltd";
      r[vt::Field::Contact] = "Contact " + std::to_string(i % 977);
      r[vt::Field::Phone] = "555-" + std::to_string(1000 + (i * 31) % 9000);
      r[vt::Field::Email] = "client" + std::to_string(i) + "@example.com";
      r[vt::Field::FollowFlag] = "1";
      r[vt::Field::FollowDate] = std::to_string(2461000 + i % 400);
      r[vt::Field::Action] = "Call back about the offer";
      if (store.InsertQuietly(r) != 0) std::abort();
    }
    if (store.CommitBatch() != 0) std::abort();
    return dir;
  }();
  return folder;
}

void WriteIni(bool keepFeed) {
  std::FILE* ini = std::fopen((ProgramFolder() + "VT3.ini").c_str(), "w");
  std::fprintf(ini, "[Update]\nLastCheck=9999999\n[Calendar]\nKeepFeed=%d\nReminders=0\n",
               keepFeed ? 1 : 0);
  std::fclose(ini);
}

void SaveOnce(benchmark::State& state, bool keepFeed) {
  WriteIni(keepFeed);
  vt::QtToolkit toolkit;
  vt::SystemClock clock;
  vt::Program program(toolkit, clock, vt::Services{}, ProgramFolder());
  double feedSeconds = 0, saveSeconds = 0, turnSeconds = 0;
  QTimer::singleShot(0, [&] {
    vt::CalendarForms& calendar = program.Module<vt::CalendarForms>();
    QCoreApplication::processEvents();
    calendar.WaitForFeed();  // the file written at the start is not measured
    QCoreApplication::processEvents();
    const int recNum = 1;
    vt::ClientRecord rec;
    if (!program.store.ReadClient(recNum, rec).ok()) std::abort();
    int n = 0;
    for (auto _ : state) {
      rec[vt::Field::Action] = "Call back, round " + std::to_string(++n);
      const auto t0 = SteadyClock::now();
      if (!program.store.SaveClient(rec, true, recNum).saved) std::abort();
      const auto t1 = SteadyClock::now();
      QCoreApplication::processEvents();  // the turn of the event loop after the save
      saveSeconds += std::chrono::duration<double>(t1 - t0).count();
      turnSeconds += std::chrono::duration<double>(SteadyClock::now() - t1).count();
      state.PauseTiming();
      const auto start = SteadyClock::now();
      calendar.WaitForFeed();
      feedSeconds += std::chrono::duration<double>(SteadyClock::now() - start).count();
      QCoreApplication::processEvents();
      state.ResumeTiming();
    }
    program.Module<vt::MainWindow>().RequestClose();
  });
  program.Run();
  state.counters["save_ms"] = 1000 * saveSeconds / static_cast<double>(state.iterations());
  state.counters["turn_ms"] = 1000 * turnSeconds / static_cast<double>(state.iterations());
  state.counters["feed_ms"] = 1000 * feedSeconds / static_cast<double>(state.iterations());
}

void BM_SaveWithCalendarFileOff(benchmark::State& state) { SaveOnce(state, false); }
void BM_SaveWithCalendarFileOn(benchmark::State& state) { SaveOnce(state, true); }

BENCHMARK(BM_SaveWithCalendarFileOff)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_SaveWithCalendarFileOn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::error_code ec;
  fs::remove_all(ProgramFolder(), ec);
  return 0;
}
