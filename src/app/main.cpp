// Ventaro 3: a client manager for salespeople.
#include <QApplication>
#include <QDir>

#include "core/clock.h"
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

  std::string appFolder = QDir(QCoreApplication::applicationDirPath()).absolutePath().toStdString();
  if (appFolder.empty() || appFolder.back() != '/') appFolder += '/';

  vt::Program program(toolkit, clock, services, appFolder);
  return program.Run();
}
