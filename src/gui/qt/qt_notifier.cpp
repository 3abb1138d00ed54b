/*
 * Shows desktop notifications by calling Notify on the freedesktop notification service without
 * waiting for the reply, and listens to the service's ActionInvoked and NotificationClosed
 * signals. Each Show passes the id of the notification on screen, so the service replaces it, and
 * the reply stores the new id in shownId_; pending_ counts the replies still due. A click on the
 * default action of that notification runs the callback given to the latest Show, queued onto the
 * event loop. A close of that notification sets the id back to 0.
 */
#include "gui/qt/qt_notifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>
#include <utility>

namespace vt::qt {

namespace {

constexpr int kCallTimeoutMs = 10000;
constexpr int kNormalUrgency = 1;
constexpr int kServerDecidesExpiry = -1;
constexpr const char* kAppName = "Ventaro";

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

QtNotifier::QtNotifier(QDBusConnection bus, const QString& desktopEntry, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), desktopEntry_(desktopEntry) {
  if (!bus_.isConnected()) return;
  // listening_ is true only when both signal connections succeed; without it Show offers no action
  // button, because a click on it could not be heard.
  listening_ = bus_.connect(kService, kPath, kInterface, "ActionInvoked", this,
                            SLOT(OnActionInvoked(uint, QString))) &&
               bus_.connect(kService, kPath, kInterface, "NotificationClosed", this,
                            SLOT(OnClosed(uint, uint)));
}

QtNotifier::~QtNotifier() {
  if (!bus_.isConnected()) return;
  bus_.disconnect(kService, kPath, kInterface, "ActionInvoked", this,
                  SLOT(OnActionInvoked(uint, QString)));
  bus_.disconnect(kService, kPath, kInterface, "NotificationClosed", this,
                  SLOT(OnClosed(uint, uint)));
}

void QtNotifier::Show(const Notice& notice, std::function<void()> activated) {
  if (!bus_.isConnected()) return;  // no session bus: no notifications, and nothing else
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Notify");
  QVariantMap hints;
  hints.insert("urgency", QVariant::fromValue<uchar>(kNormalUrgency));
  if (!desktopEntry_.isEmpty()) hints.insert("desktop-entry", desktopEntry_);
  QStringList actions;
  // The actions list holds pairs of key and label, here the single pair "default" and the caller's
  // label.
  if (listening_ && !notice.actionLabel.empty()) actions << kDefaultAction << Q(notice.actionLabel);
  // The notification replaces the one shown before, instead of piling up.
  call << QString(kAppName) << shownId_ << desktopEntry_ << Q(notice.summary) << Q(notice.body)
       << actions << hints << kServerDecidesExpiry;
  // The callback is replaced at once, before the reply arrives, so a click on an earlier notice
  // can no longer run the callback that went with it.
  activated_ = std::move(activated);
  ++pending_;
  // The watcher is a child of this object and deletes itself once it has delivered the reply.
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kCallTimeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
    --pending_;
    QDBusPendingReply<uint> reply = *w;
    // No service, or one that failed: nothing is on screen, and that is all.
    shownId_ = reply.isError() ? 0 : reply.value();
    w->deleteLater();
  });
}

void QtNotifier::OnActionInvoked(uint id, const QString& action) {
  // Ignores clicks on any other notification, on actions other than the default one, and when no
  // callback was given.
  if (id == 0 || id != shownId_ || action != kDefaultAction || !activated_) return;
  // Out of the D-Bus delivery first: what the click opens may run a modal window.
  std::function<void()> activated = activated_;
  QTimer::singleShot(0, this, [activated] { activated(); });
}

// Any close reason counts; only a close of the notification on screen forgets its id, so the next
// Show starts a new one.
void QtNotifier::OnClosed(uint id, uint reason) {
  (void)reason;
  if (id != 0 && id == shownId_) shownId_ = 0;
}

}  // namespace vt::qt
