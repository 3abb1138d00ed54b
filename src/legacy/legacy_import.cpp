#include "legacy/legacy_import.h"

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include "core/client_store.h"
#include "core/cp1252.h"
#include "core/text_util.h"

namespace fs = std::filesystem;

namespace vt {
namespace {

template <std::size_t W>
std::string Text(const std::array<char, W>& field) {
  return LegacyTextToUtf8(std::string_view(field.data(), W));
}

// Finds a notes file by name in the folder of Clients.dat. The old program ran where file
// names ignore letter case, so a name that is not there as written (c0042.DAT after a copy
// through another system) is looked up again without regard to case.
class NotesFinder {
 public:
  explicit NotesFinder(fs::path folder) : folder_(std::move(folder)) {}

  // The path of the notes file; empty when there is none.
  fs::path Find(const std::string& name) {
    if (folder_.empty()) return {};
    fs::path exact = folder_ / name;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(exact, ec))) return exact;
    if (!indexed_) BuildIndex();
    const auto it = byLowerName_.find(ToLowerAscii(name));
    return it == byLowerName_.end() ? fs::path() : folder_ / it->second;
  }

 private:
  void BuildIndex() {
    indexed_ = true;
    std::error_code ec;
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      byLowerName_.emplace(ToLowerAscii(name), name);
    }
  }

  fs::path folder_;
  bool indexed_ = false;
  std::unordered_map<std::string, std::string> byLowerName_;
};

ClientRecord Convert(LegacyReader& reader, const LegacyClientRecord& r, NotesFinder& notes,
                     std::vector<std::string>* notesProblems) {
  ClientRecord rec;
  rec[Field::Client] = Text(r.Client);
  rec[Field::Address] = Text(r.Address);
  rec[Field::City] = Text(r.City);
  rec[Field::State] = Text(r.State);
  rec[Field::Zip] = Text(r.Zip);
  rec[Field::Contact] = Text(r.Contact);
  rec[Field::Phone] = Text(r.Phone);
  rec[Field::Ext] = Text(r.Ext);
  rec[Field::Fax] = Text(r.Fax);
  rec[Field::Mobile] = Text(r.Mobile);
  rec[Field::Gatekeeper] = Text(r.Gatekeeper);
  rec[Field::Email] = Text(r.Email);
  rec[Field::FollowFlag] = std::to_string(r.FollowFlag);
  rec[Field::FollowDate] = std::to_string(reader.LegacyDayToSerial(r.FollowDate));
  rec[Field::Action] = Text(r.Action);
  if (r.HasNotesFile != 0) {
    const std::string name = NotesFileName(r.NotesFileNo);
    const fs::path path = notes.Find(name);
    if (!path.empty()) {
      std::string problem;
      rec[Field::Notes] = ReadLegacyNotes(path.string(), &problem);
      if (!problem.empty() && notesProblems != nullptr) {
        notesProblems->push_back("The notes of \"" + rec[Field::Client] + "\" were not read: " +
                                 problem);
      }
    }
  }
  return rec;
}

fs::path FolderOf(const std::string& clientsPath) {
  if (clientsPath.empty()) return {};
  return fs::path(clientsPath).parent_path();
}

bool IsRefusal(int rc) { return (rc & 0xFF) == SQLITE_CONSTRAINT; }

}  // namespace

std::string ReadLegacyNotes(const std::string& path, std::string* problem) {
  const std::string name = fs::path(path).filename().string();
  auto fail = [&](const std::string& why) {
    if (problem != nullptr) *problem = why;
    return std::string();
  };
  std::error_code ec;
  const auto status = fs::status(path, ec);
  if (!fs::exists(status)) return std::string();  // no notes file: nothing to report
  if (!fs::is_regular_file(status)) return fail(name + " is not a file.");
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec) return fail(name + " could not be read.");
  if (size > kMaxNotesFileBytes) {
    return fail(name + " is larger than " + std::to_string(kMaxNotesFileBytes / 1024) + " KB.");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(name + " could not be opened.");
  std::string bytes(static_cast<std::size_t>(size), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  if (in.gcount() != static_cast<std::streamsize>(size) || in.bad()) {
    return fail(name + " could not be read.");
  }
  std::erase(bytes, '\0');
  return Cp1252ToUtf8(bytes);
}

ClientRecord ConvertLegacyRecord(LegacyReader& reader, const LegacyClientRecord& r,
                                 const std::string& notesFolder,
                                 std::vector<std::string>* notesProblems) {
  NotesFinder notes{fs::path(notesFolder)};
  return Convert(reader, r, notes, notesProblems);
}

LegacyImportResult ImportLegacyClients(LegacyReader& reader, ClientStore& store,
                                       LegacyImportHooks& hooks) {
  using Clock = std::chrono::steady_clock;
  LegacyImportResult res;
  const auto& list = reader.LegacyClients();
  const int n = reader.ClientCount();
  res.found = n;
  if (hooks.start) hooks.start();

  NotesFinder notes(FolderOf(reader.ReadPath()));
  bool inBatch = false;
  int insertedInBatch = 0;
  int reportedInserted = 0;

  auto storeError = [&](const std::string& what) {
    std::string text = store.LastError();
    res.error = what + (text.empty() ? std::string(".") : ": " + text);
  };
  auto begin = [&]() {
    if (!store.IsOpen()) {
      res.error = "The client database is not open.";
      return false;
    }
    if (store.BeginBatch() != SQLITE_OK) {
      storeError("The import could not start a transaction");
      return false;
    }
    inBatch = true;
    insertedInBatch = 0;
    return true;
  };
  auto commit = [&]() {
    if (!inBatch) return true;
    inBatch = false;
    if (store.CommitBatch() == SQLITE_OK) return true;
    if (res.error.empty()) storeError("The clients could not be saved");
    // The batch is gone: roll back whatever may still be open and do not count it.
    if (store.handle() != nullptr && sqlite3_get_autocommit(store.handle()) == 0) {
      sqlite3_exec(store.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    res.inserted -= insertedInBatch;
    insertedInBatch = 0;
    return false;
  };

  if (n > 0 && !hooks.cancel) begin();
  Clock::time_point lastReport = Clock::now();
  for (int i = 1; i <= n && res.error.empty(); ++i) {
    if (hooks.cancel) {
      res.cancelled = true;
      break;
    }
    const ClientRecord rec = Convert(reader, list[static_cast<std::size_t>(i)], notes,
                                     &res.notesProblems);
    const int rc = store.InsertQuietly(rec);
    res.processed = i;
    if (rc == SQLITE_OK) {
      ++res.inserted;
      ++insertedInBatch;
    } else if (IsRefusal(rc)) {
      ++res.refused;
    } else {
      storeError("The import stopped at client " + std::to_string(i) + " of " +
                 std::to_string(n));
      break;
    }

    const Clock::time_point now = Clock::now();
    const bool due = i == n || hooks.reportInterval.count() <= 0 ||
                     now - lastReport >= hooks.reportInterval;
    if (!due) continue;
    if (!commit()) break;
    if (hooks.inserted && res.inserted != reportedInserted) {
      reportedInserted = res.inserted;
      hooks.inserted(res.inserted);
    }
    if (hooks.record) hooks.record(i, n);
    lastReport = Clock::now();
    if (hooks.cancel) {
      res.cancelled = i < n;
      break;
    }
    if (i < n && !begin()) break;
  }
  commit();
  if (res.inserted > 0) store.clientsChanged = true;
  if (hooks.finish) hooks.finish();
  return res;
}

}  // namespace vt
