#pragma once
// A vt::Messages for plain-logic tests: answers markup boxes from a queue and records every box.
// A box with no answer queued fails the test and answers 99 (as if closed).
#include <deque>
#include <string>
#include <vector>

#include "core/messages.h"

namespace vt::test {

class RecordingMessages : public Messages {
 public:
  struct Plain {
    std::string text, title;
  };

  void Answer(int result) { answers_.push_back(result); }
  int MarkupMsgBox(const MarkupArgs& args) override;
  void PlainBox(const std::string& text, const std::string& title) override;
  std::string CurrentForm() const override { return currentForm; }

  std::vector<MarkupArgs> boxes;
  std::vector<Plain> plain;
  std::string currentForm;

 private:
  std::deque<int> answers_;
};

}  // namespace vt::test
