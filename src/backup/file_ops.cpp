/*
 * Thin wrappers over POSIX calls for existence checks, removal, path splitting and file times;
 * each stands alone and reports failure through its return value.
 */
#include "backup/file_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "core/clock.h"

namespace vt {

// lstat does not follow links, so a dangling link counts as existing; an empty path never does.
bool PathExists(const std::string& path) {
  struct stat st;
  return !path.empty() && lstat(path.c_str(), &st) == 0;
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A file that is already missing (ENOENT) counts as removed.
bool RemoveFile(const std::string& path) {
  if (unlink(path.c_str()) == 0) return true;
  return errno == ENOENT;
}

// Only "/" separates: "/a/b.zip" gives "/a/", "b.zip" gives "".
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

FileStamp LocalStamp(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  FileStamp s;
  s.year = tm.tm_year + 1900;
  s.month = tm.tm_mon + 1;
  s.day = tm.tm_mday;
  s.hour = tm.tm_hour;
  s.minute = tm.tm_min;
  // tm_sec may be 60 for a leap second; it is held to 59.
  s.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;
  return s;
}

std::time_t StampToTime(const FileStamp& s) {
  return static_cast<std::time_t>(UtcSeconds({s.year, s.month, s.day, s.hour, s.minute, s.second}));
}

// Access and modification times both become t, with zero nanoseconds.
int SetFileTime(const std::string& path, std::time_t t) {
  struct timespec times[2];
  times[0].tv_sec = t;
  times[0].tv_nsec = 0;
  times[1] = times[0];
  return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0 ? 0 : errno;
}

int SetFileTime(int fd, std::time_t t) {
  struct timespec times[2];
  times[0].tv_sec = t;
  times[0].tv_nsec = 0;
  times[1] = times[0];
  return futimens(fd, times) == 0 ? 0 : errno;
}

}  // namespace vt
