#include "core/paths.h"

#include <utility>

namespace vt {

Paths Paths::ForAppFolder(std::string appFolder) {
  Paths p;
  if (appFolder.empty()) appFolder = "./";
  if (appFolder.back() != '/') appFolder += '/';
  p.AppFolder = std::move(appFolder);
  p.IniPath = p.AppFolder + "VT3.ini";
  p.HelpPath = p.AppFolder + "Help/VT3Help.html";
  p.DataFolder = p.AppFolder + "Data/";
  p.BackupFolder = p.AppFolder + "Backup/";
  p.ExportsPath = p.DataFolder + "Exports.dat";
  p.ImagesFolder = p.AppFolder + "Images/";
  return p;
}

}  // namespace vt
