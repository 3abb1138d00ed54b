// The sync transport against a real server (Radicale on the loopback address).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "support/files.h"
#include "support/radicale_server.h"
#include "sync/collection.h"

namespace vt::dav {
namespace {

// Builds a vCard 3.0 with CRLF line ends; the name fills both FN and the family part of N, with
// the other four N components empty.
std::string Card(const std::string& uid, const std::string& name) {
  return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + uid + "\r\nFN:" + name + "\r\nN:" + name +
         ";;;;\r\nEND:VCARD\r\n";
}

// Builds a one-event calendar whose event is all-day (a DATE start), with the given UID and
// summary.
std::string Event(const std::string& uid, const std::string& summary) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VEVENT\r\nUID:" + uid +
         "\r\nDTSTAMP:20260615T090000Z\r\nDTSTART;VALUE=DATE:20260620\r\nSUMMARY:" + summary +
         "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

// One Radicale server is started for the whole suite with two accounts, and each test creates its
// own collections in the first account's home, so tests do not see each other's items.
class RadicaleTest : public ::testing::Test {
 protected:
  // Runs once before the first test; the server is kept in a static pointer so every test's
  // fixture reaches the same instance.
  static void SetUpTestSuite() {
    server_ = new test::RadicaleServer(
        test::RadicaleServer::Users{{"alice", "alice-pw"}, {"bob", "bob-pw"}});
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  // A fresh collection of the given kind for one test.
  std::string NewCollection(const std::string& name, CollectionKind kind) {
    // Returns the collection URL, or an empty one on failure; the EXPECT marks the test failed but
    // lets it continue.
    const CreateResult made = CreateCollection(client, server_->url() + "alice/", name, kind);
    EXPECT_EQ(made.error, "");
    return made.url;
  }

  // Sorted so a comparison ignores the order in which the server listed the items.
  static std::vector<std::string> Urls(const std::vector<RemoteItem>& items) {
    std::vector<std::string> urls;
    for (const auto& i : items) urls.push_back(i.url);
    std::sort(urls.begin(), urls.end());
    return urls;
  }

  static test::RadicaleServer* server_;
  // Each test uses the first account's credentials unless it builds a Client of its own.
  Client client{{"alice", "alice-pw"}, ConnectionPolicy()};
};

test::RadicaleServer* RadicaleTest::server_ = nullptr;

TEST_F(RadicaleTest, DiscoveryFindsThePrincipalHomesAndCollectionsOnce) {
  const std::string home = server_->url() + "alice/";
  // Before any collection exists, discovery resolves the principal and both homes to the user's
  // folder under the server root.
  const Discovery empty = Discover(client, server_->url());
  ASSERT_EQ(empty.error, "");
  EXPECT_EQ(empty.principalUrl, home);
  EXPECT_EQ(empty.addressBookHome, home);
  EXPECT_EQ(empty.calendarHome, home);

  // Creating the same names twice must give the same URLs without error, so a repeated
  // CreateCollection reuses the matching collection. The URL is the display name lowercased with
  // spaces as hyphens, e.g. Ventaro Clients becomes ventaro-clients/.
  for (int round = 0; round < 2; ++round) {
    const CreateResult book =
        CreateCollection(client, home, "Ventaro Clients", CollectionKind::AddressBook);
    const CreateResult cal =
        CreateCollection(client, home, "Ventaro Follow-ups", CollectionKind::Calendar);
    EXPECT_EQ(book.error, "");
    EXPECT_EQ(cal.error, "");
    EXPECT_EQ(book.url, home + "ventaro-clients/");
    EXPECT_EQ(cal.url, home + "ventaro-follow-ups/");
  }
  // The name of an address book is not taken as a calendar.
  const CreateResult wrong =
      CreateCollection(client, home, "Ventaro Clients", CollectionKind::Calendar);
  // A name already taken by a collection of the other kind yields no URL and exactly this message.
  EXPECT_EQ(wrong.url, "");
  EXPECT_EQ(wrong.error, "Something else of that name is on the server, not a calendar.");

  const Discovery d = Discover(client, server_->url());
  ASSERT_EQ(d.error, "");
  auto named = [](const std::vector<CollectionInfo>& list, const std::string& name) {
    return std::count_if(list.begin(), list.end(),
                         [&](const CollectionInfo& c) { return c.displayName == name; });
  };
  // Exactly one of each, despite the two rounds of creation above.
  EXPECT_EQ(named(d.addressBooks, "Ventaro Clients"), 1);
  EXPECT_EQ(named(d.calendars, "Ventaro Follow-ups"), 1);
  for (const CollectionInfo& c : d.calendars)
    if (c.displayName == "Ventaro Follow-ups") {
      EXPECT_EQ(c.url, home + "ventaro-follow-ups/");
      EXPECT_TRUE(c.events);
      EXPECT_EQ(c.kind, CollectionKind::Calendar);
    }
}

TEST_F(RadicaleTest, WritesAreConditional) {
  const std::string book = NewCollection("Writes", CollectionKind::AddressBook);
  const std::string url = book + "a.vcf";
  // An empty ETag means create only: the first PUT gets 201 and an ETag.
  const WriteResult made = PutItem(client, url, Card("a", "Anna"), CollectionKind::AddressBook, "");
  ASSERT_EQ(made.error, "");
  EXPECT_EQ(made.status, 201);
  ASSERT_FALSE(made.etag.empty());
  // Creating over an existing one is a conflict, so is replacing with a stale ETag.
  const WriteResult again =
      PutItem(client, url, Card("a", "Other"), CollectionKind::AddressBook, "");
  EXPECT_TRUE(again.conflict);
  // A create over an existing item is refused with 412 and is reported as a conflict.
  EXPECT_EQ(again.status, 412);
  const WriteResult replaced =
      PutItem(client, url, Card("a", "Anna B"), CollectionKind::AddressBook, made.etag);
  ASSERT_EQ(replaced.error, "");
  ASSERT_FALSE(replaced.etag.empty());
  // Each successful replace yields a new ETag, so the first one is now stale for both PUT and
  // DELETE.
  EXPECT_NE(replaced.etag, made.etag);
  EXPECT_TRUE(
      PutItem(client, url, Card("a", "Stale"), CollectionKind::AddressBook, made.etag).conflict);
  const WriteResult staleDelete = DeleteItem(client, url, made.etag);
  EXPECT_TRUE(staleDelete.conflict);
  EXPECT_FALSE(staleDelete.error.empty());
  // The stale delete left the item untouched; it still holds the last accepted text.
  EXPECT_NE(client.Get(url).body.find("FN:Anna B"), std::string::npos);

  EXPECT_EQ(DeleteItem(client, url, replaced.etag).error, "");
  EXPECT_EQ(client.Get(url).status, 404);
  // Deleting what is already gone counts as success, neither an error nor a conflict.
  const WriteResult gone = DeleteItem(client, url, replaced.etag);
  EXPECT_EQ(gone.error, "");
  EXPECT_FALSE(gone.conflict);

  // Bob may not write into Alice's collections.
  Client bob({"bob", "bob-pw"}, ConnectionPolicy());
  const WriteResult denied =
      PutItem(bob, book + "b.vcf", Card("b", "B"), CollectionKind::AddressBook, "");
  // A permission refusal is an error but not a conflict, which separates it from an ETag mismatch.
  EXPECT_FALSE(denied.error.empty());
  EXPECT_FALSE(denied.conflict);
}

TEST_F(RadicaleTest, ChangesByTokenAndByFullListing) {
  for (const CollectionKind kind : {CollectionKind::AddressBook, CollectionKind::Calendar}) {
    const bool cards = kind == CollectionKind::AddressBook;
    const std::string col = NewCollection(cards ? "Changes Cards" : "Changes Events", kind);
    auto item = [&](const std::string& uid, const std::string& text) {
      return cards ? Card(uid, text) : Event(uid, text);
    };
    const std::string ext = cards ? ".vcf" : ".ics";
    // Maps each item URL to the ETag its last write returned, mirroring what a client would hold
    // after these writes.
    std::map<std::string, std::string> known;
    for (const char* uid : {"one", "two", "three"}) {
      const WriteResult w = PutItem(client, col + uid + ext, item(uid, uid), kind, "");
      ASSERT_EQ(w.error, "");
      known[col + uid + ext] = w.etag;
    }

    // An empty token asks for the full listing: all three items arrive with their data and with
    // the ETags their PUTs returned.
    const Changes first = FetchChanges(client, col, kind, "", {});
    ASSERT_EQ(first.error, "");
    EXPECT_TRUE(first.full);
    EXPECT_FALSE(first.newToken.empty());
    EXPECT_EQ(Urls(first.changed), (std::vector<std::string>{col + "one" + ext, col + "three" + ext,
                                                             col + "two" + ext}));
    for (const RemoteItem& i : first.changed) {
      EXPECT_EQ(i.etag, known[i.url]);
      EXPECT_NE(i.data.find(cards ? "FN:" : "SUMMARY:"), std::string::npos) << i.data;
    }

    // One changed, one removed, one added since the token.
    known[col + "one" + ext] =
        PutItem(client, col + "one" + ext, item("one", "one again"), kind, known[col + "one" + ext])
            .etag;
    ASSERT_EQ(DeleteItem(client, col + "two" + ext, known[col + "two" + ext]).error, "");
    known.erase(col + "two" + ext);
    known[col + "four" + ext] =
        PutItem(client, col + "four" + ext, item("four", "4"), kind, "").etag;

    // With the token, only the changes since it come back: one and four as changed, two as
    // removed.
    const Changes next = FetchChanges(client, col, kind, first.newToken, {});
    ASSERT_EQ(next.error, "");
    EXPECT_FALSE(next.full);
    EXPECT_EQ(Urls(next.changed),
              (std::vector<std::string>{col + "four" + ext, col + "one" + ext}));
    EXPECT_EQ(next.removed, (std::vector<std::string>{col + "two" + ext}));
    EXPECT_NE(next.newToken, first.newToken);
    for (const RemoteItem& i : next.changed) EXPECT_EQ(i.etag, known[i.url]);

    // A token the server does not know: the full listing, against what the caller holds.
    std::map<std::string, std::string> held = known;
    held[col + "one" + ext] = "\"old\"";
    held[col + "two" + ext] = "\"gone\"";
    // The server rejects this token, so FetchChanges falls back to a full listing compared with
    // held. Item one differs by ETag and is changed, two is held but absent and is removed, and
    // three and four match and are left out.
    const Changes listing =
        FetchChanges(client, col, kind, "http://radicale.org/ns/sync/unknown", held);
    ASSERT_EQ(listing.error, "");
    EXPECT_TRUE(listing.full);
    EXPECT_EQ(Urls(listing.changed), (std::vector<std::string>{col + "one" + ext}));
    EXPECT_EQ(listing.removed, (std::vector<std::string>{col + "two" + ext}));
    EXPECT_FALSE(listing.newToken.empty());
  }
}

TEST_F(RadicaleTest, ManyChangesAreFetchedInBatches) {
  const std::string col = NewCollection("Many", CollectionKind::AddressBook);
  // More cards than one multiget asks for, put straight into the server's storage (quicker than
  // as many PUTs).
  const std::filesystem::path folder = server_->storage() / "collection-root" / "alice" / "many";
  ASSERT_TRUE(std::filesystem::is_directory(folder));
  std::vector<std::string> urls;
  // Runs kMultigetBatch plus one times, one card more than a single multiget batch, so the fetch
  // needs at least two batches.
  for (int i = 0; i <= kMultigetBatch; ++i) {
    const std::string name = "c" + std::to_string(i) + ".vcf";
    test::WriteFile(folder / name, Card(std::to_string(i), "N" + std::to_string(i)));
    urls.push_back(col + name);
  }
  // Sorted as strings, as Urls does, so c10 comes before c2.
  std::sort(urls.begin(), urls.end());
  const Changes all = FetchChanges(client, col, CollectionKind::AddressBook, "", {});
  ASSERT_EQ(all.error, "");
  EXPECT_EQ(Urls(all.changed), urls);
  // Each item must carry its data, which shows no batch was skipped.
  for (const RemoteItem& i : all.changed) EXPECT_NE(i.data.find("FN:N"), std::string::npos);
}

TEST_F(RadicaleTest, AWrongPasswordIsSaidPlainly) {
  Client wrong({"alice", "not-the-pw"}, ConnectionPolicy());
  const Discovery d = Discover(wrong, server_->url());
  // Discovery and a change fetch both map the refused login to the same plain message.
  EXPECT_EQ(d.error, "The user name or password was refused.");
  const Changes c =
      FetchChanges(wrong, server_->url() + "alice/x/", CollectionKind::AddressBook, "", {});
  EXPECT_EQ(c.error, "The user name or password was refused.");
}

}  // namespace
}  // namespace vt::dav
