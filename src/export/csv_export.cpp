/*
 * Writes chosen fields of chosen clients as a quoted CSV file, and formats the text of each export
 * field. ExportToFile checks the path and the store and opens an AtomicFileWriter. For each row it
 * then reads the client, and its card when a card field is chosen, builds the line from
 * ExportFieldValue through AppendCsvValue, and hands it to endLine, which encodes and writes it. A
 * Windows-1252 line that cannot be encoded stops the loop and abandons the whole file; otherwise
 * Commit puts the file in place. CsvEncodingKey and CsvEncodingFromKey map the encoding to its
 * settings text and back.
 */
#include "export/csv_export.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include <algorithm>

#include "core/client_record.h"
#include "core/cp1252.h"
#include "core/day_serial.h"
#include "core/text_util.h"
#include "export/export_file.h"
#include "export/templates.h"

namespace vt {
namespace {

constexpr const char* kProcedure = "Export Data";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// The first character of text that Windows-1252 cannot hold ("" when there is none).
std::string FirstUnencodable(std::string_view text) {
  // The lead byte gives the character's length: 0xC0 and up is two bytes, 0xE0 three and 0xF0
  // four. Each character is tried alone, and the first one whose conversion fails is returned as
  // its UTF-8 bytes.
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = 1;
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0xF0) {
      n = 4;
    } else if (c >= 0xE0) {
      n = 3;
    } else if (c >= 0xC0) {
      n = 2;
    }
    // Clamped to the rest of the text, so a sequence cut short at the end never reads past it.
    n = std::min(n, text.size() - i);
    if (!Utf8ToCp1252(text.substr(i, n))) return std::string(text.substr(i, n));
    i += n;
  }
  return std::string();
}
constexpr int64_t kLastUsableDay = 5373484;  // 31 December 9999

// "" for no day, YYYY-MM-DD for a usable day serial, nullopt for any other number.
std::optional<std::string> DayText(int64_t day) {
  if (day == 0) return std::string();
  if (day >= 1 && day <= kLastUsableDay) return FormatDay(static_cast<int>(day));
  return std::nullopt;
}

}  // namespace

// Only field numbers kCountryField through kPeopleField come from the card, and only those make
// the export and the samples load cards.
bool NeedsCard(const std::vector<int>& fieldNumbers) {
  return std::any_of(fieldNumbers.begin(), fieldNumbers.end(),
                     [](int k) { return k >= kCountryField && k <= kPeopleField; });
}

std::string PeopleText(const ClientRecord& rec, const ClientCard& card) {
  std::string out;
  // Builds one line per person; a person with no name, title, number or e-mail adds nothing. A
  // title with no name shows as "(Title)".
  auto add = [&](const Person& p) {
    std::string line = DisplayName(p);
    if (!p.title.empty()) line += (line.empty() ? "(" : " (") + p.title + ")";
    std::string reach;
    for (const LabeledValue& v : p.phones) {
      // A number with only an extension still shows, as " x12".
      if (v.value.empty() && v.ext.empty()) continue;
      if (!reach.empty()) reach += ", ";
      reach += v.value;
      if (!v.ext.empty()) reach += " x" + v.ext;
      // The kind follows the number unless it is the work kind: "555 2000 x12 (mobile)".
      if (!v.label.empty() && v.label != kPhoneWork) reach += " (" + v.label + ")";
    }
    for (const LabeledValue& v : p.emails) {
      if (v.value.empty()) continue;
      if (!reach.empty()) reach += ", ";
      reach += v.value;
    }
    if (!reach.empty()) line += (line.empty() ? "" : ": ") + reach;
    if (line.empty()) return;
    if (!out.empty()) out += '\n';
    out += line;
  };
  // MainContact comes first, then every person not flagged main, so the main contact is not listed
  // twice.
  add(MainContact(rec, card));
  for (const Person& p : card.people)
    if (!p.main) add(p);
  return out;
}

std::string ExportFieldValue(int k, const ClientRecord& rec, int recNum, ActivityStore* history,
                             const ClientCard* card) {
  // Stored fields 1..kFieldCount come straight from the record; only the Followup Date field is
  // reformatted.
  if (k >= 1 && k <= kFieldCount)
    return k == kFollowDateField ? CsvFollowDate(rec.at(k)) : rec.at(k);
  if (k >= kCountryField && k <= kPeopleField) {
    // Without a card, every card field is empty.
    if (card == nullptr) return {};
    switch (k) {
      case kCountryField: return card->country;
      case kWebSitesField: {
        std::string sites;
        for (const LabeledValue& w : card->websites) {
          if (w.value.empty()) continue;
          if (!sites.empty()) sites += '\n';
          sites += w.value;
        }
        return sites;
      }
      case kTagsField: return JoinTags(card->tags);
      // The range is closed, so the one number left here is kPeopleField.
      default: return PeopleText(rec, *card);
    }
  }
  // Any number not matched above, or a missing history, gives "". So does a client with no newest
  // contact.
  if ((k != kLastActivityDateField && k != kLastActivityField) || history == nullptr) return {};
  Activity last;
  if (!history->NewestContact(recNum, last).ok()) return {};
  // The first ten characters of the formatted moment are kept as the day.
  if (k == kLastActivityDateField) return FormatMoment(last.at).substr(0, 10);
  return std::string(KindCaption(last.kind)) + ": " + last.text;
}

