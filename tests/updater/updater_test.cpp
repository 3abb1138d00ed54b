// Runs the Updater program against a scratch program folder, serving the release archive from
// a loopback server. Releases are signed with a key made by the test; the test build of the
// Updater (updater-test/Updater) is told that key, the shipped one knows only its own.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <zip.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <mutex>

#include "about/update_test_support.h"
#include "core/process_launcher.h"
#include "core/version.h"
#include "support/temp_folder.h"
#include "support/tls_server.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using nettest::LoopbackServer;
using nettest::ReadFile;
using nettest::WriteFile;
using test::TempFolder;

const std::string kUpdater = std::string(VT_APP_DIR) + "/Updater";
const std::string kTestUpdater = std::string(VT_APP_DIR) + "/../updater-test/Updater";
constexpr const char* kNewVersion = "3.0.039";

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
    ASSERT_TRUE(fs::exists(kTestUpdater)) << "build the Updater_test target: " << kTestUpdater;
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
      if (auto to = redirects.find(path); to != redirects.end())
        return "HTTP/1.0 302 Found\r\nLocation: " + to->second + "\r\n\r\n";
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

  void Redirect(const std::string& from, const std::string& to) {
    std::lock_guard<std::mutex> lock(mutex);
    redirects["/" + from] = to;
  }

  // The arguments the program passes: its folder, the signed values, the flag.
  std::vector<std::string> Signed(const std::string& url, const std::string& sha,
                                  const std::string& flag, const std::string& signedSha = "") {
    return {"--folder",    program.string(),
            "--version",   kNewVersion,
            "--signature", key.Sign(kNewVersion, url, signedSha.empty() ? sha : signedSha),
            url,           sha,
            flag};
  }

  // The test build, trusting the test's key; extra goes before the other arguments.
  int Run(const std::vector<std::string>& args, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> all{"--test-public-key", key.Hex()};
    all.insert(all.end(), extra.begin(), extra.end());
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram(kTestUpdater, all);
  }

  int RunProgram(const std::string& updater, const std::vector<std::string>& args) {
    std::vector<std::string> argv{updater};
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

  nettest::TestReleaseKey key;
  TempFolder root;
  TempFolder work;
  fs::path program;
  std::mutex mutex;
  std::map<std::string, std::string> files;
  std::map<std::string, std::string> redirects;
  std::unique_ptr<LoopbackServer> server;
};

TEST_F(UpdaterTest, GoodArchiveReplacesTheProgramAndKeepsTheData) {
  const auto dbTime = fs::last_write_time(program / "Data" / "Clients.db3");
  const std::string zip = MakeZip(work, Release());
  const std::string url = Serve("Ventaro-3.0.039.zip", zip);
  EXPECT_EQ(Run(Signed(url, Sha256(zip, work), "0")), 0);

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
  const std::string wrong(64, 'a');  // signed, but not the archive's
  EXPECT_EQ(Run(Signed(url, wrong, "1")), 3);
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
  EXPECT_EQ(Run(Signed(url, sha, "1\r")), 0);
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
    EXPECT_EQ(Run(Signed(url, Sha256(zip, work), "0")), 4);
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
  for (const std::string& url : {missing, noServer, std::string("https://127.0.0.1:1/r.zip"),
                                 std::string("ftp://127.0.0.1/r.zip")}) {
    SCOPED_TRACE(url);
    EXPECT_EQ(Run(Signed(url, sha, "0")), 2);
    EXPECT_EQ(Unchanged(), before);
    ExpectNothingLeftBeside();
  }
}

TEST_F(UpdaterTest, HttpsDownloadsTrustOnlyTheGivenAuthorityAndStayHttps) {
  const test::TestCertificates certs;
  const std::string zip = MakeZip(work, Release());
  const std::string sha = Sha256(zip, work);
  WriteFile(work.Path() / "Ventaro-3.0.039.zip", zip);
  const test::HttpsServer selfSigned(certs.selfSignedCert(), certs.selfSignedKey(), work.Str());
  const test::HttpsServer signedByCa(certs.serverCert(), certs.serverKey(), work.Str());
  const std::vector<std::string> trustCa{"--test-ca-file", certs.caFile()};
  const auto before = Unchanged();
  const struct {
    std::string url;
    std::vector<std::string> extra;
  } refused[] = {
      {selfSigned.url("/Ventaro-3.0.039.zip"), trustCa},
      {signedByCa.url("/Ventaro-3.0.039.zip"), {}},  // the system does not know the test CA
      {signedByCa.redirectToHttp(), trustCa},        // an https download never goes on over http
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(Run(Signed(c.url, sha, "0"), c.extra), 2);
    EXPECT_EQ(Unchanged(), before);
    ExpectNothingLeftBeside();
  }
  EXPECT_EQ(Run(Signed(signedByCa.url("/Ventaro-3.0.039.zip"), sha, "0"), trustCa), 0);
  EXPECT_EQ(ReadFile(program / "ventaro"), Script("new"));
}

