#pragma once
// What the sync asks of a server: find the user's address books and calendars (RFC 6764
// discovery), create the program's own, and list what changed in a collection since the last
// time (sync-collection, RFC 6578, where the server has it; else the ETags of a depth-1
// listing), fetching the changed resources with addressbook-multiget / calendar-multiget.
#include <map>
#include <string>
#include <vector>

#include "sync/dav_client.h"

namespace vt::dav {

enum class CollectionKind { AddressBook, Calendar };

struct CollectionInfo {
  std::string url;  // absolute, ending in '/'
  std::string displayName;
  CollectionKind kind = CollectionKind::AddressBook;
  bool events = true;  // a calendar that takes VEVENT
};

struct Discovery {
  std::string error;  // empty on success; in words for the user
  std::string principalUrl;
  std::string addressBookHome;  // absolute URLs
  std::string calendarHome;
  std::vector<CollectionInfo> addressBooks;
  std::vector<CollectionInfo> calendars;
};

// From a server address as the user types it ("example.com", "https://example.com",
// "http://127.0.0.1:5232/"): tries /.well-known/carddav and /.well-known/caldav, then the
// address itself, asks for current-user-principal, then the home sets, then lists the
// collections in them; an address with a path of its own (a team's folder) adds the collections
// in it.
Discovery Discover(Client& client, const std::string& serverAddress);

struct CreateResult {
  std::string error;  // empty on success
  std::string url;    // the new collection
};
// Extended MKCOL (RFC 5689) for an address book, MKCALENDAR for a calendar taking VEVENT.
// The last path segment is made from the display name; an existing one of that name is taken.
CreateResult CreateCollection(Client& client, const std::string& homeUrl,
                              const std::string& displayName, CollectionKind kind);

struct RemoteItem {
  std::string url;  // absolute
  std::string etag;
  std::string data;  // the vCard or iCalendar text
};

struct Changes {
  std::string error;     // empty on success
  bool full = false;     // a full listing: every resource not in `changed` or `unchanged` is gone
  std::string newToken;  // to keep for the next call (empty when the server has none)
  std::vector<RemoteItem> changed;   // new or changed since the token / known ETags, with data
  std::vector<std::string> removed;  // URLs removed since the token (and, for a full
                                     // listing, known URLs not listed)
};

constexpr int kMultigetBatch = 200;  // resources asked for in one multiget

// known: the URL → ETag of every resource the caller holds; used for a full listing (first
// sync, a server without sync-collection, or a token the server no longer accepts).
Changes FetchChanges(Client& client, const std::string& collectionUrl, CollectionKind kind,
                     const std::string& syncToken, const std::map<std::string, std::string>& known);

struct WriteResult {
  int status = 0;
  std::string error;      // empty on success
  std::string etag;       // the new ETag (asked for when the server does not send it)
  bool conflict = false;  // 412: changed (or created) on the server meanwhile
};
// Creates with If-None-Match: * when etag is empty, else replaces with If-Match.
WriteResult PutItem(Client& client, const std::string& url, const std::string& data,
                    CollectionKind kind, const std::string& etag);
// Deletes with If-Match; a resource already gone counts as deleted.
WriteResult DeleteItem(Client& client, const std::string& url, const std::string& etag);

}  // namespace vt::dav
