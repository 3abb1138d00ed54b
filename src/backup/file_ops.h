#pragma once
// Small file operations the backup and the restore share: error codes of the file-error
// table from errno, temporary files beside their target, atomic replacement and file times.
#include <ctime>
#include <string>

#include "core/temp_files.h"

namespace vt {

// The file-error code (52..76 of the table) that best describes an errno value.
int FileErrorCode(int errnoValue);

// True when something (a file, a folder, a link, even a dangling one) has that name.
bool PathExists(const std::string& path);
// True when path names a regular file (links followed).
bool IsRegularFile(const std::string& path);
// Removes a file if it is there; false only when it is there and could not be removed.
bool RemoveFile(const std::string& path);

// CreateTempBeside and TempFile come from core/temp_files.h.

// Flushes the file at tempPath to disk and renames it over target (same folder), then flushes
// the folder. 0 or the errno of the failing step.
[[nodiscard]] int CommitTemp(const std::string& tempPath, const std::string& target);
// The two halves of CommitTemp, for replacing several files: flush them all first, so that
// what can fail for want of room fails before anything is replaced. 0 or the errno.
[[nodiscard]] int SyncFile(const std::string& path);
[[nodiscard]] int RenameInto(const std::string& tempPath, const std::string& target);

// Local calendar time of a file time and back. Seconds may be 0..59.
struct FileStamp {
  int year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};
FileStamp LocalStamp(std::time_t t);
std::time_t StampToTime(const FileStamp& s);
// Sets last access and last write time of path; 0 or errno.
int SetFileTime(const std::string& path, std::time_t t);
int SetFileTime(int fd, std::time_t t);

// The folder part of a path, up to and including its last "/" ("" when it has none).
std::string FolderOf(const std::string& path);
// The part after the last "/".
std::string FileNameOf(const std::string& path);

}  // namespace vt
