/*
 * Talks CardDAV and CalDAV to a server through a Client. Discover finds the user's principal, then
 * the address book and calendar homes, then the collections in them. CreateCollection makes a
 * collection or adopts an existing one of the right kind. FetchChanges learns what changed with a
 * sync-collection report, or from a full listing compared with the caller's URL-to-ETag map when
 * the report fails without a fatal error, and then Fetch downloads the changed items in multiget
 * batches. PutItem and DeleteItem write with the caller's ETag and report a 412 as a conflict.
 * Every multistatus reply passes through ReadAnswer, and URLs are compared by PathKey so different
 * spellings of one resource match.
 */
#include "sync/collection.h"

#include <algorithm>
#include <set>

#include "core/text_util.h"
#include "sync/multistatus.h"

namespace vt::dav {
namespace {

// Content type of the MKCOL and MKCALENDAR bodies.
constexpr const char* kXmlType = "application/xml; charset=utf-8";
// A sync report's status for the collection itself when it sent only a part of the changes.
constexpr int kTruncatedStatus = 507;
// Caps the truncated-report loop in FetchChanges, so a server that keeps flagging a part cannot
// hold the call forever.
constexpr int kMaxSyncRounds = 100;  // parts asked for in one call; the token keeps the place

// Sent at depth 0 by FindPrincipal to each address Discover tries.
constexpr const char* kPrincipalQuery =
    R"(<?xml version="1.0" encoding="utf-8"?>)"
    R"(<d:propfind xmlns:d="DAV:"><d:prop><d:current-user-principal/></d:prop></d:propfind>)";

// Asks for both homes in one request; a server may answer with either or both.
constexpr const char* kHomeQuery =
    R"(<?xml version="1.0" encoding="utf-8"?>)"
    R"(<d:propfind xmlns:d="DAV:" xmlns:a="urn:ietf:params:xml:ns:carddav")"
    R"( xmlns:c="urn:ietf:params:xml:ns:caldav"><d:prop>)"
    R"(<a:addressbook-home-set/><c:calendar-home-set/></d:prop></d:propfind>)";

// resourcetype tells an address book from a calendar, and the component set decides whether a
// calendar holds events.
constexpr const char* kListQuery =
    R"(<?xml version="1.0" encoding="utf-8"?>)"
    R"(<d:propfind xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav"><d:prop>)"
    R"(<d:resourcetype/><d:displayname/><c:supported-calendar-component-set/>)"
    R"(</d:prop></d:propfind>)";

// Used by PutItem when the PUT answer carries no ETag.
constexpr const char* kEtagQuery =
    R"(<?xml version="1.0" encoding="utf-8"?>)"
    R"(<d:propfind xmlns:d="DAV:"><d:prop><d:getetag/></d:prop></d:propfind>)";

// The depth-1 fallback listing; the sync-token reported on the collection itself becomes the new
// token.
constexpr const char* kListingQuery =
    R"(<?xml version="1.0" encoding="utf-8"?>)"
    R"(<d:propfind xmlns:d="DAV:"><d:prop><d:resourcetype/><d:getetag/><d:sync-token/>)"
    R"(</d:prop></d:propfind>)";

// Escapes the five XML special characters so tokens, hrefs and display names can go inside element
// text.
std::string XmlEscape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c; break;
    }
  }
  return out;
}

// A sync-collection report of what changed since token ("" for everything).
std::string SyncQuery(const std::string& token) {
  // sync-level 1 limits the report to the collection's direct members, and only ETags are asked
  // for; the data comes later through Fetch.
  return R"(<?xml version="1.0" encoding="utf-8"?>)"
         R"(<d:sync-collection xmlns:d="DAV:"><d:sync-token>)" +
         XmlEscape(token) +
         R"(</d:sync-token><d:sync-level>1</d:sync-level>)"
         R"(<d:prop><d:getetag/></d:prop></d:sync-collection>)";
}

// An empty URL stays empty.
std::string WithSlash(std::string url) {
  if (!url.empty() && url.back() != '/') url += '/';
  return url;
}

