/*
 * Checks ParseMultistatus, which turns a WebDAV multistatus answer into a Multistatus holding ok,
 * an error text, a top-level sync token and one Resource per response element. The tests feed it
 * literal XML and compare fields. Prefixed and default-namespace spellings must give the same
 * Resource, and only 200 propstats fill properties. Malformed, entity-bearing or too-deep input
 * must fail with an error and no resources. Nested builds documents of a chosen depth to probe
 * kMaxMultistatusDepth at its edge.
 */
#include "sync/multistatus.h"

#include <gtest/gtest.h>

namespace vt::dav {
namespace {

// Wraps extra empty x elements inside the prop of one response, so the total element depth is
// extra plus four (multistatus, response, propstat, prop); with extra 2 the deepest x sits at
// depth 6.
std::string Nested(std::size_t extra) {
  std::string open, close;
  for (std::size_t i = 0; i < extra; ++i) {
    open += "<x>";
    // Closing tags are prepended so they nest in the reverse order of the opening ones.
    close = "</x>" + close;
  }
  return R"(<d:multistatus xmlns:d="DAV:"><d:response><d:href>/a/</d:href><d:propstat><d:prop>)" +
         open + close + "</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat>" +
         "</d:response></d:multistatus>";
}

TEST(MultistatusTest, NamespacesCountWhateverThePrefix) {
  // Both forms describe the same resource, so every assertion in the loop below applies to each of
  // them unchanged.
  const char* forms[] = {
      // Prefixes of the server's choosing.
      R"(<x:multistatus xmlns:x="DAV:" xmlns:card="urn:ietf:params:xml:ns:carddav">
           <x:response><x:href> /dav/a%20b/1.vcf </x:href><x:propstat><x:prop>
             <x:getetag>"e1"</x:getetag><card:address-data>BEGIN:VCARD&#13;
FN:A &amp; B&#13;
END:VCARD&#13;
</card:address-data></x:prop><x:status>HTTP/1.1 200 OK</x:status></x:propstat>
           </x:response></x:multistatus>)",
      // Default namespaces, and CDATA.
      R"(<?xml version="1.0"?><multistatus xmlns="DAV:"><response><href>/dav/a%20b/1.vcf</href>
           <propstat><prop><getetag>"e1"</getetag><address-data
             xmlns="urn:ietf:params:xml:ns:carddav"><![CDATA[BEGIN:VCARD)"
      "\r\n"
      R"(FN:A & B)"
      "\r\n"
      R"(END:VCARD)"
      "\r\n"
      R"(]]></address-data></prop><status>HTTP/1.1 200 OK</status></propstat></response>
         </multistatus>)",
  };
  for (const char* xml : forms) {
    const Multistatus ms = ParseMultistatus(xml);
    ASSERT_TRUE(ms.ok) << ms.error;
    ASSERT_EQ(ms.resources.size(), 1U);
    const Resource& r = ms.resources[0];
    // The first form pads the href with spaces, so this shows surrounding whitespace is trimmed
    // while the percent escape is kept as sent.
    EXPECT_EQ(r.href, "/dav/a%20b/1.vcf");
    // The ETag keeps its surrounding quotes.
    EXPECT_EQ(r.etag, "\"e1\"");
    EXPECT_EQ(r.status, 200);
    // CR LF as character references survives; raw CR LF is a line end to XML (LF).
    EXPECT_TRUE(r.data == "BEGIN:VCARD\r\nFN:A & B\r\nEND:VCARD\r\n" ||
                r.data == "BEGIN:VCARD\nFN:A & B\nEND:VCARD\n")
        << r.data;
  }
}

// The 404 propstat carries a getetag and an addressbook type, and the empty etag and false
// addressBook asserted below show both are dropped; a response with only a status still yields a
// Resource.
TEST(MultistatusTest, PropertiesOnlyFromFoundPropstatsAndRemovedResources) {
  const Multistatus ms = ParseMultistatus(
      R"(<d:multistatus xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav"
                        xmlns:a="urn:ietf:params:xml:ns:carddav">
      <d:response><d:href>/cal/</d:href>
        <d:propstat><d:prop><d:displayname>Follow-ups</d:displayname>
          <d:resourcetype><d:collection/><c:calendar/></d:resourcetype>
          <c:supported-calendar-component-set><c:comp name="VEVENT"/><c:comp name="VTODO"/>
          </c:supported-calendar-component-set><d:sync-token>tok-1</d:sync-token>
        </d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat>
        <d:propstat><d:prop><d:getetag>"not-there"</d:getetag><a:addressbook/>
        </d:prop><d:status>HTTP/1.1 404 Not Found</d:status></d:propstat>
      </d:response>
      <d:response><d:href>/cal/gone.ics</d:href><d:status>HTTP/1.1 404 Not Found</d:status>
      </d:response>
      <d:response><d:href>/p/</d:href><d:propstat><d:prop>
        <d:current-user-principal><d:href>/p/alice/</d:href></d:current-user-principal>
        <a:addressbook-home-set><d:href>/p/alice/cards/</d:href></a:addressbook-home-set>
        <c:calendar-home-set><d:href>/p/alice/cals/</d:href></c:calendar-home-set>
      </d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>
      <d:response><d:href>/x</d:href><d:propstat><d:prop><d:getetag>"q"</d:getetag></d:prop>
        <d:status>HTTP/1.1 403 Forbidden</d:status></d:propstat></d:response>
      <d:sync-token>http://example.com/sync/7</d:sync-token>
    </d:multistatus>)");
  ASSERT_TRUE(ms.ok) << ms.error;
  // The sync token directly under multistatus goes to ms.syncToken, while the one inside a prop
  // goes to that resource's own syncToken.
  EXPECT_EQ(ms.syncToken, "http://example.com/sync/7");
  ASSERT_EQ(ms.resources.size(), 4U);
  const Resource& cal = ms.resources[0];
  EXPECT_EQ(cal.status, 200);
  EXPECT_EQ(cal.displayName, "Follow-ups");
  EXPECT_TRUE(cal.collection && cal.calendar);
  EXPECT_FALSE(cal.addressBook);
  EXPECT_EQ(cal.etag, "");
  // Components come from the name attributes of the comp elements, in document order.
  EXPECT_EQ(cal.components, (std::vector<std::string>{"VEVENT", "VTODO"}));
  EXPECT_EQ(cal.syncToken, "tok-1");
  EXPECT_EQ(ms.resources[1].href, "/cal/gone.ics");
  EXPECT_EQ(ms.resources[1].status, 404);
  // The href nested inside current-user-principal and the home sets is read as the property value,
  // not as another response href.
  EXPECT_EQ(ms.resources[2].principal, "/p/alice/");
  EXPECT_EQ(ms.resources[2].addressBookHome, "/p/alice/cards/");
  EXPECT_EQ(ms.resources[2].calendarHome, "/p/alice/cals/");
  // A response whose only propstat is 403 takes that status and gets no properties.
  EXPECT_EQ(ms.resources[3].status, 403);
  EXPECT_EQ(ms.resources[3].etag, "");
}

TEST(MultistatusTest, HostileOrBrokenAnswersAreRefused) {
  // The three nested entities expand the href to only 1000 characters (10, then 100, then 1000),
  // so the refusal expected below cannot rest on size; the declared entities themselves must be
  // refused.
  const std::string laughs =
      R"(<?xml version="1.0"?><!DOCTYPE d:multistatus [<!ENTITY a "aaaaaaaaaa">)"
      R"(<!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;"><!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">]>)"
      R"(<d:multistatus xmlns:d="DAV:"><d:response><d:href>&c;</d:href></d:response>)"
      R"(</d:multistatus>)";
  const struct {
    const char* name;
    std::string xml;
  } cases[] = {
      {"empty", ""},
      {"not closed", R"(<d:multistatus xmlns:d="DAV:"><d:response>)"},
      {"not XML", "HTTP error page"},
      {"another root", R"(<d:error xmlns:d="DAV:"><d:valid-sync-token/></d:error>)"},
      {"multistatus of no namespace", "<multistatus><response/></multistatus>"},
      {"entity expansion", laughs},
      {"external entity",
       R"(<!DOCTYPE m [<!ENTITY x SYSTEM "file:///etc/passwd">]><m xmlns="DAV:">&x;</m>)"},
      {"undeclared entity", R"(<d:multistatus xmlns:d="DAV:">&x;</d:multistatus>)"},
      {"too deep", Nested(kMaxMultistatusDepth - 3)},
  };
  for (const auto& c : cases) {
    const Multistatus ms = ParseMultistatus(c.xml);
    // Each refusal must carry a reason and no partial list of resources.
    EXPECT_FALSE(ms.ok) << c.name;
    EXPECT_FALSE(ms.error.empty()) << c.name;
    EXPECT_TRUE(ms.resources.empty()) << c.name;
  }
  // The deepest nesting allowed is read.
  const Multistatus deepest = ParseMultistatus(Nested(kMaxMultistatusDepth - 4));
  EXPECT_TRUE(deepest.ok) << deepest.error;
}

}  // namespace
}  // namespace vt::dav
