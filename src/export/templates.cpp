/*
 * Reads, edits and writes the export template file: one template per line, its fields joined by
 * kTemplateSeparator. LoadTemplates reads the whole file, splits it into UTF-8 lines and builds
 * Listing. OpenTemplate splits one line into TemplateName, TargetPath and FieldEntries, which the
 * field helpers then rebuild, rename or read. StoreTemplate validates the texts, assembles the
 * line, places it and calls WriteTemplates, which encodes every line and replaces the file. Both
 * writers copy TemplateLines first and restore the copy when the write fails. loadError_ from the
 * last load blocks every later write, and the dialogs go through Messages.
 */
#include "export/templates.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "core/cp1252.h"
#include "core/text_util.h"
#include "export/export_file.h"

namespace vt {

using xp::AnsiUpper;
using xp::EqualsAnsiNoCase;
using xp::ShowFileError;

// The position gives the field number: index k is field k + 1, so "Zip Code" at index 4 is field
// 5.
const std::array<const char*, kExportFieldCount> ExportFieldNames = {
    "Client",        "Address",       "City",   "State",  "Zip Code",           "Contact",
    "Phone",         "Extension",     "Fax",    "Mobile", "Gatekeeper",         "Email",
    "Followup Flag", "Followup Date", "Action", "Notes",  "Last Activity Date", "Last Activity",
    "Country",       "Web Sites",     "Tags",   "People"};

namespace {

constexpr size_t kLineGrowth = 100;
constexpr const char* kQuote = "\"";

// Consecutive separators give empty parts, and text without a separator gives one part. Empty text
// gives one empty part, so the result is never empty. For example, "A×B×" gives {"A", "B", ""}.
std::vector<std::string> SplitOn(std::string_view text, std::string_view sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(sep, start);
    if (at == std::string_view::npos) {
      parts.emplace_back(text.substr(start));
      return parts;
    }
    parts.emplace_back(text.substr(start, at - start));
    start = at + sep.size();
  }
}

// Field 1 of a line: the text before the first ×, or the whole line.
std::string_view LineName(std::string_view line) {
  // With no separator find returns npos, and substr(0, npos) keeps the whole line.
  return line.substr(0, line.find(kTemplateSeparator));
}

// Splits file bytes into lines; CR LF, LF and a lone CR all end a line. A final line end
// does not start another line; an empty file is one empty line.
std::vector<std::string> SplitFileLines(const std::string& bytes) {
  std::vector<std::string> lines;
  lines.reserve(kLineGrowth);
  std::string current;
  bool pending = false;  // characters (or nothing) after the last line end
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(Cp1252ToUtf8(current));
      current.clear();
      pending = false;
      // A CR followed by LF counts as one line end. For example, "a\r\nb\r\r" gives "a", "b", "".
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      current += c;
      pending = true;
    }
  }
  // pending is false right after a line end, so "a\n" gives only "a". An empty file gives one
  // empty line, which keeps TemplateLines non-empty.
  if (pending || lines.empty()) lines.push_back(Cp1252ToUtf8(current));
  return lines;
}

// 0 or the errno of the failure.
int ReadWholeFile(const std::string& path, std::string& bytes) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  char chunk[1 << 16];
  int err = 0;
  for (;;) {
    // A read interrupted by a signal (EINTR) is retried; any other failure stops the loop with its
    // errno.
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n > 0) {
      bytes.append(chunk, static_cast<size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      err = errno;
      break;
    }
  }
  // The descriptor is closed on every path; a read error already recorded in err is still
  // returned.
  close(fd);
  return err;
}

MarkupArgs OkBox(std::string parent, std::string title, std::string message, std::string detail) {
  MarkupArgs box;
  box.parent = std::move(parent);
  box.title = std::move(title);
  box.message = std::move(message);
  box.detail = std::move(detail);
  box.buttons = "&OK{G,f7}";
  box.preset = 1;
  box.style = "C";
  return box;
}

void ShowUnstorablePath(Messages& messages, const std::string& parent, const std::string& path) {
  messages.MarkupMsgBox(
      OkBox(parent, "Invalid Path",
            "The file path " + std::string(kQuote) + MarkupLiteral(path) + kQuote +
                " cannot be stored in a template.{f10,t4}",
            "Please choose a file whose path has no \xC3\x97 or \xC2\xB0 and only "
            "characters of the Western European character set.{f7}"));
}

}  // namespace

int ExportFieldNumber(std::string_view standardName) {
  for (int k = 0; k < kExportFieldCount; ++k) {
    // The returned number is 1-based, one more than the array index.
    if (standardName == ExportFieldNames[k]) return k + 1;
  }
  return 0;
}