// What names a resource on one server: the decoded path, a collection's final slash left out.
std::string PathKey(const std::string& url) {
  std::string path = UrlPath(url);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool SamePath(const std::string& a, const std::string& b) { return PathKey(a) == PathKey(b); }

// A multistatus answer read, or the reason it could not be had.
struct Answer {
  Response response;
  Multistatus ms;
  std::string error;
};

// Any status other than 207 is an error: a success without a listing gets a fixed text, and
// anything else gets Describe's text. An empty error means ms can be read.
Answer ReadAnswer(Response response) {
  Answer a;
  a.response = std::move(response);
  if (a.response.status != 207) {
    a.error =
        a.response.Ok() ? "The server did not answer with a WebDAV listing." : Describe(a.response);
    return a;
  }
  a.ms = ParseMultistatus(a.response.body);
  if (!a.ms.ok) a.error = a.ms.error;
  return a;
}

// An error that another address or another way will not mend.
bool Fatal(const Response& r) {
  // No answer at all, 401, refusal, cancellation or time-out. Discover then stops trying further
  // addresses, and FetchChanges does not fall back to a listing.
  return r.status == 0 || r.status == 401 || r.refused || r.cancelled || r.timedOut;
}

// A non-fatal failure returns "" so Discover tries its next address. The first principal found is
// resolved against the effective URL, the one the answer came from.
std::string FindPrincipal(Client& client, const std::string& url, std::string& fatal) {
  Answer a = ReadAnswer(client.Propfind(url, 0, kPrincipalQuery));
  if (!a.error.empty()) {
    if (Fatal(a.response)) fatal = a.error;
    return std::string();
  }
  for (const Resource& r : a.ms.resources)
    if (!r.principal.empty()) return ResolveUrl(a.response.effectiveUrl, r.principal);
  return std::string();
}

// The root of url, "/" on its host.
std::string Origin(const std::string& url) { return ResolveUrl(url, "/"); }

// Lists home at depth 1 and skips members that are not 2xx, as well as the home itself. A calendar
// counts as holding events when it names no components or names VEVENT. Anything that is neither
// an address book nor a calendar is ignored. A failed listing sets d.error and adds nothing.
void ListHome(Client& client, const std::string& home, Discovery& d) {
  Answer a = ReadAnswer(client.Propfind(home, 1, kListQuery));
  if (!a.error.empty()) {
    d.error = a.error;
    return;
  }
  for (const Resource& r : a.ms.resources) {
    if (r.status < 200 || r.status >= 300) continue;
    const std::string url = WithSlash(ResolveUrl(a.response.effectiveUrl, r.href));
    if (url.empty() || SamePath(url, home)) continue;
    CollectionInfo info;
    info.url = url;
    info.displayName = r.displayName;
    if (r.addressBook) {
      info.kind = CollectionKind::AddressBook;
      d.addressBooks.push_back(info);
    } else if (r.calendar) {
      info.kind = CollectionKind::Calendar;
      info.events = r.components.empty() || std::find(r.components.begin(), r.components.end(),
                                                      "VEVENT") != r.components.end();
      d.calendars.push_back(info);
    }
  }
}

// The last path segment for a display name: letters and digits in lower case, the rest one '-'.
std::string Segment(const std::string& displayName) {
  // Example: "My Team's Book" gives "my-team-s-book". Runs of other characters become one '-', and
  // leading or trailing ones are dropped; a name with no letters or digits gives "ventaro".
  std::string out;
  for (char c : ToLowerAscii(displayName)) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (keep)
      out += c;
    else if (!out.empty() && out.back() != '-')
      out += '-';
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out.empty() ? std::string("ventaro") : out;
}

const char* KindName(CollectionKind kind) {
  return kind == CollectionKind::AddressBook ? "address book" : "calendar";
}

// url is resolved for matching and for results; href goes back to the server unchanged in a
// multiget.
struct Listed {
  std::string url;   // absolute
  std::string href;  // as the server sent it
  std::string etag;
};

// The changed resources, with their data, in batches of kMultigetBatch.
void Fetch(Client& client, const std::string& collectionUrl, CollectionKind kind,
           const std::vector<Listed>& wanted, Changes& changes) {
  // Each batch is one multiget whose answers are matched to the asked items by PathKey. A 404 is a
  // removal, and a 2xx with data is a change whose ETag falls back to the listed one. Any other
  // answer, or an item left out, is fetched with a GET. A failed multiget or GET stops the whole
  // fetch with an error and leaves the earlier results in changes; FetchChanges clears them.
  const bool cards = kind == CollectionKind::AddressBook;
  const std::string ns = cards ? "urn:ietf:params:xml:ns:carddav" : "urn:ietf:params:xml:ns:caldav";
  const std::string report = cards ? "addressbook-multiget" : "calendar-multiget";
  const std::string data = cards ? "address-data" : "calendar-data";
  for (std::size_t start = 0; start < wanted.size(); start += kMultigetBatch) {
    const std::size_t end = std::min(wanted.size(), start + kMultigetBatch);
    std::string body = R"(<?xml version="1.0" encoding="utf-8"?><c:)" + report +
                       R"( xmlns:d="DAV:" xmlns:c=")" + ns + R"("><d:prop><d:getetag/><c:)" + data +
                       "/></d:prop>";
    for (std::size_t i = start; i < end; ++i)
      body += "<d:href>" + XmlEscape(wanted[i].href) + "</d:href>";
    body += "</c:" + report + ">";
    Answer a = ReadAnswer(client.Report(collectionUrl, 1, body));
    if (!a.error.empty()) {
      changes.error = a.error;
      return;
    }
    std::map<std::string, std::size_t> asked;  // path → index in wanted
    for (std::size_t i = start; i < end; ++i) asked.emplace(PathKey(wanted[i].url), i);
    std::set<std::string> answered;
    for (const Resource& r : a.ms.resources) {
      const auto it = asked.find(PathKey(ResolveUrl(a.response.effectiveUrl, r.href)));
      // answered is keyed by the wanted URL, so a second response for an item already taken is
      // ignored.
      if (it == asked.end() || answered.count(wanted[it->second].url) != 0) continue;
      const Listed& w = wanted[it->second];
      if (r.status == 404) {
        changes.removed.push_back(w.url);
      } else if (r.status >= 200 && r.status < 300 && !r.data.empty()) {
        changes.changed.push_back({w.url, r.etag.empty() ? w.etag : r.etag, r.data});
      } else {
        continue;
      }
      answered.insert(w.url);
    }
    // A server that leaves some out of a multiget is asked for them one by one.
    for (std::size_t i = start; i < end; ++i) {
      if (answered.count(wanted[i].url) != 0) continue;
      const Response r = client.Get(wanted[i].url);
      if (r.status == 404) {
        changes.removed.push_back(wanted[i].url);
      } else if (r.Ok()) {
        changes.changed.push_back(
            {wanted[i].url, r.etag.empty() ? wanted[i].etag : r.etag, r.body});
      } else {
        changes.error = Describe(r);
        return;
      }
    }
  }
}

// The caller's resources by path, to match the server's spelling of a URL with the caller's.
class KnownIndex {
 public:
  // Holds a reference to known, which must outlive the index. When two known URLs share one path
  // key, emplace keeps the first in map order.
  explicit KnownIndex(const std::map<std::string, std::string>& known) : known_(known) {
    for (auto it = known.begin(); it != known.end(); ++it) byPath_.emplace(PathKey(it->first), it);
  }
  // The caller's entry for url, or null.
  const std::pair<const std::string, std::string>* Find(const std::string& url) const {
    const auto it = byPath_.find(PathKey(url));
    return it == byPath_.end() ? nullptr : &*it->second;
  }
  // The caller's spelling of url, or url when the caller does not hold it.
  std::string Spelling(const std::string& url) const {
    const auto* entry = Find(url);
    return entry != nullptr ? entry->first : url;
  }
  const std::map<std::string, std::string>& known() const { return known_; }

 private:
  const std::map<std::string, std::string>& known_;
  std::map<std::string, std::map<std::string, std::string>::const_iterator> byPath_;
};

// From a complete listing: what differs from what the caller holds, and what of that is gone.
void CompareWithKnown(const std::vector<Listed>& listed, const KnownIndex& known,
                      std::vector<Listed>& wanted, Changes& changes) {
  // An item is wanted when the caller lacks it, holds another ETag, or the listing gave no ETag,
  // so an item without an ETag is fetched every time. Wanted items carry the caller's spelling of
  // the URL. Known entries absent from the listing are removed. Example: known {1: e1, 2: e2} with
  // listing {1: e1, 3: e3} wants [3] and removes [2].
  std::set<std::string> seen;
  for (const Listed& l : listed) {
    Listed item = l;
    const auto* entry = known.Find(l.url);
    if (entry != nullptr) item.url = entry->first;
    seen.insert(item.url);
    if (entry == nullptr || entry->second != l.etag || l.etag.empty()) wanted.push_back(item);
  }
  for (const auto& entry : known.known())
    if (seen.count(entry.first) == 0) changes.removed.push_back(entry.first);
}

}  // namespace

