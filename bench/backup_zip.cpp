// Backing up a 50 MB client database compared with the zip command at level 6 on the same file.
// Both run in the same program on the same data; the ratio is printed at the end.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "backup/backup.h"
#include "core/client_store.h"
#include "core/clock.h"
#include "core/messages.h"
#include "core/paths.h"

extern char** environ;

namespace {

// 50 shifted left by 20 is 52,428,800 bytes; Fill keeps adding batches until the database file
// reaches at least this size.
constexpr uint64_t kDatabaseBytes = 50ull << 20;

// Returns 1 for any markup box and drops plain boxes, so a backup run never stops to wait for an
// answer.
class SilentMessages : public vt::Messages {
 public:
  int MarkupMsgBox(const vt::MarkupArgs&) override { return 1; }
  void PlainBox(const std::string&, const std::string&) override {}
};

// A program folder with a client database of about 50 MB of plausible clients.
class Fixture {
 public:
  // mkdtemp fills in the XXXXXX of the pattern in place, which is why the writable pattern.data()
  // is passed; any setup failure aborts, since neither benchmark can run without the data.
  Fixture() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vt-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    // root_ is the whole temporary tree, Ventaro/ included, so the destructor removes everything
    // the fixture made.
    root_ = pattern + "/";
    paths = vt::Paths::ForAppFolder(root_ + "Ventaro/");
    std::filesystem::create_directories(paths.DataFolder);
    std::filesystem::create_directories(paths.BackupFolder);
    // The store has to be open before Fill, which inserts through it and reads the size of its
    // file.
    if (!store.Open(paths.ClientsPath())) std::abort();
    Fill();
  }
  // The store is closed before its folder is deleted; the error_code form of remove_all keeps a
  // failed removal from throwing out of the destructor.
  ~Fixture() {
    store.Close();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  vt::Paths paths;
  SilentMessages messages;
  // A fixed clock gives every backup run the same time.
  vt::FixedClock clock{vt::LocalTime{2009, 3, 1, 10, 0, 0}};
  vt::ClientStore store;

 private:
  // The size is checked only between batches of 5000 inserts, so the file can pass kDatabaseBytes
  // by up to one batch; the seeded generator makes the data the same on every run.
  void Fill() {
    static const char* const kWords[] = {
        "North", "Star",  "Global", "Acme",  "United", "Pacific", "Summit", "River", "Oak",
        "Pine",  "Metro", "Prime",  "Delta", "Apex",   "Harbor",  "Valley", "Crest", "Liberty"};
    static const char* const kKinds[] = {"Supply",   "Systems",    "Logistics", "Foods", "Motors",
                                         "Partners", "Industries", "Services",  "Labs"};
    static const char* const kCities[] = {"Springfield", "Riverside", "Fairview", "Madison",
                                          "Georgetown",  "Clinton",   "Franklin", "Salem"};
    static const char* const kActions[] = {"Call back about the quote", "Send the catalogue",
                                           "Meet at their office", "Follow up on the order",
                                           "Ask for the purchasing contact"};
    std::mt19937 rng(20090301);
    // rng() % std::size(table) gives an index into whichever static table is passed.
    auto pick = [&](auto& table) { return table[rng() % std::size(table)]; };
    // Builds a string of n random decimal digits, so leading zeros stay, e.g. "047" for n = 3.
    auto digits = [&](int n) {
      std::string s;
      for (int i = 0; i < n; ++i) s += static_cast<char>('0' + rng() % 10);
      return s;
    };
    int n = 0;
    while (std::filesystem::file_size(paths.ClientsPath()) < kDatabaseBytes) {
      if (store.BeginBatch() != 0) std::abort();
      for (int i = 0; i < 5000; ++i, ++n) {
        vt::ClientRecord rec;
        // The running counter n at the end keeps every client name distinct even when the words
        // repeat.
        rec[vt::Field::Client] =
            std::string(pick(kWords)) + " " + pick(kKinds) + " " + std::to_string(n);
        rec[vt::Field::Address] = digits(4) + " " + pick(kWords) + " Street";
        rec[vt::Field::City] = pick(kCities);
        rec[vt::Field::State] = "OH";
        rec[vt::Field::Zip] = digits(5);
        rec[vt::Field::Contact] = std::string(pick(kWords)) + " " + pick(kCities);
        rec[vt::Field::Phone] = "(" + digits(3) + ") " + digits(3) + "-" + digits(4);
        rec[vt::Field::Ext] = digits(3);
        rec[vt::Field::Fax] = "(" + digits(3) + ") " + digits(3) + "-" + digits(4);
        rec[vt::Field::Mobile] = "(" + digits(3) + ") " + digits(3) + "-" + digits(4);
        rec[vt::Field::Gatekeeper] = pick(kCities);
        rec[vt::Field::Email] = "contact" + std::to_string(n) + "@example.com";
        rec[vt::Field::FollowFlag] = rng() % 2 ? "1" : "0";
        rec[vt::Field::FollowDate] = std::to_string(2454800 + rng() % 400);
        rec[vt::Field::Action] = pick(kActions);
        std::string notes;
        // Thirty words, with ".\r\n" after words 9, 18 and 27 (w = 8, 17, 26), so every note holds
        // three line breaks.
        for (int w = 0; w < 30; ++w)
          notes += std::string(pick(kWords)) + (w % 9 == 8 ? ".\r\n" : " ");
        rec[vt::Field::Notes] = notes + digits(12);
        if (store.InsertQuietly(rec) != 0) std::abort();
      }
      if (store.CommitBatch() != 0) std::abort();
    }
    store.Checkpoint();
  }

  std::string root_;
};

// The function-local static builds the 50 MB fixture on first use only, so both benchmarks read
// the same file, and it is removed at program exit.
Fixture& Data() {
  static Fixture fixture;
  return fixture;
}

// Every iteration writes to the same bench.zip; the counters, taken after the last one, give the
// database and archive sizes in MiB (bytes / 1,048,576).
void BM_BackupArchive(benchmark::State& state) {
  Fixture& f = Data();
  vt::BackupEnv env{f.paths, f.store, f.messages, f.clock};
  const std::string zip = f.paths.BackupFolder + "bench.zip";
  for (auto _ : state) {
    if (vt::BackupArchive(env, zip, false) != 0) state.SkipWithError("backup failed");
  }
  state.counters["MB"] =
      static_cast<double>(std::filesystem::file_size(f.paths.ClientsPath())) / (1 << 20);
  state.counters["zipMB"] = static_cast<double>(std::filesystem::file_size(zip)) / (1 << 20);
}

// The work happens in a child process, so UseRealTime is needed; this process's CPU time would
// leave out the compression.
void BM_ZipCommandLevel6(benchmark::State& state) {
  Fixture& f = Data();
  const std::string zip = f.paths.BackupFolder + "zip6.zip";
  const std::string db = f.paths.ClientsPath();
  for (auto _ : state) {
    // Without the removal, zip would update the archive left by the previous iteration instead of
    // building a new one.
    std::filesystem::remove(zip);  // a fresh archive each time, as the backup writes one
    // The list ends in nullptr as posix_spawnp requires; the const_cast only fits the char* const*
    // parameter type.
    const char* argv[] = {"zip", "-6", "-q", zip.c_str(), db.c_str(), nullptr};
    pid_t pid = 0;
    // A nonzero return means no child was started, for example when zip is not on the PATH, so
    // there is nothing to wait for and the loop ends.
    if (posix_spawnp(&pid, "zip", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
      state.SkipWithError("zip could not be started");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Both an abnormal end, such as a signal, and a nonzero exit status count as failure.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("zip failed");
  }
  state.counters["zipMB"] = static_cast<double>(std::filesystem::file_size(zip)) / (1 << 20);
}

// With these options the run names become "BM_.../iterations:5/real_time", the exact keys main
// looks up.
BENCHMARK(BM_BackupArchive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ZipCommandLevel6)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Prints the runs as usual and keeps each one's time per iteration for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Console output comes first; then each run's time per iteration is kept by name, in the run's
  // display unit (milliseconds for both), so the ratio has no unit.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) seconds[r.benchmark_name()] = r.GetAdjustedRealTime();
  }
  std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // If a filter leaves out either benchmark, find fails and no ratio is printed.
  const auto ours = reporter.seconds.find("BM_BackupArchive/iterations:5/real_time");
  const auto zip6 = reporter.seconds.find("BM_ZipCommandLevel6/iterations:5/real_time");
  // The zip6 > 0 test avoids dividing by zero; e.g. 900 ms against 700 ms prints 1.29.
  if (ours != reporter.seconds.end() && zip6 != reporter.seconds.end() && zip6->second > 0)
    std::printf("backup / zip -6 time ratio: %.2f (goal: at most 1.50)\n",
                ours->second / zip6->second);
  benchmark::Shutdown();
  return 0;
}
