// Runs the real Updater program against a scratch program folder, serving the release
// archive from a loopback server.
#include <sys/stat.h>
#include <zip.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <mutex>

#include "about/update_test_support.h"
#include "core/process_launcher.h"
#include "support/temp_folder.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using nettest::LoopbackServer;
using nettest::ReadFile;
using nettest::WriteFile;
using test::TempFolder;

const std::string kUpdater = std::string(VT_APP_DIR) + "/Updater";

struct Entry {
  std::string name;
  std::string content;
  unsigned mode = 0100644;  // with the file type bits; 0 for an entry made elsewhere
};

// A zip archive as bytes.
std::string MakeZip(const TempFolder& dir, const std::vector<Entry>& entries) {
  const std::string path = dir.File("made.zip");
  zipFile z = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  EXPECT_NE(z, nullptr);
  for (const Entry& e : entries) {
    zip_fileinfo info{};
    info.external_fa = static_cast<uLong>(e.mode) << 16;
    const uLong madeBy = e.mode != 0 ? (3u << 8) | 20u : 20u;
    EXPECT_EQ(zipOpenNewFileInZip4_64(z, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                      Z_DEFLATED, 6, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                      Z_DEFAULT_STRATEGY, nullptr, 0, madeBy, 0, 0),
              ZIP_OK);
    zipWriteInFileInZip(z, e.content.data(), static_cast<unsigned>(e.content.size()));
    zipCloseFileInZip(z);
  }
  zipClose(z, nullptr);
  std::string bytes = ReadFile(path);
  fs::remove(path);
  return bytes;
}

// Changes the uncompressed size that the central directory states for the first entry.
std::string WithStatedSize(std::string zip, uint32_t size) {
  const std::size_t at = zip.find("PK\x01\x02");
  EXPECT_NE(at, std::string::npos);
  for (int i = 0; i < 4; ++i) zip[at + 24 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
  return zip;
}

std::string Sha256(const std::string& bytes, const TempFolder& dir) {
  const std::string path = dir.File("sum.bin");
  WriteFile(path, bytes);
  std::string cmd = "sha256sum '" + path + "'";
  std::FILE* p = ::popen(cmd.c_str(), "r");
  char buf[128] = {};
  std::size_t n = p ? std::fread(buf, 1, 64, p) : 0;
  if (p) ::pclose(p);
  fs::remove(path);
  return std::string(buf, n);
}

// Every file below root with its content ("/" for folders).
std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(e.path(), root).string();
    tree[rel] = e.is_directory() ? "/" : ReadFile(e.path());
  }
  return tree;
}

std::string Script(const std::string& word) {
  return "#!/bin/sh\necho " + word + " > \"$(dirname \"$0\")/started\"\n";
}

class UpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(kUpdater)) << "build the Updater target first: " << kUpdater;
    program = root.Path() / "Ventaro";
    WriteFile(program / "ventaro", Script("old"));
    fs::permissions(program / "ventaro", fs::perms::owner_all);
    WriteFile(program / "Help" / "old.html", "old help");
    WriteFile(program / "Data" / "Clients.db3", "the user's clients");
    WriteFile(program / "Data" / "Exports.dat", "templates");
    WriteFile(program / "Backup" / "2024-01-31.zip", "an archive");
    WriteFile(program / "VT3.ini", "[User]\nName=Sam\n");
    WriteFile(program / "mylist.csv", "the user's own file");
    fs::last_write_time(program / "Data" / "Clients.db3",
                        fs::file_time_type::clock::now() - std::chrono::hours(48));
    server = std::make_unique<LoopbackServer>([this](const std::string& request) {
      std::lock_guard<std::mutex> lock(mutex);
      const std::string path = request.substr(4, request.find(' ', 4) - 4);
      auto it = files.find(path);
      return it == files.end() ? std::string("HTTP/1.0 404 Not Found\r\n\r\nnot here")
                               : LoopbackServer::Ok(it->second);
    });
  }

  std::string Serve(const std::string& name, const std::string& bytes) {
    std::lock_guard<std::mutex> lock(mutex);
    files["/" + name] = bytes;
    return "http://127.0.0.1:" + std::to_string(server->port()) + "/" + name;
  }

  int Run(const std::vector<std::string>& args) {
    std::vector<std::string> argv{kUpdater};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessLauncher launcher;
    const LaunchResult r = launcher.Launch(argv, 120000);
    EXPECT_TRUE(r.started && r.finished) << r.error;
    return r.exitCode;
  }

  // The program folder is the only thing beside itself: no staging or parked folder is left.
  void ExpectNothingLeftBeside() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(root.Path()))
      names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"Ventaro"});
  }

  std::map<std::string, std::string> Unchanged() {
    auto t = Tree(program);
    t.erase("Updater.log");
    t.erase("started");  // written by a program the Updater started
    return t;
  }

  std::vector<Entry> Release() const {
    return {{"ventaro", Script("new"), 0100755},
            {"Updater", "#!/bin/sh\n", 0100755},
            {"Help/", "", 040755},
            {"Help/VT3Help.html", "<html>new help</html>"},
            {"History.rtf", "{\\rtf1 history}", 0},
            {"Data/Clients.db3", "clients from the archive"},
            {"VT3.ini", "[User]\nName=Archive\n"}};
  }

  TempFolder root;
  TempFolder work;
  fs::path program;
  std::mutex mutex;
  std::map<std::string, std::string> files;
  std::unique_ptr<LoopbackServer> server;
};