Discovery Discover(Client& client, const std::string& serverAddress) {
  Discovery d;
  std::string start = Trim(serverAddress);
  if (start.find("://") == std::string::npos) start = "https://" + start;
  const std::string origin = Origin(start);
  if (origin.empty()) {
    d.error = "The server address is not valid.";
    return d;
  }
  std::string fatal;
  std::vector<std::string> tries = {ResolveUrl(origin, "/.well-known/carddav"),
                                    ResolveUrl(origin, "/.well-known/caldav"),
                                    ResolveUrl(start, "")};
  if (!SamePath(tries.back(), origin)) tries.push_back(origin);
  for (const std::string& url : tries) {
    d.principalUrl = FindPrincipal(client, url, fatal);
    if (!fatal.empty()) {
      d.error = fatal;
      return d;
    }
    if (!d.principalUrl.empty()) break;
  }
  if (d.principalUrl.empty()) {
    d.error = "The server does not say where this user's address books and calendars are.";
    return d;
  }
  Answer homes = ReadAnswer(client.Propfind(d.principalUrl, 0, kHomeQuery));
  if (!homes.error.empty()) {
    d.error = homes.error;
    return d;
  }
  // The first home of each kind in the answer is kept, with a final slash.
  for (const Resource& r : homes.ms.resources) {
    if (!r.addressBookHome.empty() && d.addressBookHome.empty())
      d.addressBookHome = WithSlash(ResolveUrl(homes.response.effectiveUrl, r.addressBookHome));
    if (!r.calendarHome.empty() && d.calendarHome.empty())
      d.calendarHome = WithSlash(ResolveUrl(homes.response.effectiveUrl, r.calendarHome));
  }
  if (d.addressBookHome.empty() && d.calendarHome.empty()) {
    d.error = "The server offers no address books or calendars to this user.";
    return d;
  }
  // A calendar home that is the address book home is not listed twice.
  Discovery listed;
  if (!d.addressBookHome.empty()) ListHome(client, d.addressBookHome, listed);
  if (listed.error.empty() && !d.calendarHome.empty() &&
      !SamePath(d.calendarHome, d.addressBookHome))
    ListHome(client, d.calendarHome, listed);
  // An address with a path of its own (a folder shared by a team, "https://dav.example.com/team/")
  // offers the collections in it too.
  const std::string typed = WithSlash(ResolveUrl(start, ""));
  // Errors from listing the typed folder are ignored; only its collections are added.
  if (listed.error.empty() && !SamePath(typed, origin) && !SamePath(typed, d.addressBookHome) &&
      !SamePath(typed, d.calendarHome) && !SamePath(typed, d.principalUrl)) {
    Discovery shared;
    ListHome(client, typed, shared);
    if (shared.error.empty()) {
      listed.addressBooks.insert(listed.addressBooks.end(), shared.addressBooks.begin(),
                                 shared.addressBooks.end());
      listed.calendars.insert(listed.calendars.end(), shared.calendars.begin(),
                              shared.calendars.end());
    }
  }
  // A home listing's error is returned together with the collections listed before it.
  d.error = listed.error;
  d.addressBooks = std::move(listed.addressBooks);
  d.calendars = std::move(listed.calendars);
  return d;
}

