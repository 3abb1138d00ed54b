// Exporting 100,000 clients to CSV, against the sqlite3 command-line tool writing the same
// columns of the same database in the same order (`sqlite3 -csv`). Both are timed on the wall
// clock, since the command-line tool runs as a child process.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/client_store.h"
#include "export/csv_export.h"
#include "export/templates.h"

// Passed to posix_spawnp as the child's environment, so sqlite3 runs with this program's
// variables.
extern char** environ;

namespace {

constexpr int kClients = 100000;

// Returns 1 for any markup box and ignores plain boxes.
class YesMessages : public vt::Messages {
 public:
  int MarkupMsgBox(const vt::MarkupArgs&) override { return 1; }  // "&Yes" to overwriting
  void PlainBox(const std::string&, const std::string&) override {}
};

// A database of kClients clients in a temporary folder, built once.
struct Fixture {
  // Quotes in Contact, commas in Address and line breaks in Notes all make the CSV writers quote
  // values.
  Fixture() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vt-bench-export-XXXXXX");
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    dir = pattern + "/";
    db = dir + "Clients.db3";
    if (!store.Open(db)) std::abort();
    if (store.BeginBatch() != 0) std::abort();
    for (int i = 0; i < kClients; ++i) {
      vt::ClientRecord rec;
      const std::string n = std::to_string(i);
      rec[vt::Field::Client] = "Client " + n + " Holdings";
      rec[vt::Field::Address] = n + " Market Street, Suite " + std::to_string(i % 500);
      rec[vt::Field::City] = "Springfield";
      rec[vt::Field::State] = "IL";
      rec[vt::Field::Zip] = std::to_string(60000 + i % 1000);
      rec[vt::Field::Contact] = "Pat \"PJ\" Jones " + n;
      rec[vt::Field::Phone] = "555-01" + std::to_string(i % 100);
      rec[vt::Field::Ext] = std::to_string(i % 1000);
      rec[vt::Field::Fax] = "555-02" + std::to_string(i % 100);
      rec[vt::Field::Mobile] = "555-03" + std::to_string(i % 100);
      rec[vt::Field::Gatekeeper] = "Sam";
      rec[vt::Field::Email] = "pat" + n + "@example.com";
      rec[vt::Field::FollowFlag] = i % 3 == 0 ? "1" : "0";
      rec[vt::Field::FollowDate] = i % 3 == 0 ? std::to_string(2454889 + i % 400) : "";
      rec[vt::Field::Action] = "Call back about the spring order";
      rec[vt::Field::Notes] =
          "Met at the trade fair.\r\nInterested in the larger model, wants a "
          "quote by the end of the month.";
      if (store.InsertQuietly(rec) != 0) std::abort();
    }
    if (store.CommitBatch() != 0) std::abort();
    // The main list's order: by name, case-insensitively.
    store.ForEachListRow(
        [&](const vt::ListRow& row) { rows.push_back(static_cast<int>(row.recNum)); });
  }
  ~Fixture() {
    store.Close();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  YesMessages messages;
  vt::ClientStore store;
  std::string dir, db;
  // RecNums in list order; AllFields passes them as rowValues, so the export follows the main
  // list.
  std::vector<int> rows;
};

// Built on first use, shared by both benchmarks and removed at program exit.
Fixture& Data() {
  static Fixture fixture;
  return fixture;
}

// Field numbers 1..kExportFieldCount, each with its standard header name.
vt::CsvExportJob AllFields(const Fixture& f) {
  vt::CsvExportJob job;
  for (int k = 1; k <= vt::kExportFieldCount; ++k) {
    job.fieldNumbers.push_back(k);
    job.headerNames.push_back(vt::StandardFieldName(k));
  }
  job.rowValues = f.rows;
  return job;
}

void BM_ExportToFile(benchmark::State& state) {
  Fixture& f = Data();
  const vt::CsvExportJob job = AllFields(f);
  vt::CsvExporter exporter(f.store, f.messages);
  const std::string out = f.dir + "export.csv";
  for (auto _ : state) {
    // A result other than 1, or fewer than kClients rows written, ends the loop with an error.
    if (exporter.ExportToFile(out, job) != 1 || exporter.ExportedCount != kClients) {
      state.SkipWithError("export failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kClients);
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(out));
}

void BM_Sqlite3Csv(benchmark::State& state) {
  Fixture& f = Data();
  const std::string out = f.dir + "sqlite3.csv";
  // The same columns and order as the export; FollowDate is printed through date() when positive,
  // and as an empty field otherwise.
  const std::string sql =
      "SELECT Client, Address, City, State, Zip, Contact, Phone, Ext, Fax, Mobile, Gatekeeper, "
      "Email, FollowFlag, CASE WHEN FollowDate > 0 THEN date(FollowDate) ELSE '' END, Action, "
      "Notes FROM Clients ORDER BY Client";
  std::vector<std::string> args = {"sqlite3", "-csv", "-header", f.db, sql};
  std::vector<char*> argv;
  // argv points into the strings of args, which stay alive for the whole loop.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto _ : state) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output is opened on the output file, truncated on each run.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "sqlite3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // The short-circuit calls waitpid only when the spawn succeeded.
    if (rc != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
      state.SkipWithError("sqlite3 failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kClients);
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(out));
}

// Each benchmark repeats until at least 2 seconds of wall time have been measured.
BENCHMARK(BM_ExportToFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Sqlite3Csv)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
