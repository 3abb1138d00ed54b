#include "core/file_error.h"

#include <cerrno>

namespace vt {
namespace {

struct FileErrorRow {
  int code;
  const char* text;
};
constexpr FileErrorRow kFileErrors[] = {
    {52, "Bad file name or number"},
    {53, "File not found"},
    {54, "Bad file mode"},
    {55, "File is open"},
    {57, "Device I/O error"},
    {58, "File already exists"},
    {61, "Disk full"},
    {62, "Input past end"},
    {64, "Bad file name"},
    {67, "Too many files"},
    {68, "Device unavailable"},
    {70, "Permission denied"},
    {71, "Disk not ready"},
    {72, "Disk media error"},
    {75, "Path/file access error"},
    {76, "Path not found"},
};

}  // namespace

std::string FileErrorText(int code) {
  for (const auto& row : kFileErrors)
    if (row.code == code) return row.text;
  return "";
}

int FileErrorCode(int err, FileAccess access) {
  switch (err) {
    case 0: return 0;
    case ENOENT: return access == FileAccess::kCreate ? 76 : 53;  // Path / File not found
    case ENOTDIR: return 76;                                      // Path not found
    case EACCES:
    case EPERM:
    case EROFS: return 70;  // Permission denied
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return 61;   // Disk full
    case EIO: return 57;     // Device I/O error
    case EEXIST: return 58;  // File already exists
    case EMFILE:
    case ENFILE: return 67;  // Too many files
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ: return 64;  // Bad file name
    case ENXIO:
    case ENODEV: return 68;     // Device unavailable
    case ENOMEDIUM: return 71;  // Disk not ready
    case EBUSY:
    case ETXTBSY: return 55;  // File is open
    case EBADF: return 52;    // Bad file name or number
    default: return 75;       // Path/file access error
  }
}

FileError FileErrorFromErrno(int err, FileAccess access) {
  const int code = FileErrorCode(err, access);
  if (code == 0) return {};
  return {code, FileErrorText(code)};
}

}  // namespace vt
