// The layout chosen at start-up: where the program's own files are read from and where data,
// backups and settings go, for the build folder, an installed prefix and the overrides.
#include "core/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

// One row of the layout table: the tree is made under a fresh temporary root, absolute option and
// environment values are moved under that root by Under, and each expected path is the root plus
// the given relative text.
struct LayoutCase {
  const char* name;
  std::vector<std::string> tree;  // folders (ending in "/") and files made under the root first
  std::string exe;                // folder of the executable, under the root
  PathOptions options;            // dataDir under the root when given
  PathEnvironment env;            // each value under the root when it starts with "/"
  // Expected, under the root ("" for IniPath: beside the data).
  std::string share, data, ini;
  // Whether ChoosePaths should find an installed tree, whose own files sit apart from the
  // executable.
  bool installed;
  // Which rule picked the data place; a portable file beside an installed executable gives
  // BesideProgram, while --portable gives PortableOption.
  DataPlace place;
};

// A build folder: Help, Images and History.rtf all sit beside the executable.
const std::vector<std::string> kBuildTree = {"build/Ventaro/Help/", "build/Ventaro/Images/",
                                             "build/Ventaro/History.rtf"};
// An installed prefix: the executable in usr/bin and its own files in usr/share/ventaro; home/u/
// is made so that HOME names a real folder.
const std::vector<std::string> kPrefixTree = {"usr/bin/", "usr/share/ventaro/Help/",
                                              "usr/share/ventaro/Images/",
                                              "usr/share/ventaro/History.rtf", "home/u/"};
// Takes the tree by value so the shared constant trees stay unchanged.
std::vector<std::string> With(std::vector<std::string> tree, const std::string& extra) {
  tree.push_back(extra);
  return tree;
}

// Both XDG values empty, so only HOME can place the user folders.
const PathEnvironment kNoXdg{"", "", "/home/u"};
const PathEnvironment kXdg{"/xdg/data", "/xdg/config", "/home/u"};

// Read together, the rows give the order of choice for data: --data before --portable, both before
// a portable file beside the executable, and that before the XDG or HOME user folders, which only
// an installed tree uses. An installed tree needs both Help and Images, and own files beside the
// executable win over it.
const LayoutCase kCases[] = {
    {"build folder",
     kBuildTree,
     "build/Ventaro",
     {},
     kNoXdg,
     "build/Ventaro/",
     "build/Ventaro/",
     "build/Ventaro/VT3.ini",
     false,
     DataPlace::BesideProgram},
    {"build folder keeps everything beside even with XDG set",
     kBuildTree,
     "build/Ventaro",
     {},
     kXdg,
     "build/Ventaro/",
     "build/Ventaro/",
     "build/Ventaro/VT3.ini",
     false,
     DataPlace::BesideProgram},
    {"installed, XDG unset",
     kPrefixTree,
     "usr/bin",
     {},
     kNoXdg,
     "usr/share/ventaro/",
     "home/u/.local/share/Ventaro/",
     "home/u/.config/Ventaro/VT3.ini",
     true,
     DataPlace::UserFolders},
    {"installed, XDG set",
     kPrefixTree,
     "usr/bin",
     {},
     kXdg,
     "usr/share/ventaro/",
     "xdg/data/Ventaro/",
     "xdg/config/Ventaro/VT3.ini",
     true,
     DataPlace::UserFolders},
    {"installed, relative XDG values are ignored",
     kPrefixTree,
     "usr/bin",
     {},
     {"rel/data", "rel/config", "/home/u"},
     "usr/share/ventaro/",
     "home/u/.local/share/Ventaro/",
     "home/u/.config/Ventaro/VT3.ini",
     true,
     DataPlace::UserFolders},
    {"installed, trailing slashes in XDG values",
     kPrefixTree,
     "usr/bin",
     {},
     {"/xdg/data/", "/xdg/config/", "/home/u"},
     "usr/share/ventaro/",
     "xdg/data/Ventaro/",
     "xdg/config/Ventaro/VT3.ini",
     true,
     DataPlace::UserFolders},
    {"installed with a portable file",
     With(kPrefixTree, "usr/bin/portable"),
     "usr/bin",
     {},
     kXdg,
     "usr/share/ventaro/",
     "usr/bin/",
     "usr/bin/VT3.ini",
     true,
     DataPlace::BesideProgram},
    {"build folder with a portable file",
     With(kBuildTree, "build/Ventaro/portable"),
     "build/Ventaro",
     {},
     kXdg,
     "build/Ventaro/",
     "build/Ventaro/",
     "build/Ventaro/VT3.ini",
     false,
     DataPlace::BesideProgram},
    {"installed, --portable",
     kPrefixTree,
     "usr/bin",
     {true, ""},
     kXdg,
     "usr/share/ventaro/",
     "usr/bin/",
     "usr/bin/VT3.ini",
     true,
     DataPlace::PortableOption},
    {"installed, --data",
     kPrefixTree,
     "usr/bin",
     {false, "/mine"},
     kXdg,
     "usr/share/ventaro/",
     "mine/",
     "mine/VT3.ini",
     true,
     DataPlace::DataOption},
    {"build folder, --data",
     kBuildTree,
     "build/Ventaro",
     {false, "/mine/"},
     kNoXdg,
     "build/Ventaro/",
     "mine/",
     "mine/VT3.ini",
     false,
     DataPlace::DataOption},
    {"--data wins over --portable",
     kPrefixTree,
     "usr/bin",
     {true, "/mine"},
     kXdg,
     "usr/share/ventaro/",
     "mine/",
     "mine/VT3.ini",
     true,
     DataPlace::DataOption},
    {"own files beside the executable win over an installed tree",
     With(With(kPrefixTree, "usr/bin/Help/"), "usr/bin/Images/"),
     "usr/bin",
     {},
     kXdg,
     "usr/bin/",
     "usr/bin/",
     "usr/bin/VT3.ini",
     false,
     DataPlace::BesideProgram},
    {"an installed tree without pictures is not one",
     {"usr/bin/", "usr/share/ventaro/Help/"},
     "usr/bin",
     {},
     kXdg,
     "usr/bin/",
     "usr/bin/",
     "usr/bin/VT3.ini",
     false,
     DataPlace::BesideProgram},
    {"a lone executable keeps everything beside it",
     {"opt/x/"},
     "opt/x",
     {},
     kXdg,
     "opt/x/",
     "opt/x/",
     "opt/x/VT3.ini",
     false,
     DataPlace::BesideProgram},
};

