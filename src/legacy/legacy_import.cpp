#include "legacy/legacy_import.h"

#include "core/activity_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include "core/client_store.h"
#include "core/cp1252.h"
#include "core/text_util.h"

namespace fs = std::filesystem;

namespace vt {
namespace {

constexpr const char* kImportedText = "Imported from the previous version's client file";

template <std::size_t W>
std::string Text(const std::array<char, W>& field) {
  return LegacyTextToUtf8(std::string_view(field.data(), W));
}

enum class NotesOutcome { Missing, Read, Problem };

// Reads a notes file whole with one open, one fstat and the reads: cheap enough to run for
// every client of a large file.
NotesOutcome ReadNotesFile(const fs::path& path, std::string& notes, std::string& problem) {
  const std::string name = path.filename().string();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return NotesOutcome::Missing;
    problem = name + " could not be opened: " + std::strerror(errno) + ".";
    return NotesOutcome::Problem;
  }
  struct stat st {};
  NotesOutcome outcome = NotesOutcome::Read;
  if (::fstat(fd, &st) != 0) {
    problem = name + " could not be read: " + std::strerror(errno) + ".";
    outcome = NotesOutcome::Problem;
  } else if (!S_ISREG(st.st_mode)) {
    problem = name + " is not a file.";
    outcome = NotesOutcome::Problem;
  } else if (static_cast<std::uintmax_t>(st.st_size) > kMaxNotesFileBytes) {
    problem = name + " is larger than " + std::to_string(kMaxNotesFileBytes / 1024) + " KB.";
    outcome = NotesOutcome::Problem;
  } else {
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;  // error, or the file shrank while being read
      done += static_cast<std::size_t>(got);
    }
    if (done != bytes.size()) {
      problem = name + " could not be read to its end.";
      outcome = NotesOutcome::Problem;
    } else {
      std::erase(bytes, '\0');
      notes = Cp1252ToUtf8(bytes);
    }
  }
  ::close(fd);
  return outcome;
}

// Reads notes files by name from the folder of Clients.dat. The old program ran where file
// names ignore letter case, so a name that is not there as written (c0042.DAT after a copy
// through another system) is looked up again without regard to case.
class NotesFinder {
 public:
  explicit NotesFinder(fs::path folder) : folder_(std::move(folder)) {}

  // The notes of that file; "" when it is missing or cannot be taken (problem then says why).
  std::string Read(const std::string& name, std::string& problem) {
    std::string notes;
    if (folder_.empty()) return notes;
    if (ReadNotesFile(folder_ / name, notes, problem) != NotesOutcome::Missing) return notes;
    if (!indexed_) BuildIndex();
    const auto it = byLowerName_.find(ToLowerAscii(name));
    if (it != byLowerName_.end() && it->second != name) {
      ReadNotesFile(folder_ / it->second, notes, problem);
    }
    return notes;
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
    std::string problem;
    rec[Field::Notes] = notes.Read(NotesFileName(r.NotesFileNo), problem);
    if (!problem.empty() && notesProblems != nullptr) {
      notesProblems->push_back("The notes of \"" + rec[Field::Client] +
                               "\" were not read: " + problem);
    }
  }
  return rec;
}

fs::path FolderOf(const std::string& clientsPath) {
  if (clientsPath.empty()) return {};
  return fs::path(clientsPath).parent_path();
}

bool IsRefusal(int rc) { return (rc & 0xFF) == SQLITE_CONSTRAINT; }

// A name of nothing but control bytes and blanks (no-break spaces too) names no client.
bool IsBlankName(const std::string& name) {
  for (size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) == 0xA0) {
      ++i;
      continue;
    }
    if (c > ' ' && c != 0x7F) return false;
  }
  return true;
}

}  // namespace

std::string ReadLegacyNotes(const std::string& path, std::string* problem) {
  std::string notes, why;
  if (ReadNotesFile(fs::path(path), notes, why) == NotesOutcome::Problem && problem != nullptr) {
    *problem = why;
  }
  return notes;
}

ClientRecord ConvertLegacyRecord(LegacyReader& reader, const LegacyClientRecord& r,
                                 const std::string& notesFolder,
                                 std::vector<std::string>* notesProblems) {
  NotesFinder notes{fs::path(notesFolder)};
  return Convert(reader, r, notes, notesProblems);
}

LegacyImportResult ImportLegacyClients(LegacyReader& reader, ClientStore& store,
                                       LegacyImportHooks& hooks) {
  using SteadyClock = std::chrono::steady_clock;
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
    // The batch is gone (the store has rolled it back): do not count it.
    res.inserted -= insertedInBatch;
    insertedInBatch = 0;
    return false;
  };

  if (n > 0 && !hooks.cancel) begin();
  SteadyClock::time_point lastReport = SteadyClock::now();
  SteadyClock::time_point lastCommit = lastReport;
  for (int i = 1; i <= n && res.error.empty(); ++i) {
    if (hooks.cancel) {
      res.cancelled = true;
      break;
    }
    const ClientRecord rec =
        Convert(reader, list[static_cast<std::size_t>(i)], notes, &res.notesProblems);
    // A client without a name is refused as a duplicate is: counted, the others go on.
    int newRecNum = 0;
    const int rc =
        IsBlankName(rec[Field::Client]) ? SQLITE_CONSTRAINT : store.InsertQuietly(rec, &newRecNum);
    res.processed = i;
    if (rc == SQLITE_OK && hooks.history != nullptr &&
        !hooks.history->Add(newRecNum, ActivityKind::Imported, kImportedText).ok() && inBatch &&
        !store.InBatch()) {
      // The failure ended the transaction (a full disk): nothing of this batch stands.
      storeError("The import stopped at client " + std::to_string(i) + " of " + std::to_string(n));
      inBatch = false;
      res.inserted -= insertedInBatch;
      insertedInBatch = 0;
      break;
    }
    if (rc == SQLITE_OK) {
      ++res.inserted;
      ++insertedInBatch;
    } else if (IsRefusal(rc)) {
      ++res.refused;
    } else {
      storeError("The import stopped at client " + std::to_string(i) + " of " + std::to_string(n));
      break;
    }
    if (i == n) break;  // the last batch is committed below, before the last report

    const SteadyClock::time_point now = SteadyClock::now();
    if (hooks.reportInterval.count() > 0 && now - lastReport < hooks.reportInterval) continue;
    if (now - lastCommit >= hooks.commitInterval) {
      if (!commit() || !begin()) break;
      lastCommit = now;
    }
    if (hooks.inserted && res.inserted != reportedInserted) {
      reportedInserted = res.inserted;
      hooks.inserted(res.inserted);
    }
    if (hooks.record) hooks.record(i, n);
    lastReport = SteadyClock::now();
  }
  commit();
  // The last report, once everything is committed. A stop set by a hook needs none: that
  // hook's own report was the last.
  if (res.processed == n && n > 0 && res.error.empty()) {
    if (hooks.inserted && res.inserted != reportedInserted) hooks.inserted(res.inserted);
    if (hooks.record) hooks.record(n, n);
  }
  if (hooks.finish) hooks.finish();
  return res;
}

}  // namespace vt
