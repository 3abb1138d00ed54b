#pragma once
// The one QApplication of a Qt test program, made on first use on the offscreen platform
// (unless the environment names another). Only test programs that link Qt include this.
#include <QApplication>
#include <cstdlib>

namespace vt::test {

inline QApplication* EnsureQtApplication() {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return app;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "ventaro_test";
  static char* argv[] = {name, nullptr};
  static auto* app = new QApplication(argc, argv);
  return app;
}

}  // namespace vt::test