// The new collection's URL is the home plus the display name's segment. Address books use MKCOL
// with their resourcetype, and calendars use MKCALENDAR limited to VEVENT. A 405 or 409 may mean
// the collection already exists, so it is looked up and adopted when it is of the right kind. When
// that lookup fails, the error shows the creation failure.
CreateResult CreateCollection(Client& client, const std::string& homeUrl,
                              const std::string& displayName, CollectionKind kind) {
  CreateResult result;
  const std::string url = ResolveUrl(WithSlash(homeUrl), Segment(displayName) + "/");
  if (url.empty()) {
    result.error = "The collection's address is not valid.";
    return result;
  }
  const std::string name = XmlEscape(displayName);
  Request request;
  request.url = url;
  request.headers = {{"Content-Type", kXmlType}};
  if (kind == CollectionKind::AddressBook) {
    request.method = "MKCOL";
    request.body = R"(<?xml version="1.0" encoding="utf-8"?>)"
                   R"(<d:mkcol xmlns:d="DAV:" xmlns:a="urn:ietf:params:xml:ns:carddav">)"
                   R"(<d:set><d:prop><d:resourcetype><d:collection/><a:addressbook/>)"
                   R"(</d:resourcetype><d:displayname>)" +
                   name + "</d:displayname></d:prop></d:set></d:mkcol>";
  } else {
    request.method = "MKCALENDAR";
    request.body = R"(<?xml version="1.0" encoding="utf-8"?>)"
                   R"(<c:mkcalendar xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav">)"
                   R"(<d:set><d:prop><d:displayname>)" +
                   name +
                   R"(</d:displayname><c:supported-calendar-component-set>)"
                   R"(<c:comp name="VEVENT"/></c:supported-calendar-component-set>)"
                   R"(</d:prop></d:set></c:mkcalendar>)";
  }
  const Response made = client.Send(request);
  if (made.Ok()) {
    result.url = url;
    return result;
  }
  const std::string failed = "The " + std::string(KindName(kind)) + " could not be created: ";
  if (made.status != 405 && made.status != 409) {
    result.error = failed + Describe(made);
    return result;
  }
  // Already there: taken when it is of the right kind.
  Answer a = ReadAnswer(client.Propfind(url, 0, kListQuery));
  if (!a.error.empty()) {
    result.error = failed + Describe(made);
    return result;
  }
  for (const Resource& r : a.ms.resources) {
    if (!SamePath(ResolveUrl(a.response.effectiveUrl, r.href), url)) continue;
    const bool right = kind == CollectionKind::AddressBook ? r.addressBook : r.calendar;
    if (right) {
      result.url = url;
    } else {
      result.error = kind == CollectionKind::AddressBook
                         ? "Something else of that name is on the server, not an address book."
                         : "Something else of that name is on the server, not a calendar.";
    }
    return result;
  }
  result.error = failed + Describe(made);
  return result;
}

