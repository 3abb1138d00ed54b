/*
 * Reads a WebDAV multistatus answer with a namespace-aware expat parser into a Multistatus: one
 * Resource per response, holding its first href, a status and the properties of its 2xx propstats,
 * plus any sync-token at the top level. Reader keeps a stack of the open elements, each mapped to
 * an El. Start resets per-response and per-propstat state, Text gathers character data, and End
 * files the gathered text by the element's parents. A document type, entity declarations, nesting
 * beyond kMaxMultistatusDepth, a root other than multistatus or malformed XML each yield a result
 * with only an error.
 */
#include "sync/multistatus.h"

#include <expat.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace vt::dav {
namespace {

// Expat joins a namespace and a local name with this separator ("DAV: href").
constexpr char kNamespaceSeparator = ' ';

// The elements the reader tells apart; every other name, in any namespace, is Other and only holds
// a place on the stack.
enum class El {
  Other,
  Multistatus,
  Response,
  Href,
  Status,
  Propstat,
  Prop,
  GetEtag,
  AddressData,
  CalendarData,
  DisplayName,
  ResourceType,
  Collection,
  AddressBook,
  Calendar,
  ComponentSet,
  Component,
  CurrentUserPrincipal,
  AddressBookHome,
  CalendarHome,
  SyncToken,
};

struct Known {
  std::string_view name;
  El element;
};

// Names in the form expat gives them: namespace URI, the separator, local name. An element with no
// namespace comes without a separator and so never matches.
constexpr Known kElements[] = {
    {"DAV: multistatus", El::Multistatus},
    {"DAV: response", El::Response},
    {"DAV: href", El::Href},
    {"DAV: status", El::Status},
    {"DAV: propstat", El::Propstat},
    {"DAV: prop", El::Prop},
    {"DAV: getetag", El::GetEtag},
    {"DAV: displayname", El::DisplayName},
    {"DAV: resourcetype", El::ResourceType},
    {"DAV: collection", El::Collection},
    {"DAV: current-user-principal", El::CurrentUserPrincipal},
    {"DAV: sync-token", El::SyncToken},
    {"urn:ietf:params:xml:ns:carddav address-data", El::AddressData},
    {"urn:ietf:params:xml:ns:carddav addressbook", El::AddressBook},
    {"urn:ietf:params:xml:ns:carddav addressbook-home-set", El::AddressBookHome},
    {"urn:ietf:params:xml:ns:caldav calendar-data", El::CalendarData},
    {"urn:ietf:params:xml:ns:caldav calendar", El::Calendar},
    {"urn:ietf:params:xml:ns:caldav calendar-home-set", El::CalendarHome},
    {"urn:ietf:params:xml:ns:caldav supported-calendar-component-set", El::ComponentSet},
    {"urn:ietf:params:xml:ns:caldav comp", El::Component},
};

// Linear search for the exact name; nothing matches case-insensitively.
El Classify(const char* name) {
  const std::string_view n(name);
  for (const Known& k : kElements)
    if (k.name == n) return k.element;
  return El::Other;
}

// Strips blanks and line breaks at both ends; all-blank text becomes empty.
std::string Trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  const auto last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

// "HTTP/1.1 404 Not Found" → 404; 0 when there is no number where it belongs.
int StatusCode(const std::string& line) {
  const std::string t = Trimmed(line);
  const auto space = t.find(' ');
  if (space == std::string::npos) return 0;
  // The three characters after the first space: "HTTP/1.1 20" gives "20", size 2, so 0; "HTTP/1.1
  // 2x0" fails the digit check.
  const std::string code = t.substr(space + 1, 3);
  if (code.size() != 3) return 0;
  for (char c : code)
    if (c < '0' || c > '9') return 0;
  return std::atoi(code.c_str());
}

struct ParserDeleter {
  void operator()(XML_ParserStruct* p) const { XML_ParserFree(p); }
};

// Turns expat's callbacks into a Multistatus; its state holds only for the one XML_Parse call that
// ParseMultistatus makes.
class Reader {
 public:
  explicit Reader(XML_Parser parser) : parser_(parser) {}

