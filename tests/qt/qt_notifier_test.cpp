// Desktop notifications over D-Bus: a fake notification service on a private bus that the test
// starts (dbus-daemon) receives the reminder, answers with an id and sends the click back; a
// bus without the service, and no bus at all, show nothing and break nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVariantMap>
#include <cstdlib>
#include <functional>
#include <memory>

#include "gui/qt/qt_notifier.h"

namespace vt::qt {
namespace {

// Creates the single QApplication that every test in the binary shares and keeps it alive in a
// static, so later calls return at once. Passing 0 as setenv's overwrite flag keeps a platform
// already chosen in the environment, and offscreen lets the tests run without a display. argc and
// argv are static because QApplication requires them to stay valid for its whole lifetime.
void EnsureApplication() {
  if (QApplication::instance() != nullptr) return;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "test_qt";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  (void)app;
}

// Runs the event loop in slices of up to 20 ms until the condition holds or ms pass, then returns
// the condition's final value. D-Bus replies and signals are only delivered while events are
// processed. With a condition that is always false it becomes a fixed pause, which the tests use
// to give stray signals time to arrive.
bool WaitFor(const std::function<bool()>& condition, int ms = 5000) {
  QDeadlineTimer deadline(ms);
  while (!condition() && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return condition();
}

// A bus of the test's own: no service is started on demand, everyone may talk to everyone.
constexpr const char* kBusConfig = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// The notification service's side: records each Notify call and answers with the next id.
class FakeNotificationService : public QDBusVirtualObject {
 public:
  // One Notify call's eight arguments, kept in the order they arrive on the wire.
  struct Call {
    QString appName, icon, summary, body;
    uint replacesId = 0;
    QStringList actions;
    QVariantMap hints;
    int timeout = 0;
  };

  // Only Notify with exactly eight arguments is handled; anything else returns false and is left
  // unhandled. The reply id is the replaced id when the caller gives one, otherwise nextId, which
  // then grows: the first fresh call gets 7 and the next fresh one gets 8.
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.member() != "Notify") return false;
    const QList<QVariant> a = message.arguments();
    if (a.size() != 8) return false;
    Call c;
    c.appName = a[0].toString();
    c.replacesId = a[1].toUInt();
    c.icon = a[2].toString();
    c.summary = a[3].toString();
    c.body = a[4].toString();
    c.actions = a[5].toStringList();
    // The a{sv} hints arrive wrapped in a QDBusArgument, and qdbus_cast unpacks them into a map.
    c.hints = qdbus_cast<QVariantMap>(a[6]);
    c.timeout = a[7].toInt();
    calls.push_back(c);
    const uint id = c.replacesId != 0 ? c.replacesId : nextId++;
    connection.send(message.createReply(QVariant::fromValue(id)));
    return true;
  }
  QString introspect(const QString&) const override { return {}; }