TEST_F(UpdaterTest, UnusableArgumentsAreRefused) {
  const std::string sha(64, '0');
  const std::string url = "http://127.0.0.1/r.zip";
  const std::string sig = key.Sign(kNewVersion, url, sha);
  const std::string folder = program.string();
  const std::vector<std::vector<std::string>> cases = {
      {},
      {url, sha, "1"},  // no signature
      {"--version", kNewVersion, url, sha, "1"},
      {"--version", kNewVersion, "--signature", sig, url, "12345", "1"},
      {"--version", kNewVersion, "--signature", sig, url, sha, "2"},
      // A folder comes only with --folder, never as a word of the updater line.
      {"--version", kNewVersion, "--signature", sig, url, sha, folder, "0"},
      {"--folder", (root.Path() / "nowhere").string(), "--version", kNewVersion, "--signature", sig,
       url, sha, "0"},
      {"--folder", "/", "--version", kNewVersion, "--signature", sig, url, sha, "0"},
      {"--version", kNewVersion, "--signature", sig, "--bogus", url, sha, "0"},
      {"--version", kNewVersion, "--signature"},
  };
  for (const auto& args : cases) EXPECT_EQ(Run(args), 1);
  // The test options do not exist in the shipped Updater.
  EXPECT_EQ(RunProgram(kUpdater, {"--test-public-key", key.Hex(), "--folder", folder, "--version",
                                  kNewVersion, "--signature", sig, url, sha, "0"}),
            1);
  ExpectNothingLeftBeside();
}

TEST_F(UpdaterTest, ReleaseWithoutTheRightSignatureChangesNothing) {
  const auto before = Unchanged();
  const std::string zip = MakeZip(work, Release());
  const std::string url = Serve("Ventaro-3.0.039.zip", zip);
  const std::string sha = Sha256(zip, work);
  const nettest::TestReleaseKey other;
  std::vector<std::string> byOther = Signed(url, sha, "1");
  byOther[5] = other.Sign(kNewVersion, url, sha);
  std::vector<std::string> otherVersion = Signed(url, sha, "0");
  otherVersion[3] = "3.0.040";
  std::vector<std::string> otherUrl = Signed(url, sha, "0");
  otherUrl[6] = Serve("copy.zip", zip);
  struct Case {
    const char* what;
    std::vector<std::string> args;
  };
  const std::vector<Case> cases = {
      {"signed by another key", byOther},
      {"signed for another version", otherVersion},
      {"signed for another address", otherUrl},
      {"signed for another checksum", Signed(url, sha, "0", std::string(64, 'c'))},
      {"a signature that is no signature",
       [&] {
         auto a = Signed(url, sha, "0");
         a[5] = std::string(128, '0');
         return a;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Run(c.args), 7);
    EXPECT_EQ(Unchanged(), before);
    ExpectNothingLeftBeside();
  }
  // Nothing was even fetched.
  for (const std::string& request : server->requests()) ADD_FAILURE() << request;
  // Flag 1: the program the user had is started again.
  ASSERT_TRUE(nettest::WaitForFile(program / "started"));
  EXPECT_EQ(ReadFile(program / "started"), "old\n");

  // The shipped Updater trusts only the built-in release key: the test's key is not it.
  EXPECT_EQ(RunProgram(kUpdater, Signed(url, sha, "0")), 7);
  EXPECT_EQ(Unchanged(), before);
  EXPECT_NE(ReadFile(program / "Updater.log").find("does not match the release key"),
            std::string::npos);
}

// A genuine release that is not newer than the installed one (an old one: a downgrade; the
// installed one again: a replay) is refused before anything is fetched.
TEST_F(UpdaterTest, ReleaseNotNewerThanTheInstalledOneIsRefusedBeforeDownloading) {
  const auto before = Unchanged();
  const std::string zip = MakeZip(work, Release());
  const std::string url = Serve("Ventaro.zip", zip);
  const std::string sha = Sha256(zip, work);
  for (const std::string& version : {std::string(kVersion), std::string("3.0.037"),
                                     std::string("2.9.999"), std::string("3.0.38")}) {
    SCOPED_TRACE(version);
    EXPECT_EQ(Run({"--folder", program.string(), "--version", version, "--signature",
                   key.Sign(version, url, sha), url, sha, "0"}),
              8);
    EXPECT_EQ(Unchanged(), before);
    ExpectNothingLeftBeside();
    EXPECT_NE(ReadFile(program / "Updater.log")
                  .find("Version " + version + " is not newer than the installed version " +
                        kVersion + "; nothing was downloaded or installed."),
              std::string::npos);
  }
  for (const std::string& request : server->requests()) ADD_FAILURE() << request;
}

// A server that sends a byte now and then passes the stall rule, but not the deadline the
// declared size gives the whole download (here 1 second and one more per 100,000 bytes).
TEST_F(UpdaterTest, ATrickleIsGivenUpAtTheDeadlineOfItsSize) {
  const auto before = Unchanged();
  const std::string zip = MakeZip(work, Release());
  const std::string url = Serve("slow.zip", zip);
  server->Drip(100, std::chrono::milliseconds(100));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Run(Signed(url, Sha256(zip, work), "0"), {"--test-pace", "1,100000"}), 2);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_EQ(Unchanged(), before);
  ExpectNothingLeftBeside();
  EXPECT_NE(ReadFile(program / "Updater.log").find("took longer than the 1 seconds allowed"),
            std::string::npos);
}

