// The sync password in a real Secret Service: a session bus and a keyring daemon of the test's
// own, started in a fresh process (libsecret keeps its bus for the life of a process).
#include "sync/secret.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/child_process.h"
#include "support/temp_folder.h"

namespace vt::sync {
namespace {

constexpr int kWaitSteps = 200;  // of 50 ms: how long the keyring may take to answer

// The daemons of the child process; they hold its output open, so they end with it.
pid_t dbus = -1;
pid_t keyring = -1;

[[noreturn]] void End(int code) {
  if (keyring > 0) test::StopProgram(keyring);
  if (dbus > 0) test::StopProgram(dbus);
  std::_Exit(code);
}

// Fails the child process with a reason.
[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "%s\n", why.c_str());
  End(1);
}

void KeepAndFindPasswords() {
  test::TempFolder home;
  const std::string bus = "unix:path=" + home.File("bus");
  setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
  setenv("HOME", home.Str().c_str(), 1);
  setenv("XDG_DATA_HOME", home.File("data").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", home.Str().c_str(), 1);
  dbus = test::StartProgram({"dbus-daemon", "--session", "--nofork", "--address=" + bus},
                            home.File("dbus.log"));
  if (dbus < 0) Fail("dbus-daemon could not be started");
  // A new login keyring, unlocked with the password given on its input.
  FILE* pw = std::fopen(home.File("pw").c_str(), "w");
  if (pw == nullptr || std::fputs("keyring-pw", pw) < 0 || std::fclose(pw) != 0)
    Fail("the keyring password could not be written");
  keyring = test::StartProgram(
      {"sh", "-c", "exec gnome-keyring-daemon --foreground --unlock --components=secrets < \"$0\"",
       home.File("pw")},
      home.File("keyring.log"));
  if (keyring < 0) Fail("gnome-keyring-daemon could not be started");
  SecretResult probe;
  for (int i = 0; i < kWaitSteps && !probe.ok; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    probe = LookupPassword("https://dav.example.com", "nobody");
  }
  if (!probe.ok) Fail("no Secret Service answered: " + probe.error);

  if (!StorePassword("https://dav.example.com", "ann", "s3cret \xc3\xa9").ok) Fail("not stored");
  const SecretResult found = LookupPassword("https://dav.example.com", "ann");
  if (!found.ok || !found.found || found.password != "s3cret \xc3\xa9") Fail("not found again");
  if (LookupPassword("https://dav.example.com", "bob").found) Fail("another user's password");
  if (LookupPassword("https://other.example.com", "ann").found) Fail("another server's password");
  if (!ClearPassword("https://dav.example.com", "ann").ok) Fail("not cleared");
  if (LookupPassword("https://dav.example.com", "ann").found) Fail("still there after clearing");
  End(0);
}

TEST(SecretServiceDeathTest, APasswordIsKeptFoundByServerAndUserAndCleared) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(KeepAndFindPasswords(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vt::sync