std::string StandardFieldName(int number) {
  if (number < 1 || number > kExportFieldCount) return {};
  return ExportFieldNames[number - 1];
}

std::string MakeFieldEntry(int number, std::string_view newName) {
  // Writes three decimal digits: field 7 becomes "007" and field 22 becomes "022".
  char digits[4] = {static_cast<char>('0' + number / 100 % 10),
                    static_cast<char>('0' + number / 10 % 10), static_cast<char>('0' + number % 10),
                    '\0'};
  std::string entry(digits);
  entry += kEntrySeparator;
  entry += newName;
  return entry;
}

int EntryFieldNumber(std::string_view entry) {
  if (entry.size() < 3) return 0;
  int number = 0;
  for (size_t i = 0; i < 3; ++i) {
    if (entry[i] < '0' || entry[i] > '9') return 0;
    number = number * 10 + (entry[i] - '0');
  }
  // "000" and numbers above kExportFieldCount give 0, which OpenTemplate treats as an unknown
  // field.
  return number >= 1 && number <= kExportFieldCount ? number : 0;
}

std::string EntryNewName(std::string_view entry) {
  const size_t first = entry.find(kEntrySeparator);
  if (first == std::string_view::npos) return {};
  // Stops at a second entry separator: "001°Company°x" gives "Company".
  const std::string_view rest = entry.substr(first + kEntrySeparator.size());
  return std::string(rest.substr(0, rest.find(kEntrySeparator)));
}

namespace xp {

std::string AnsiUpper(std::string_view utf8) {
  std::optional<std::string> bytes = Utf8ToCp1252(utf8);
  // Text with characters outside Windows-1252 can't be mapped by code page, so only its ASCII
  // letters are upper-cased.
  if (!bytes) return ToUpperAscii(utf8);
  for (char& ch : *bytes) {
    const auto b = static_cast<unsigned char>(ch);
    unsigned char up = b;
    if (b >= 'a' && b <= 'z') {
      up = b - 0x20;
    } else if (b >= 0xE0 && b <= 0xFE && b != 0xF7) {
      up = b - 0x20;
    } else if (b == 0x9A || b == 0x9C || b == 0x9E) {  // š œ ž
      up = b - 0x10;
    } else if (b == 0xFF) {  // ÿ
      up = 0x9F;
    }
    ch = static_cast<char>(up);
  }
  return Cp1252ToUtf8(*bytes);
}

bool EqualsAnsiNoCase(std::string_view a, std::string_view b) {
  return AnsiUpper(a) == AnsiUpper(b);
}

}  // namespace xp

// Run on names, target paths and column names before anything is written, so a stored line can
// always be split back into the same fields.
bool IsStorableTemplateText(std::string_view text) {
  if (text.find(kTemplateSeparator) != std::string_view::npos) return false;
  if (text.find(kEntrySeparator) != std::string_view::npos) return false;
  // The explicit length 3 keeps the NUL character in the set; without it the literal would stop at
  // the NUL.
  if (text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) return false;
  return Utf8ToCp1252(text).has_value();
}

bool ColumnNameTaken(const std::vector<std::string>& fieldEntries, size_t editRow,
                     std::string_view name) {
  if (name.empty()) return false;
  const std::string upper = AnsiUpper(name);
  for (size_t row = 0; row < fieldEntries.size(); ++row) {
    const std::string& entry = fieldEntries[row];
    if (row != editRow && AnsiUpper(EntryNewName(entry)) == upper) return true;
    // This test includes the edited row, so renaming field 5 to "zip code" counts as taken.
    // StandardFieldName(0) is "", and that never equals a non-empty name.
    if (AnsiUpper(StandardFieldName(EntryFieldNumber(entry))) == upper) return true;
  }
  return false;
}

void ShowUnstorableName(Messages& messages, const std::string& parent, const std::string& name) {
  messages.MarkupMsgBox(OkBox(parent, "Invalid Name",
                              "The name " + std::string(kQuote) + MarkupLiteral(name) + kQuote +
                                  " cannot be stored in a template.{f10,t4}",
                              "Please leave out the characters \xC3\x97 and \xC2\xB0 and use only "
                              "characters of the Western European character set.{f7}"));
}

ExportTemplates::ExportTemplates(std::string exportsPath, Messages& messages)
    : exportsPath_(std::move(exportsPath)), messages_(messages) {}

std::string ExportTemplates::parent() const { return messages_.CurrentForm(); }

