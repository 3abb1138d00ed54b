#pragma once
// Desktop notifications through the freedesktop notification service
// (org.freedesktop.Notifications) over D-Bus. Every call is asynchronous, so a missing or slow
// service never holds up the window; without a bus or a service nothing is shown.
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <functional>

#include "gui/platform.h"

namespace vt::qt {

class QtNotifier : public QObject, public DesktopNotifier {
  Q_OBJECT

 public:
  static constexpr const char* kService = "org.freedesktop.Notifications";
  static constexpr const char* kPath = "/org/freedesktop/Notifications";
  static constexpr const char* kInterface = "org.freedesktop.Notifications";
  static constexpr const char* kDefaultAction = "default";

  // bus: the session bus in the program; a test passes a connection to a bus of its own.
  explicit QtNotifier(QDBusConnection bus, const QString& desktopEntry = QString(),
                      QObject* parent = nullptr);
  ~QtNotifier() override;

  void Show(const Notice& notice, std::function<void()> activated) override;

  // The id the service gave the notification on screen; 0 when none is known.
  uint shownId() const { return shownId_; }
  // Calls made that have not been answered yet.
  int pendingCalls() const { return pending_; }

 private slots:
  void OnActionInvoked(uint id, const QString& action);
  void OnClosed(uint id, uint reason);

 private:
  QDBusConnection bus_;
  QString desktopEntry_;
  bool listening_ = false;
  uint shownId_ = 0;
  int pending_ = 0;
  std::function<void()> activated_;
};

}  // namespace vt::qt
