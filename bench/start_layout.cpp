// The start-up steps that differ between the two layouts: choosing the paths, making the
// user's folders, reading the settings and opening the client database. A portable copy (its
// own files beside the executable) against an installed one (bin/ beside share/ventaro/, data
// and settings in the XDG folders).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/clock.h"
#include "core/paths.h"
#include "gui/headless/headless_toolkit.h"
#include "shell/program.h"

namespace {

namespace fs = std::filesystem;

class Scratch {
 public:
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "vt-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern + "/";
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  const std::string& Dir() const { return dir_; }

 private:
  std::string dir_;
};

void OwnFiles(const std::string& folder) {
  fs::create_directories(folder + "Help");
  fs::create_directories(folder + "Images");
  std::ofstream(folder + "History.rtf") << "{\\rtf1 history}";
}

void BM_StartSteps(benchmark::State& state) {
  const bool installed = state.range(0) == 1;
  Scratch scratch;
  const std::string root = scratch.Dir();
  std::string exe;
  if (installed) {
    exe = root + "usr/bin";
    fs::create_directories(exe);
    OwnFiles(root + "usr/share/ventaro/");
  } else {
    exe = root + "Ventaro";
    OwnFiles(exe + "/");
  }
  const vt::PathEnvironment env{root + "data", root + "config", root + "home"};
  const vt::SystemClock clock;
  vt::HeadlessToolkit tk;
  for (auto _ : state) {
    vt::Program program(tk, clock, vt::Services{}, vt::ChoosePaths(exe, {}, env));
    if (!program.Prepare() || !program.store.Open(program.paths.ClientsPath())) {
      state.SkipWithError("start-up failed");
      break;
    }
    program.store.Close();
  }
  state.SetLabel(installed ? "installed" : "portable");
}
BENCHMARK(BM_StartSteps)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
