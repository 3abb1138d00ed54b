#pragma once
// The operations the crash and fault harnesses run, each over its own program folder.
//
// A scenario builds a program folder (setup, in the harness), then runs its steps in a child
// process (run); after each step the operation reported as done, the child says "done <n>".
// What the scenario protects is its state: the texts of the files it tracks (a database as
// the dump of its rows after an integrity check, an archive as its entries with their checked
// contents, any other file as its bytes). A calibration run records the state after every step;
// whatever happens to a later run, the state it leaves must be one of those states, no earlier
// than the last step it reported done.
#include <functional>
#include <string>
#include <vector>

#include "core/messages.h"

namespace vt::rel {

// What the child tells its parent, one line each, through a pipe.
class Reporter {
 public:
  explicit Reporter(int fd) : fd_(fd) {}
  void Line(const std::string& text) const;
  void Done(int step) const { Line("done " + std::to_string(step)); }

 private:
  int fd_;
};

// The message boxes of the child: every question is answered with its first button, and every
// box is reported ("box <title>: <text>").
class ReportingMessages : public Messages {
 public:
  explicit ReportingMessages(const Reporter& reporter) : reporter_(reporter) {}
  int MarkupMsgBox(const MarkupArgs& args) override;
  void PlainBox(const std::string& text, const std::string& title) override;
  int shown = 0;

 private:
  const Reporter& reporter_;
};

// The program folder of one run: root/app/ (with Data/ and Backup/) and root/aside/ for what
// the operation reads from outside it.
struct Case {
  std::string root;  // ends with "/"
  std::string App() const { return root + "app/"; }
  std::string Aside() const { return root + "aside/"; }
};

enum class Tracked { File, Database, Archive };
struct TrackedFile {
  Tracked kind;
  std::string path;  // relative to the program folder
};

// Run by a step: true when the operation reported success; a failure must have shown a box.
using Step = std::function<bool()>;

struct Scenario {
  std::string name;
  std::vector<TrackedFile> tracked;
  // Folders (relative to the program folder) that the program cleans of its stale temporary
  // files before it writes there, besides the ones start-up cleans.
  std::vector<std::string> cleanedBeforeWrite;
  // The database may hold any prefix of the final step's rows (the import commits as it goes).
  bool prefixOfFinal = false;
  std::function<void(const Case&)> setup;
  // Builds the steps in the child; they run in order until one fails.
  std::function<std::vector<Step>(const Case&, ReportingMessages&)> steps;
};

const std::vector<Scenario>& Scenarios();

// The state of the tracked files of a program folder.
std::string StateOf(const Scenario& s, const std::string& app);

// What the program does at its next start (and before writing to a folder again): stale
// temporary files removed, an interrupted restore answered with "bring the files back".
void RecoverAsAtStart(const Scenario& s, const std::string& app);

// Files left in the program folder that belong to none of the states; "" when none.
std::string Debris(const std::string& app, const std::vector<std::string>& allowed);
// Every file below app, relative to it.
std::vector<std::string> FilesBelow(const std::string& app);

}  // namespace vt::rel
