// The crash and fault harnesses over the operations of scenarios.cpp.
//
//   vt_reliability crash  [--kills N] [--seed S] [--only a,b]   kills each operation N times
//   vt_reliability faults [--per-kind N] [--only a,b]           fails its writes, syncs, renames
//                                                               and opens (ENOSPC, EIO)
//
// crash: every operation runs in a child process that is killed (SIGKILL) after a random
// delay within the time a whole run takes (fixed seed). Then the program's start-up recovery
// runs, and the tracked files must be in a state the operation passes through (old, new, or a
// state between two of the steps it reports, never earlier than the last step reported done),
// the databases must pass their integrity check, and no file may be left that belongs to none
// of those states (no temporary debris).
//
// faults: the child runs with the preloaded libvt_faultshim.so, which makes the Nth write,
// fsync, rename or open below the program folder fail: ENOSPC from then on (a disk that stays
// full) or EIO once. Every operation of every kind is tried when there are few, otherwise
// --per-kind of them spread over the run. A step that fails must have shown a box and left
// its files as they were before it; a run in which the operation reported success must have
// the new files, whole.
//
// Defaults suit CI; VT_RELIABILITY_KILLS and VT_RELIABILITY_PER_KIND set larger ones.
// The runs happen under $TMPDIR/vt-reliability-<pid>/; a failing run's folder is kept.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "scenarios.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace vt::rel {
namespace {

constexpr int kReportFd = 3;

struct ChildRun {
  std::vector<std::string> lines;
  int lastDone = 0;
  int failedStep = 0;  // a step that reported failure
  bool silent = false;
  bool ended = false;  // the child ran to its end
  bool killed = false;
  std::map<std::string, long> counts;  // the shim's counts
  std::vector<std::string> faults;     // faults that fired
  std::vector<std::string> boxes;
  double seconds = 0;
};

std::string SelfPath() { return fs::read_symlink("/proc/self/exe").string(); }

// Runs the worker for scenario over root; killAfter < 0: let it finish.
ChildRun RunChild(const std::string& scenario, const std::string& root,
                  const std::vector<std::pair<std::string, std::string>>& env, double killAfter) {
  ChildRun run;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    std::perror("pipe");
    std::exit(2);
  }
  const std::string self = SelfPath();
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], kReportFd);  // dup2 clears close-on-exec on the copy
    for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
    execl(self.c_str(), self.c_str(), "worker", scenario.c_str(), root.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  if (killAfter >= 0) {
    std::this_thread::sleep_for(std::chrono::duration<double>(killAfter));
    if (kill(pid, SIGKILL) == 0) run.killed = true;
  }
  std::string data;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)) {
    if (n > 0) data.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::istringstream in(data);
  std::string line;
  while (std::getline(in, line)) {
    run.lines.push_back(line);
    std::istringstream words(line);
    std::string what, kind;
    words >> what;
    if (what == "done") {
      words >> run.lastDone;
    } else if (what == "failed") {
      words >> run.failedStep;
    } else if (what == "silent") {
      run.silent = true;
    } else if (what == "end") {
      run.ended = true;
    } else if (what == "count") {
      long c = 0;
      words >> kind >> c;
      run.counts[kind] = c;
    } else if (what == "fault") {
      run.faults.push_back(line);
    } else if (what == "box") {
      run.boxes.push_back(line.substr(4));
    }
  }
  // A kill that came after the child had finished did not interrupt anything.
  if (run.ended) run.killed = false;
  return run;
}

