#pragma once
// Whole-file output for the export: a file is written beside its target under a temporary
// name and renamed over the target only when everything has been written and flushed, so a
// failure never leaves half a file in place of the old one.
#include <string>
#include <string_view>

#include "core/atomic_file.h"
#include "core/file_error.h"
#include "core/messages.h"

// Kept in vt::xp (the export module) so other modules may have helpers of the same names.
namespace vt::xp {

// The "File Error" box: "An error has occurred in the procedure <procedure>" with the error
// number, its text and the path.
void ShowFileError(Messages& messages, const std::string& parent, const std::string& procedure,
                   const FileError& error, const std::string& path);

// True for a path written for Windows: one with a backslash anywhere ("C:\Data\x.csv",
// "\\server\share\x.csv") or starting with a drive letter ("D:x.csv"). Old templates and restored
// backups carry such paths; on this computer they would name a file in the working folder.
bool IsWindowsStylePath(std::string_view path);
// The file name at the end of a path in either style ("x.csv" of "C:\Data\x.csv").
std::string FileNameOfAnyPath(std::string_view path);
// The box that refuses such a path and asks for a folder on this computer.
void ShowWindowsPathRefused(Messages& messages, const std::string& parent, const std::string& path);

}  // namespace vt::xp
