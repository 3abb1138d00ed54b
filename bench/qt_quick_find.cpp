// Quick find on the main window at 100,000 and 10,000 clients (Qt toolkit, offscreen), beside
// the bare SQLite scan that finds the same rows: a LIKE over the fourteen searched columns,
// stepped in-process. A keystroke is measured from the box's new text to the repainted list,
// both as a fresh find (the first word typed into an empty box) and as typing on (the last
// letter of the query, the rows of its prefix already shown). The counter "rows" is what each
// found, so the two sides can be seen to agree.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/client_store.h"
#include "gui/qt/qt_toolkit.h"
#include "shell/main_window.h"
#include "shell/program.h"

namespace {

using MW = vt::MainWindow;

// What is typed: a word most clients have, a rarer word, and two words.
const char* const kQueries[] = {"ke", "hansen", "hansen oslo"};

const char* const kSurnames[] = {
    "Hansen",  "Berg",     "Keller", "Novak",   "Schmidt",  "Rossi",     "Dubois", "Smith",
    "Jensen",  "Kowalski", "Garcia", "Müller",  "Svensson", "Lindqvist", "Moreau", "Fischer",
    "Ivanova", "Brown",    "Wagner", "Peeters", "Costa",    "Horvat",    "Nagy",   "Silva",
    "Olsen",   "Weber",    "Bakker", "Ferrari", "Kaya",     "Lambert"};
const char* const kKinds[] = {"Ltd",      "GmbH",  "& Sons",   "Trading", "Supplies",
                              "Partners", "Works", "Holdings", "Bakery",  "Logistics"};
const char* const kCities[] = {"Oslo",  "Zürich", "Lyon", "Porto",  "Graz",   "Malmö", "Turku",
                               "Leeds", "Brno",   "Gent", "Kraków", "Bergen", "Basel"};

class NoMessages : public vt::Messages {
 public:
  int MarkupMsgBox(const vt::MarkupArgs&) override { return 1; }
  void PlainBox(const std::string& text, const std::string&) override {
    std::fprintf(stderr, "store error: %s\n", text.c_str());
  }
};

// A program folder holding `clients` clients.
const std::string& ProgramFolder(int clients) {
  static std::map<int, std::string> folders;
  auto it = folders.find(clients);
  if (it != folders.end()) return it->second;
  std::string pattern = (std::filesystem::temp_directory_path() / "vt-find-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  std::string dir = pattern + "/";
  std::filesystem::create_directories(dir + "Data");
  NoMessages messages;
  vt::ClientStore store(messages);
  if (!store.Open(dir + "Data/Clients.db3")) std::abort();
  if (store.BeginBatch() != 0) std::abort();
  auto pick = [](const auto& list, int i) { return list[i % std::size(list)]; };
  for (int i = 0; i < clients; ++i) {
    vt::ClientRecord r;
    r[vt::Field::Client] =
        std::string(pick(kSurnames, i * 7)) + " " + pick(kKinds, i / 3) + " " + std::to_string(i);
    r[vt::Field::Contact] = std::string(pick(kSurnames, i * 13 + 5)) + ", Alex";
    r[vt::Field::Phone] = "+47 555 " + std::to_string(10000 + (i * 31) % 90000);
    r[vt::Field::Ext] = std::to_string(i % 400);
    r[vt::Field::City] = pick(kCities, i * 3 + 1);
    r[vt::Field::Address] = std::to_string(1 + i % 200) + " Harbour Road";
    r[vt::Field::Email] = "office" + std::to_string(i) + "@example.com";
    r[vt::Field::Gatekeeper] = "Desk " + std::to_string(i % 53);
    r[vt::Field::Action] = i % 4 == 0 ? "Call about the spring order" : "";
    r[vt::Field::Notes] = i % 5 == 0 ? "Prefers e-mail. Visited at the trade fair." : "";
    r[vt::Field::FollowFlag] = "1";
    r[vt::Field::FollowDate] = std::to_string(2461000 + (i % 10 == 0 ? -30 : 30));
    if (store.InsertQuietly(r) != 0) std::abort();
  }
  if (store.CommitBatch() != 0) std::abort();
  store.Close();
  std::FILE* ini = std::fopen((dir + "VT3.ini").c_str(), "w");
  std::fputs("[Update]\nLastCheck=9999999\n", ini);
  std::fclose(ini);
  return folders[clients] = dir;
}

// The bare scan: one LIKE per column and word, every word in some column.
std::string BareScanSql(size_t words) {
  static const char* const columns[] = {"Client", "Contact",    "Phone",   "Ext",  "Mobile",
                                        "Fax",    "Email",      "Address", "City", "State",
                                        "Zip",    "Gatekeeper", "Action",  "Notes"};
  std::string sql = "SELECT RecNum, Client, Contact, Phone, Ext, Gatekeeper FROM Clients WHERE ";
  for (size_t w = 0; w < words; ++w) {
    if (w) sql += " AND ";
    sql += "(";
    for (size_t c = 0; c < std::size(columns); ++c) {
      if (c) sql += " OR ";
      sql += std::string(columns[c]) + " LIKE ?" + std::to_string(w + 1);
    }
    sql += ")";
  }
  return sql + " ORDER BY Client";
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < text.size()) {
    size_t end = text.find(' ', i);
    if (end == std::string::npos) end = text.size();
    if (end > i) out.push_back(text.substr(i, end - i));
    i = end + 1;
  }
  return out;
}

void BM_BareScan(benchmark::State& state) {
  const int clients = static_cast<int>(state.range(0));
  const std::string query = kQueries[state.range(1)];
  NoMessages messages;
  vt::ClientStore store(messages);
  if (!store.Open(ProgramFolder(clients) + "Data/Clients.db3")) std::abort();
  const std::vector<std::string> words = Words(query);
  vt::Statement st(store.handle(), BareScanSql(words.size()).c_str());
  int rows = 0;
  for (auto _ : state) {
    st.Reset();
    for (size_t w = 0; w < words.size(); ++w)
      st.Bind(static_cast<int>(w + 1), "%" + words[w] + "%");
    rows = 0;
    while (st.Step() == SQLITE_ROW) {
      // What a list needs of each row, as the program reads it.
      for (int c = 0; c < 6; ++c) benchmark::DoNotOptimize(sqlite3_column_text(st.get(), c));
      ++rows;
    }
  }
  state.counters["rows"] = rows;
  state.SetLabel(query);
}

// Runs the program; `work` runs once its main window is up and the event loop is idle.
void WithProgram(int clients, const std::function<void(vt::Program&)>& work) {
  vt::QtToolkit toolkit;
  vt::SystemClock clock;
  vt::Program program(toolkit, clock, vt::Services{}, ProgramFolder(clients));
  QTimer::singleShot(0, [&] {
    work(program);
    program.Module<MW>().RequestClose();
  });
  program.Run();
}

void Keystrokes(benchmark::State& state, bool typingOn) {
  const int clients = static_cast<int>(state.range(0));
  const std::string query = kQueries[state.range(1)];
  const std::string before = typingOn ? query.substr(0, query.size() - 1) : std::string();
  WithProgram(clients, [&](vt::Program& p) {
    for (auto _ : state) {
      state.PauseTiming();
      p.tk.SetText(MW::kForm, MW::kFind, before);
      QCoreApplication::processEvents();
      state.ResumeTiming();
      p.tk.SetText(MW::kForm, MW::kFind, query);
      QCoreApplication::processEvents();  // the repaint
    }
    state.counters["rows"] = p.tk.RowCount(MW::kForm, MW::kList);
  });
  state.SetLabel(query);
}

void BM_FindFresh(benchmark::State& state) { Keystrokes(state, false); }
void BM_FindTypingOn(benchmark::State& state) { Keystrokes(state, true); }

void Sizes(benchmark::internal::Benchmark* b) {
  for (int clients : {100000, 10000})
    for (int q = 0; q < static_cast<int>(std::size(kQueries)); ++q) b->Args({clients, q});
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_BareScan)->Apply(Sizes);
BENCHMARK(BM_FindFresh)->Apply(Sizes);
BENCHMARK(BM_FindTypingOn)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::error_code ec;
  for (int clients : {100000, 10000}) std::filesystem::remove_all(ProgramFolder(clients), ec);
  return 0;
}