  std::vector<Call> calls;
  // Ids start at 7, well away from 0, which shownId reports when nothing is on screen.
  uint nextId = 7;
};

class NotifierTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureApplication(); }

  // Each test gets its own dbus-daemon with its socket in the temporary folder. --print-address
  // makes the daemon write its address as its first line of output, which is read as soon as a
  // line is available. A machine without dbus-daemon skips the test instead of failing it.
  void SetUp() override {
    const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
    if (daemon.isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed (Debian: dbus)";
    ASSERT_TRUE(dir_.isValid());
    QFile config(dir_.filePath("bus.conf"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(QString(kBusConfig).arg(dir_.path()).toUtf8());
    config.close();
    bus_.start(daemon, {"--nofork", "--print-address", "--config-file=" + config.fileName()});
    ASSERT_TRUE(bus_.waitForStarted(5000));
    ASSERT_TRUE(WaitFor([&] { return bus_.canReadLine(); }));
    address_ = QString::fromUtf8(bus_.readLine()).trimmed();
    ASSERT_FALSE(address_.isEmpty());
  }

  // Named connections are dropped first so the next test's "client" and "service" are new
  // connections and not ones left from this bus. The daemon is then asked to stop, and killed if
  // it has not exited within 3 s.
  void TearDown() override {
    for (const QString& name : names_) QDBusConnection::disconnectFromBus(name);
    if (bus_.state() != QProcess::NotRunning) {
      bus_.terminate();
      if (!bus_.waitForFinished(3000)) bus_.kill();
      bus_.waitForFinished(3000);
    }
  }

  // The name is recorded so TearDown can disconnect it.
  QDBusConnection Connect(const QString& name) {
    names_ << name;
    return QDBusConnection::connectToBus(address_, name);
  }

  // Registers the fake service on a connection of its own.
  QDBusConnection StartService(FakeNotificationService& service) {
    // The service gets a connection of its own, separate from the client's, so the Notify call
    // really crosses the bus.
    QDBusConnection conn = Connect("service");
    EXPECT_TRUE(conn.isConnected());
    EXPECT_TRUE(conn.registerVirtualObject(QtNotifier::kPath, &service));
    EXPECT_TRUE(conn.registerService(QtNotifier::kService));
    return conn;
  }

  // Emits a signal with the path and interface the notifier listens on, carrying a notification id
  // and one argument (an action key or a close reason).
  static void SendSignal(QDBusConnection& conn, const char* name, uint id, const QVariant& arg) {
    QDBusMessage signal =
        QDBusMessage::createSignal(QtNotifier::kPath, QtNotifier::kInterface, name);
    signal << id << arg;
    ASSERT_TRUE(conn.send(signal));
  }

  QTemporaryDir dir_;
  QProcess bus_;
  QString address_;
  QStringList names_;
};

const Notice kNotice{"Ventaro: 3 follow-ups to make", "1 follow-up due today, 2 past due.",
                     "Show Follow-ups"};

TEST_F(NotifierTest, ShowsTheReminderAndHearsItsClick) {
  FakeNotificationService service;
  QDBusConnection serviceBus = StartService(service);
  QtNotifier notifier(Connect("client"), "example.kestrion.Ventaro");
  int clicks = 0;
  notifier.Show(kNotice, [&] { ++clicks; });
  // shownId only becomes 7 once the asynchronous reply to Notify has been handled.
  ASSERT_TRUE(WaitFor([&] { return notifier.shownId() == 7; }));
  ASSERT_EQ(service.calls.size(), 1u);
  const auto& call = service.calls[0];
  EXPECT_EQ(call.appName, "Ventaro");
  EXPECT_EQ(call.replacesId, 0u);
  EXPECT_EQ(call.summary, "Ventaro: 3 follow-ups to make");
  EXPECT_EQ(call.body, "1 follow-up due today, 2 past due.");
  EXPECT_EQ(call.actions, (QStringList{"default", "Show Follow-ups"}));
  EXPECT_EQ(call.hints.value("desktop-entry").toString(), "example.kestrion.Ventaro");
  EXPECT_EQ(call.timeout, -1);

  // A click on another notification, or another action, is not ours.
  SendSignal(serviceBus, "ActionInvoked", 8, QString("default"));
  SendSignal(serviceBus, "ActionInvoked", 7, QString("other"));
  SendSignal(serviceBus, "ActionInvoked", 7, QString("default"));
  EXPECT_TRUE(WaitFor([&] { return clicks == 1; }));
  // A fixed 200 ms pause catches a late second click that the wait above would have missed.
  WaitFor([] { return false; }, 200);
  EXPECT_EQ(clicks, 1);

  // The next reminder replaces the one on screen.
  notifier.Show(kNotice, [&] { clicks += 10; });
  // pendingCalls reaching 0 means the second reply has been handled too, so the replace id checked
  // next is settled.
  ASSERT_TRUE(WaitFor([&] { return service.calls.size() == 2 && notifier.pendingCalls() == 0; }));
  EXPECT_EQ(service.calls[1].replacesId, 7u);

  // Once closed, its id no longer counts.
  SendSignal(serviceBus, "NotificationClosed", 7, QVariant::fromValue(2u));
  EXPECT_TRUE(WaitFor([&] { return notifier.shownId() == 0; }));
  SendSignal(serviceBus, "ActionInvoked", 7, QString("default"));
  WaitFor([] { return false; }, 200);
  EXPECT_EQ(clicks, 1);
}

// With no service on the bus the call fails: nothing pending remains, no id is kept and the
// callback never runs.
TEST_F(NotifierTest, NoServiceOnTheBusShowsNothingAndBreaksNothing) {
  QtNotifier notifier(Connect("client"));
  int clicks = 0;
  notifier.Show(kNotice, [&] { ++clicks; });
  EXPECT_TRUE(WaitFor([&] { return notifier.pendingCalls() == 0; }));
  EXPECT_EQ(notifier.shownId(), 0u);
  EXPECT_EQ(clicks, 0);
}

// A bus address that cannot be reached gives a disconnected connection; the notifier leaves no
// call pending right after Show.
TEST(NotifierWithoutBus, NoBusShowsNothing) {
  EnsureApplication();
  QDBusConnection none =
      QDBusConnection::connectToBus(QString("unix:path=/nonexistent/bus"), "nowhere");
  ASSERT_FALSE(none.isConnected());
  QtNotifier notifier(none);
  notifier.Show(kNotice, [] {});
  EXPECT_EQ(notifier.pendingCalls(), 0);
  EXPECT_EQ(notifier.shownId(), 0u);
  // Drops the named connection so it does not linger under "nowhere".
  QDBusConnection::disconnectFromBus("nowhere");
}

}  // namespace
}  // namespace vt::qt
