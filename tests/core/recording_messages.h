#pragma once
// A vt::Messages that records every box and answers markup boxes from a script.
#include <deque>
#include <string>
#include <vector>

#include "core/messages.h"

namespace vt::core_test {

struct PlainBoxCall {
  std::string text, title;
};

class RecordingMessages : public Messages {
 public:
  int MarkupMsgBox(const MarkupArgs& args) override {
    markup.push_back(args);
    if (answers.empty()) return 1;
    const int a = answers.front();
    answers.pop_front();
    return a;
  }
  void PlainBox(const std::string& text, const std::string& title) override {
    plain.push_back({text, title});
  }
  std::string CurrentForm() const override { return currentForm; }

  bool Quiet() const { return markup.empty() && plain.empty(); }
  void Clear() {
    markup.clear();
    plain.clear();
  }

  std::vector<MarkupArgs> markup;
  std::vector<PlainBoxCall> plain;
  std::deque<int> answers;  // answers to the next markup boxes; 1 when none is left
  std::string currentForm = "CD";
};

}  // namespace vt::core_test
