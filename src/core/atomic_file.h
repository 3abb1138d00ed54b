#pragma once
// Whole-file rewrites: a file is written beside its target under a hidden temporary name,
// flushed to disk and renamed over the target only when all of it is there, so a failure or a
// crash never leaves half a file in place of the old one.
#include <string>
#include <string_view>

#include "core/temp_files.h"

namespace vt {

// Flushes the file at tempPath to disk and renames it over target (same folder), then flushes
// the folder. 0 or the errno of the failing step.
[[nodiscard]] int CommitTemp(const std::string& tempPath, const std::string& target);
// The two halves of CommitTemp, for replacing several files: flush them all first, so that
// what can fail for want of room fails before anything is replaced. 0 or the errno.
[[nodiscard]] int SyncFile(const std::string& path);
[[nodiscard]] int RenameInto(const std::string& tempPath, const std::string& target);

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

// Writes bytes as the whole new content of path through AtomicFileWriter; 0 or errno.
[[nodiscard]] int WriteFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace vt
