// Ventaro 3: a client manager for salespeople.
#include <QApplication>
#include <QDir>

#include "core/clock.h"
#include "gui/qt/help_window.h"
#include "gui/qt/print_output.h"
#include "gui/qt/print_render.h"
#include "gui/qt/qt_instance_guard.h"
#include "gui/qt/qt_toolkit.h"
#include "shell/program.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Ventaro");
  QApplication::setOrganizationName("Kestrion");

  vt::QtToolkit toolkit;
  vt::QtInstanceGuard instance;
  vt::SystemClock clock;
  vt::Services services;
  services.instance = &instance;
  vt::qt::HelpWindow help;  // the help window: a top-level window of its own
  services.help = &help;
  vt::qt::QtFontMeasurer printMeasurer;
  services.printMeasurer = &printMeasurer;

  std::string appFolder = QDir(QCoreApplication::applicationDirPath()).absolutePath().toStdString();
  if (appFolder.empty() || appFolder.back() != '/') appFolder += '/';

  vt::Program program(toolkit, clock, services, appFolder);
  // Reports show their messages through the program's own boxes, so the output comes after it.
  vt::qt::QtPrintOutput printOutput(program);
  program.services.printOutput = &printOutput;
  return program.Run();
}
