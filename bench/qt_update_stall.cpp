// The window while the update server stalls, and the mail hand-over, on the Qt toolkit
// (offscreen): the longest pause of the event loop (a 1 ms timer's largest gap) during the
// start-up check and during the menu's check while the server accepts the request and never
// answers, and how long the bug report's hand-over to a mail program that takes two seconds
// keeps the window.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "about/update_check_form.h"
#include "about/update_test_support.h"
#include "core/ini_file.h"
#include "gui/qt/qt_toolkit.h"
#include "mail/mapi_mail.h"
#include "shell/main_window.h"
#include "shell/program.h"

namespace {

namespace fs = std::filesystem;

std::string NewFolder() {
  std::string pattern = (fs::temp_directory_path() / "vt-stall-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern + "/";
}

void EnsureApplication() {
  if (QApplication::instance() != nullptr) return;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  (void)app;
}

// Measures the largest gap between the ticks of a 1 ms timer while it lives.
class PauseMeter {
 public:
  PauseMeter() {
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const qint64 now = clock_.nsecsElapsed();
      if (last_ >= 0 && now - last_ > longest_) longest_ = now - last_;
      last_ = now;
      ++ticks_;
    });
    clock_.start();
    timer_.start(1);
  }
  double LongestMs() const { return longest_ / 1e6; }
  int ticks() const { return ticks_; }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = -1;
  qint64 longest_ = 0;
  int ticks_ = 0;
};

// A program folder whose update server is a loopback server that never answers.
struct StalledProgram {
  StalledProgram(bool automatic)
      : folder(NewFolder()), silent(vt::nettest::LoopbackServer::Silent()) {
    const std::string ini = folder + "VT3.ini";
    vt::IniPut(ini, "Update", "Server", "127.0.0.1");
    vt::IniPut(ini, "Update", "Port", std::to_string(silent->port()));
    vt::IniPut(ini, "Update", "LastCheck", automatic ? "0" : "9999999");
  }
  ~StalledProgram() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  std::string folder;
  std::unique_ptr<vt::nettest::LoopbackServer> silent;
};

void BM_LongestPauseStartupCheckStalled(benchmark::State& state) {
  EnsureApplication();
  double longest = 0;
  for (auto _ : state) {
    StalledProgram setup(true);
    vt::QtToolkit toolkit;
    vt::SystemClock clock;
    vt::Program program(toolkit, clock, vt::Services{}, setup.folder);
    double pause = 0;
    QTimer::singleShot(0, [&] {
      // The main window is up and the check waits on the server: two seconds of the user's time.
      auto meter = std::make_shared<PauseMeter>();
      QTimer::singleShot(2000, [&, meter] {
        pause = meter->LongestMs();
        program.Module<vt::MainWindow>().RequestClose();
      });
    });
    program.Run();
    if (setup.silent->requests().size() != 1) state.SkipWithError("the check did not run");
    longest = std::max(longest, pause);
  }
  state.counters["longest_pause_ms"] = longest;
}
BENCHMARK(BM_LongestPauseStartupCheckStalled)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LongestPauseManualCheckStalled(benchmark::State& state) {
  EnsureApplication();
  double longest = 0;
  for (auto _ : state) {
    StalledProgram setup(false);
    vt::QtToolkit toolkit;
    vt::SystemClock clock;
    vt::Program program(toolkit, clock, vt::Services{}, setup.folder);
    double pause = 0;
    QTimer::singleShot(0, [&] {
      PauseMeter meter;
      // Two seconds into the check the user presses Cancel.
      QTimer::singleShot(2000, [&] {
        pause = meter.LongestMs();
        if (toolkit.FormExists(vt::UpdateCheckForm::kForm))
          toolkit.CloseForm(vt::UpdateCheckForm::kForm);
      });
      program.Module<vt::UpdateCheckForm>().RunManualCheck(vt::kVersion);
      program.Module<vt::MainWindow>().RequestClose();
    });
    program.Run();
    if (setup.silent->requests().size() != 1) state.SkipWithError("the check did not run");
    longest = std::max(longest, pause);
  }
  state.counters["longest_pause_ms"] = longest;
}
BENCHMARK(BM_LongestPauseManualCheckStalled)->Unit(benchmark::kMillisecond)->Iterations(3);

// The bug report handed to a mail program that takes two seconds before it ends.
void BM_MailHandoverSlowMailProgram(benchmark::State& state) {
  const std::string bin = NewFolder();
  {
    std::ofstream script(bin + "xdg-email");
    script << "#!/bin/sh\nsleep 2\n";
  }
  fs::permissions(bin + "xdg-email", fs::perms::owner_all);
  vt::nettest::PathPrefix path(bin);
  vt::SystemClock clock;
  vt::ProcessLauncher launcher;
  vt::MailHandover mail{clock, launcher, [](const std::string&) {}};
  double longest = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (vt::SendBugReport(mail, bin + "VT3.ini") != vt::kMailSuccess)
      state.SkipWithError("xdg-email could not start");
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    longest = std::max(longest, took.count());
  }
  state.counters["longest_ms"] = longest;
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // the stand-ins end
  std::error_code ec;
  fs::remove_all(bin, ec);
}
BENCHMARK(BM_MailHandoverSlowMailProgram)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
