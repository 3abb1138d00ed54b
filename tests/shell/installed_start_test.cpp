// A first start of an installed copy: the user's folders are made under the XDG folders, the
// database and the settings land there, and the installed tree is left exactly as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "core/ini_file.h"
#include "core/paths.h"
#include "shell/main_window.h"
#include "shell/program.h"
#include "support/program_fixture.h"
#include "support/temp_folder.h"

namespace vt::test {
namespace {

namespace fs = std::filesystem;

// Every entry under folder with its size and modification time.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    const auto time = fs::last_write_time(e.path()).time_since_epoch().count();
    const auto size = e.is_regular_file() ? fs::file_size(e.path()) : 0;
    entries[e.path().string()] = std::to_string(size) + "@" + std::to_string(time);
  }
  return entries;
}

TEST(InstalledStart, DataAndSettingsGoToTheUserFoldersAndTheTreeIsUntouched) {
  TempFolder root;
  const fs::path prefix = root.Path() / "usr";
  fs::create_directories(prefix / "bin");
  fs::create_directories(prefix / "share/ventaro/Help");
  fs::create_directories(prefix / "share/ventaro/Images");
  std::ofstream(prefix / "bin/ventaro") << "program";
  std::ofstream(prefix / "share/ventaro/History.rtf") << "{\\rtf1 history}";
  const auto before = Snapshot(prefix);

  const PathEnvironment env{root.File("data"), root.File("config"), root.File("home")};
  const Paths paths = ChoosePaths((prefix / "bin").string(), {}, env);
  ASSERT_TRUE(paths.Installed);
  // The settings are read from the configuration folder: the update check is not due.
  fs::create_directories(root.Path() / "config/Ventaro");
  IniPut(root.File("config/Ventaro/VT3.ini"), "Options", "AutoUpdate", "0");

  HeadlessToolkit tk;
  FixedClock clock(LocalTime{2026, 6, 15, 10, 30, 0});
  RecordingHelp help;
  Services services;
  services.help = &help;
  Program program(tk, clock, services, paths);
  tk.OnForm("VT", [](HeadlessToolkit& h) {
    h.ClickHeader("VT", MainWindow::kList, 2);  // a setting written by the program
    h.Close("VT");
  });
  program.Run();

  EXPECT_TRUE(fs::is_regular_file(root.Path() / "data/Ventaro/Data/Clients.db3"));
  EXPECT_TRUE(fs::is_directory(root.Path() / "data/Ventaro/Backup"));
  EXPECT_EQ(IniGet(root.File("config/Ventaro/VT3.ini"), "Sort", "SelCol", ""), "2");
  EXPECT_FALSE(fs::exists(root.Path() / "home"));  // the XDG variables were followed
  EXPECT_EQ(Snapshot(prefix), before);
}

}  // namespace
}  // namespace vt::test
