#pragma once
// The program folder and the files beside it. Paths use "/"; folders end with "/".
#include <string>

namespace vt {

struct Paths {
  std::string AppFolder;     // folder of the executable, with a trailing "/"
  std::string IniPath;       // AppFolder + "VT3.ini"
  std::string HelpPath;      // AppFolder + "Help/VT3Help.html"
  std::string DataFolder;    // AppFolder + "Data/"
  std::string BackupFolder;  // AppFolder + "Backup/"
  std::string ExportsPath;   // DataFolder + "Exports.dat"
  std::string ImagesFolder;  // AppFolder + "Images/"

  static Paths ForAppFolder(std::string appFolder);
  std::string ClientsPath() const { return DataFolder + "Clients.db3"; }
};

}  // namespace vt
