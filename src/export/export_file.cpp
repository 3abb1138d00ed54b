/*
 * Builds the export's two refusal boxes, "File Error" and "Export Path Not Usable". Also tells
 * paths written for Windows from local ones and takes the file name from a path of either style.
 */
#include "export/export_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/temp_files.h"

namespace vt::xp {

void ShowFileError(Messages& messages, const std::string& parent, const std::string& procedure,
                   const FileError& error, const std::string& path) {
  MarkupArgs box;
  box.parent = parent;
  box.title = "File Error";
  box.message = "An error has occurred in the procedure " + procedure + "{f10,t4}";
  // The detail reads "Error <code> (<text>)|accessing <path>", with the path passed through
  // MarkupLiteral.
  box.detail = "Error " + std::to_string(error.code) + " (" + error.text + ")|" + "accessing " +
               MarkupLiteral(path) + "{f7}";
  box.buttons = "&OK{G,f7}";
  box.preset = 1;
  box.style = "C";
  messages.MarkupMsgBox(box);
}

bool IsWindowsStylePath(std::string_view path) {
  if (path.find('\\') != std::string_view::npos) return true;
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  // Checks only the first two characters: "C:x" and "c:" count, while "1:x" or a lone "C" do not.
  return path.size() >= 2 && letter(path[0]) && path[1] == ':';
}

std::string FileNameOfAnyPath(std::string_view path) {
  const size_t cut = path.find_last_of("/\\");
  std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
  // With no separator, a leading drive is dropped, so "D:x.csv" gives "x.csv". Otherwise the name
  // after the last "/" or "\" is kept.
  if (cut == std::string_view::npos && IsWindowsStylePath(name)) name.remove_prefix(2);  // "D:x"
  return std::string(name);
}

void ShowWindowsPathRefused(Messages& messages, const std::string& parent,
                            const std::string& path) {
  MarkupArgs box;
  box.parent = parent;
  box.title = "Export Path Not Usable";
  box.message =
      "The export file|\"" + MarkupLiteral(path) + "\"|is a path on a Windows computer.{f10,t4}";
  box.detail = "Please click Browse and choose a folder on this computer.{f7}";
  box.buttons = "&OK{G,f7}";
  box.preset = 1;
  box.style = "C";
  messages.MarkupMsgBox(box);
}

}  // namespace vt::xp