// Fatal report errors return at once, and other report errors fall back to a depth-1 listing. A
// truncated report, flagged by 507 on the collection's own entry, is continued with each new token
// for up to kMaxSyncRounds rounds, and a later round's answer overrides an earlier one for the
// same path. A failure after the first round discards everything gathered.
Changes FetchChanges(Client& client, const std::string& collectionUrl, CollectionKind kind,
                     const std::string& syncToken,
                     const std::map<std::string, std::string>& known) {
  Changes changes;
  const KnownIndex index(known);
  Answer sync = ReadAnswer(client.Report(collectionUrl, 0, SyncQuery(syncToken)));
  if (!sync.error.empty() && Fatal(sync.response)) {
    changes.error = sync.error;
    return changes;
  }
  std::vector<Listed> wanted;
  if (sync.error.empty()) {
    // By path, the last word on each resource: there (true) with its ETag, or removed.
    std::map<std::string, std::pair<bool, Listed>> latest;
    for (int round = 1;; ++round) {
      bool truncated = false;
      for (const Resource& r : sync.ms.resources) {
        const std::string url = ResolveUrl(sync.response.effectiveUrl, r.href);
        if (url.empty()) continue;
        if (SamePath(url, collectionUrl)) {
          truncated = truncated || r.status == kTruncatedStatus;
          continue;
        }
        if (r.status == 404)
          latest[PathKey(url)] = {false, {url, r.href, ""}};
        else if (r.status >= 200 && r.status < 300 && !r.collection)
          latest[PathKey(url)] = {true, {url, r.href, r.etag}};
      }
      changes.newToken = sync.ms.syncToken;
      // A part of the changes: the rest come with the token given for this part.
      if (!truncated || changes.newToken.empty() || round == kMaxSyncRounds) break;
      sync = ReadAnswer(client.Report(collectionUrl, 0, SyncQuery(changes.newToken)));
      if (!sync.error.empty()) {
        Changes failed;
        failed.error = sync.error;
        return failed;
      }
    }
    std::vector<Listed> listed;
    for (const auto& [path, entry] : latest) {
      if (entry.first)
        listed.push_back(entry.second);
      else
        changes.removed.push_back(index.Spelling(entry.second.url));
    }
    // With a token only the reported items are wanted, with no ETag check. Without a token the
    // report is a full listing, compared with known, so the caller's items it leaves out count as
    // removed.
    if (syncToken.empty()) {
      // A first report lists everything there is.
      changes.full = true;
      CompareWithKnown(listed, index, wanted, changes);
    } else {
      for (Listed& l : listed) l.url = index.Spelling(l.url);
      wanted = std::move(listed);
    }
  } else {
    // No sync-collection here, or a token the server no longer takes: list everything.
    Answer all = ReadAnswer(client.Propfind(collectionUrl, 1, kListingQuery));
    if (!all.error.empty()) {
      changes.error = all.error;
      return changes;
    }
    std::vector<Listed> listed;
    for (const Resource& r : all.ms.resources) {
      const std::string url = ResolveUrl(all.response.effectiveUrl, r.href);
      if (url.empty()) continue;
      if (SamePath(url, collectionUrl)) {
        changes.newToken = r.syncToken;
        continue;
      }
      if (r.status >= 200 && r.status < 300 && !r.collection)
        listed.push_back({url, r.href, r.etag});
    }
    changes.full = true;
    CompareWithKnown(listed, index, wanted, changes);
  }
  Fetch(client, collectionUrl, kind, wanted, changes);
  // On a fetch error nothing partial is returned and the token is cleared, so the caller keeps its
  // old place.
  if (!changes.error.empty()) {
    changes.changed.clear();
    changes.removed.clear();
    changes.newToken.clear();
  }
  return changes;
}

