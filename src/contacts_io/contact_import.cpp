#include "contacts_io/contact_import.h"

#include <sqlite3.h>

#include "core/client_store.h"
#include "core/text_fold.h"
#include "core/text_util.h"

namespace vt {

bool NameIndex::Load(ClientStore& store) {
  names_.clear();
  return store.ForEachClientName(
      [this](int recNum, const std::string& name) { Add(name, recNum, false); });
}

void NameIndex::Add(const std::string& name, int recNum, bool fromFile) {
  AddFolded(FoldName(name), name, recNum, fromFile);
}

const NameIndex::Entry* NameIndex::Find(const std::string& name) const {
  return FindFolded(FoldName(name));
}

void NameIndex::AddFolded(std::string folded, const std::string& name, int recNum, bool fromFile) {
  names_.try_emplace(std::move(folded), Entry{recNum, name, fromFile});
}

const NameIndex::Entry* NameIndex::FindFolded(const std::string& folded) const {
  const auto it = names_.find(folded);
  return it == names_.end() ? nullptr : &it->second;
}

std::string NameIndex::FreeName(const std::string& name) const {
  const std::string base = Trim(name);
  for (int k = 2;; ++k) {
    std::string candidate = base + " (" + std::to_string(k) + ")";
    if (Find(candidate) == nullptr) return candidate;
  }
}

std::vector<DuplicateMark> MarkDuplicates(const NameIndex& stored,
                                          const std::vector<ClientRecord>& records) {
  std::vector<DuplicateMark> marks(records.size());
  std::unordered_map<std::string, std::string> fileNames;
  fileNames.reserve(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::string& name = records[i][Field::Client];
    if (const NameIndex::Entry* e = stored.Find(name)) {
      marks[i] = {true, false, e->name};
      continue;
    }
    const auto [it, added] = fileNames.try_emplace(FoldName(name), name);
    if (!added) marks[i] = {true, true, it->second};
  }
  return marks;
}

ContactImportResult ImportContacts(ClientStore& store, const std::vector<ClientRecord>& records,
                                   DuplicateChoice choice, ContactImportHooks& hooks) {
  using SteadyClock = std::chrono::steady_clock;
  ContactImportResult res;
  res.total = static_cast<int>(records.size());
  if (!store.IsOpen()) {
    res.error = "The client database is not open.";
    return res;
  }
  NameIndex names;
  if (!names.Load(store)) {
    res.error = "The clients already stored could not be read: " + store.LastError();
    return res;
  }
  names.Reserve(names.size() + records.size());
  if (store.BeginBatch() != SQLITE_OK) {
    res.error = "The import could not start a transaction: " + store.LastError();
    return res;
  }

  SteadyClock::time_point lastReport = SteadyClock::now();
  const int n = res.total;
  for (int i = 0; i < n; ++i) {
    if (hooks.cancel) {
      res.cancelled = true;
      break;
    }
    const ClientRecord& rec = records[static_cast<std::size_t>(i)];
    std::string folded = FoldName(rec[Field::Client]);
    const NameIndex::Entry* existing = names.FindFolded(folded);
    int rc = SQLITE_OK;
    if (existing != nullptr && choice == DuplicateChoice::Skip) {
      ++res.skipped;
    } else if (existing != nullptr && choice == DuplicateChoice::UpdateEmpty) {
      rc = store.FillEmptyFieldsQuietly(existing->recNum, rec);
      if (rc == SQLITE_OK) ++res.updated;
    } else {
      ClientRecord renamed;
      const ClientRecord* toInsert = &rec;
      if (existing != nullptr) {
        renamed = rec;
        renamed[Field::Client] = names.FreeName(rec[Field::Client]);
        toInsert = &renamed;
      }
      int recNum = 0;
      rc = TrimmedView((*toInsert)[Field::Client]).empty()
               ? SQLITE_CONSTRAINT
               : store.InsertQuietly(*toInsert, &recNum);
      if (rc == SQLITE_OK) {
        ++res.inserted;
        if (existing != nullptr) {
          ++res.renamed;
          names.Add(renamed[Field::Client], recNum, true);
        } else {
          names.AddFolded(std::move(folded), rec[Field::Client], recNum, true);
        }
      }
    }
    if (rc != SQLITE_OK) {
      if ((rc & 0xFF) == SQLITE_CONSTRAINT) {
        ++res.refused;
        res.problems.push_back("\"" + rec[Field::Client] + "\" was refused by the database.");
      } else {
        res.error = "The import stopped at client " + std::to_string(i + 1) + " of " +
                    std::to_string(n) + ": " + store.FailureReason() + ".";
        break;
      }
    }
    if (i + 1 == n || !hooks.progress) continue;
    const SteadyClock::time_point now = SteadyClock::now();
    if (hooks.reportInterval.count() > 0 && now - lastReport < hooks.reportInterval) continue;
    hooks.progress(i + 1, n);
    lastReport = SteadyClock::now();
  }
  if (res.cancelled || !res.error.empty()) {
    (void)store.RollbackBatch();
    res.inserted = res.updated = res.renamed = 0;
    return res;
  }
  if (store.CommitBatch() != SQLITE_OK) {
    res.error = "The clients could not be saved: " + store.FailureReason() + ".";
    res.inserted = res.updated = res.renamed = 0;
    return res;
  }
  if (hooks.progress && n > 0) hooks.progress(n, n);
  if (res.changed()) store.clientsChanged = true;
  return res;
}

}  // namespace vt
