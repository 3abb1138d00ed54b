// The start-up update check on the real Qt event loop (offscreen): while the update server
// accepts the request and never answers, the window's timers keep firing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdlib>

#include "about/update_check_form.h"
#include "about/update_test_support.h"
#include "core/ini_file.h"
#include "gui/qt/qt_toolkit.h"
#include "shell/main_window.h"
#include "shell/program.h"
#include "support/qt_application.h"
#include "support/temp_folder.h"

namespace vt {
namespace {

TEST(QtUpdateCheck, TimerKeepsFiringWhileTheServerStalls) {
  vt::test::EnsureQtApplication();
  auto silent = nettest::LoopbackServer::Silent();
  test::TempFolder folder;
  const std::string ini = folder.Str() + "VT3.ini";
  IniPut(ini, "Update", "Server", "127.0.0.1");
  IniPut(ini, "Update", "Port", std::to_string(silent->port()));
  IniPut(ini, "Update", "LastCheck", "0");

  QtToolkit toolkit;
  FixedClock clock(LocalTime{2026, 6, 15, 10, 30, 0});
  Program program(toolkit, clock, Services{}, folder.Str());

  int ticks = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
  tick.start(10);
  bool runningAtEnd = false;
  QTimer::singleShot(0, [&] {
    // The main window is up; give the stalled check a second of the user's time.
    QTimer::singleShot(1000, [&] {
      runningAtEnd = program.Module<UpdateCheckForm>().AutomaticCheckRunning();
      program.Module<MainWindow>().RequestClose();
    });
  });
  program.Run();
  tick.stop();

  EXPECT_EQ(silent->requests().size(), 1u);  // the request went out and was never answered
  EXPECT_TRUE(runningAtEnd);
  EXPECT_GT(ticks, 30);  // about 100 in the second; a blocked loop would give 0 or 1
}

}  // namespace
}  // namespace vt
