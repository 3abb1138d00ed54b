#pragma once
// Whole-file output for the export: a file is written beside its target under a temporary
// name and renamed over the target only when everything has been written and flushed, so a
// failure never leaves half a file in place of the old one.
#include <string>
#include <string_view>

#include "core/messages.h"

// Kept in vt::xp (the export module) so other modules may have helpers of the same names.
namespace vt::xp {

// A failing file operation as the program reports it: one of the file error numbers
// (53 "File not found", 61 "Disk full", 70 "Permission denied", 76 "Path not found", ...).
struct FileError {
  int code = 0;  // 0 = no error
  std::string text;
};

// Maps a system error number (errno) onto the program's file error numbers and texts.
FileError FileErrorFromErrno(int err);

class AtomicFileWriter {
 public:
  AtomicFileWriter() = default;
  ~AtomicFileWriter();  // an uncommitted temporary file is removed
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // Creates the temporary file beside target. Returns 0 or the errno of the failure
  // (EISDIR when target is a folder, ENOENT when its folder does not exist, ...).
  // A symbolic link at target is followed: the file it points to is replaced.
  [[nodiscard]] int Open(const std::string& target);
  // Buffered; the first failure is kept and returned by every later call and by Commit.
  [[nodiscard]] int Write(std::string_view data);
  // Flushes, syncs and closes the temporary file, then renames it over the target.
  // Returns 0 or the errno of the first failure; on failure the target is untouched.
  [[nodiscard]] int Commit();
  // Drops the temporary file; the target is untouched.
  void Abandon();

  const std::string& target() const { return target_; }

 private:
  int Flush();  // keeps a failure in error_

  std::string target_;
  std::string temp_;
  std::string buffer_;
  int fd_ = -1;
  int error_ = 0;
};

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

// Writes bytes as the whole new content of path through AtomicFileWriter; 0 or errno.
[[nodiscard]] int WriteFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace vt::xp
