/*
 * Records every markup box and plain box it is asked to show. It answers markup boxes from the
 * front of the queue, then falls back on unscriptedAnswer, and otherwise records a failure.
 */
#include "support/recording_messages.h"

#include <gtest/gtest.h>

namespace vt::test {

// Each box is recorded before it is answered, so an unexpected box still shows up in boxes and
// Titles().
int RecordingMessages::MarkupMsgBox(const MarkupArgs& args) {
  boxes.push_back(args);
  if (answers.empty()) {
    if (unscriptedAnswer) return *unscriptedAnswer;
    ADD_FAILURE() << "unexpected message box \"" << args.title << "\": " << args.message;
    return 99;
  }
  const int answer = answers.front();
  answers.pop_front();
  return answer;
}

void RecordingMessages::PlainBox(const std::string& text, const std::string& title) {
  plain.push_back({text, title});
}

// Titles come in the order the boxes were shown; plain boxes are left out.
std::vector<std::string> RecordingMessages::Titles() const {
  std::vector<std::string> titles;
  for (const auto& b : boxes) titles.push_back(b.title);
  return titles;
}

}  // namespace vt::test