// Rebases an absolute path under the test root by dropping its leading slash and joining with no
// separator, as every path in this test does: "/mine" becomes root + "mine". Empty and relative
// values pass through unchanged, which is how the relative XDG row reaches ChoosePaths still
// relative.
std::string Under(const std::string& root, const std::string& path) {
  return path.empty() || path.front() != '/' ? path : root + path.substr(1);
}

TEST(ChoosePaths, LayoutTable) {
  for (const LayoutCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // A fresh temporary folder for each row keeps trees from earlier rows out of the search.
    test::TempFolder folder;
    const std::string root = folder.Str();
    for (const std::string& entry : c.tree) {
      // Entries ending in "/" are folders; any other entry becomes a one-byte file, made after its
      // parent folders.
      if (entry.back() == '/') {
        fs::create_directories(root + entry);
      } else {
        fs::create_directories(fs::path(root + entry).parent_path());
        std::ofstream(root + entry) << "x";
      }
    }
    PathOptions options = c.options;
    // An empty dataDir stays empty, which the rows use to mean no --data option.
    options.dataDir = Under(root, options.dataDir);
    const PathEnvironment env{Under(root, c.env.xdgDataHome), Under(root, c.env.xdgConfigHome),
                              Under(root, c.env.home)};

    // The executable folder is passed without a trailing slash, yet AppFolder is expected with
    // one.
    const Paths p = ChoosePaths(root + c.exe, options, env);
    EXPECT_EQ(p.AppFolder, root + c.exe + "/");
    EXPECT_EQ(p.ShareFolder, root + c.share);
    EXPECT_EQ(p.HelpPath, root + c.share + "Help/VT3Help.html");
    EXPECT_EQ(p.ImagesFolder, root + c.share + "Images/");
    EXPECT_EQ(p.HistoryPath, root + c.share + "History.rtf");
    // Data and Backup sit side by side under the chosen data place, and the exports and clients
    // files go inside Data.
    EXPECT_EQ(p.DataFolder, root + c.data + "Data/");
    EXPECT_EQ(p.BackupFolder, root + c.data + "Backup/");
    EXPECT_EQ(p.ExportsPath, root + c.data + "Data/Exports.dat");
    EXPECT_EQ(p.ClientsPath(), root + c.data + "Data/Clients.db3");
    EXPECT_EQ(p.IniPath, root + c.ini);
    // SettingsFolder is the folder of IniPath with a trailing slash, e.g. root + "usr/bin/" for
    // root + "usr/bin/VT3.ini".
    EXPECT_EQ(p.SettingsFolder(), fs::path(root + c.ini).parent_path().string() + "/");
    EXPECT_EQ(p.Installed, c.installed);
    EXPECT_EQ(p.Place, c.place);
  }
}

TEST(ChoosePaths, InstalledTreeElsewhereThanShareVentaro) {
  test::TempFolder folder;
  const std::string root = folder.Str();
  fs::create_directories(root + "opt/bin");
  fs::create_directories(root + "opt/data/vt/Help");
  fs::create_directories(root + "opt/data/vt/Images");
  // The fourth argument names the share folder relative to the executable folder, here
  // opt/bin/../data/vt. It counts as an installed tree because it holds Help and Images, and it
  // comes back as opt/data/vt/; this time the executable folder is given with a trailing slash.
  const Paths p = ChoosePaths(root + "opt/bin/", {}, {"", "", root + "h"}, "../data/vt");
  EXPECT_TRUE(p.Installed);
  EXPECT_EQ(p.ShareFolder, root + "opt/data/vt/");
  EXPECT_EQ(p.DataFolder, root + "h/.local/share/Ventaro/Data/");
}

TEST(ChoosePaths, NoHomeStillGivesAbsoluteFolders) {
  test::TempFolder folder;
  const std::string root = folder.Str();
  fs::create_directories(root + "usr/bin");
  fs::create_directories(root + "usr/share/ventaro/Help");
  fs::create_directories(root + "usr/share/ventaro/Images");
  // With HOME and both XDG values empty the user folders start at "/" rather than at the working
  // folder; only the path strings are checked here.
  const Paths p = ChoosePaths(root + "usr/bin", {}, {"", "", ""});
  EXPECT_EQ(p.DataFolder, "/.local/share/Ventaro/Data/");
  EXPECT_EQ(p.IniPath, "/.config/Ventaro/VT3.ini");
}

}  // namespace
}  // namespace vt