std::string WithoutControls(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (const char c : value) {
    const auto u = static_cast<unsigned char>(c);
    // Bytes 0x80 and up pass, so UTF-8 sequences stay whole. Only DEL and the C0 controls other
    // than tab, CR and LF are dropped.
    if ((u < 0x20 && c != '\t' && c != '\r' && c != '\n') || u == 0x7F) continue;
    out += c;
  }
  return out;
}

bool ReadsAsFormula(std::string_view value) {
  constexpr std::string_view kFormulaStarts = "=+-@\t\r";
  // Only the first character counts: "-5" and "=SUM(A1)" read as formulas, but " =1" does not.
  return !value.empty() && kFormulaStarts.find(value.front()) != std::string_view::npos;
}

void AppendCsvValue(std::string& line, std::string_view raw, bool formulasAsText) {
  const std::string clean = WithoutControls(raw);
  const std::string_view value = clean;
  line += '"';
  // The test runs on the cleaned value, so a bell followed by "=" is still caught. The apostrophe
  // goes inside the opening quotation mark.
  if (formulasAsText && ReadsAsFormula(value)) line += '\'';
  size_t start = 0;
  // Copies up to and including each quotation mark and then adds a second one: a"b becomes "a""b".
  for (size_t at = value.find('"'); at != std::string_view::npos; at = value.find('"', start)) {
    line.append(value, start, at + 1 - start);
    line += '"';
    start = at + 1;
  }
  line.append(value, start);
  line += '"';
}

std::string CsvFollowDate(std::string_view stored) {
  if (Trim(stored).empty()) return {};
  const double value = LeadingNumber(stored);
  // A stored 0 means no follow-up date.
  if (value == 0) return {};
  // A fraction such as 45000.5, or a number past kLastUsableDay, is written as the stored text
  // rather than lost.
  if (value != std::floor(value) || value < 1 || value > static_cast<double>(kLastUsableDay))
    return std::string(stored);
  // The range was checked above, so value_or only guards DayText's own refusal.
  return DayText(static_cast<int64_t>(value)).value_or(std::string(stored));
}

CsvExporter::CsvExporter(ClientStore& store, Messages& messages)
    : store_(store), messages_(messages) {}

