#pragma once
// A WebDAV client for address book and calendar servers (CardDAV, CalDAV) over libcurl.
// Meant for a helper thread: every wait is bounded, a cancel flag set by another thread ends
// a request quickly, and nothing here touches the store or the toolkit.
//
// Safety: HTTPS with the system's certificates; plain HTTP only to a loopback host
// (localhost, 127.0.0.1, ::1) unless the account allows it after the user accepted a
// warning; a redirect never leaves HTTPS for HTTP. The password goes only to the server it
// was given for and is never written to a log or an error text.
#include <atomic>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace vt::dav {

struct Credentials {
  std::string user;
  std::string password;
};

struct ConnectionPolicy {
  bool allowPlainHttp = false;  // plain HTTP to a host that is not a loopback host
  int connectTimeoutSeconds = 20;
  int requestTimeoutSeconds = 120;  // the whole request, answer included
  std::size_t maxAnswerBytes = 256U << 20U;
  std::string caFile;  // a certificate authority file trusted instead of the system's (tests)
};

struct Request {
  std::string method;  // GET, PUT, DELETE, PROPFIND, REPORT, MKCOL, MKCALENDAR
  std::string url;     // absolute
  std::vector<std::pair<std::string, std::string>> headers;  // Depth, If-Match, Content-Type...
  std::string body;
};

struct Response {
  int status = 0;        // the HTTP status; 0 when no answer came (see error)
  std::string etag;      // the ETag header, as sent (quotes kept)
  std::string location;  // the Location header, if any
  std::string contentType;
  std::string body;
  std::string effectiveUrl;  // the URL answered, after redirects
  std::string error;         // why no answer came, in words (no secret in it)
  bool timedOut = false;
  bool cancelled = false;
  bool refused =
      false;  // refused by the policy (plain HTTP, a redirect to HTTP, a bad certificate)

  bool Ok() const { return status >= 200 && status < 300; }
};

// Why a request failed, in words a user can act on ("The server did not answer in time."), or
// empty for a success.
std::string Describe(const Response& r);

// True when the URL is one this policy lets us talk to (HTTPS, or HTTP to a loopback host or
// with allowPlainHttp).
bool UrlAllowed(const std::string& url, const ConnectionPolicy& policy);
bool IsLoopbackUrl(const std::string& url);

// Resolves an href from a server answer against the URL it came from ("/dav/a/b.vcf" against
// "https://h:8443/dav/a/" gives "https://h:8443/dav/a/b.vcf").
std::string ResolveUrl(const std::string& base, const std::string& href);
// The path of a URL, percent-decoded, for comparing hrefs ("/dav/a%20b/" → "/dav/a b/").
std::string UrlPath(const std::string& url);

class Client {
 public:
  Client(Credentials credentials, ConnectionPolicy policy,
         const std::atomic<bool>* cancel = nullptr);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Sends one request; redirects are followed for GET, PROPFIND and REPORT only, and never
  // from HTTPS to HTTP. Keeps the connection open for the next request.
  Response Send(const Request& request);

  Response Propfind(const std::string& url, int depth, const std::string& body);
  Response Report(const std::string& url, int depth, const std::string& body);
  Response Get(const std::string& url);
  // Creates (ifNoneMatchAny, "If-None-Match: *") or replaces (ifMatch = the known ETag).
  Response Put(const std::string& url, const std::string& body, const std::string& contentType,
               const std::string& ifMatch);
  Response Delete(const std::string& url, const std::string& ifMatch);

  const ConnectionPolicy& policy() const { return policy_; }

 private:
  Credentials credentials_;
  ConnectionPolicy policy_;
  const std::atomic<bool>* cancel_;
  void* curl_ = nullptr;  // CURL*, kept for connection reuse
};

}  // namespace vt::dav
