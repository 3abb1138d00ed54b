#pragma once
// A whole Program over a temporary program folder, the headless toolkit and a fixed clock:
// the base of every test that plays the user through the program's forms.
#include <memory>
#include <string>
#include <vector>

#include "core/client_record.h"
#include "core/clock.h"
#include "core/print_document.h"
#include "gui/headless/headless_toolkit.h"
#include "gui/platform.h"
#include "shell/program.h"
#include "support/headless_support.h"
#include "support/temp_folder.h"

namespace vt::test {

// Records what the program asked the help window to show.
class RecordingHelp : public HelpViewer {
 public:
  struct Request {
    std::string what;  // "topic", "contents" or "index"
    int context = 0;
  };
  void ShowTopic(const std::string&, int context) override { shown.push_back({"topic", context}); }
  void ShowContents(const std::string&) override { shown.push_back({"contents", 0}); }
  void ShowIndex(const std::string&) override { shown.push_back({"index", 0}); }
  std::vector<Request> shown;
};

// A client with the fields most tests care about.
ClientRecord MakeClient(const std::string& name, const std::string& contact = "",
                        const std::string& phone = "", int followDate = 0,
                        const std::string& followFlag = "", const std::string& email = "");

class ProgramFixture {
 public:
  // Today is 15 June 2026 unless a test moves the clock.
  ProgramFixture();
  virtual ~ProgramFixture();

  // Writes clients into Data/Clients.db3 before the program starts; returns their RecNums.
  std::vector<int> Seed(const std::vector<ClientRecord>& clients);
  void SetIni(const std::string& section, const std::string& key, const std::string& value);
  std::string Ini(const std::string& section, const std::string& key,
                  const std::string& def = "") const;

  // A fresh Program (as a new start of the application would make), with every form registered.
  Program& NewProgram();
  // Starts the program; `script` plays the user on the main window and must close it.
  void RunMain(HeadlessToolkit::Script script);

  int Today() const;

  TempFolder folder;
  HeadlessToolkit tk;
  FixedClock clock;
  RecordingHelp help;
  print::FixedPitchMeasurer printMeasurer;
  print::KeepingOutput printed;  // every report the program finished, with its end action
  std::unique_ptr<Program> program;
};

}  // namespace vt::test
