// Ventaro 3: a client manager for salespeople.
#include <curl/curl.h>
#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "calendar/calendar_form.h"
#include "core/clock.h"
#include "core/paths.h"
#include "gui/qt/help_window.h"
#include "gui/qt/print_output.h"
#include "gui/qt/print_render.h"
#include "gui/qt/qt_instance_guard.h"
#include "gui/qt/qt_notifier.h"
#include "gui/qt/qt_toolkit.h"
#include "shell/program.h"

#ifndef VENTARO_SHARE_FROM_BIN
#define VENTARO_SHARE_FROM_BIN "../share/ventaro"
#endif

namespace {

// The command line: the place of data and settings, help and version, and a contact file to
// import (what the desktop passes for a vCard or CSV file opened with the program). Qt's own
// options (-platform, -display, ...) have already been taken out by the application object.
vt::PathOptions ReadOptions(const QCoreApplication& app, std::string* importFile = nullptr) {
  QCommandLineParser parser;
  parser.setApplicationDescription("Ventaro: a client manager for salespeople.");
  parser.addHelpOption();
  parser.addVersionOption();
  const QCommandLineOption portable("portable",
                                    "Keep data, backups and settings beside the executable.");
  const QCommandLineOption data("data", "Keep data, backups and settings in the folder <dir>.",
                                "dir");
  parser.addOption(portable);
  parser.addOption(data);
  parser.addPositionalArgument("file", "A vCard or CSV file to import (Import Contacts).",
                               "[file]");
  parser.process(app);  // --help, --version and mistakes end the program here

  const QStringList files = parser.positionalArguments();
  if (files.size() > 1) {
    std::fputs("ventaro: give one file to import\n", stderr);
    std::exit(2);
  }
  if (importFile != nullptr && !files.isEmpty())
    *importFile = QDir::cleanPath(QDir::current().absoluteFilePath(files.front())).toStdString();

  vt::PathOptions options;
  options.portable = parser.isSet(portable);
  if (parser.isSet(data)) {
    const QString dir = parser.value(data);
    if (dir.isEmpty()) {
      std::fputs("ventaro: --data needs a folder\n", stderr);
      std::exit(2);
    }
    options.dataDir = QDir::cleanPath(QDir::current().absoluteFilePath(dir)).toStdString();
  }
  return options;
}

bool AsksForTextOnly(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    for (const char* o : {"-h", "--help", "--help-all", "-v", "--version"})
      if (std::strcmp(argv[i], o) == 0) return true;
  }
  return false;
}

constexpr const char* kDesktopEntry = "example.kestrion.Ventaro";

void Describe() {
  QCoreApplication::setApplicationName("Ventaro");
  QCoreApplication::setOrganizationName("Kestrion");
  QCoreApplication::setApplicationVersion(vt::kVersion);
}

}  // namespace

int main(int argc, char** argv) {
  if (AsksForTextOnly(argc, argv)) {
    // Help and version are printed without a display.
    QCoreApplication app(argc, argv);
    Describe();
    ReadOptions(app);
    return 0;
  }
  // libcurl's set-up is not thread-safe: done once here, before any helper thread asks.
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    std::fputs("The network library could not be started.\n", stderr);
    return 1;
  }

  QApplication app(argc, argv);
  Describe();
  QGuiApplication::setDesktopFileName(kDesktopEntry);
  std::string importFile;
  const vt::PathOptions options = ReadOptions(app, &importFile);

  vt::QtToolkit toolkit;
  vt::QtInstanceGuard instance;
  vt::SystemClock clock;
  vt::Services services;
  services.instance = &instance;
  vt::qt::HelpWindow help;  // the help window: a top-level window of its own
  services.help = &help;
  vt::qt::QtFontMeasurer printMeasurer;
  services.printMeasurer = &printMeasurer;
  // Follow-up reminders go to the desktop's notification service, when one runs.
  vt::qt::QtNotifier notifier(QDBusConnection::sessionBus(), kDesktopEntry);
  services.notifier = &notifier;

  const std::string exeFolder =
      QDir(QCoreApplication::applicationDirPath()).absolutePath().toStdString();
  vt::Paths paths = vt::ChoosePaths(exeFolder, options, vt::PathEnvironment::FromProcess(),
                                    VENTARO_SHARE_FROM_BIN);

  // Every window of the program (the help window too) carries the program's icon.
  QIcon icon;
  for (const char* name : {"Ventaro.png", "Ventaro256.png"})
    icon.addFile(QString::fromStdString(paths.ImagesFolder + name));
  QApplication::setWindowIcon(icon);

  vt::Program program(toolkit, clock, services, std::move(paths));
  program.importFile = importFile;
  // Reports show their messages through the program's own boxes, so the output comes after it.
  vt::qt::QtPrintOutput printOutput(program);
  program.services.printOutput = &printOutput;
  // While the program runs, reminders come when the day changes and at the time of day set.
  QTimer reminderTimer;
  constexpr int kReminderCheckMs = 30 * 1000;
  reminderTimer.setInterval(kReminderCheckMs);
  QObject::connect(&reminderTimer, &QTimer::timeout, [&program] { vt::CalendarTick(program); });
  reminderTimer.start();
  return program.Run();
}
