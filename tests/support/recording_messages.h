#pragma once
// A vt::Messages for plain-logic tests: answers markup boxes from a queue and records every box.
// A box with no answer queued fails the test and answers 99 (as if closed), unless the test
// sets unscriptedAnswer: then such a box gets that answer.
#include <deque>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "core/messages.h"

namespace vt::test {

class RecordingMessages : public Messages {
 public:
  struct Plain {
    std::string text, title;
  };

  void Answer(int result) { answers.push_back(result); }
  void Answer(std::initializer_list<int> results) {
    answers.insert(answers.end(), results.begin(), results.end());
  }
  int MarkupMsgBox(const MarkupArgs& args) override;
  void PlainBox(const std::string& text, const std::string& title) override;
  std::string CurrentForm() const override { return currentForm; }

  // No box of either kind has been shown.
  bool Quiet() const { return boxes.empty() && plain.empty(); }
  void Clear() {
    boxes.clear();
    plain.clear();
  }
  std::vector<std::string> Titles() const;

  std::vector<MarkupArgs> boxes;
  std::vector<Plain> plain;
  std::string currentForm;
  std::deque<int> answers;              // answers to the next markup boxes, in order
  std::optional<int> unscriptedAnswer;  // the answer when none is queued (unset: a failure)
};

}  // namespace vt::test
