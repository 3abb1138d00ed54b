#pragma once
// Small file operations the backup and the restore share: existence checks, file times and
// path parts. Temporary files and atomic replacement come from core/atomic_file.h, the
// file-error table from core/file_error.h.
#include <ctime>
#include <string>

#include "core/atomic_file.h"
#include "core/file_error.h"

namespace vt {

// True when something (a file, a folder, a link, even a dangling one) has that name.
bool PathExists(const std::string& path);
// True when path names a regular file (links followed).
bool IsRegularFile(const std::string& path);
// Removes a file if it is there; false only when it is there and could not be removed.
bool RemoveFile(const std::string& path);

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
