#pragma once
// Reads a WebDAV multistatus answer (RFC 4918) with the CardDAV, CalDAV and sync-collection
// properties the sync uses. Namespaces are honoured whatever prefixes the server picks. A
// malformed or hostile answer gives ok = false and a reason, never a crash.
#include <string>
#include <string_view>
#include <vector>

namespace vt::dav {

struct Resource {
  std::string href;  // as sent, percent-encoding kept
  int status = 0;    // the response's own status (404 in a sync report: removed), or
                     // the status of the propstat that carried the properties
  std::string etag;  // DAV:getetag
  std::string data;  // CARDDAV:address-data or CALDAV:calendar-data
  std::string displayName;
  bool collection = false;
  bool addressBook = false;             // resourcetype CARDDAV:addressbook
  bool calendar = false;                // resourcetype CALDAV:calendar
  std::vector<std::string> components;  // CALDAV:supported-calendar-component-set (VEVENT...)
  std::string principal;                // DAV:current-user-principal/DAV:href
  std::string addressBookHome;          // CARDDAV:addressbook-home-set/DAV:href
  std::string calendarHome;             // CALDAV:calendar-home-set/DAV:href
  std::string syncToken;                // DAV:sync-token as a property of a collection
};

struct Multistatus {
  bool ok = false;
  std::string error;  // why the answer could not be read
  std::vector<Resource> resources;
  std::string syncToken;  // the report's DAV:sync-token (sync-collection)
};

constexpr std::size_t kMaxMultistatusDepth = 64;  // deeper nesting is refused

Multistatus ParseMultistatus(std::string_view xml);

}  // namespace vt::dav
