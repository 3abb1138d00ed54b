// Laying out client reports: a style-0 report of 10,000 clients with the real font
// metrics (goal: under a second), the same with fixed-pitch metrics, style 2 with notes,
// and writing the style-0 report as a PDF file.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/client_store.h"
#include "core/day_serial.h"
#include "gui/qt/print_render.h"
#include "print/report.h"

namespace {

// Every message the printing code raises is written to stderr instead of shown, and every markup
// box answers 1, so a run never waits on a dialog.
class QuietMessages : public vt::Messages {
 public:
  int MarkupMsgBox(const vt::MarkupArgs& args) override {
    std::fprintf(stderr, "message box: %s\n", args.title.c_str());
    return 1;
  }
  void PlainBox(const std::string& text, const std::string& title) override {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
  }
};

// A store of `count` clients in a temporary folder, removed at the end.
class SampleStore {
 public:
  // Any failure to make the folder, open the store or insert aborts the whole run; all inserts go
  // into one batch, and each new RecNum is kept in `ids` in insertion order.
  explicit SampleStore(int count) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vt-bench-print-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    folder_ = pattern;
    if (!store.Open(folder_ + "/Clients.db3")) std::abort();
    if (store.BeginBatch() != 0) std::abort();
    for (int i = 0; i < count; ++i) {
      vt::ClientRecord r;
      // Every ninth client gets a longer name, so name widths vary: i = 9 gives "Client 100009
      // Wholesale Supply", i = 10 gives "Client 100010".
      r[vt::Field::Client] =
          "Client " + std::to_string(100000 + i) + (i % 9 == 0 ? " Wholesale Supply" : "");
      r[vt::Field::Address] = std::to_string(10 + i % 900) + " Commerce Parkway";
      r[vt::Field::City] = "Springfield";
      r[vt::Field::State] = "IL";
      r[vt::Field::Zip] = "62701";
      r[vt::Field::Contact] = i % 5 == 0 ? "Bartholomew Fitzgerald-Montgomery" : "Pat Lee";
      r[vt::Field::Phone] = "(555) 010-" + std::to_string(1000 + i % 9000);
      r[vt::Field::Ext] = std::to_string(100 + i % 900);
      r[vt::Field::Mobile] = "(555) 030-" + std::to_string(1000 + i % 9000);
      r[vt::Field::Fax] = "(555) 020-" + std::to_string(1000 + i % 9000);
      // Every third client (i = 0, 3, 6, …) has its follow-up flag off; the follow-up day cycles
      // through March 1–28 of 2009, so i = 30 falls on March 3.
      r[vt::Field::FollowFlag] = i % 3 == 0 ? "0" : "1";
      r[vt::Field::FollowDate] = std::to_string(vt::DayToSerial(3, 1 + i % 28, 2009));
      r[vt::Field::Action] = i % 4 == 0 ? "" : "Call back about the spring catalogue";
      // Twelve CRLF-ended lines per client; the day digit is p % 10, so p = 10 and 11 repeat the
      // dates of p = 0 and 1.
      std::string notes;
      for (int p = 0; p < 12; ++p)
        notes += "2009-02-1" + std::to_string(p % 10) +
                 ": Talked about the order. They want samples of the new line before they "
                 "commit; send the brochure and follow up next week.\r\n";
      r[vt::Field::Notes] = notes;
      int recNum = 0;
      if (store.InsertQuietly(r, &recNum) != 0) std::abort();
      ids.push_back(recNum);
    }
    if (store.CommitBatch() != 0) std::abort();
  }
  // The store is closed before its folder is removed.
  ~SampleStore() {
    store.Close();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  // Passed to PrintClients by Layout, so store and print messages reach stderr.
  QuietMessages messages;
  vt::ClientStore store;
  std::vector<int> ids;

 private:
  std::string folder_;
};

// Built on first call and kept for the rest of the run; each benchmark calls it before its timed
// loop, so making the 10,000 clients is never timed.
SampleStore& Clients() {
  static SampleStore sample(10000);
  return sample;
}

// A fixed clock and user name make every layout of the same ids identical. The engine hands
// finished documents to `keep`, and `at(0)` throws if none was finished.
vt::print::Document Layout(vt::print::Measurer& measurer, int style, const std::vector<int>& ids) {
  vt::print::KeepingOutput keep;
  vt::print::PrintEngine engine(measurer, keep);
  vt::print::PrintRequest req;
  req.style = style;
  req.recNums = ids;
  req.userName = "Pat Doe";
  vt::FixedClock clock(vt::LocalTime{2009, 3, 1, 15, 7, 5});
  vt::print::PrintClients(engine, Clients().store, clock, Clients().messages, req);
  return std::move(keep.finished.at(0).document);
}

void BM_Style0_10000Clients_QtMetrics(benchmark::State& state) {
  auto& sample = Clients();
  vt::qt::QtFontMeasurer measurer;
  size_t pages = 0;
  // Only the last iteration's page count is reported.
  for (auto _ : state) pages = Layout(measurer, vt::print::kStyleFollowUp, sample.ids).pages.size();
  state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(BM_Style0_10000Clients_QtMetrics)->Unit(benchmark::kMillisecond);

void BM_Style0_10000Clients_FixedPitch(benchmark::State& state) {
  auto& sample = Clients();
  vt::print::FixedPitchMeasurer measurer;
  for (auto _ : state)
    benchmark::DoNotOptimize(Layout(measurer, vt::print::kStyleFollowUp, sample.ids));
}
BENCHMARK(BM_Style0_10000Clients_FixedPitch)->Unit(benchmark::kMillisecond);

void BM_Style2_1000ClientsWithNotes_QtMetrics(benchmark::State& state) {
  auto& sample = Clients();
  // The first 1,000 clients, so the sample must hold at least that many.
  std::vector<int> ids(sample.ids.begin(), sample.ids.begin() + 1000);
  vt::qt::QtFontMeasurer measurer;
  size_t pages = 0;
  for (auto _ : state) pages = Layout(measurer, vt::print::kStyleWithHistory, ids).pages.size();
  state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(BM_Style2_1000ClientsWithNotes_QtMetrics)->Unit(benchmark::kMillisecond);

void BM_Style0_10000Clients_WritePdf(benchmark::State& state) {
  auto& sample = Clients();
  vt::qt::QtFontMeasurer measurer;
  // The layout is made once, outside the loop, so only writing the PDF is timed; each iteration
  // overwrites the same file.
  const vt::print::Document doc = Layout(measurer, vt::print::kStyleFollowUp, sample.ids);
  const std::string path =
      (std::filesystem::temp_directory_path() / "vt-bench-style0.pdf").string();
  for (auto _ : state) {
    std::string error;
    if (!vt::qt::WritePdf(doc, path, &error)) state.SkipWithError(error.c_str());
  }
  std::error_code ec;
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path, ec));
  std::filesystem::remove(path, ec);
}
BENCHMARK(BM_Style0_10000Clients_WritePdf)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  // The third argument 0 keeps a platform already set in the environment; it must be set before
  // QApplication picks its platform.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  // Unknown command-line arguments end the run with status 1 before any benchmark runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