const std::vector<ListedTemplate>& ExportTemplates::LoadTemplates() {
  // A failed read leaves one empty line, so TemplateLines is never empty.
  TemplateLines.assign(1, std::string());
  std::string bytes;
  loadError_ = ReadWholeFile(exportsPath_, bytes);
  // A missing file is not an error: it loads as one empty line and can be created on the first
  // write.
  if (loadError_ == ENOENT) {
    loadError_ = 0;  // no file yet: no templates
  } else if (loadError_ == 0) {
    TemplateLines = SplitFileLines(bytes);
  }
  // loadError_ keeps its value so that WriteTemplates refuses to replace a file that exists but
  // could not be read.
  if (loadError_ != 0) {
    // The templates are still on disk: say so, and refuse to overwrite them later.
    ShowFileError(messages_, parent(), "Load Templates", FileErrorFromErrno(loadError_),
                  exportsPath_);
  }

  Listing.clear();
  Listing.push_back({kCreateNewTemplate, 0});
  for (size_t i = 0; i < TemplateLines.size(); ++i) {
    std::string name = Trim(LineName(TemplateLines[i]));
    // Lines with a blank name are skipped, but positions keep counting. For example, lines {"",
    // "A×…"} list "Create New Template" at 0 and "A" at 2.
    if (!name.empty()) Listing.push_back({std::move(name), static_cast<int>(i + 1)});
  }
  return Listing;
}

std::string ExportTemplates::Line(int position) const {
  if (position < 1 || static_cast<size_t>(position) > TemplateLines.size()) return {};
  return TemplateLines[position - 1];
}

void ExportTemplates::OpenTemplate(const std::string& line) {
  TemplateName.clear();
  TargetPath.clear();
  FieldEntries.clear();
  DroppedEntries.clear();
  // The fields were already cleared above, so an empty line opens as a new template with no
  // entries.
  if (line.empty()) return;
  std::vector<std::string> fields = SplitOn(line, kTemplateSeparator);
  // SplitOn always returns at least one part, so fields[0] exists.
  TemplateName = fields[0];
  if (fields.size() > 1) TargetPath = fields[1];
  for (size_t i = 2; i < fields.size(); ++i) {
    if (EntryFieldNumber(fields[i]) != 0) {
      FieldEntries.push_back(std::move(fields[i]));
    } else if (!fields[i].empty()) {
      DroppedEntries.push_back(std::move(fields[i]));
    }
  }
}

std::vector<std::string> ExportTemplates::SelectedFieldNames() const {
  std::vector<std::string> names;
  if (TemplateName.empty()) return names;
  names.reserve(FieldEntries.size());
  for (const std::string& entry : FieldEntries) {
    names.push_back(StandardFieldName(EntryFieldNumber(entry)));
  }
  return names;
}

void ExportTemplates::FieldEntriesFromSelection(const std::vector<std::string>& names) {
  std::vector<std::string> entries;
  entries.reserve(names.size());
  for (const std::string& name : names) {
    const int k = ExportFieldNumber(name);
    if (k == 0) continue;
    std::string newName;
    // Takes the first non-empty new name among the old entries with the same field number. A
    // renamed field therefore keeps its name wherever it now sits in the selection.
    for (const std::string& old : FieldEntries) {
      if (EntryFieldNumber(old) == k) {
        newName = EntryNewName(old);
        if (!newName.empty()) break;
      }
    }
    entries.push_back(MakeFieldEntry(k, newName));
  }
  // Fields dropped from the selection lose their new names.
  FieldEntries = std::move(entries);
}

std::vector<std::string> ExportTemplates::HeaderNames() const {
  std::vector<std::string> names;
  names.reserve(FieldEntries.size());
  for (const std::string& entry : FieldEntries) {
    std::string name = EntryNewName(entry);
    // A blank new name falls back to the field's standard name as the column header.
    names.push_back(name.empty() ? StandardFieldName(EntryFieldNumber(entry)) : std::move(name));
  }
  return names;
}

std::vector<int> ExportTemplates::FieldNumbers() const {
  std::vector<int> numbers;
  numbers.reserve(FieldEntries.size());
  for (const std::string& entry : FieldEntries) numbers.push_back(EntryFieldNumber(entry));
  return numbers;
}

bool ExportTemplates::RenameEntry(size_t row, std::string_view name) {
  if (row >= FieldEntries.size()) return false;
  FieldEntries[row] = MakeFieldEntry(EntryFieldNumber(FieldEntries[row]), name);
  return true;
}