  void Start(const char* name, const char** attributes) {
    // depth_ counts before the push, so the element that passes the limit is the one refused, and
    // parsing stops.
    if (++depth_ > kMaxMultistatusDepth) {
      Fail("The server's answer is nested too deeply.");
      return;
    }
    const El el = Classify(name);
    const El parent = stack_.empty() ? El::Other : stack_.back();
    stack_.push_back(el);
    // Text is gathered afresh for each element, so a leaf such as href sees exactly its own
    // content, while a container's text holds only what follows its last child.
    text_.clear();
    // The first element must be DAV: multistatus; any other root fails the parse.
    if (stack_.size() == 1) {
      if (el != El::Multistatus) Fail("The server's answer is not a WebDAV multistatus.");
      return;
    }
    // A response or propstat counts only at its own place in the tree, so one nested inside a
    // property is not taken for a new one.
    if (el == El::Response && parent == El::Multistatus) {
      current_ = Resource();
      responseStatus_.reset();
      carried_.reset();
      firstPropstatStatus_ = 0;
    } else if (el == El::Propstat && parent == El::Response) {
      props_ = Resource();
      propstatStatus_ = 0;
    } else if (el == El::Component && parent == El::ComponentSet && InProp()) {
      // Expat passes attributes as name, value pairs ending in null; each name attribute's value,
      // such as "VEVENT", is added.
      for (const char** a = attributes; a[0] != nullptr; a += 2)
        if (std::string_view(a[0]) == "name") props_.components.emplace_back(a[1]);
    } else if (InProp() && parent == El::ResourceType) {
      if (el == El::Collection) props_.collection = true;
      if (el == El::AddressBook) props_.addressBook = true;
      if (el == El::Calendar) props_.calendar = true;
    }
  }

  void End() {
    // After a failure nothing is filed or popped; ParseMultistatus then uses only the error.
    if (failed_) return;
    --depth_;
    const El el = stack_.back();
    stack_.pop_back();
    const El parent = stack_.empty() ? El::Other : stack_.back();
    const El grand = stack_.size() >= 2 ? stack_[stack_.size() - 2] : El::Other;
    switch (el) {
      case El::Href:
        // The first href directly in a response names the resource; any later one there is
        // ignored.
        if (parent == El::Response && current_.href.empty()) {
          current_.href = Trimmed(text_);
        } else if (InProp() && grand == El::Prop) {
          if (parent == El::CurrentUserPrincipal) props_.principal = Trimmed(text_);
          if (parent == El::AddressBookHome) props_.addressBookHome = Trimmed(text_);
          if (parent == El::CalendarHome) props_.calendarHome = Trimmed(text_);
        }
        break;
      case El::Status:
        // A status directly in a response and one in a propstat are kept apart; End of Response
        // decides between them.
        if (parent == El::Response) responseStatus_ = StatusCode(text_);
        if (parent == El::Propstat) propstatStatus_ = StatusCode(text_);
        break;
      case El::SyncToken:
        // A top-level token comes with a sync-collection report; one inside prop was asked for as
        // a property.
        if (parent == El::Multistatus) result_.syncToken = Trimmed(text_);
        if (parent == El::Prop && InProp()) props_.syncToken = Trimmed(text_);
        break;
      case El::GetEtag:
        if (parent == El::Prop && InProp()) props_.etag = Trimmed(text_);
        break;
      case El::AddressData:
      case El::CalendarData:
        if (parent == El::Prop && InProp()) props_.data = text_;  // exactly as sent
        break;
      case El::DisplayName:
        if (parent == El::Prop && InProp()) props_.displayName = Trimmed(text_);
        break;
      case El::Propstat:
        if (parent == El::Response) ClosePropstat();
        break;
      case El::Response:
        if (parent == El::Multistatus) {
          // A response-level status wins, else the first 2xx propstat's, else the first propstat's
          // whatever it was. A response with only a 404 propstat ends with 404 and no properties.
          current_.status = responseStatus_ ? *responseStatus_ : carried_.value_or(0);
          if (current_.status == 0) current_.status = firstPropstatStatus_;
          result_.resources.push_back(std::move(current_));
        }
        break;
      default: break;
    }
    text_.clear();
  }

  void Text(const char* s, int len) {
    // Expat may split one text node over several calls, so the pieces are appended.
    if (!failed_) text_.append(s, static_cast<std::size_t>(len));
  }

  void Fail(const std::string& why) {
    // Only the first reason is kept; XML_StopParser with XML_FALSE makes XML_Parse return an
    // error, which ParseMultistatus reads as this failure.
    if (failed_) return;
    failed_ = true;
    result_.error = why;
    XML_StopParser(parser_, XML_FALSE);
  }

  bool failed() const { return failed_; }
  Multistatus& result() { return result_; }

 private:
  // Inside response/propstat/prop.
  bool InProp() const {
    // Looks for the three in a row anywhere in the stack, as in multistatus, response, propstat,
    // prop, getetag.
    for (std::size_t i = 0; i + 2 < stack_.size(); ++i)
      if (stack_[i] == El::Response && stack_[i + 1] == El::Propstat && stack_[i + 2] == El::Prop)
        return true;
    return false;
  }

