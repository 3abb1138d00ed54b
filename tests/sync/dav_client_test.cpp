/*
 * Tests the DAV client over real sockets. It covers URL resolution and path decoding, the rule
 * about which addresses may be contacted, and how Client, Discover, FetchChanges and PutItem
 * behave against loopback servers. Those servers fail, stall, cut answers short, send changes in
 * parts, redirect, or face a cancelled request. Each LoopbackServer answers with the text its
 * lambda builds from the request and keeps the requests it got, so tests check what was sent as
 * well as what came back.
 */
#include "sync/dav_client.h"

#include <gtest/gtest.h>

#include <thread>

#include "about/update_test_support.h"
#include "support/child_process.h"
#include "support/files.h"
#include "support/temp_folder.h"
#include "sync/collection.h"

namespace vt::dav {
namespace {

using nettest::LoopbackServer;

TEST(DavUrlTest, ResolveAndPath) {
  const struct {
    const char* base;
    const char* href;
    const char* resolved;
  } resolves[] = {
      {"https://h:8443/dav/a/", "/dav/a/b.vcf", "https://h:8443/dav/a/b.vcf"},
      {"https://h/dav/a/", "b%20c.vcf", "https://h/dav/a/b%20c.vcf"},
      {"https://h/dav/a/", "../c/", "https://h/dav/c/"},
      {"https://h/dav/a/", "https://other.example/x/", "https://other.example/x/"},
      {"http://127.0.0.1:5232/", "/alice/", "http://127.0.0.1:5232/alice/"},
      {"not a url", "/a", ""},
  };
  // An absolute href replaces the base path, "../" goes up one folder, a full URL stands on its
  // own, and a base that is not a URL gives empty text.
  for (const auto& c : resolves) EXPECT_EQ(ResolveUrl(c.base, c.href), c.resolved) << c.href;

  const struct {
    const char* url;
    const char* path;
  } paths[] = {
      {"/dav/a%20b/", "/dav/a b/"},
      {"https://h/dav/x%2By.vcf?q=1", "/dav/x+y.vcf"},
      {"https://h", "/"},
      {"caf%C3%A9.vcf", "/café.vcf"},
  };
  // UrlPath drops the scheme, host and query, then percent-decodes: %20 becomes a space, %2B a
  // plus, and the two bytes %C3%A9 one UTF-8 character. A URL with no path gives "/".
  for (const auto& c : paths) EXPECT_EQ(UrlPath(c.url), c.path) << c.url;
}

// Strict allows https to any host and http only to loopback names; allowPlainHttp adds http to
// other hosts. No policy allows another scheme, or text with no scheme. Names that only begin with
// a loopback name, like 127.0.0.1.example.com, are not loopback.
TEST(DavUrlTest, OnlyEncryptedOrLoopbackAddressesAreAllowed) {
  ConnectionPolicy strict;
  ConnectionPolicy plain;
  plain.allowPlainHttp = true;
  const struct {
    const char* url;
    bool loopback;
    bool strictAllows;
    bool plainAllows;
  } cases[] = {
      {"https://dav.example.com/", false, true, true},
      {"http://dav.example.com/", false, false, true},
      {"http://localhost:5232/", true, true, true},
      {"http://LOCALHOST/", true, true, true},
      {"http://127.0.0.1:5232/a/", true, true, true},
      {"http://alice@127.0.0.1/", true, true, true},
      {"http://[::1]:8080/", true, true, true},
      {"http://127.0.0.1.example.com/", false, false, true},
      {"http://localhost.example.com/", false, false, true},
      {"ftp://127.0.0.1/", true, false, false},
      {"file:///etc/passwd", false, false, false},
      {"example.com", false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsLoopbackUrl(c.url), c.loopback) << c.url;
    EXPECT_EQ(UrlAllowed(c.url, strict), c.strictAllows) << c.url;
    EXPECT_EQ(UrlAllowed(c.url, plain), c.plainAllows) << c.url;
  }
  // Refused before any connection is made.
  Client client({"alice", "secret"}, strict);
  // A refused request has status 0 but still gets a non-empty description.
  const Response r = client.Get("http://dav.example.com/");
  EXPECT_TRUE(r.refused);
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(Describe(r).empty());
}

// Builds an HTTP/1.0 answer with an exact Content-Length; Answer("503 Busy", "later") sends a
// 5-byte body typed application/xml.
std::string Answer(const std::string& statusLine, const std::string& body,
                   const std::string& type = "application/xml") {
  return "HTTP/1.0 " + statusLine + "\r\nContent-Type: " + type +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The loopback servers speak plain http, which even the default policy allows for 127.0.0.1.
std::string Url(const LoopbackServer& s, const std::string& path = "/") {
  return "http://127.0.0.1:" + std::to_string(s.port()) + path;
}

// Short timeouts keep the stalled cases to about a second each. The password is a recognisable
// value so that an error text can be searched for it.
TEST(DavClientTest, MisbehavingServersGiveAnErrorText) {
  ConnectionPolicy quick;
  quick.connectTimeoutSeconds = 2;
  quick.requestTimeoutSeconds = 1;
  const std::string password = "pw-7f3a";
  {
    // A 503 has its number put into the description, and discovery against the same server also
    // ends in an error.
    LoopbackServer server([](const std::string&) { return Answer("503 Busy", "later"); });
    Client client({"alice", password}, quick);
    const Response r = client.Propfind(Url(server), 0, "<x/>");
    EXPECT_EQ(r.status, 503);
    EXPECT_EQ(Describe(r), "The server failed (HTTP 503).");
    const Discovery d = Discover(client, Url(server));
    EXPECT_FALSE(d.error.empty());
  }
  {
    // Silent never answers, so only the 1-second request timeout ends the request.
    auto server = LoopbackServer::Silent();
    Client client({"alice", password}, quick);
    const Response r = client.Get(Url(*server));
    EXPECT_TRUE(r.timedOut);
    EXPECT_EQ(Describe(r), "The server did not answer in time.");
    EXPECT_EQ(FetchChanges(client, Url(*server, "/c/"), CollectionKind::AddressBook, "t", {}).error,
              "The server did not answer in time.");
  }
  {
    // Cut after a part of the promised answer.
    LoopbackServer server([](const std::string&) {
      // Content-Length promises 5000 bytes, but far fewer arrive before the connection closes, so
      // the response fails with status 0.
      return std::string(
          "HTTP/1.0 207 Multi-Status\r\nContent-Length: 5000\r\n\r\n<d:multistatus xmlns:d=");
    });
    Client client({"alice", password}, quick);
    const Response r = client.Propfind(Url(server), 1, "<x/>");
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(Describe(r).empty());
    EXPECT_EQ(Describe(r).find(password), std::string::npos);
  }
  {
    LoopbackServer server([](const std::string&) {
      // A 207 whose XML stops inside an element: FetchChanges and Discover both report an error,
      // and nothing counts as changed or removed.
      return Answer("207 Multi-Status", R"(<d:multistatus xmlns:d="DAV:"><d:response>)");
    });
    Client client({"alice", password}, quick);
    const Changes c = FetchChanges(client, Url(server, "/c/"), CollectionKind::Calendar, "", {});
    EXPECT_NE(c.error.find("not well-formed"), std::string::npos) << c.error;
    EXPECT_TRUE(c.changed.empty() && c.removed.empty());
    const Discovery d = Discover(client, Url(server));
    EXPECT_FALSE(d.error.empty());
  }
  {
    LoopbackServer server(
        [](const std::string&) { return Answer("200 OK", std::string(5000, 'x'), "text/plain"); });
    ConnectionPolicy small = quick;
    // With a limit of 1000 bytes against a 5000-byte body, the answer is dropped with status 0 and
    // the limit appears in the text.
    small.maxAnswerBytes = 1000;
    Client client({}, small);
    const Response r = client.Get(Url(server));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(Describe(r), "The server's answer is larger than 1000 bytes.");
  }
}

// The address has no scheme, so the client opens with TLS; the silent server keeps whatever bytes
// arrived.
TEST(DavClientTest, ABareHostNameIsTriedOverHttps) {
  auto server = LoopbackServer::Silent();
  ConnectionPolicy quick;
  quick.requestTimeoutSeconds = 1;
  Client client({"alice", "pw"}, quick);
  const Discovery d = Discover(client, "127.0.0.1:" + std::to_string(server->port()));
  EXPECT_FALSE(d.error.empty());
  // What came was the start of a TLS handshake, not a plain request (recorded by the server
  // once the client gave up).
  for (int i = 0; i < 100 && server->requests().empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The wait above polls up to 100 times at 20 ms, about 2 seconds, because the request is
  // recorded only after the client gives up.
  ASSERT_FALSE(server->requests().empty());
  EXPECT_EQ(server->requests()[0][0], '\x16');
}

// A 201 without an ETag makes PutItem send a Depth 0 PROPFIND to the same URL and take the getetag
// from it, quotes included. The empty last argument sends If-None-Match: *, so the PUT only
// creates.
TEST(DavClientTest, AWriteAnsweredWithoutETagAsksForIt) {
  LoopbackServer server([](const std::string& request) {
    // Requests are told apart by method: a PUT gets 201 with no ETag, and anything else gets the
    // multistatus.
    if (request.rfind("PUT ", 0) == 0) return Answer("201 Created", "");
    return Answer("207 Multi-Status",
                  R"(<multistatus xmlns="DAV:"><response><href>/c/a.ics</href><propstat><prop>)"
                  R"(<getetag>"asked"</getetag></prop><status>HTTP/1.1 200 OK</status>)"
                  R"(</propstat></response></multistatus>)");
  });
  Client client({}, ConnectionPolicy());
  const WriteResult w =
      PutItem(client, Url(server, "/c/a.ics"), "BEGIN:VCALENDAR", CollectionKind::Calendar, "");
  EXPECT_EQ(w.error, "");
  EXPECT_EQ(w.etag, "\"asked\"");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2U);
  EXPECT_NE(requests[0].find("If-None-Match: *"), std::string::npos);
  EXPECT_NE(requests[0].find("Content-Type: text/calendar; charset=utf-8"), std::string::npos);
  EXPECT_EQ(requests[1].rfind("PROPFIND /c/a.ics", 0), 0U);
  EXPECT_NE(requests[1].find("Depth: 0"), std::string::npos);
}

// The server answers three calls: two sync-report parts, the first marked unfinished by a 507 on
// the collection itself, then one fetch that returns both cards' data.
TEST(DavClientTest, ChangesSentInPartsAreAllFetched) {
  std::atomic<int> calls{0};
  const auto response = [](const std::string& body) {
    return R"(<d:multistatus xmlns:d="DAV:" xmlns:a="urn:ietf:params:xml:ns:carddav">)" + body +
           "</d:multistatus>";
  };
  const auto item = [](const std::string& name, const std::string& more = "") {
    return "<d:response><d:href>/c/" + name + "</d:href><d:propstat><d:prop><d:getetag>\"" + name +
           "\"</d:getetag>" + more +
           "</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>";
  };
  LoopbackServer server([&](const std::string&) {
    switch (++calls) {
      case 1:  // the first part, with the collection marked as cut short
        return Answer(
            "207 Multi-Status",
            response(item("1.vcf") + "<d:response><d:href>/c/</d:href><d:status>HTTP/1.1 507 "
                                     "Insufficient Storage</d:status></d:response>"
                                     "<d:sync-token>t1</d:sync-token>"));
      // The second part ends the report with one more changed card, one removed card and the final
      // token t2.
      case 2:
        return Answer("207 Multi-Status",
                      response(item("2.vcf") +
                               "<d:response><d:href>/c/gone.vcf</d:href><d:status>HTTP/1.1 404 "
                               "Not Found</d:status></d:response><d:sync-token>t2</d:sync-token>"));
      // Every later call is the fetch of the changed cards' data.
      default:
        return Answer("207 Multi-Status",
                      response(item("1.vcf", "<a:address-data>card 1</a:address-data>") +
                               item("2.vcf", "<a:address-data>card 2</a:address-data>")));
    }
  });
  Client client({}, ConnectionPolicy());
  // Starting from token t0, the result must join both parts: the last token, both cards with their
  // data, the removal, and no full listing.
  const Changes c = FetchChanges(client, Url(server, "/c/"), CollectionKind::AddressBook, "t0", {});
  ASSERT_EQ(c.error, "");
  EXPECT_EQ(calls, 3);
  EXPECT_FALSE(c.full);
  EXPECT_EQ(c.newToken, "t2");
  ASSERT_EQ(c.changed.size(), 2U);
  // Hrefs from the server come back as full URLs resolved against it.
  EXPECT_EQ(c.changed[0].url, Url(server, "/c/1.vcf"));
  EXPECT_EQ(c.changed[0].data, "card 1");
  EXPECT_EQ(c.changed[1].etag, "\"2.vcf\"");
  EXPECT_EQ(c.removed, std::vector<std::string>{Url(server, "/c/gone.vcf")});
}

TEST(DavClientTest, PlainHttpIsNotFollowedAwayFromThisComputer) {
  // A plain HTTP server at another address (127.0.0.2 is not taken for this computer).
  test::TempFolder folder;
  const int port = test::FreeLoopbackPort();
  const pid_t pid =
      test::StartProgram({"python3", "-m", "http.server", "--bind", "127.0.0.2",
                          std::to_string(port), "--directory", folder.Path().string()},
                         folder.File("log"));
  ASSERT_GT(pid, 0);
  // The destructor stops the child when the test leaves this scope, including after an ASSERT that
  // returns early.
  struct Stop {
    pid_t pid;
    ~Stop() { test::StopProgram(pid); }
  } stop{pid};
  Client client({"alice", "pw"}, ConnectionPolicy());
  const std::string away = "http://127.0.0.2:" + std::to_string(port) + "/";
  ConnectionPolicy plain;
  plain.allowPlainHttp = true;
  // A client that allows plain http polls up to 100 times at 50 ms, so the refusal below comes
  // from the policy and not from a server that is not up yet. The ASSERT shows the server's log if
  // it never answers.
  for (int i = 0; i < 100 && !Client({}, plain).Get(away).Ok(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(Client({}, plain).Get(away).Ok()) << test::ReadFile(folder.File("log"));

  // The loopback server redirects to the away address; the default client must refuse to follow,
  // leaving no status and no body.
  LoopbackServer server([&away](const std::string&) {
    return "HTTP/1.0 302 Found\r\nLocation: " + away + "\r\nContent-Length: 0\r\n\r\n";
  });
  const Response r = client.Get(Url(server));
  EXPECT_TRUE(r.refused);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.body.empty());
  EXPECT_EQ(Describe(r),
            "The server sent the request on to an address without encryption; refused.");
}

// The stopper sets the flag after 300 ms, well inside the 60-second timeout, so the request must
// end cancelled and not timed out.
TEST(DavClientTest, CancelFlagEndsAWaitingRequest) {
  auto server = LoopbackServer::Silent();
  std::atomic<bool> cancel{false};
  ConnectionPolicy patient;
  patient.requestTimeoutSeconds = 60;
  Client client({}, patient, &cancel);
  std::thread stopper([&cancel] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    cancel = true;
  });
  const Response r = client.Get(Url(*server));
  // The thread is joined before the checks, so it has ended whatever the result was.
  stopper.join();
  EXPECT_TRUE(r.cancelled);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(Describe(r), "The sync was stopped.");
}

// The PUT gets the 301 back with its location, and the target must have received nothing.
TEST(DavClientTest, WritesAreNotSentOnByARedirect) {
  LoopbackServer target([](const std::string&) { return Answer("201 Created", ""); });
  const std::string to = Url(target, "/elsewhere");
  LoopbackServer server([&to](const std::string&) {
    return "HTTP/1.0 301 Moved\r\nLocation: " + to + "\r\nContent-Length: 0\r\n\r\n";
  });
  Client client({"alice", "pw"}, ConnectionPolicy());
  const Response put = client.Put(Url(server, "/a.vcf"), "BEGIN:VCARD", "text/vcard", "");
  EXPECT_EQ(put.status, 301);
  EXPECT_EQ(put.location, to);
  EXPECT_TRUE(target.requests().empty());
  // A PROPFIND follows, keeping its method, and the password stays with the first server.
  client.Propfind(Url(server, "/a/"), 0, "<x/>");
  // The PROPFIND followed the redirect, so the target has exactly one request, to /elsewhere with
  // the same method and no Authorization header.
  ASSERT_EQ(target.requests().size(), 1U);
  EXPECT_EQ(target.requests()[0].rfind("PROPFIND /elsewhere", 0), 0U) << target.requests()[0];
  EXPECT_EQ(target.requests()[0].find("Authorization"), std::string::npos);
}

}  // namespace
}  // namespace vt::dav
