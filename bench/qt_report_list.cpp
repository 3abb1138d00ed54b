// The main client list at 100,000 rows on the Qt toolkit (offscreen): filling it between
// SetRedraw(false) and SetRedraw(true), sorting it by a column, and painting it with the
// past-due colours asked row by row, as the program does.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTableView>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "gui/qt/qt_toolkit.h"

namespace {

// kForm and kList name the form and the list control. main's RunForm and BenchHandler::Design both
// use them, and every toolkit call here addresses the list by this pair.
constexpr char kForm[] = "BM";
constexpr int kList = 100;
constexpr int kRows = 100000;

// One list row. name goes into column 0 through AddRow together with value, and the other four
// strings go into columns 1 to 4. A negative value marks a past-due row, which DrawRow paints with
// colour 45.
struct Client {
  std::string name, contact, phone, ext, gatekeeper;
  int32_t value;
};

std::vector<Client> MakeClients(int n) {
  static const char* kWords[] = {"Acme",   "blue", "Cedar", "delta",   "Ember", "fox",   "Granite",
                                 "harbor", "Iris", "jade",  "Kestrel", "lumen", "Maple", "north"};
  std::vector<Client> out;
  out.reserve(static_cast<size_t>(n));
  uint32_t seed = 12345;
  // Each call advances a 32-bit state, wrapping modulo 2^32, from a fixed seed, so every run
  // builds the same rows.
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (int i = 0; i < n; ++i) {
    Client c;
    // The index at the end keeps every name distinct. Sorting column 0 still orders mostly by the
    // two random words in front.
    c.name = std::string(kWords[next() % 14]) + " " + kWords[next() % 14] + " " + std::to_string(i);
    c.contact = std::string(kWords[next() % 14]) + " Smith";
    c.phone = "555-" + std::to_string(1000 + next() % 9000);
    c.ext = std::to_string(next() % 100);
    c.gatekeeper = kWords[next() % 14];
    // When next() % 10 == 0, about one row in ten, the value becomes -(i+1), e.g. i = 4 gives -5.
    // Since i+1 is at least 1, the value is never zero, and its sign alone marks the row.
    c.value = (next() % 10 == 0) ? -(i + 1) : i + 1;
    out.push_back(std::move(c));
  }
  return out;
}

// Set by main before RunForm; Fill, the benchmarks and the handler all use it.
vt::QtToolkit* tk = nullptr;
const std::vector<Client>& Clients() {
  // Built once, on the first call, and shared by every later Fill. That first call pays for
  // generating all 100,000 clients.
  static const std::vector<Client> clients = MakeClients(kRows);
  return clients;
}

void Fill() {
  // Redraw stays off from here until the last line, so the clearing, every add and the sort all
  // happen between the two calls.
  tk->SetRedraw(kForm, kList, false);
  tk->ClearRows(kForm, kList);
  int i = 0;
  for (const Client& c : Clients()) {
    // AddRow returns the new row's index, which the SetCell calls need. value stays attached to
    // the row for RowValue to read back when drawing.
    int row = tk->AddRow(kForm, kList, c.name, c.value);
    tk->SetCell(kForm, kList, row, 1, c.contact);
    tk->SetCell(kForm, kList, row, 2, c.phone);
    tk->SetCell(kForm, kList, row, 3, c.ext);
    tk->SetCell(kForm, kList, row, 4, c.gatekeeper);
    ++i;
  }
  // false means ascending, the flag BM_SortColumn100k and BM_SortWithAllSelected100k toggle.
  tk->SortRows(kForm, kList, 0, false);
  tk->SetRedraw(kForm, kList, true);
}

void BM_FillSorted100k(benchmark::State& state) {
  for (auto _ : state) Fill();
  state.counters["rows"] = tk->RowCount(kForm, kList);
}
BENCHMARK(BM_FillSorted100k)->Unit(benchmark::kMillisecond);

void BM_SortColumn100k(benchmark::State& state) {
  Fill();
  // Arguments 0 and 2 sort by the Client and Phone columns.
  const int column = static_cast<int>(state.range(0));
  bool descending = false;
  for (auto _ : state) {
    tk->SortRows(kForm, kList, column, descending);
    // Flipping the direction each pass makes every sort after the first reverse the previous
    // order.
    descending = !descending;
  }
}
BENCHMARK(BM_SortColumn100k)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_SortWithAllSelected100k(benchmark::State& state) {
  Fill();
  // Every row is selected before timing starts; the selection is cleared at the end so later
  // benchmarks start with none.
  tk->SelectAll(kForm, kList, true);
  bool descending = false;
  for (auto _ : state) {
    tk->SortRows(kForm, kList, 1, descending);
    descending = !descending;
  }
  state.counters["selected"] = tk->SelectedCount(kForm, kList);
  tk->SelectAll(kForm, kList, false);
}
BENCHMARK(BM_SortWithAllSelected100k)->Unit(benchmark::kMillisecond);

void BM_PaintVisibleRows(benchmark::State& state) {
  Fill();
  // grab renders the table into a pixmap, which paints the visible rows and so raises a DrawRow
  // event for each.
  auto* view = static_cast<QTableView*>(tk->ControlWidget(kForm, kList));
  for (auto _ : state) benchmark::DoNotOptimize(view->grab());
}
BENCHMARK(BM_PaintVisibleRows)->Unit(benchmark::kMillisecond);

class BenchHandler : public vt::Handler {
 public:
  void Design(const std::string& form) override {
    vt::ControlSpec list;
    list.kind = vt::Ctl::ReportList;
    list.id = kList;
    list.rect = {1.75, 3.375, 67.875, 17.375};
    list.style = vt::style::kMultiSelect;
    tk->AddControl(form, list);
    tk->SetColumns(
        form, kList,
        {{"Client", 20}, {"Contact", 17}, {"Phone", 10}, {"Ext", 6}, {"Gatekeeper", 12}});
  }
  void Events(const std::string& form, int id, vt::Event code, int& value, int&) override {
    if (code == vt::Event::DrawRow) {
      // value holds the row being drawn. Rows with a negative value get colour 45 as the second
      // colour argument.
      if (tk->RowValue(form, id, value) < 0) tk->SetDrawColors(-1, 45);
    } else if (code == vt::Event::Shown) {
      // The benchmarks run inside the event loop once the form is up; closing the form afterwards
      // lets RunForm return.
      benchmark::RunSpecifiedBenchmarks();
      tk->CloseForm(form);
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  // The last argument 0 keeps any platform the caller already set.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  // QApplication has already removed the Qt options from argc/argv, so arguments the benchmark
  // library does not recognise end the run with 1.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  vt::QtToolkit toolkit;
  tk = &toolkit;
  // Colour 45 must exist before the first row is drawn.
  toolkit.DefineColor(45, {255, 220, 220});
  BenchHandler handler;
  toolkit.SetHandler(&handler);
  vt::FormSpec desc;
  desc.name = kForm;
  desc.title = "Benchmark";
  desc.rect = {0, 0, 71.5, 23};
  // Blocks until Events closes the form after the benchmarks.
  toolkit.RunForm(desc);
  benchmark::Shutdown();
  return 0;
}
