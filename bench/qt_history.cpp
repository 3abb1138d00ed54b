// The history of contacts on the Qt toolkit (offscreen): opening the contact form of a client
// with 1,000 entries until it is shown, with and without switching to its History page, and
// the main list refilled at 100,000 clients with and without a history to search.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "contact/contact_form.h"
#include "core/activity_store.h"
#include "core/client_store.h"
#include "gui/qt/qt_toolkit.h"
#include "shell/main_window.h"
#include "shell/program.h"

namespace {

constexpr int kClients = 100000;
constexpr int kBusyClientEntries = 1000;
constexpr int kBusyClient = 1;  // RecNum of the client with 1,000 entries

class NoMessages : public vt::Messages {
 public:
  int MarkupMsgBox(const vt::MarkupArgs&) override { return 1; }
  void PlainBox(const std::string& text, const std::string&) override {
    std::fprintf(stderr, "store error: %s\n", text.c_str());
  }
};

// A program folder with 100,000 clients; with history, client 1 has 1,000 entries and every
// other client two.
std::string MakeFolder(bool withHistory) {
  std::string pattern = (std::filesystem::temp_directory_path() / "vt-history-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  std::string dir = pattern + "/";
  std::filesystem::create_directories(dir + "Data");
  NoMessages messages;
  vt::ClientStore store;
  if (!store.Open(dir + "Data/Clients.db3")) std::abort();
  vt::FixedClock clock({2026, 6, 1, 9, 0, 0});
  vt::ActivityStore history(store, clock);
  if (store.BeginBatch() != 0) std::abort();
  for (int i = 0; i < kClients; ++i) {
    vt::ClientRecord r;
    r[vt::Field::Client] = "Client " + std::to_string((i * 7919) % kClients) + " Ltd";
    r[vt::Field::Contact] = "Contact " + std::to_string(i % 977);
    r[vt::Field::Phone] = "555-" + std::to_string(1000 + (i * 31) % 9000);
    r[vt::Field::FollowFlag] = "1";
    r[vt::Field::FollowDate] = std::to_string(2461000 + (i % 10 == 0 ? -30 : 30));
    int recNum = 0;
    if (store.InsertQuietly(r, &recNum) != 0) std::abort();
    if (!withHistory) continue;
    const int entries = recNum == kBusyClient ? kBusyClientEntries : 2;
    for (int k = 0; k < entries; ++k) {
      vt::Activity a;
      a.recNum = recNum;
      a.at = 1780000000 + k * 3600;
      a.kind = k % 2 ? vt::ActivityKind::Call : vt::ActivityKind::Note;
      a.text = "Spoke about order " + std::to_string(k) + " and the delivery dates";
      if (!history.Add(a).ok()) std::abort();
    }
  }
  if (store.CommitBatch() != 0) std::abort();
  store.Close();
  std::FILE* ini = std::fopen((dir + "VT3.ini").c_str(), "w");
  std::fputs("[Update]\nLastCheck=9999999\n", ini);
  std::fclose(ini);
  return dir;
}

const std::string& Folder(bool withHistory) {
  static const std::string plain = MakeFolder(false);
  static const std::string busy = MakeFolder(true);
  return withHistory ? busy : plain;
}

void WithProgram(bool withHistory, const std::function<void(vt::Program&)>& work) {
  vt::QtToolkit toolkit;
  vt::SystemClock clock;
  vt::Program program(toolkit, clock, vt::Services{}, Folder(withHistory));
  QTimer::singleShot(0, [&] {
    work(program);
    program.Module<vt::MainWindow>().RequestClose();
  });
  program.Run();
}

// Opens the contact form of the client with 1,000 entries; the time runs until the form is
// shown and idle (and, with historyPage, until its History page is filled and painted).
void OpenBusyClient(benchmark::State& state, bool historyPage) {
  WithProgram(true, [&](vt::Program& p) {
    for (auto _ : state) {
      p.contact = vt::ContactContext{};
      p.contact.IsExisting = true;
      p.contact.RecNum = kBusyClient;
      p.contact.ListIndex = -1;
      const auto start = std::chrono::steady_clock::now();
      std::chrono::duration<double> shown{};
      QTimer::singleShot(0, [&] {
        if (historyPage) {
          int value = 0, cancel = 0;
          p.Events(vt::ContactForm::kForm, vt::ContactForm::kHistorySwitch, vt::Event::Click, value,
                   cancel);
          QCoreApplication::processEvents();
        }
        shown = std::chrono::steady_clock::now() - start;
        if (historyPage && p.tk.RowCount(vt::ContactForm::kForm, vt::ContactForm::kHistoryList) !=
                               kBusyClientEntries)
          state.SkipWithError("the History page is not filled");
        p.tk.CloseForm(vt::ContactForm::kForm);
      });
      p.OpenForm(vt::ContactForm::kForm, vt::MainWindow::kForm);
      state.SetIterationTime(shown.count());
    }
  });
}

void BM_OpenClientWith1000Entries(benchmark::State& state) { OpenBusyClient(state, false); }
BENCHMARK(BM_OpenClientWith1000Entries)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);

void BM_OpenClientWith1000EntriesOnHistoryPage(benchmark::State& state) {
  OpenBusyClient(state, true);
}
BENCHMARK(BM_OpenClientWith1000EntriesOnHistoryPage)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);

void FillList(benchmark::State& state, bool withHistory) {
  WithProgram(withHistory, [&](vt::Program& p) {
    auto& main = p.Module<vt::MainWindow>();
    for (auto _ : state) {
      main.FillClientList();
      QCoreApplication::processEvents();  // the repaint
    }
  });
}

// The main list as it was filled before there was a history (an empty Activities table).
void BM_FillClientListWithoutHistory(benchmark::State& state) { FillList(state, false); }
BENCHMARK(BM_FillClientListWithoutHistory)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

// The same list with 201,000 entries whose texts quick find also searches.
void BM_FillClientListWithHistory(benchmark::State& state) { FillList(state, true); }
BENCHMARK(BM_FillClientListWithHistory)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::error_code ec;
  std::filesystem::remove_all(Folder(false), ec);
  std::filesystem::remove_all(Folder(true), ec);
  return 0;
}
