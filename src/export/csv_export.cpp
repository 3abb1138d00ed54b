#include "export/csv_export.h"

#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "core/client_record.h"
#include "core/day_serial.h"
#include "core/text_util.h"
#include "export/export_file.h"
#include "export/templates.h"

namespace vt {
namespace {

constexpr const char* kProcedure = "Export Data";
constexpr const char* kLoadClientSql = "SELECT * FROM Clients WHERE RecNum = ?";
constexpr std::string_view kLineEnd = "\r\n";
constexpr int64_t kLastUsableDay = 5373484;  // 31 December 9999

// The "Warning!" question before an existing file is replaced; true only for "&Yes".
bool ConfirmOverwrite(Messages& messages, const std::string& path) {
  MarkupArgs box;
  box.parent = messages.CurrentForm();
  box.title = "Warning!";
  box.message = "You are about to overwrite the file|\"" + MarkupLiteral(path) + "\".{f10,t4}";
  box.detail = "Are you SURE you want to proceed?{f7}";
  box.buttons = "*{G,f7}|&Yes|&No|";
  box.preset = 2;
  box.style = "C";
  return messages.MarkupMsgBox(box) == 1;
}

// "" for no day, YYYY-MM-DD for a usable day serial, nullopt for any other number.
std::optional<std::string> DayText(int64_t day) {
  if (day == 0) return std::string();
  if (day >= 1 && day <= kLastUsableDay) return FormatDay(static_cast<int>(day));
  return std::nullopt;
}

// Column of the result for each exported field, -1 when the table lacks it.
std::vector<int> ColumnsFor(sqlite3_stmt* stmt, const std::vector<int>& fieldNumbers) {
  std::vector<int> columns;
  columns.reserve(fieldNumbers.size());
  const int count = sqlite3_column_count(stmt);
  for (int k : fieldNumbers) {
    int column = -1;
    if (k >= 1 && k <= kFieldCount) {
      for (int c = 0; c < count; ++c) {
        if (strcasecmp(sqlite3_column_name(stmt, c), kFieldColumns[k - 1]) == 0) {
          column = c;
          break;
        }
      }
    }
    columns.push_back(column);
  }
  return columns;
}

std::string_view ColumnText(sqlite3_stmt* stmt, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  if (text == nullptr) return {};
  return {text, static_cast<size_t>(sqlite3_column_bytes(stmt, column))};
}

// Holds a read transaction open while it lives (nothing, when one is already open).
class ReadTransaction {
 public:
  explicit ReadTransaction(sqlite3* db) : db_(db) {
    if (sqlite3_get_autocommit(db_) != 0 &&
        sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK) {
      open_ = true;
    }
  }
  ~ReadTransaction() {
    // Never left open: a later save would go into it and be lost.
    if (open_ && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK &&
        sqlite3_get_autocommit(db_) == 0)
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  ReadTransaction(const ReadTransaction&) = delete;
  ReadTransaction& operator=(const ReadTransaction&) = delete;

 private:
  sqlite3* db_;
  bool open_ = false;
};

}  // namespace

void AppendCsvValue(std::string& line, std::string_view value) {
  line += '"';
  size_t start = 0;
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
  if (value == 0) return {};
  if (value != std::floor(value) || value < 1 || value > static_cast<double>(kLastUsableDay))
    return std::string(stored);
  return DayText(static_cast<int64_t>(value)).value_or(std::string(stored));
}

CsvExporter::CsvExporter(ClientStore& store, Messages& messages)
    : store_(store), messages_(messages) {}

int CsvExporter::ExportToFile(const std::string& path, const CsvExportJob& job) {
  if (xp::IsWindowsStylePath(path)) {
    // "C:\..." would become a file of that name in the working folder.
    xp::ShowWindowsPathRefused(messages_, messages_.CurrentForm(), path);
    ExportedCount = 0;
    return 0;
  }
  struct stat st {};
  const bool exists = stat(path.c_str(), &st) == 0;
  if (exists && !S_ISDIR(st.st_mode) && !ConfirmOverwrite(messages_, path)) return 0;
  ExportedCount = 0;

  if (!store_.IsOpen()) {
    messages_.PlainBox("No database.", "");
    return 0;
  }
  Statement load(store_.handle(), kLoadClientSql);
  if (!load.ok()) {
    messages_.PlainBox("Could not read the clients to export: " + store_.FailureReason() + ".",
                       "Database Error");
    return 0;
  }
  sqlite3_stmt* stmt = load.get();
  const std::vector<int> columns = ColumnsFor(stmt, job.fieldNumbers);

  xp::AtomicFileWriter out;
  int err = out.Open(path);
  if (err != 0) {
    xp::ShowFileError(messages_, messages_.CurrentForm(), kProcedure, xp::FileErrorFromErrno(err),
                      path);
    return 0;
  }

  // One read transaction for the whole export: every client comes from the same state of the
  // database, and SQLite takes its file lock once instead of once per client.
  ReadTransaction snapshot(store_.handle());

  std::string line;
  line.reserve(1024);
  auto endLine = [&] {
    line += kLineEnd;
    err = out.Write(line);
    line.clear();
  };
  if (!job.omitHeader) {
    for (size_t i = 0; i < job.headerNames.size(); ++i) {
      if (i != 0) line += ',';
      AppendCsvValue(line, job.headerNames[i]);
    }
    endLine();
  }

  int written = 0;
  for (size_t r = 0; r < job.rowValues.size() && err == 0; ++r) {
    const int64_t recNum = std::abs(static_cast<int64_t>(job.rowValues[r]));
    sqlite3_reset(stmt);
    sqlite3_bind_int64(stmt, 1, recNum);
    if (sqlite3_step(stmt) != SQLITE_ROW) continue;  // not loadable: left out
    for (size_t i = 0; i < columns.size(); ++i) {
      if (i != 0) line += ',';
      const int column = columns[i];
      if (column < 0) {
        line += "\"\"";
      } else if (job.fieldNumbers[i] == kFollowDateField) {
        if (sqlite3_column_type(stmt, column) == SQLITE_INTEGER) {
          const int64_t day = sqlite3_column_int64(stmt, column);
          AppendCsvValue(line, DayText(day).value_or(std::to_string(day)));
        } else {
          AppendCsvValue(line, CsvFollowDate(ColumnText(stmt, column)));
        }
      } else {
        AppendCsvValue(line, ColumnText(stmt, column));
      }
    }
    endLine();
    ++written;
  }
  sqlite3_reset(stmt);

  if (err == 0) err = out.Commit();
  if (err != 0) {
    out.Abandon();
    xp::ShowFileError(messages_, messages_.CurrentForm(), kProcedure, xp::FileErrorFromErrno(err),
                      path);
    return 0;
  }
  ExportedCount = written;
  return 1;
}

}  // namespace vt
