#pragma once
// The zip archive writer of the backup and its messages.
#include <cstdint>
#include <string>

#include "core/file_error.h"
#include "core/messages.h"

namespace vt {

// Codes of the archive writer besides the file-error table.
constexpr int kArchiveOk = 0;
constexpr int kCannotCreateArchive = -18;  // "Unable to open zip file."
constexpr int kFileNotFound = 53;

// Entry names of the data files inside an archive.
inline constexpr const char* kClientsFileName = "Clients.db3";
inline constexpr const char* kExportsFileName = "Exports.dat";
inline constexpr const char* kClientsEntry = "Data/Clients.db3";
inline constexpr const char* kExportsEntry = "Data/Exports.dat";

// Files are copied into the archive in pieces of this size.
constexpr size_t kCopyPiece = 32768;

// Writes one archive at a time. The archive is written under a hidden temporary name in the
// folder of zipPath and renamed to zipPath only when it is complete, so a failed backup never
// leaves a broken archive (or destroys an older one) under the chosen name.
class ArchiveWriter {
 public:
  ArchiveWriter() = default;
  ~ArchiveWriter();  // an archive still open is discarded
  ArchiveWriter(const ArchiveWriter&) = delete;
  ArchiveWriter& operator=(const ArchiveWriter&) = delete;

  // With a file path: adds that file as the next entry (deflate at the default level, the
  // file's local last-write time), creating the archive at zipPath if none is open.
  // entryName "" names the entry after the file's folder and name ("Data/Clients.db3").
  // With an empty file path: closes the archive, keeping it when nothing failed.
  // Returns 0, -18 when the archive cannot be created, or a file-error code.
  [[nodiscard]] int AddToArchive(const std::string& filePath, const std::string& zipPath,
                                 const std::string& entryName = "");
  // Closes the open archive. keep: move it into place when nothing failed; otherwise (or after
  // a failure) it is removed. 0, or the file-error code when keeping it failed.
  [[nodiscard]] int Close(bool keep);
  // The errno that kept the archive from being created (after kCannotCreateArchive), else 0.
  int OpenError() const { return openError_; }
  bool IsOpen() const { return zip_ != nullptr; }

 private:
  void* zip_ = nullptr;
  std::string target_, temp_;
  int firstError_ = 0;
  int openError_ = 0;
};

// "Backup Error" with the text of code (-18 or the file-error table); detail (markup) says
// what failed when the text alone does not.
void ShowBackupError(Messages& messages, int code, const std::string& detail = "");

}  // namespace vt
