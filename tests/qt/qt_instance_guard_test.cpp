// The single-instance guard: a second copy finds the first and asks it to come forward; a
// copy that died never blocks the next one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdlib>
#include <fstream>

#include "gui/qt/qt_instance_guard.h"
#include "support/qt_application.h"

namespace vt {
namespace {

bool WaitFor(const std::function<bool()>& condition) {
  QDeadlineTimer deadline(5000);
  while (!condition() && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return condition();
}

class InstanceGuardTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { vt::test::EnsureQtApplication(); }
  QTemporaryDir dir;
  std::string folder() const { return dir.path().toStdString(); }
};

TEST_F(InstanceGuardTest, SecondCopyRaisesTheFirst) {
  int raised = 0;
  QtInstanceGuard first("Guard", folder());
  first.OnRaiseRequest([&] { ++raised; });
  ASSERT_FALSE(first.AlreadyRunning());
  ASSERT_TRUE(first.Acquire());

  QtInstanceGuard second("Guard", folder());
  EXPECT_TRUE(second.AlreadyRunning());
  EXPECT_FALSE(second.Acquire());
  EXPECT_TRUE(WaitFor([&] { return raised == 1; }));
  QtInstanceGuard third("Guard", folder());
  EXPECT_TRUE(third.AlreadyRunning());
  EXPECT_TRUE(WaitFor([&] { return raised == 2; }));
}

TEST_F(InstanceGuardTest, LockEndsWithItsHolder) {
  {
    QtInstanceGuard first("Guard", folder());
    ASSERT_TRUE(first.Acquire());
  }
  QtInstanceGuard next("Guard", folder());
  EXPECT_FALSE(next.AlreadyRunning());
  EXPECT_TRUE(next.Acquire());
}

TEST_F(InstanceGuardTest, KilledHolderAndItsStaleSocketDoNotBlock) {
  QtInstanceGuard probe("Guard", folder());
  // A stale socket file, as a crashed copy leaves it.
  std::ofstream(probe.SocketPath()) << "stale";
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Only async-signal-safe calls here: take the lock, say so, wait to be killed.
    int fd = open(probe.LockPath().c_str(), O_RDWR | O_CREAT, 0600);
    if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
    (void)!write(ready[1], "x", 1);
    for (;;) pause();
  }
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  EXPECT_TRUE(probe.AlreadyRunning());  // nobody answers, but the lock is held
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(ready[0]);
  close(ready[1]);

  int raised = 0;
  QtInstanceGuard next("Guard", folder());
  next.OnRaiseRequest([&] { ++raised; });
  EXPECT_FALSE(next.AlreadyRunning());
  ASSERT_TRUE(next.Acquire());
  QtInstanceGuard later("Guard", folder());
  EXPECT_TRUE(later.AlreadyRunning());
  EXPECT_TRUE(WaitFor([&] { return raised == 1; }));
}

}  // namespace
}  // namespace vt
