/*
 * Works out the program's folders at start-up. ChoosePaths first decides where the program's own
 * files are, checking the executable's folder before the installed share folder. It then picks
 * where data and settings go from the options, the layout and a "portable" marker file. Helpers
 * fill the derived paths together, so each path stays consistent with its folder. PathEnvironment
 * supplies the XDG variables and the home folder that the installed case reads.
 */
#include "core/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

namespace vt {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPortableMarker = "portable";
constexpr const char* kUserFolderName = "Ventaro";

// An empty text means the current folder. Example: "" gives "./", and "/opt/vt" gives "/opt/vt/".
std::string AsFolder(std::string folder) {
  if (folder.empty()) folder = "./";
  if (folder.back() != '/') folder += '/';
  return folder;
}

// A folder text without "." and ".." steps, ending with "/".
std::string NormalFolder(const std::string& folder) {
  std::string s = fs::path(folder).lexically_normal().string();
  return AsFolder(std::move(s));
}

bool IsFolder(const std::string& path) {
  // With the error_code overloads, a missing or unreadable path gives false instead of throwing.
  std::error_code ec;
  return fs::is_directory(path, ec);
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

// The program's own files stand in folder.
bool HoldsOwnFiles(const std::string& folder) {
  return IsFolder(folder + "Help") && IsFolder(folder + "Images");
}

// An XDG base folder: the variable when it is an absolute path, else home + fallback.
std::string BaseFolder(const std::string& variable, const std::string& home, const char* fallback) {
  // A relative variable is ignored. Example: XDG_DATA_HOME set to "data" with home "/home/u" gives
  // "/home/u/.local/share/"; with no home it gives "/.local/share/".
  if (!variable.empty() && variable.front() == '/') return AsFolder(variable);
  return AsFolder(home.empty() ? "/" : home) + fallback;
}

void SetOwnFiles(Paths& p, std::string shareFolder, bool installed) {
  p.ShareFolder = std::move(shareFolder);
  p.HelpPath = p.ShareFolder + "Help/VT3Help.html";
  p.ImagesFolder = p.ShareFolder + "Images/";
  p.HistoryPath = p.ShareFolder + "History.rtf";
  p.Installed = installed;
}

// Data/, Backup/ and VT3.ini in one folder.
void SetDataBeside(Paths& p, const std::string& folder, DataPlace place) {
  p.IniPath = folder + "VT3.ini";
  p.DataFolder = folder + "Data/";
  p.BackupFolder = folder + "Backup/";
  p.ExportsPath = p.DataFolder + "Exports.dat";
  p.Place = place;
}

}  // namespace

Paths Paths::ForAppFolder(std::string appFolder) {
  Paths p;
  p.AppFolder = AsFolder(std::move(appFolder));
  SetOwnFiles(p, p.AppFolder, false);
  SetDataBeside(p, p.AppFolder, DataPlace::BesideProgram);
  return p;
}

std::string Paths::SettingsFolder() const {
  // Example: "/home/u/.config/Ventaro/VT3.ini" gives "/home/u/.config/Ventaro/", and a path
  // without "/" gives "./".
  const std::size_t slash = IniPath.rfind('/');
  return slash == std::string::npos ? std::string("./") : IniPath.substr(0, slash + 1);
}

PathEnvironment PathEnvironment::FromProcess() {
  PathEnvironment env;
  auto get = [](const char* name) {
    const char* v = std::getenv(name);
    return std::string(v != nullptr ? v : "");
  };
  env.xdgDataHome = get("XDG_DATA_HOME");
  env.xdgConfigHome = get("XDG_CONFIG_HOME");
  env.home = get("HOME");
  if (env.home.empty()) {
    // sysconf can report no limit as -1, and a 16384-byte buffer is used in that case.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd pw{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr)
      env.home = found->pw_dir;
  }
  return env;
}

Paths ChoosePaths(const std::string& exeFolder, const PathOptions& options,
                  const PathEnvironment& env, const std::string& shareFromBin) {
  Paths p;
  p.AppFolder = NormalFolder(exeFolder);

  // The program's own files: beside the executable, else in the installed tree, else (a lone
  // executable) beside it all the same, as the portable layout always had it.
  const std::string share = NormalFolder(p.AppFolder + shareFromBin);
  if (!HoldsOwnFiles(p.AppFolder) && HoldsOwnFiles(share))
    SetOwnFiles(p, share, true);
  else
    SetOwnFiles(p, p.AppFolder, false);

  // Precedence is --data, then --portable, then the portable layout or its marker file, and only
  // then the XDG folders.
  if (!options.dataDir.empty()) {
    SetDataBeside(p, NormalFolder(options.dataDir), DataPlace::DataOption);
  } else if (options.portable) {
    SetDataBeside(p, p.AppFolder, DataPlace::PortableOption);
  } else if (!p.Installed || Exists(p.AppFolder + kPortableMarker)) {
    SetDataBeside(p, p.AppFolder, DataPlace::BesideProgram);
  } else {
    const std::string data =
        BaseFolder(env.xdgDataHome, env.home, ".local/share/") + kUserFolderName + "/";
    const std::string config =
        BaseFolder(env.xdgConfigHome, env.home, ".config/") + kUserFolderName + "/";
    SetDataBeside(p, data, DataPlace::UserFolders);
    // In this case the settings leave the data folder: VT3.ini goes to the XDG configuration
    // folder, while Data/ and Backup/ stay in the data folder.
    p.IniPath = config + "VT3.ini";
  }
  return p;
}

}  // namespace vt