int Worker(const std::string& name, const std::string& root) {
  const Reporter reporter(kReportFd);
  const Scenario* scenario = nullptr;
  for (const Scenario& s : Scenarios())
    if (s.name == name) scenario = &s;
  if (scenario == nullptr) return 2;
  const char* snapshots = std::getenv("VT_RELIABILITY_SNAPSHOTS");
  ReportingMessages messages(reporter);
  const Case c{root};
  const std::vector<Step> steps = scenario->steps(c, messages);
  for (size_t k = 1; k <= steps.size(); ++k) {
    const int before = messages.shown;
    if (!steps[k - 1]()) {
      reporter.Line("failed " + std::to_string(k));
      if (messages.shown == before) reporter.Line("silent " + std::to_string(k));
      break;
    }
    reporter.Done(static_cast<int>(k));
    if (snapshots != nullptr) {
      std::ofstream(std::string(snapshots) + "/" + std::to_string(k), std::ios::binary)
          << StateOf(*scenario, c.App());
    }
  }
  reporter.Line("end");
  return 0;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// What calibration learnt about one scenario.
struct Calibrated {
  const Scenario* scenario = nullptr;
  std::string pristine;             // the program folder after setup (a Case root)
  std::vector<std::string> states;  // state after step k at index k (0: after setup)
  std::vector<std::string> allowedFiles;
  double seconds = 0;
};

void CopyCase(const std::string& from, const std::string& to) {
  fs::create_directories(to);
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

Calibrated Calibrate(const Scenario& s, const std::string& work) {
  Calibrated cal;
  cal.scenario = &s;
  cal.pristine = work + s.name + "/pristine/";
  fs::create_directories(cal.pristine);
  s.setup(Case{cal.pristine});
  const std::string calib = work + s.name + "/calibration/";
  CopyCase(cal.pristine, calib);
  const std::string snaps = work + s.name + "/states";
  fs::create_directories(snaps);
  cal.states.push_back(StateOf(s, calib + "app/"));
  std::vector<std::string> files = FilesBelow(calib + "app/");
  const ChildRun run = RunChild(s.name, calib, {{"VT_RELIABILITY_SNAPSHOTS", snaps}}, -1);
  if (!run.ended || run.failedStep != 0) {
    std::fprintf(stderr, "%s: the calibration run failed:\n", s.name.c_str());
    for (const auto& l : run.lines) std::fprintf(stderr, "  %s\n", l.c_str());
    std::exit(2);
  }
  for (int k = 1; k <= run.lastDone; ++k)
    cal.states.push_back(ReadFile(snaps + "/" + std::to_string(k)));
  RecoverAsAtStart(s, calib + "app/");  // what start-up adds (a new database) is no debris
  for (const auto& f : FilesBelow(calib + "app/")) files.push_back(f);
  // No SQLite journal is allowed: start-up rolls a live one back and removes one it did not
  // need, so one left behind is debris.
  std::sort(files.begin(), files.end());
  files.erase(std::unique(files.begin(), files.end()), files.end());
  cal.allowedFiles = files;
  cal.seconds = run.seconds;
  fs::remove_all(calib);
  return cal;
}

// The lines of each tracked file's text in a state, blank lines left out.
std::map<std::string, std::vector<std::string>> Sections(const std::string& state) {
  std::map<std::string, std::vector<std::string>> out;
  std::istringstream in(state);
  std::string line, current;
  while (std::getline(in, line)) {
    if (line.rfind("== ", 0) == 0) {
      current = line;
      out[current];
    } else if (!line.empty()) {
      out[current].push_back(line);
    }
  }
  return out;
}

// Whether every tracked file's lines in a begin the lines of the same file in b.
bool IsPrefixOf(const std::string& a, const std::string& b) {
  const auto sa = Sections(a), sb = Sections(b);
  for (const auto& [name, lines] : sa) {
    const auto it = sb.find(name);
    if (it == sb.end() || lines.size() > it->second.size() ||
        !std::equal(lines.begin(), lines.end(), it->second.begin()))
      return false;
  }
  return sa.size() == sb.size();
}

// "" when the run left a state the operation passes through; otherwise why not.
std::string CheckRun(const Calibrated& cal, const std::string& app, int lowest, int highest) {
  const Scenario& s = *cal.scenario;
  RecoverAsAtStart(s, app);
  const std::string state = StateOf(s, app);
  bool matched = false;
  for (int k = lowest; k <= highest && !matched; ++k) matched = state == cal.states[k];
  if (!matched && s.prefixOfFinal && lowest < static_cast<int>(cal.states.size()) - 1) {
    // Committed batches stay: any prefix no shorter than the state before the step.
    matched = IsPrefixOf(cal.states[lowest], state) && IsPrefixOf(state, cal.states.back());
  }
  std::string why;
  if (!matched) {
    why = "the files are in none of the states steps " + std::to_string(lowest) + ".." +
          std::to_string(highest) + " leave";
    std::ofstream(app + "../state-found.txt", std::ios::binary) << state;
    for (int k = lowest; k <= highest; ++k)
      std::ofstream(app + "../state-" + std::to_string(k) + ".txt", std::ios::binary)
          << cal.states[k];
  }
  const std::string debris = Debris(app, cal.allowedFiles);
  if (!debris.empty()) why += (why.empty() ? "" : "; ") + std::string("debris:") + debris;
  return why;
}

struct Options {
  int kills = 20;
  int perKind = 4;
  unsigned seed = 20240514;
  std::vector<std::string> only;
  std::string shim;
};

std::vector<const Scenario*> Chosen(const Options& o) {
  std::vector<const Scenario*> out;
  for (const Scenario& s : Scenarios()) {
    if (o.only.empty() || std::find(o.only.begin(), o.only.end(), s.name) != o.only.end())
      out.push_back(&s);
  }
  return out;
}

void PrintRun(const ChildRun& run) {
  for (const auto& l : run.lines) std::printf("      %s\n", l.c_str());
}

int Crash(const Options& o, const std::string& work) {
  std::mt19937 rng(o.seed);
  int failures = 0, total = 0;
  std::printf("%-10s %6s %6s %9s %9s %9s\n", "operation", "kills", "failed", "run (s)", "mid-step",
              "finished");
  for (const Scenario* s : Chosen(o)) {
    const Calibrated cal = Calibrate(*s, work);
    const int steps = static_cast<int>(cal.states.size()) - 1;
    std::uniform_real_distribution<double> when(0.0, cal.seconds * 1.1);
    int failed = 0, interrupted = 0, finished = 0;
    for (int i = 0; i < o.kills; ++i) {
      const std::string root = work + s->name + "/kill-" + std::to_string(i) + "/";
      CopyCase(cal.pristine, root);
      const double delay = when(rng);
      const ChildRun run = RunChild(s->name, root, {}, delay);
      (run.killed ? interrupted : finished)++;
      const std::string why = CheckRun(cal, root + "app/", run.lastDone, steps);
      if (!why.empty()) {
        ++failed;
        std::printf("  %s kill %d after %.4f s (step %d done): %s\n    kept in %s\n",
                    s->name.c_str(), i, delay, run.lastDone, why.c_str(), root.c_str());
        PrintRun(run);
      } else {
        fs::remove_all(root);
      }
    }
    std::printf("%-10s %6d %6d %9.3f %9d %9d\n", s->name.c_str(), o.kills, failed, cal.seconds,
                interrupted, finished);
    std::fflush(stdout);
    failures += failed;
    total += o.kills;
  }
  std::printf("crash: %d kills, %d failed\n", total, failures);
  return failures == 0 ? 0 : 1;
}

// n positions out of 1..count: all of them, or the first, the last and evenly between.
std::vector<long> Positions(long count, int n) {
  std::vector<long> out;
  if (count <= n) {
    for (long i = 1; i <= count; ++i) out.push_back(i);
    return out;
  }
  for (int i = 0; i < n; ++i) out.push_back(1 + (count - 1) * i / (n - 1));
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

int Faults(const Options& o, const std::string& work) {
  if (o.shim.empty() || !fs::exists(o.shim)) {
    std::fprintf(stderr, "faults: the shim library is missing (%s)\n", o.shim.c_str());
    return 2;
  }
  int failures = 0, total = 0;
  std::printf("%-10s %28s %6s %6s %6s %6s\n", "operation", "operations (o/w/f/r)", "tried", "fired",
              "failed", "bad");
  for (const Scenario* s : Chosen(o)) {
    const Calibrated cal = Calibrate(*s, work);
    const int steps = static_cast<int>(cal.states.size()) - 1;
    const std::string countRoot = work + s->name + "/count/";
    CopyCase(cal.pristine, countRoot);
    const ChildRun counted = RunChild(s->name, countRoot,
                                      {{"LD_PRELOAD", o.shim},
                                       {"VT_FAULT_ROOT", countRoot + "app/"},
                                       {"VT_FAULT_FD", std::to_string(kReportFd)}},
                                      -1);
    fs::remove_all(countRoot);
    int tried = 0, fired = 0, stepFailed = 0, bad = 0;
    char countsText[64];
    std::snprintf(countsText, sizeof countsText, "%ld/%ld/%ld/%ld",
                  counted.counts.count("open") ? counted.counts.at("open") : 0,
                  counted.counts.count("write") ? counted.counts.at("write") : 0,
                  counted.counts.count("fsync") ? counted.counts.at("fsync") : 0,
                  counted.counts.count("rename") ? counted.counts.at("rename") : 0);
    for (const char* kind : {"open", "write", "fsync", "rename"}) {
      const long count = counted.counts.count(kind) ? counted.counts.at(kind) : 0;
      for (long at : Positions(count, o.perKind)) {
        for (const auto& [err, sticky] : {std::pair{ENOSPC, true}, std::pair{EIO, false}}) {
          const std::string root = work + s->name + "/fault-" + kind + "-" + std::to_string(at) +
                                   "-" + std::to_string(err) + "/";
          CopyCase(cal.pristine, root);
          const ChildRun run = RunChild(s->name, root,
                                        {{"LD_PRELOAD", o.shim},
                                         {"VT_FAULT_ROOT", root + "app/"},
                                         {"VT_FAULT_FD", std::to_string(kReportFd)},
                                         {"VT_FAULT_KIND", kind},
                                         {"VT_FAULT_AT", std::to_string(at)},
                                         {"VT_FAULT_ERRNO", std::to_string(err)},
                                         {"VT_FAULT_STICKY", sticky ? "1" : "0"}},
                                        -1);
          ++tried;
          if (!run.faults.empty()) ++fired;
          std::string why;
          if (!run.ended) {
            why = "the operation did not run to its end (crashed)";
          } else if (run.failedStep > 0) {
            ++stepFailed;
            if (run.silent)
              why = "step " + std::to_string(run.failedStep) + " failed without a message";
            const std::string state =
                CheckRun(cal, root + "app/", run.failedStep - 1, run.failedStep - 1);
            if (!state.empty()) why += (why.empty() ? "" : "; ") + state;
          } else {
            why = CheckRun(cal, root + "app/", steps, steps);
          }
          if (!why.empty()) {
            ++bad;
            std::printf("  %s: %s #%ld fails with %s%s: %s\n    kept in %s\n", s->name.c_str(),
                        kind, at, std::strerror(err), sticky ? " (and after)" : "", why.c_str(),
                        root.c_str());
            PrintRun(run);
          } else {
            fs::remove_all(root);
          }
        }
      }
    }
    std::printf("%-10s %28s %6d %6d %6d %6d\n", s->name.c_str(), countsText, tried, fired,
                stepFailed, bad);
    std::fflush(stdout);
    failures += bad;
    total += tried;
  }
  std::printf("faults: %d runs, %d bad\n", total, failures);
  return failures == 0 ? 0 : 1;
}

int Usage() {
  std::fprintf(stderr,
               "usage: vt_reliability crash [--kills N] [--seed S] [--only a,b]\n"
               "       vt_reliability faults [--per-kind N] [--only a,b] [--shim lib.so]\n");
  return 2;
}

}  // namespace
}  // namespace vt::rel

int main(int argc, char** argv) {
  using namespace vt::rel;
  if (argc >= 4 && std::string(argv[1]) == "worker") return Worker(argv[2], argv[3]);
  if (argc < 2) return Usage();
  const std::string mode = argv[1];
  Options o;
  if (const char* k = std::getenv("VT_RELIABILITY_KILLS")) o.kills = std::atoi(k);
  if (const char* k = std::getenv("VT_RELIABILITY_PER_KIND")) o.perKind = std::atoi(k);
  o.shim = (fs::path(SelfPath()).parent_path() / "libvt_faultshim.so").string();
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--kills" && hasValue) {
      o.kills = std::atoi(argv[++i]);
    } else if (a == "--per-kind" && hasValue) {
      o.perKind = std::atoi(argv[++i]);
    } else if (a == "--seed" && hasValue) {
      o.seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    } else if (a == "--shim" && hasValue) {
      o.shim = argv[++i];
    } else if (a == "--only" && hasValue) {
      std::stringstream list(argv[++i]);
      std::string name;
      while (std::getline(list, name, ',')) o.only.push_back(name);
    } else {
      return Usage();
    }
  }
  const char* tmp = std::getenv("TMPDIR");
  const std::string work = std::string(tmp && *tmp ? tmp : "/tmp") + "/vt-reliability-" +
                           std::to_string(static_cast<long>(getpid())) + "/";
  fs::create_directories(work);
  int rc = 2;
  if (mode == "crash") {
    rc = Crash(o, work);
  } else if (mode == "faults") {
    rc = Faults(o, work);
  } else {
    return Usage();
  }
  if (rc == 0) {
    fs::remove_all(work);
  } else {
    // Keep only the runs that failed (and what they are compared with).
    for (const auto& s : Scenarios()) {
      std::error_code ec;
      fs::remove_all(work + s.name + "/pristine", ec);
      fs::remove_all(work + s.name + "/states", ec);
    }
    std::printf("failing runs kept under %s\n", work.c_str());
  }
  return rc;
}
