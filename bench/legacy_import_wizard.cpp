// Importing 100,000 clients of the previous version through the import wizard (played on the
// headless toolkit, with the progress bar and the event pump at the wizard's own pace),
// beside the plainest way to put the same rows into the store: one prepared insert inside
// one transaction.
//
// BM_WizardImport's time runs from the click on Import to the last progress report, after
// which every client is committed; the counter refresh_ms is what the click then spends
// refilling the main list, and reports is how often the window was let to repaint.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/client_store.h"
#include "core/clock.h"
#include "gui/headless/headless_toolkit.h"
#include "legacy/import_form.h"
#include "legacy/legacy_import.h"
#include "legacy/legacy_reader.h"
#include "shell/main_window.h"
#include "shell/program.h"
#include "support/store_access.h"

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

namespace {

constexpr int kClients = 100000;

void Put(std::string& rec, std::size_t offset, const std::string& text) {
  rec.replace(offset, text.size(), text);
}

void PutInt(std::string& rec, std::size_t offset, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (int b = 0; b < 4; ++b) rec[offset + b] = static_cast<char>((u >> (8 * b)) & 0xFF);
}

// A home folder whose Wine prefix holds the old program's Clients.dat with kClients clients.
class OldInstall {
 public:
  OldInstall() {
    std::string tmpl = (fs::temp_directory_path() / "vt-bench-wizard-XXXXXX").string();
    // The trailing XXXXXX is replaced in place, and failure aborts, since the install cannot be
    // built without the folder.
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    root_ = tmpl;
    // Clients follow this zeroed record from index 1, matching the reader's LegacyClients()[i]
    // used by the insert loop below.
    std::string bytes(vt::LegacyClientRecord::kSize, '\0');  // record 0
    for (int i = 1; i <= kClients; ++i) {
      using namespace vt::legacy_offset;
      std::string rec(vt::LegacyClientRecord::kSize, ' ');
      Put(rec, kClient, "Client " + std::to_string(i) + " Trading Co.");
      Put(rec, kAddress, std::to_string(i) + " Main Street");
      Put(rec, kCity, "Springfield");
      Put(rec, kState, "IL");
      Put(rec, kZip, "62701");
      Put(rec, kContact, "Contact " + std::to_string(i));
      Put(rec, kPhone, "555-0100");
      Put(rec, kExt, "12");
      Put(rec, kFax, "555-0101");
      Put(rec, kMobile, "555-0102");
      Put(rec, kGatekeeper, "Gate Keeper");
      Put(rec, kEmail, "client" + std::to_string(i) + "@example.com");
      PutInt(rec, kFollowFlag, i % 2);
      PutInt(rec, kFollowDate, 730485 + i % 5000);
      Put(rec, kAction, "Call back about the offer");
      PutInt(rec, kNotesFileNo, i);
      // No client gets a notes file, which is why the insert loop below converts records with an
      // empty folder.
      PutInt(rec, kHasNotesFile, 0);
      bytes += rec;
    }
    // The folders between home and Clients.dat are created first, since the output stream does not
    // create them.
    fs::create_directories(fs::path(ClientsPath()).parent_path());
    std::ofstream(ClientsPath(), std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  ~OldInstall() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  std::string Home() const { return (root_ / "home").string(); }
  std::string ClientsPath() const { return (root_ / "home" / vt::kLegacyWinePath).string(); }
  // A fresh, empty program folder.
  std::string FreshAppFolder() const {
    const fs::path app = root_ / "app";
    std::error_code ec;
    fs::remove_all(app, ec);
    fs::create_directories(app);
    // The trailing slash lets callers append a file name directly, as with app + "Clients.db3".
    return app.string() + "/";
  }

 private:
  fs::path root_;
};

// A function-local static: built on the first call, shared by both benchmarks, and removed by its
// destructor at exit.
OldInstall& Install() {
  static OldInstall install;
  return install;
}

void BM_WizardImport(benchmark::State& state) {
  OldInstall& install = Install();
  double refreshSeconds = 0;
  int reports = 0;
  for (auto _ : state) {
    // Each round builds a new toolkit and program over a fresh app folder, so every import lands
    // in an empty store. None of this setup counts, because the time is set by hand below.
    vt::HeadlessToolkit tk;
    vt::FixedClock clock(vt::LocalTime{2026, 6, 15, 10, 30, 0});
    vt::Program program(tk, clock, vt::Services{}, install.FreshAppFolder());
    SteadyClock::time_point clicked, lastReport, returned;
    int rows = 0;
    // This script runs when the main form shows. It points the import form at the install's home,
    // registers the wizard's script, and opens the wizard from the menu. It then reads the main
    // list's row count and closes the form, which lets program.Run return.
    tk.OnForm("VT", [&](vt::HeadlessToolkit& h) {
      program.Module<vt::ImportForm>().SetHomeFolder(install.Home());
      h.OnForm("IC", [&](vt::HeadlessToolkit& w) {
        // Two Next clicks reach the page showing the found count, which must read 100000 before
        // Import is clicked.
        w.Click("IC", vt::ImportForm::kNext);
        w.Click("IC", vt::ImportForm::kNext);
        if (w.Text("IC", vt::ImportForm::kFoundBox) != std::to_string(kClients)) std::abort();
        // Every event pump during the import overwrites lastReport, so it ends holding the time of
        // the last progress report.
        w.OnDoEvents([&] { lastReport = SteadyClock::now(); });
        clicked = SteadyClock::now();
        w.Click("IC", vt::ImportForm::kImport);
        returned = SteadyClock::now();
        // Clearing the hook here keeps later pumps, such as those during the main list's refill
        // after the wizard, from moving lastReport.
        w.OnDoEvents(nullptr);
        if (w.Text("IC", vt::ImportForm::kInsertedBox) != std::to_string(kClients)) std::abort();
        // The count is overwritten each round, so the reports counter shows the last round's
        // value.
        reports = w.DoEventsCount();
        w.Click("IC", vt::ImportForm::kNext);  // Done
      });
      h.Click("VT", vt::MainWindow::kMenuImport);
      rows = h.RowCount("VT", vt::MainWindow::kList);
      h.Close("VT");
    });
    program.Run();
    if (rows != kClients || !tk.Failures().empty()) std::abort();
    // With UseManualTime only click-to-last-report counts. For example, a click at 0 s and a last
    // report at 0.85 s record 0.85 s for the round.
    state.SetIterationTime(std::chrono::duration<double>(lastReport - clicked).count());
    // The rest of the click, from the last report until Click returns, is summed here. It is
    // averaged into refresh_ms, so 0.6 s over five rounds shows as 120 ms.
    refreshSeconds += std::chrono::duration<double>(returned - lastReport).count();
  }
  state.counters["refresh_ms"] = 1000 * refreshSeconds / static_cast<double>(state.iterations());
  state.counters["reports"] = reports;
  state.SetItemsProcessed(state.iterations() * kClients);
}

void BM_PlainPreparedInsertLoop(benchmark::State& state) {
  OldInstall& install = Install();
  vt::LegacyReader reader;
  if (reader.ReadLegacyClients(install.ClientsPath()) != kClients) std::abort();
  // The same rows as the import writes, converted beforehand.
  std::vector<vt::ClientRecord> rows;
  rows.reserve(kClients);
  for (int i = 1; i <= kClients; ++i) {
    // No notes files exist in this install, so an empty folder is passed to the conversion.
    rows.push_back(vt::ConvertLegacyRecord(reader, reader.LegacyClients()[i], ""));
  }
  for (auto _ : state) {
    state.PauseTiming();
    // A fresh folder and a newly opened store per round keep every insert run starting empty, with
    // this setup paused out of the timing.
    const std::string app = install.FreshAppFolder();
    auto store = std::make_unique<vt::ClientStore>();
    if (!store->Open(app + "Clients.db3")) std::abort();
    state.ResumeTiming();
    sqlite3* db = vt::test::StoreHandle(*store);
    vt::Statement insert(db, "INSERT INTO Clients VALUES (NULL,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);");
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const auto& rec : rows) {
      for (int f = 0; f < vt::kFieldCount; ++f) insert.Bind(f + 1, rec.values[f]);
      if (insert.Step() != SQLITE_DONE) std::abort();
      insert.Reset();
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    state.PauseTiming();
    insert = vt::Statement();
    store.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kClients);
}

// UseManualTime makes the reported time the one passed to SetIterationTime, not the whole round.
BENCHMARK(BM_WizardImport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlainPreparedInsertLoop)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
BENCHMARK_MAIN();