int ExportTemplates::StoreTemplate(int index, const std::string& name, const std::string& target) {
  if (!IsStorableTemplateText(name)) {
    ShowUnstorableName(messages_, parent(), name);
    return 0;
  }
  if (!IsStorableTemplateText(target)) {
    ShowUnstorablePath(messages_, parent(), target);
    return 0;
  }
  std::string line = name;
  line += kTemplateSeparator;
  line += target;
  for (const std::string& entry : FieldEntries) {
    // Each entry is rebuilt from its number and new name, so any text after a second separator is
    // not written.
    const std::string newName = EntryNewName(entry);
    if (!IsStorableTemplateText(newName)) {
      ShowUnstorableName(messages_, parent(), newName);
      return 0;
    }
    line += kTemplateSeparator;
    line += MakeFieldEntry(EntryFieldNumber(entry), newName);
  }

  // Copy taken so that a failed write can restore TemplateLines exactly.
  const std::vector<std::string> before = TemplateLines;
  const int n = static_cast<int>(TemplateLines.size());
  // An index outside 1..n+1 means new: it reuses the first line when that line is empty, otherwise
  // it appends. For example, with 3 lines and a non-empty first line, index 0 becomes 4.
  if (index <= 0 || index > n + 1) index = TemplateLines[0].empty() ? 1 : n + 1;
  if (index == n + 1) {
    TemplateLines.push_back(std::move(line));
  } else {
    TemplateLines[index - 1] = std::move(line);
  }
  if (WriteTemplates() == 0) {
    TemplateLines = before;
    return 0;
  }
  // The index is set only after the file is written, so callers can rely on it pointing at a
  // stored line.
  CurrentTemplateIndex = index;
  return 1;
}

int ExportTemplates::WriteTemplates() {
  // After a failed load, nothing is encoded or written and the error box is shown.
  int err = loadError_;
  if (err == 0) {
    std::string bytes;
    for (const std::string& line : TemplateLines) {
      std::optional<std::string> encoded = Utf8ToCp1252(line);
      if (!encoded) {
        // A line that can't be encoded reports EILSEQ, and no part of the file is written.
        err = EILSEQ;
        break;
      }
      bytes += *encoded;
      // Every line, the last one included, ends in CR LF, matching what SplitFileLines reads back.
      bytes += "\r\n";
    }
    if (err == 0) err = WriteFileAtomically(exportsPath_, bytes);
  }
  if (err != 0) {
    ShowFileError(messages_, parent(), "Write Templates",
                  FileErrorFromErrno(err, FileAccess::kCreate), exportsPath_);
    return 0;
  }
  return 1;
}

int ExportTemplates::DeleteTemplate(const std::string& listName) {
  // Only a stored template, at position 1..N, can be deleted; a new template gives 0 without
  // asking.
  if (CurrentTemplateIndex < 1 || static_cast<size_t>(CurrentTemplateIndex) > TemplateLines.size())
    return 0;
  MarkupArgs box;
  box.parent = parent();
  box.title = "Delete Template?";
  box.message =
      "Delete the template " + std::string(kQuote) + MarkupLiteral(listName) + kQuote + "?{f7,t4}";
  box.detail = "(Note: this action cannot be undone.){f7}";
  box.buttons = "*{G,f7}|&Yes|&No";
  box.preset = 2;
  box.style = "C";
  // Only the first button, Yes, goes on to delete.
  if (messages_.MarkupMsgBox(box) != 1) return 0;

  const std::vector<std::string> before = TemplateLines;
  TemplateLines.erase(TemplateLines.begin() + (CurrentTemplateIndex - 1));
  // Deleting the only line leaves one empty line, so TemplateLines stays non-empty.
  if (TemplateLines.empty()) TemplateLines.emplace_back();
  if (WriteTemplates() == 0) {
    TemplateLines = before;
    return 0;
  }
  // Reloading rebuilds Listing, whose positions have shifted after the erased line.
  LoadTemplates();
  CurrentTemplateIndex = 0;
  return 1;
}

int ExportTemplates::CheckTemplateName(const std::string& name) {
  auto duplicate = [&] {
    messages_.MarkupMsgBox(OkBox(parent(), "Duplicate Name",
                                 "The template " + std::string(kQuote) + MarkupLiteral(name) +
                                     kQuote + " is already in use.{f7,t4}",
                                 "Please enter a different name for this template.{f7}"));
  };
  // The reserved name is refused in any case, since "Create New Template" always heads the listing
  // at position 0.
  if (EqualsAnsiNoCase(name, kCreateNewTemplate)) {
    duplicate();
    return -1;
  }
  if (!IsStorableTemplateText(name)) {
    ShowUnstorableName(messages_, parent(), name);
    return -2;
  }
  for (size_t i = 0; i < TemplateLines.size(); ++i) {
    const int position = static_cast<int>(i + 1);
    // The template's own line is skipped, so Save under the same name passes. With Save As the
    // index is 0, so every line is compared.
    if (position == CurrentTemplateIndex) continue;
    if (EqualsAnsiNoCase(LineName(TemplateLines[i]), name)) {
      duplicate();
      // Positions start at 1, so a duplicate can never be confused with the 0 that accepts a name.
      return position;
    }
  }
  return 0;
}

}  // namespace vt