int CsvExporter::ExportToFile(const std::string& path, const CsvExportJob& job) {
  // The path check comes before the overwrite question, so a Windows path never asks about a file.
  if (xp::IsWindowsStylePath(path)) {
    // "C:\..." would become a file of that name in the working folder.
    xp::ShowWindowsPathRefused(messages_, messages_.CurrentForm(), path);
    ExportedCount = 0;
    return 0;
  }
  struct stat st {};
  const bool exists = stat(path.c_str(), &st) == 0;
  // Only an existing non-folder asks first. Answering other than yes returns before ExportedCount
  // is touched.
  if (exists && !S_ISDIR(st.st_mode) && !ConfirmOverwrite(messages_, path)) return 0;
  ExportedCount = 0;

  if (!store_.IsOpen()) {
    messages_.PlainBox("No database.", "");
    return 0;
  }
  if (StoreResult ready = store_.ReadyToRead(); !ready.ok()) {
    messages_.PlainBox("Could not read the clients to export: " + ready.text + ".",
                       "Database Error");
    return 0;
  }

  AtomicFileWriter out;
  int err = out.Open(path);
  if (err != 0) {
    xp::ShowFileError(messages_, messages_.CurrentForm(), kProcedure,
                      FileErrorFromErrno(err, FileAccess::kCreate), path);
    return 0;
  }

  // One read transaction for the whole export: every client comes from the same state of the
  // database, and SQLite takes its file lock once instead of once per client.
  ClientStore::ReadSnapshot snapshot(store_);

  std::string line;
  line.reserve(1024);
  // With ansi, every finished line is converted whole before any byte of it is written.
  const bool ansi = job.encoding == CsvEncoding::Windows1252;
  std::string refused;  // what the code page cannot hold, for the box
  // Writes the line; false (and nothing written) when Windows-1252 cannot hold it.
  auto endLine = [&]() -> bool {
    // The line end is added before encoding, so CR LF is part of the converted bytes.
    line += kLineEnd;
    bool held = true;
    if (ansi) {
      std::optional<std::string> bytes = Utf8ToCp1252(line);
      if (bytes) {
        err = out.Write(*bytes);
      } else {
        held = false;
      }
    } else {
      err = out.Write(line);
    }
    // The line is cleared whether or not it was written, so the next row starts empty.
    line.clear();
    return held;
  };
  // The byte-order mark goes first, before the header line.
  if (job.encoding == CsvEncoding::Utf8Bom) err = out.Write(kUtf8Bom);
  if (!job.omitHeader && err == 0) {
    std::string names;
    for (size_t i = 0; i < job.headerNames.size(); ++i) {
      if (i != 0) line += ',';
      AppendCsvValue(line, job.headerNames[i], job.formulasAsText);
      names += job.headerNames[i];
    }
    // A column name the code page lacks stops the export before any client is read. The names are
    // joined so that FirstUnencodable can find the character for the box.
    if (!endLine()) refused = "the column names (\"" + FirstUnencodable(names) + "\")";
  }

  int written = 0;
  ClientRecord rec;
  ClientCard card;
  // A file whose card tables are not there yet has no card data: those fields stay empty.
  const bool withCard = job.cards != nullptr && job.cards->Ready() && NeedsCard(job.fieldNumbers);
  // Stops at the first write error or refusal; a refusal also leaves the rest unread.
  for (size_t r = 0; r < job.rowValues.size() && err == 0 && refused.empty(); ++r) {
    // RecNumOf turns the row value, negated for past-due rows, back into the client number.
    const int recNum = static_cast<int>(RecNumOf(job.rowValues[r]));
    if (!store_.ReadClient(recNum, rec).ok()) continue;             // left out
    // A card that fails to load leaves the client out, like a client that cannot be read; neither
    // is counted in written.
    if (withCard && !job.cards->Load(recNum, card).ok()) continue;  // left out, as the client
    for (size_t i = 0; i < job.fieldNumbers.size(); ++i) {
      if (i != 0) line += ',';
      AppendCsvValue(line,
                     ExportFieldValue(job.fieldNumbers[i], rec, recNum, job.history,
                                      withCard ? &card : nullptr),
                     job.formulasAsText);
    }
    if (!endLine()) {
      std::string all;
      // The client's stored fields are joined so that FirstUnencodable can name a character for
      // the box.
      for (const std::string& v : rec.values) all += v;
      refused = "the client \"" + rec[Field::Client] + "\" (\"" + FirstUnencodable(all) + "\")";
      break;
    }
    ++written;
  }
  if (!refused.empty()) {
    // Nothing is written: a file with some clients missing would look complete.
    out.Abandon();
    MarkupArgs box;
    box.parent = messages_.CurrentForm();
    box.title = "Character Not Supported";
    box.message = "Windows-1252 cannot hold a character of " + MarkupLiteral(refused) + ".{f10,t4}";
    box.detail =
        "Choose UTF-8 as the file's encoding, or change that text.  Nothing was "
        "exported.{f7}";
    box.buttons = "&OK{G,f7}";
    box.preset = 1;
    box.style = "C";
    messages_.MarkupMsgBox(box);
    return 0;
  }

  // Commit runs only when every line was written; a commit error abandons the temporary file as
  // well.
  if (err == 0) err = out.Commit();
  if (err != 0) {
    out.Abandon();
    xp::ShowFileError(messages_, messages_.CurrentForm(), kProcedure,
                      FileErrorFromErrno(err, FileAccess::kCreate), path);
    return 0;
  }
  // Counts only written rows; rows left out are not included.
  ExportedCount = written;
  return 1;
}

const char* CsvEncodingKey(CsvEncoding encoding) {
  switch (encoding) {
    case CsvEncoding::Utf8Bom: return "UTF-8 BOM";
    case CsvEncoding::Windows1252: return "Windows-1252";
    case CsvEncoding::Utf8: break;
  }
  return "UTF-8";
}

CsvEncoding CsvEncodingFromKey(std::string_view key) {
  // Case is ignored, so "utf-8 bom" reads as Utf8Bom; any unknown text becomes Utf8.
  if (EqualsNoCase(key, "UTF-8 BOM")) return CsvEncoding::Utf8Bom;
  if (EqualsNoCase(key, "Windows-1252")) return CsvEncoding::Windows1252;
  return CsvEncoding::Utf8;
}

}  // namespace vt