  // Properties count only when their propstat says they were found.
  void ClosePropstat() {
    // The first propstat's status is kept whatever it is, for a response with no 2xx propstat.
    if (firstPropstatStatus_ == 0) firstPropstatStatus_ = propstatStatus_;
    if (propstatStatus_ < 200 || propstatStatus_ >= 300) return;
    if (!carried_) carried_ = propstatStatus_;
    Resource& r = current_;
    // Non-empty values replace earlier ones, flags only switch on and components add up: a 200
    // propstat with getetag and a 404 with calendar-data leave the etag set and data empty.
    if (!props_.etag.empty()) r.etag = props_.etag;
    if (!props_.data.empty()) r.data = props_.data;
    if (!props_.displayName.empty()) r.displayName = props_.displayName;
    r.collection = r.collection || props_.collection;
    r.addressBook = r.addressBook || props_.addressBook;
    r.calendar = r.calendar || props_.calendar;
    for (auto& c : props_.components) r.components.push_back(c);
    if (!props_.principal.empty()) r.principal = props_.principal;
    if (!props_.addressBookHome.empty()) r.addressBookHome = props_.addressBookHome;
    if (!props_.calendarHome.empty()) r.calendarHome = props_.calendarHome;
    if (!props_.syncToken.empty()) r.syncToken = props_.syncToken;
  }

  XML_Parser parser_;
  Multistatus result_;
  std::vector<El> stack_;
  std::size_t depth_ = 0;
  std::string text_;
  Resource current_;
  Resource props_;
  // The status of the propstat being read; 0 until its status element closes.
  int propstatStatus_ = 0;
  int firstPropstatStatus_ = 0;
  // Set only when a status stands directly in the response.
  std::optional<int> responseStatus_;
  // The status of the first 2xx propstat.
  std::optional<int> carried_;
  bool failed_ = false;
};

void XMLCALL OnStart(void* user, const XML_Char* name, const XML_Char** attributes) {
  static_cast<Reader*>(user)->Start(name, attributes);
}
void XMLCALL OnEnd(void* user, const XML_Char*) { static_cast<Reader*>(user)->End(); }
void XMLCALL OnText(void* user, const XML_Char* s, int len) {
  static_cast<Reader*>(user)->Text(s, len);
}
// A server has no reason to send a document type; refusing it refuses every entity
// declaration with it, and so the expansion attacks that come through them.
void XMLCALL OnDoctype(void* user, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  static_cast<Reader*>(user)->Fail("The server's answer declares a document type; it was refused.");
}
void XMLCALL OnEntity(void* user, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                      const XML_Char*, const XML_Char*, const XML_Char*) {
  static_cast<Reader*>(user)->Fail("The server's answer declares entities; it was refused.");
}

}  // namespace

Multistatus ParseMultistatus(std::string_view xml) {
  Multistatus failed;
  // XML_Parse takes an int length, so a longer text cannot be passed in one call.
  if (xml.size() > static_cast<std::size_t>(INT32_MAX)) {
    failed.error = "The server's answer is too large.";
    return failed;
  }
  std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(
      XML_ParserCreateNS(nullptr, kNamespaceSeparator));
  if (!parser) {
    failed.error = "The server's answer could not be read (out of memory).";
    return failed;
  }
  Reader reader(parser.get());
  XML_SetUserData(parser.get(), &reader);
  XML_SetElementHandler(parser.get(), OnStart, OnEnd);
  XML_SetCharacterDataHandler(parser.get(), OnText);
  XML_SetStartDoctypeDeclHandler(parser.get(), OnDoctype);
  XML_SetEntityDeclHandler(parser.get(), OnEntity);
  // Parameter entities and external DTD subsets are never read.
  XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
  // The whole text in one call, marked final, so an element left open is an error.
  const XML_Status status =
      XML_Parse(parser.get(), xml.data(), static_cast<int>(xml.size()), XML_TRUE);
  // Checked before the status: a stop by Fail also turns the status into an error, and the
  // reader's reason is the one to show.
  if (reader.failed()) {
    failed.error = reader.result().error;
    return failed;
  }
  if (status != XML_STATUS_OK) {
    failed.error = "The server's answer is not well-formed XML (line " +
                   std::to_string(XML_GetCurrentLineNumber(parser.get())) + ": " +
                   XML_ErrorString(XML_GetErrorCode(parser.get())) + ").";
    return failed;
  }
  // ok is set only when the parse ran to the end without a refusal.
  Multistatus result = std::move(reader.result());
  result.ok = true;
  return result;
}

}  // namespace vt::dav
