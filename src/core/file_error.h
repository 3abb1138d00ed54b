#pragma once
// The program's file error numbers and texts (52 "Bad file name or number" .. 76 "Path not
// found"), and the one mapping of a system error (errno) onto them.
#include <string>

namespace vt {

// A failing file operation as the program reports it.
struct FileError {
  int code = 0;  // 0 = no error
  std::string text;
};

// What the failing operation did, where that changes the meaning of an errno: a name that is
// missing is a missing file when a file is opened, a missing folder when one is created.
enum class FileAccess { kOpen, kCreate };

// The text of a file error number; "" for a number the table does not have.
std::string FileErrorText(int code);
// The file error that best describes an errno value (0 gives no error).
FileError FileErrorFromErrno(int err, FileAccess access = FileAccess::kOpen);
// Only its number.
int FileErrorCode(int err, FileAccess access = FileAccess::kOpen);

}  // namespace vt
