/*
 * Creates temporary files beside a target and removes those left by processes that no longer run.
 * Each name is "." base "." pid "." tag followed by kTempSuffix, where the tag is random.
 * CreateTempBeside first clears the target's stale temporaries and then creates a fresh name
 * exclusively. RemoveStaleTemporaries relies on IsTempName to read the process id back out of each
 * name.
 */
#include "core/temp_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

namespace vt {
namespace {

// Keeps a temporary name within the 255 bytes a file name may have.
constexpr size_t kMaxBaseBytes = 80;

std::string FolderPart(const std::string& path) {
  const size_t slash = path.rfind('/');
  // The folder keeps its trailing slash so that a name can be appended directly; with no slash it
  // is empty, meaning the current folder.
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NamePart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file name part every temporary of target starts with.
std::string Stem(const std::string& targetName) {
  std::string base = targetName.substr(0, kMaxBaseBytes);
  return "." + base + ".";
}

bool ProcessRuns(long pid) {
  if (pid <= 0) return false;
  // This process's own temporaries are never stale; with signal 0, kill only checks, and EPERM
  // means the process exists under another user; ids of 0 or below are refused because kill would
  // address process groups.
  if (pid == static_cast<long>(getpid())) return true;
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

bool AllDigits(std::string_view s, bool hex) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!(c >= '0' && c <= '9') && !(hex && c >= 'a' && c <= 'f')) return false;
  }
  return true;
}

}  // namespace

bool IsTempName(const std::string& name, long* pid) {
  const std::string_view suffix = kTempSuffix;
  if (name.size() < suffix.size() + 4 || name[0] != '.' ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  // "." base "." pid "." tag ".vt-tmp"
  const std::string_view rest(name.data(), name.size() - suffix.size());
  const size_t tagDot = rest.rfind('.');
  // tagDot 0 is refused before tagDot - 1 would wrap round; in .Clients.db3.4321.0a1b2c3d the tag
  // is 0a1b2c3d and the pid text 4321.
  if (tagDot == std::string_view::npos || tagDot == 0) return false;
  const size_t pidDot = rest.rfind('.', tagDot - 1);
  if (pidDot == std::string_view::npos || pidDot == 0) return false;
  const std::string_view pidText = rest.substr(pidDot + 1, tagDot - pidDot - 1);
  const std::string_view tag = rest.substr(tagDot + 1);
  if (!AllDigits(pidText, false) || pidText.size() > 10 || tag.size() != 8 || !AllDigits(tag, true))
    return false;
  if (pid != nullptr) *pid = std::stol(std::string(pidText));
  return true;
}

int RemoveStaleTemporaries(const std::string& folder, const std::string& targetName) {
  const std::string dirPath = folder.empty() ? "." : folder;
  DIR* dir = opendir(dirPath.c_str());
  if (dir == nullptr) return 0;
  const std::string stem = targetName.empty() ? std::string() : Stem(targetName);
  const std::string prefix = dirPath.back() == '/' ? dirPath : dirPath + "/";
  int removed = 0;
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    long pid = 0;
    // With an empty stem, every stale temporary in the folder is removed.
    if (!IsTempName(name, &pid) || ProcessRuns(pid)) continue;
    if (!stem.empty() && name.compare(0, stem.size(), stem) != 0) continue;
    if (unlink((prefix + name).c_str()) == 0) ++removed;
  }
  closedir(dir);
  return removed;
}

TempFile CreateTempBeside(const std::string& target) {
  TempFile tf;
  const std::string folder = FolderPart(target);
  const std::string name = NamePart(target);
  RemoveStaleTemporaries(folder, name);
  const std::string stem = folder + Stem(name) + std::to_string(static_cast<long>(getpid())) + ".";
  std::random_device rd;
  // O_EXCL never opens an existing file, so a clash only costs a new tag; any other error ends at
  // once, and 100 clashes return EEXIST.
  for (int attempt = 0; attempt < 100; ++attempt) {
    char tag[16];
    std::snprintf(tag, sizeof tag, "%08x", static_cast<unsigned>(rd()));
    std::string candidate = stem + tag + kTempSuffix;
    const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      tf.fd = fd;
      tf.path = std::move(candidate);
      return tf;
    }
    if (errno != EEXIST) {
      tf.error = errno;
      return tf;
    }
  }
  tf.error = EEXIST;
  return tf;
}

void StartupCleanup(const Paths& paths) {
  for (const std::string& folder : {paths.SettingsFolder(), paths.DataFolder, paths.BackupFolder})
    RemoveStaleTemporaries(folder);
}

}  // namespace vt
