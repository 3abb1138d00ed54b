#pragma once
// The CSV export writer: chosen fields of chosen clients, one line per client.
//
// Every value stands between double quotation marks (a quotation mark inside a value is
// doubled), values are separated by commas, every line ends in CR LF, and an optional first
// line holds the column names. Control characters other than tab and line breaks are left out.
// Unless the job says otherwise, a value a spreadsheet would read
// as a formula gets a leading apostrophe, so that it shows as the text it is and runs
// nothing. The file is UTF-8 (with or without a byte-order mark) or
// Windows-1252, as the job says. It is written
// beside the target under a temporary name and renamed over it at the end, so a failure
// leaves any earlier file as it was.
#include <string>
#include <string_view>
#include <vector>

#include "core/activity_store.h"
#include "core/address_book.h"
#include "core/card_store.h"
#include "core/client_store.h"
#include "core/messages.h"

namespace vt {

// What to export: the template's columns and the main list's rows in the order the user sees
// them (only the selected ones when "Export Selected Clients Only" is on).
// The character set of the file.
enum class CsvEncoding {
  Utf8 = 0,         // UTF-8 without a byte-order mark (what the export has always written)
  Utf8Bom = 1,      // UTF-8 after a byte-order mark, for spreadsheets that otherwise guess
  Windows1252 = 2,  // the old program's; a text it cannot hold is refused
};
// "UTF-8", "UTF-8 BOM", "Windows-1252" as the settings file keeps them, and back (Utf8 for
// anything else).
const char* CsvEncodingKey(CsvEncoding encoding);
CsvEncoding CsvEncodingFromKey(std::string_view key);

struct CsvExportJob {
  std::vector<std::string> headerNames;  // HeaderNames() of the template in use
  std::vector<int> fieldNumbers;         // FieldNumbers(), 1..kExportFieldCount each
  std::vector<int> rowValues;            // hidden row values: RecNum, negated when past due
  bool omitHeader = false;               // "Omit Header Row"
  // Where the "Last Activity" fields (17, 18) come from; none: they are empty.
  ActivityStore* history = nullptr;
  // Where the card's fields (19 to 22) come from; none: they are empty. Read only when a card
  // field is chosen.
  CardStore* cards = nullptr;
  CsvEncoding encoding = CsvEncoding::Utf8;
  bool formulasAsText = true;  // "Keep Formulas as Text": see AppendCsvValue
};

// The text of export field k of a client: its stored field (Followup Date as CsvFollowDate);
// for 17 and 18 the local day and "Kind: text" of its newest entry in the history ("" when it
// has none); for 19 to 22 from its card: the country of its address, its web sites one a
// line, its tags ("Gold, Trade show") and its people (PeopleText). "" for any other number.
std::string ExportFieldValue(int k, const ClientRecord& rec, int recNum, ActivityStore* history,
                             const ClientCard* card = nullptr);
// Whether any of the fields comes from the client's card.
bool NeedsCard(const std::vector<int>& fieldNumbers);
// Everyone at the client, the main contact first, one a line: "Name (Title): numbers,
// e-mails", a number with its extension (" x12") and, other than a work number, its kind
// ("555 2000 (mobile)").
std::string PeopleText(const ClientRecord& rec, const ClientCard& card);

// true when a spreadsheet would read value as a formula: it starts with =, +, -, @, a tab or
// a carriage return.
bool ReadsAsFormula(std::string_view value);
// value without its control characters other than tab, carriage return and line feed (a bell,
// an escape sequence or a backspace would act on whatever shows the file).
std::string WithoutControls(std::string_view value);
// Appends value WithoutControls between quotation marks, each quotation mark inside it
// doubled. With formulasAsText a value that then ReadsAsFormula is written after an
// apostrophe ('=1+2).
void AppendCsvValue(std::string& line, std::string_view value, bool formulasAsText = false);
// The Followup Date column: YYYY-MM-DD for a stored day serial, "" for 0 or an empty text;
// any other stored text (not a usable day) is written as it stands.
std::string CsvFollowDate(std::string_view stored);

class CsvExporter {
 public:
  CsvExporter(ClientStore& store, Messages& messages);

  // Writes the job to path. Returns 1 when the export ran to its end, 0 when nothing was
  // written: a path written for Windows ("Export Path Not Usable" box), an existing file the
  // user chose to keep ("Warning!" answered other than "&Yes"), or a file that could not be
  // written ("File Error" box), or a Windows-1252 file for a client (or column name) holding
  // a character that code page lacks ("Character Not Supported" box naming it; nothing is
  // written). Sets ExportedCount. A row whose
  // client cannot be read is left out and not counted.
  int ExportToFile(const std::string& path, const CsvExportJob& job);

  int ExportedCount = 0;  // clients written by the last export that went ahead

 private:
  ClientStore& store_;
  Messages& messages_;
};

}  // namespace vt
