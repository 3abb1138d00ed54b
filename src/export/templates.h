#pragma once
// Export templates: which fields are exported, in which order, under which column names and
// into which file, kept one per line in Data/Exports.dat.
//
// On disk the file is Windows-1252 text, every line ending in CR LF. A line is the template
// name, the target path and one field entry per column, separated by the byte 0xD7 (×); a
// field entry is the field number as three digits, the byte 0xB0 (°) and the new column name
// (empty: the field's standard name). In memory every text is UTF-8, so the separators are
// the UTF-8 forms of × and °. A text the file cannot hold (one with × or °, a line break, or
// a character outside Windows-1252) is refused before anything is written.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/messages.h"

namespace vt {

constexpr int kExportFieldCount = 22;
// The standard names of the exportable fields; fields 1 to 16 are those of ClientRecord, 17
// and 18 come from the client's history (the day and the text of its newest entry), 19 to 22
// from its card (core/address_book.h).
extern const std::array<const char*, kExportFieldCount> ExportFieldNames;
constexpr int kFollowDateField = 14;
constexpr int kLastActivityDateField = 17;
constexpr int kLastActivityField = 18;
constexpr int kCountryField = 19;
constexpr int kWebSitesField = 20;
constexpr int kTagsField = 21;
constexpr int kPeopleField = 22;

inline constexpr std::string_view kTemplateSeparator = "\xC3\x97";  // × between fields
inline constexpr std::string_view kEntrySeparator = "\xC2\xB0";     // ° after a field number
inline constexpr const char* kCreateNewTemplate = "Create New Template";

// 1..kExportFieldCount for a standard name (exact comparison), 0 for anything else.
int ExportFieldNumber(std::string_view standardName);
// The standard name of field 1..kExportFieldCount; "" outside that range.
std::string StandardFieldName(int number);

// Field entries: "007°" or "001°Company".
std::string MakeFieldEntry(int number, std::string_view newName = {});
// The field number of an entry (its first three characters), 0 when they are no field's.
int EntryFieldNumber(std::string_view entry);
// The new column name of an entry: the text after its first ° up to a second ° or the end.
std::string EntryNewName(std::string_view entry);

namespace xp {
// Upper case as the Windows ANSI code page maps it (accented letters included); texts
// outside that code page get ASCII upper case only.
std::string AnsiUpper(std::string_view utf8);
bool EqualsAnsiNoCase(std::string_view a, std::string_view b);
}  // namespace xp

// Whether a name, path or column name can be held by Exports.dat: no ×, no °, no line break,
// only characters of Windows-1252.
bool IsStorableTemplateText(std::string_view text);

// The rename grid's rule: a new column name is taken when, compared in ANSI upper case, it
// equals the new name of another row or the standard name of any row (the edited one too).
// An empty name is never taken (it gives the column its standard name back).
bool ColumnNameTaken(const std::vector<std::string>& fieldEntries, size_t editRow,
                     std::string_view name);

// The box shown for a template or column name the file cannot hold.
void ShowUnstorableName(Messages& messages, const std::string& parent, const std::string& name);

// One entry of the wizard's template list: its listed text and the TemplateLines position it
// stands for (0 for "Create New Template").
struct ListedTemplate {
  std::string name;
  int position = 0;
  bool operator==(const ListedTemplate&) const = default;
};

class ExportTemplates {
 public:
  ExportTemplates(std::string exportsPath, Messages& messages);

  // Reads Exports.dat into TemplateLines and returns the listing: "Create New Template", then
  // each line's trimmed name, skipping empty ones. Also kept in Listing.
  const std::vector<ListedTemplate>& LoadTemplates();
  // The line at TemplateLines position 1..N; "" for 0 or a position outside the list.
  std::string Line(int position) const;
  // Sets TemplateName, TargetPath and FieldEntries from a template line. Entries whose field
  // number this program does not know are left out and listed in DroppedEntries (a template
  // of a later version still opens); an empty line gives a new template with no entries.
  void OpenTemplate(const std::string& line);
  // The standard names of FieldEntries in order; empty while TemplateName is empty.
  std::vector<std::string> SelectedFieldNames() const;
  // Replaces FieldEntries by the given standard names in order; a field that stays in the
  // selection keeps its new name, whatever its position. Unknown names are left out.
  void FieldEntriesFromSelection(const std::vector<std::string>& names);
  std::vector<std::string> HeaderNames() const;
  std::vector<int> FieldNumbers() const;
  // Gives entry `row` (0-based) a new column name ("" = standard name). The caller checks
  // ColumnNameTaken and IsStorableTemplateText first. false when row is out of range.
  bool RenameEntry(size_t row, std::string_view name);

  // Stores the template in use at position index (0 = new: the empty first line, or a new
  // last line), writes the file and sets CurrentTemplateIndex. Returns 1 when stored; 0 after
  // a message when a text cannot be held by the file or the file cannot be written, in which
  // case nothing changes, in memory or on disk.
  int StoreTemplate(int index, const std::string& name, const std::string& target);
  // Rewrites ExportsPath from TemplateLines (atomically). 1 = written; 0 after a "File Error" box.
  int WriteTemplates();
  // Asks "Delete Template?"; on "&Yes" removes the line at CurrentTemplateIndex, writes and
  // reloads the file (Listing) and sets CurrentTemplateIndex to 0. 1 = deleted, 0 = nothing
  // changed (declined, no stored template chosen, or the file could not be written).
  int DeleteTemplate(const std::string& listName);
  // 0 when name may be used. Otherwise shows a box and returns: -1 for the reserved name
  // "Create New Template" (any case), the position of the line that already has the name
  // (any case; the line at CurrentTemplateIndex excepted), or -2 for a name the file cannot
  // hold.
  int CheckTemplateName(const std::string& name);

  const std::string& exportsPath() const { return exportsPath_; }

  // The lines of the file without their line ends, position p at index p - 1; never empty.
  std::vector<std::string> TemplateLines{std::string()};
  std::vector<ListedTemplate> Listing;
  int CurrentTemplateIndex = 0;      // position of the template in use, 0 = new
  std::string SelectedTemplateLine;  // line chosen on the wizard's first page
  std::string TemplateName;
  std::string TargetPath;
  std::vector<std::string> FieldEntries;
  std::vector<std::string> DroppedEntries;  // entries OpenTemplate left out, as stored

 private:
  std::string parent() const;

  std::string exportsPath_;
  Messages& messages_;
  int loadError_ = 0;  // the file exists but could not be read: it is not overwritten
};

}  // namespace vt
