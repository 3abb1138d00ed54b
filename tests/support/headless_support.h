#pragma once
// Helpers for form tests on the headless toolkit.
#include <map>
#include <string>
#include <vector>

#include "gui/headless/headless_toolkit.h"
#include "shell/form_module.h"

namespace vt::test {

// What a markup message box showed, read while it was open.
struct ShownMsgBox {
  std::string parent, title, message, detail, checkText;  // texts as the labels show them
  std::vector<std::string> buttons;                       // captions of buttons 1, 2, ...
  int focus = 0;  // number of the button with the focus when it opened (0: none)
  bool checked = false;
};

// Queues the answer to the next "DGMSGBOX1": button k (1 ... 10) is clicked; 99 presses
// Escape; the check box is ticked or cleared first so that it is ticked exactly when the
// answer is negative. `shown`, when given, receives what the
// box showed (it must outlive the box).
void AnswerMsgBox(HeadlessToolkit& tk, int answer, ShownMsgBox* shown = nullptr);

// Fails the test when a script, pop-up answer or file answer the test queued was never used.
void ExpectAllAnswersUsed(const HeadlessToolkit& tk);

// Routes design and events by FormName to form modules, for tests without a whole Program.
class FormRouter : public Handler {
 public:
  void Add(const std::string& form, FormModule& module) { modules_[form] = &module; }
  void Design(const std::string& form) override;
  void Events(const std::string& form, int id, Event code, int& value, int& cancel) override;

 private:
  std::map<std::string, FormModule*> modules_;
};

}  // namespace vt::test
