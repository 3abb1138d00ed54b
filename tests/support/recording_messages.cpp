#include "support/recording_messages.h"

#include <gtest/gtest.h>

namespace vt::test {

int RecordingMessages::MarkupMsgBox(const MarkupArgs& args) {
  boxes.push_back(args);
  if (answers_.empty()) {
    ADD_FAILURE() << "unexpected message box \"" << args.title << "\": " << args.message;
    return 99;
  }
  const int answer = answers_.front();
  answers_.pop_front();
  return answer;
}

void RecordingMessages::PlainBox(const std::string& text, const std::string& title) {
  plain.push_back({text, title});
}

}  // namespace vt::test