// SIGTERM during the download ends the Updater without a trace beside the program folder; a
// staging folder left by an Updater that no longer runs goes at the next start, one of a
// running Updater stays.
TEST_F(UpdaterTest, AStoppedUpdaterLeavesNoStagingFolderAndStaleOnesAreRemoved) {
  const auto before = Unchanged();
  const std::string zip = MakeZip(work, Release());
  const std::string url = Serve("slow.zip", zip);
  server->Drip(100, std::chrono::milliseconds(200));
  std::vector<std::string> args{kTestUpdater, "--test-public-key", key.Hex()};
  for (const std::string& a : Signed(url, Sha256(zip, work), "0")) args.push_back(a);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, kTestUpdater.c_str(), nullptr, nullptr, argv.data(), environ), 0);
  const fs::path staging = root.Path() / (".Ventaro.update-" + std::to_string(pid));
  for (int i = 0; i < 200 && !fs::exists(staging / "release.zip"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(fs::exists(staging / "release.zip"));
  ::kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 9);
  EXPECT_EQ(Unchanged(), before);
  ExpectNothingLeftBeside();

  // The folder of the Updater just ended (its process is gone) and one of this test (running).
  const fs::path stale = staging;
  const fs::path live = root.Path() / (".Ventaro.update-" + std::to_string(::getpid()));
  for (const fs::path& folder : {stale, live}) WriteFile(folder / "new" / "ventaro", "x");
  EXPECT_EQ(Run({"--folder", program.string(), "--version", kVersion, "--signature",
                 key.Sign(kVersion, url, Sha256(zip, work)), url, Sha256(zip, work), "0"}),
            8);
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(live));
  fs::remove_all(live);
}

TEST_F(UpdaterTest, RedirectsAreFollowedUpToALimitAndTheSizeIsCapped) {
  const std::string zip = MakeZip(work, Release());
  const std::string sha = Sha256(zip, work);
  const std::string url = Serve("Ventaro-3.0.039.zip", zip);
  const auto before = Unchanged();

  // A loop of redirects ends the download; so does an archive above the cap.
  const std::string loop = Serve("loop.zip", "");
  Redirect("loop.zip", "/loop.zip");
  EXPECT_EQ(Run(Signed(loop, sha, "0")), 2);
  EXPECT_EQ(Run(Signed(url, sha, "0"), {"--test-max-bytes", std::to_string(zip.size() - 1)}), 2);
  EXPECT_EQ(Unchanged(), before);
  EXPECT_NE(ReadFile(program / "Updater.log").find("redirected more than 5 times"),
            std::string::npos);
  ExpectNothingLeftBeside();

  // One redirect to the archive is fine: the signed address is where the download starts.
  const std::string moved = Serve("moved.zip", "");
  Redirect("moved.zip", "/Ventaro-3.0.039.zip");
  EXPECT_EQ(Run(Signed(moved, sha, "0"), {"--test-max-bytes", std::to_string(zip.size())}), 0);
  EXPECT_EQ(ReadFile(program / "ventaro"), Script("new"));
}

}  // namespace
}  // namespace vt
