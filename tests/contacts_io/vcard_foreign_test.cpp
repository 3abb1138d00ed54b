// Cards that other programs wrote, read into an empty database and written out again: a second,
// independent reader (Python's vobject) finds every property of each card on the card written,
// and a command-line address book lists every card written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "contacts_io/contact_file.h"
#include "contacts_io/contact_import.h"
#include "contacts_io/vcard.h"
#include "core/client_store.h"
#include "core/process_launcher.h"
#include "core/text_util.h"
#include "support/files.h"
#include "support/temp_folder.h"

namespace vt {
namespace {

constexpr int kWaitMs = 60000;
constexpr int kMissingTool = 3;  // the comparing script's status when vobject is missing

std::string Fixture(const std::string& name) {
  return std::string(VT_TEST_DATA_DIR) + "/contacts_io/" + name;
}

// Imports the file into an empty database in folder and writes every client out again.
std::string ImportAndExport(const std::string& path, VCardVersion version,
                            const test::TempFolder& folder) {
  ClientStore store;
  EXPECT_TRUE(store.Open(folder.File("Clients.db3")));
  const ContactList list = ReadVCardContacts(test::ReadFile(path));
  EXPECT_TRUE(list.problems.empty() && list.error.empty());
  ContactImportHooks hooks;
  ImportContacts(store, list.records, DuplicateChoice::Skip, hooks, list.cards);
  std::vector<int> nums;
  EXPECT_TRUE(store.ForEachClient([&](int n, const ClientRecord&) { nums.push_back(n); }));
  const std::string out = folder.File("written.vcf");
  int written = 0;
  StoreResult read;
  EXPECT_EQ(WriteVCardFile(store, nums, version, out, written, read), 0);
  return out;
}

// Runs argv with its standard error going to a file, whose text is returned in errors.
LaunchResult RunLogged(const std::vector<std::string>& argv, const std::string& log,
                       std::string& errors) {
  std::vector<std::string> shell = {"/bin/sh", "-c", "log=$1; shift; exec \"$@\" 2>\"$log\"", "sh",
                                    log};
  shell.insert(shell.end(), argv.begin(), argv.end());
  ProcessLauncher launcher;
  const LaunchResult run = launcher.Launch(shell, kWaitMs);
  errors = std::filesystem::exists(log) ? test::ReadFile(log) : std::string();
  return run;
}

struct ForeignFile {
  const char* name;
  VCardVersion version;
};
constexpr ForeignFile kFiles[] = {{"foreign_30.vcf", VCardVersion::V3},
                                  {"foreign_40.vcf", VCardVersion::V4}};

TEST(VCardForeign, EveryPropertyComesBackOutAsASecondReaderSeesIt) {
  if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "python3 is not installed";
  for (const ForeignFile& f : kFiles) {
    SCOPED_TRACE(f.name);
    test::TempFolder folder;
    const std::string in = Fixture(f.name);
    const std::string out = ImportAndExport(in, f.version, folder);
    std::string errors;
    const LaunchResult run =
        RunLogged({"/usr/bin/python3",
                   std::string(VT_TEST_DATA_DIR) + "/../contacts_io/compare_vcards.py", in, out},
                  folder.File("compare.log"), errors);
    ASSERT_TRUE(run.started && run.finished) << run.error;
    if (run.exitCode == kMissingTool)
      GTEST_SKIP() << "python3-vobject is not installed (scripts/deps.sh installs it)";
    EXPECT_EQ(run.exitCode, 0) << errors << "\nwritten:\n" << test::ReadFile(out);
  }
}

// The cards of a file, each on its own ("BEGIN:VCARD" to "END:VCARD" with its line end).
std::vector<std::string> SplitCards(const std::string& text) {
  std::vector<std::string> cards;
  const std::string end = "END:VCARD\r\n";
  for (std::size_t at = text.find("BEGIN:VCARD"); at != std::string::npos;
       at = text.find("BEGIN:VCARD", at)) {
    const std::size_t stop = text.find(end, at);
    if (stop == std::string::npos) break;
    cards.push_back(text.substr(at, stop + end.size() - at));
    at = stop;
  }
  return cards;
}

TEST(VCardForeign, ACommandLineAddressBookListsEveryCardWritten) {
  if (!std::filesystem::exists("/usr/bin/khard"))
    GTEST_SKIP() << "khard is not installed (scripts/deps.sh installs it)";
  for (const ForeignFile& f : kFiles) {
    SCOPED_TRACE(f.name);
    test::TempFolder folder;
    const std::string written = test::ReadFile(ImportAndExport(Fixture(f.name), f.version, folder));
    // The address book reads a folder of cards, one a file.
    const std::filesystem::path book = folder.Path() / "book";
    std::filesystem::create_directories(book);
    std::set<std::string> uids;
    for (const std::string& card : SplitCards(written)) {
      const std::size_t at = card.find("\r\nUID:");
      ASSERT_NE(at, std::string::npos) << card;
      const std::string uid = card.substr(at + 6, card.find("\r\n", at + 6) - at - 6);
      uids.insert(uid);
      std::ofstream(book / (std::to_string(uids.size()) + ".vcf"), std::ios::binary) << card;
    }
    ASSERT_FALSE(uids.empty());
    const std::string config = folder.File("khard.conf");
    std::ofstream(config) << "[addressbooks]\n[[book]]\npath = " << book.string()
                          << "\n[general]\ndefault_action = list\n"
                             "[vcard]\nskip_unparsable = no\n";
    const std::string list = folder.File("list.txt");
    std::string errors;
    const LaunchResult run =
        RunLogged({"/bin/sh", "-c", "exec \"$0\" -c \"$1\" list --parsable >\"$2\"",
                   "/usr/bin/khard", config, list},
                  folder.File("khard.log"), errors);
    ASSERT_TRUE(run.started && run.finished) << run.error;
    ASSERT_EQ(run.exitCode, 0) << errors << "\nwritten:\n" << written;
    // One line a card: its UID, its name, the address book.
    std::set<std::string> listed;
    for (const std::string& line : Split(test::ReadFile(list), '\n'))
      if (!line.empty()) listed.insert(line.substr(0, line.find('\t')));
    EXPECT_EQ(listed, uids) << test::ReadFile(list);
  }
}

}  // namespace
}  // namespace vt
