#include "core/temp_files.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "support/files.h"
#include "support/temp_folder.h"

namespace vt {
namespace {

using test::TempFolder;
using test::WriteFile;
namespace fs = std::filesystem;

// A process id that runs no process: the id of a child that has ended and been reaped.
long EndedProcess() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  int status = 0;
  waitpid(pid, &status, 0);
  return pid;
}

TEST(TempFiles, OneRecognisableNamePattern) {
  struct Case {
    const char* name;
    bool temp;
    long pid;
  };
  const Case cases[] = {
      {".VT3.ini.4321.0a1b2c3d.vt-tmp", true, 4321},
      {".Clients.db3.7.ffffffff.vt-tmp", true, 7},
      {".list.csv.12.0a1b2c3d.vt-tmp", true, 12},
      {"VT3.ini.4321.0a1b2c3d.vt-tmp", false, 0},   // not hidden
      {".VT3.ini.4321.0a1b2c3.vt-tmp", false, 0},   // a tag of 7 digits
      {".VT3.ini.43x1.0a1b2c3d.vt-tmp", false, 0},  // no process id
      {".VT3.ini.4321.0A1B2C3D.vt-tmp", false, 0},  // upper-case tag
      {".VT3.ini.4321.0a1b2c3d.tmp", false, 0},
      {"Clients.db3-journal", false, 0},
  };
  for (const Case& c : cases) {
    long pid = 0;
    EXPECT_EQ(IsTempName(c.name, &pid), c.temp) << c.name;
    if (c.temp) {
      EXPECT_EQ(pid, c.pid) << c.name;
    }
  }
}

TEST(TempFiles, StaleOnesGoLiveOnesAndOtherFilesStay) {
  TempFolder dir;
  const std::string d = dir.Str();
  const std::string dead = std::to_string(EndedProcess());
  const std::string mine = std::to_string(getpid());
  const std::string staleIni = ".VT3.ini." + dead + ".00000001.vt-tmp";
  const std::string staleCsv = ".list.csv." + dead + ".00000002.vt-tmp";
  const std::string liveIni = ".VT3.ini." + mine + ".00000003.vt-tmp";
  for (const std::string& f :
       {staleIni, staleCsv, liveIni, std::string("VT3.ini"), std::string("Clients.db3-journal")})
    WriteFile(d + f, "x");

  // Before a write: only the stale temporaries of that target.
  TempFile t = CreateTempBeside(d + "VT3.ini");
  ASSERT_GE(t.fd, 0);
  close(t.fd);
  EXPECT_TRUE(IsTempName(fs::path(t.path).filename().string()));
  EXPECT_FALSE(fs::exists(d + staleIni));
  EXPECT_TRUE(fs::exists(d + staleCsv));

  // At start-up: every stale one.
  EXPECT_EQ(RemoveStaleTemporaries(d), 1);
  EXPECT_FALSE(fs::exists(d + staleCsv));
  for (const std::string& f : {liveIni, std::string("VT3.ini"), std::string("Clients.db3-journal")})
    EXPECT_TRUE(fs::exists(d + f)) << f;
  EXPECT_TRUE(fs::exists(t.path));
}

}  // namespace
}  // namespace vt