TEST_F(UpdaterTest, GoodArchiveReplacesTheProgramAndKeepsTheData) {
  const auto dbTime = fs::last_write_time(program / "Data" / "Clients.db3");
  const std::string zip = MakeZip(work, Release());
  const std::string url = Serve("Ventaro-3.0.039.zip", zip);
  EXPECT_EQ(Run({url, Sha256(zip, work), program.string(), "0"}), 0);

  EXPECT_EQ(ReadFile(program / "ventaro"), Script("new"));
  EXPECT_NE(fs::status(program / "ventaro").permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_EQ(ReadFile(program / "Help" / "VT3Help.html"), "<html>new help</html>");
  EXPECT_EQ(ReadFile(program / "History.rtf"), "{\\rtf1 history}");
  EXPECT_FALSE(fs::exists(program / "Help" / "old.html"));
  // The user's data, settings and own files come from the old folder, never from the archive.
  EXPECT_EQ(ReadFile(program / "Data" / "Clients.db3"), "the user's clients");
  EXPECT_EQ(fs::last_write_time(program / "Data" / "Clients.db3"), dbTime);
  EXPECT_EQ(ReadFile(program / "Data" / "Exports.dat"), "templates");
  EXPECT_EQ(ReadFile(program / "Backup" / "2024-01-31.zip"), "an archive");
  EXPECT_EQ(ReadFile(program / "VT3.ini"), "[User]\nName=Sam\n");
  EXPECT_EQ(ReadFile(program / "mylist.csv"), "the user's own file");
  EXPECT_FALSE(fs::exists(program / "started"));  // flag 0: not started
  ExpectNothingLeftBeside();
}

TEST_F(UpdaterTest, WrongChecksumIsRefusedAndTheOldProgramStays) {
  const auto before = Unchanged();
  const std::string zip = MakeZip(work, Release());
  const std::string url = Serve("Ventaro-3.0.039.zip", zip);
  const std::string wrong(64, 'a');
  EXPECT_EQ(Run({url, wrong, program.string(), "1"}), 3);
  EXPECT_EQ(Unchanged(), before);
  // Flag 1: the program the user had is started again.
  ASSERT_TRUE(nettest::WaitForFile(program / "started"));
  EXPECT_EQ(ReadFile(program / "started"), "old\n");
  ExpectNothingLeftBeside();
}

TEST_F(UpdaterTest, FlagOneStartsTheNewProgram) {
  const std::string zip = MakeZip(work, Release());
  const std::string url = Serve("r.zip", zip);
  // The version file's line ends in a carriage return; upper-case digits are fine too.
  std::string sha = Sha256(zip, work);
  for (char& c : sha) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(Run({url, sha, program.string(), "1\r"}), 0);
  ASSERT_TRUE(nettest::WaitForFile(program / "started"));
  EXPECT_EQ(ReadFile(program / "started"), "new\n");
}

TEST_F(UpdaterTest, UnsafeArchivesAreRefused) {
  const Entry program_{"ventaro", Script("new"), 0100755};
  struct Case {
    const char* what;
    std::vector<Entry> entries;
    uint32_t statedSize = 0;  // forged size of the first entry, 0 to keep it
  };
  const std::vector<Case> cases = {
      {"parent folder", {program_, {"../../escape.txt", "x"}}},
      {"parent folder inside", {program_, {"Help/../../../escape.txt", "x"}}},
      {"backslashes", {program_, {"..\\..\\escape.txt", "x"}}},
      {"absolute", {program_, {"/tmp/vt-updater-escape.txt", "x"}}},
      {"drive", {program_, {"C:\\escape.txt", "x"}}},
      {"link", {program_, {"Help", "/etc", 0120777}, {"Help/passwd", "x"}}},
      {"no program", {{"Help/VT3Help.html", "x"}}},
      {"file and folder", {program_, {"Help", "x"}, {"Help/a.html", "x"}}},
      {"huge stated size", {{"ventaro", "x", 0100755}}, 0x7FFFFFFF},
      {"longer than stated", {{"ventaro", Script("new"), 0100755}}, 1},
      {"not a zip", {}},
  };
  const auto before = Unchanged();
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string zip =
        c.entries.empty() ? std::string("this is no archive") : MakeZip(work, c.entries);
    if (c.statedSize != 0) zip = WithStatedSize(zip, c.statedSize);
    const std::string url = Serve("bad" + std::to_string(n++) + ".zip", zip);
    EXPECT_EQ(Run({url, Sha256(zip, work), program.string(), "0"}), 4);
    EXPECT_EQ(Unchanged(), before);
    ExpectNothingLeftBeside();
  }
  EXPECT_FALSE(fs::exists("/tmp/vt-updater-escape.txt"));
  EXPECT_FALSE(fs::exists(root.Path().parent_path() / "escape.txt"));
}

TEST_F(UpdaterTest, FailedDownloadsChangeNothing) {
  const auto before = Unchanged();
  const std::string sha(64, '0');
  const std::string missing = "http://127.0.0.1:" + std::to_string(server->port()) + "/missing.zip";
  const std::string noServer =
      "http://127.0.0.1:" + std::to_string(LoopbackServer::UnusedPort()) + "/r.zip";
  for (const std::string& url : {missing, noServer, std::string("https://127.0.0.1/r.zip")}) {
    SCOPED_TRACE(url);
    EXPECT_EQ(Run({url, sha, program.string(), "0"}), 2);
    EXPECT_EQ(Unchanged(), before);
    ExpectNothingLeftBeside();
  }
}

TEST_F(UpdaterTest, UnusableArgumentsAreRefused) {
  const std::string sha(64, '0');
  const std::string url = "http://127.0.0.1/r.zip";
  const std::vector<std::vector<std::string>> cases = {
      {},
      {url, sha},
      {url, "12345", program.string(), "1"},
      {url, sha, program.string(), "2"},
      {url, sha, (root.Path() / "nowhere").string(), "0"},
      {url, sha, program.string(), "0", "extra"},
  };
  for (const auto& args : cases) EXPECT_EQ(Run(args), 1);
  ExpectNothingLeftBeside();
}

}  // namespace
}  // namespace vt