// The caller's ETag is passed to Put, and a 412 is reported as a conflict. When the PUT answer
// lacks an ETag, a depth-0 PROPFIND supplies it: the last non-empty ETag is taken, and a failure
// there only leaves the ETag empty.
WriteResult PutItem(Client& client, const std::string& url, const std::string& data,
                    CollectionKind kind, const std::string& etag) {
  WriteResult result;
  const char* type = kind == CollectionKind::AddressBook ? "text/vcard; charset=utf-8"
                                                         : "text/calendar; charset=utf-8";
  const Response r = client.Put(url, data, type, etag);
  result.status = r.status;
  if (r.status == 412) {
    result.conflict = true;
    result.error = Describe(r);
    return result;
  }
  if (!r.Ok()) {
    result.error = Describe(r);
    return result;
  }
  result.etag = r.etag;
  if (result.etag.empty()) {
    Answer a = ReadAnswer(client.Propfind(url, 0, kEtagQuery));
    for (const Resource& res : a.ms.resources)
      if (!res.etag.empty()) result.etag = res.etag;
  }
  return result;
}

// A 404 counts as success, since the item is already gone; a 412 is a conflict, and any other
// failure is an error.
WriteResult DeleteItem(Client& client, const std::string& url, const std::string& etag) {
  WriteResult result;
  const Response r = client.Delete(url, etag);
  result.status = r.status;
  if (r.Ok() || r.status == 404) return result;
  if (r.status == 412) result.conflict = true;
  result.error = Describe(r);
  return result;
}

}  // namespace vt::dav
