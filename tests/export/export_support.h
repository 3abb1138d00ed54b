#pragma once
// Shared pieces of the export tests: a temporary folder per test, a message recorder that
// answers from a script, and whole-file reads.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/messages.h"
#include "support/files.h"
#include "support/recording_messages.h"
#include "support/temp_folder.h"

namespace vt::export_test {

// Records every box; answers markup boxes from a script (1 when the script is empty).
struct RecordingMessages : test::RecordingMessages {
  RecordingMessages() {
    unscriptedAnswer = 1;
    currentForm = "XP";
  }
};

class TempFolderTest : public ::testing::Test {
 protected:
  const std::string& dir() const { return dir_; }

  // Names in the folder, to see that no temporary file stays behind.
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  test::TempFolder folder_;
  std::string dir_ = folder_.Str();
};

}  // namespace vt::export_test
