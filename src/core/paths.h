#pragma once
// Where the program finds its own files and where it keeps the user's. Chosen once at start-up
// from where the executable stands and from the command line, never by trying to write
// somewhere (root can write anywhere). Paths use "/"; folders end with "/".
//
//  * portable: the program's own files (Help/, Images/, History.rtf) stand beside the
//    executable, or a file "portable" does: data, backups and settings are kept there too.
//  * installed: the executable is in <prefix>/bin and its own files in <prefix>/share/ventaro/;
//    data go to $XDG_DATA_HOME/Ventaro/ (Data/, Backup/), settings to
//    $XDG_CONFIG_HOME/Ventaro/VT3.ini, and the installed tree is never written to.
//  * "--portable" keeps data and settings beside the executable, "--data DIR" keeps them in DIR,
//    whichever layout the program's own files are in.
#include <string>

namespace vt {

// Where data and settings were put, and why.
enum class DataPlace {
  BesideProgram,   // portable layout (own files or a "portable" file beside the executable)
  UserFolders,     // installed layout: the XDG data and configuration folders
  PortableOption,  // "--portable"
  DataOption,      // "--data DIR"
};

struct Paths {
  std::string AppFolder;     // folder of the executable (the Updater stands beside it)
  std::string ShareFolder;   // the program's own files, read only: Help/, Images/, History.rtf
  std::string IniPath;       // settings: VT3.ini
  std::string HelpPath;      // ShareFolder + "Help/VT3Help.html"
  std::string DataFolder;    // holds Clients.db3 and Exports.dat
  std::string BackupFolder;  // default place for backup archives
  std::string ExportsPath;   // DataFolder + "Exports.dat"
  std::string ImagesFolder;  // ShareFolder + "Images/"
  std::string HistoryPath;   // ShareFolder + "History.rtf"
  // The program's own files come from an installed tree (<prefix>/share/ventaro/): the package
  // manager, not the program, replaces them.
  bool Installed = false;
  DataPlace Place = DataPlace::BesideProgram;

  // Everything beside appFolder (the portable layout).
  static Paths ForAppFolder(std::string appFolder);
  std::string ClientsPath() const { return DataFolder + "Clients.db3"; }
  // The folder of IniPath, with a trailing "/".
  std::string SettingsFolder() const;
};

// What the command line asks for.
struct PathOptions {
  bool portable = false;  // "--portable"
  std::string dataDir;    // "--data DIR": an absolute folder; empty when not given
};

// The parts of the environment the installed layout reads.
struct PathEnvironment {
  std::string xdgDataHome;    // $XDG_DATA_HOME (ignored unless absolute)
  std::string xdgConfigHome;  // $XDG_CONFIG_HOME (ignored unless absolute)
  std::string home;           // the user's home folder
  // From the process environment; home falls back to the password database.
  static PathEnvironment FromProcess();
};

// The installed tree's own-files folder relative to the folder of the executable.
inline constexpr const char* kDefaultShareFromBin = "../share/ventaro";

// Chooses the layout for an executable in exeFolder (absolute). shareFromBin is where an
// installed tree keeps the program's own files, relative to the executable's folder.
Paths ChoosePaths(const std::string& exeFolder, const PathOptions& options,
                  const PathEnvironment& env,
                  const std::string& shareFromBin = kDefaultShareFromBin);

}  // namespace vt
