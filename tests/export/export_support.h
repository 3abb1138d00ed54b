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

namespace vt::export_test {

// Records every box; answers markup boxes from a script (1 when the script is empty).
class RecordingMessages : public Messages {
 public:
  int MarkupMsgBox(const MarkupArgs& args) override {
    boxes.push_back(args);
    if (answers.empty()) return 1;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void PlainBox(const std::string& text, const std::string& title) override {
    plain.push_back(title + "|" + text);
  }
  std::string CurrentForm() const override { return "XP"; }

  std::deque<int> answers;
  std::vector<MarkupArgs> boxes;
  std::vector<std::string> plain;
};

class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "vt-export-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern + "/";
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  const std::string& dir() const { return dir_; }

  static std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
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
  std::string dir_;
};

}  // namespace vt::export_test
