// Opening a client with 50 people in the contact form (played on the headless toolkit: from a
// double click on its row until the form is up and its people page shown), beside a client with
// none, and beside the bare load of the same card from the store.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "contact/contact_form.h"
#include "core/card_store.h"
#include "core/client_store.h"
#include "core/clock.h"
#include "gui/headless/headless_toolkit.h"
#include "shell/main_window.h"
#include "shell/program.h"

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

namespace {

constexpr int kPeople = 50;

vt::Person PersonOf(int i) {
  vt::Person p;
  p.fullName = "Person " + std::to_string(i) + " Example";
  p.given = "Person " + std::to_string(i);
  p.family = "Example";
  p.title = "Title " + std::to_string(i);
  p.department = "Department " + std::to_string(i % 5);
  p.birthday = "1970-04-01";
  p.note = "A note about person " + std::to_string(i);
  p.phones = {{"work", "555-" + std::to_string(1000 + i), std::to_string(i)},
              {"mobile", "555-" + std::to_string(2000 + i), ""}};
  p.emails = {{"work", "person" + std::to_string(i) + "@example.com", ""}};
  return p;
}

// A program folder with two clients: "A Crowd Ltd" with kPeople people and tags, "B Alone Ltd"
// with none.
const std::string& ProgramFolder() {
  static const std::string folder = [] {
    std::string pattern = (fs::temp_directory_path() / "vt-bench-people-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    const std::string dir = pattern + "/";
    fs::create_directories(dir + "Data");
    vt::ClientStore store;
    if (!store.Open(dir + "Data/Clients.db3")) std::abort();
    vt::ClientRecord crowd;
    crowd[vt::Field::Client] = "A Crowd Ltd";
    crowd[vt::Field::Contact] = "Main Person";
    crowd[vt::Field::Phone] = "555-0100";
    int recNum = 0;
    if (store.InsertQuietly(crowd, &recNum) != 0) std::abort();
    vt::ClientCard card;
    card.tags = {"Gold", "Trade show"};
    card.websites = {{"work", "https://crowd.example", ""}};
    for (int i = 1; i <= kPeople; ++i) card.people.push_back(PersonOf(i));
    if (!vt::CardStore(store).Save(recNum, card).ok()) std::abort();
    vt::ClientRecord alone;
    alone[vt::Field::Client] = "B Alone Ltd";
    alone[vt::Field::Contact] = "Only Person";
    if (store.InsertQuietly(alone) != 0) std::abort();
    store.Close();
    std::FILE* ini = std::fopen((dir + "VT3.ini").c_str(), "w");
    std::fputs("[Update]\nLastCheck=9999999\n", ini);
    std::fclose(ini);
    return dir;
  }();
  return folder;
}

// Arg 0: the client with kPeople people; 1: the one with none.
void BM_OpenContactForm(benchmark::State& state) {
  const int row = static_cast<int>(state.range(0));
  vt::HeadlessToolkit tk;
  vt::FixedClock clock(vt::LocalTime{2026, 6, 15, 10, 30, 0});
  vt::Program program(tk, clock, vt::Services{}, ProgramFolder());
  const char* vt = vt::MainWindow::kForm;
  const char* cd = vt::ContactForm::kForm;
  tk.OnForm(vt, [&](vt::HeadlessToolkit& h) {
    for (auto _ : state) {
      SteadyClock::time_point opened;
      h.OnForm(cd, [&](vt::HeadlessToolkit& c) {
        c.Click(cd, vt::ContactForm::kPeopleSwitch);
        opened = SteadyClock::now();
        if (row == 0 && c.RowCount(cd, vt::ContactForm::kPeopleList) != kPeople + 1)
          state.SkipWithError("the people are not all listed");
        c.Click(cd, vt::ContactForm::kToolDone);
      });
      const SteadyClock::time_point start = SteadyClock::now();
      h.DoubleClickRow(vt, vt::MainWindow::kList, row);
      state.SetIterationTime(std::chrono::duration<double>(opened - start).count());
    }
    h.Close(vt);
  });
  program.Run();
  if (!tk.Failures().empty()) std::abort();
}
BENCHMARK(BM_OpenContactForm)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(50);

// The store's share: the card of the client with kPeople people, read.
void BM_LoadCardOfFiftyPeople(benchmark::State& state) {
  vt::ClientStore store;
  if (!store.Open(ProgramFolder() + "Data/Clients.db3")) std::abort();
  vt::CardStore cards(store);
  vt::ClientCard card;
  for (auto _ : state) {
    if (!cards.Load(1, card).ok() || card.people.size() != kPeople) std::abort();
  }
}
BENCHMARK(BM_LoadCardOfFiftyPeople)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::error_code ec;
  fs::remove_all(ProgramFolder(), ec);
  return 0;
}
