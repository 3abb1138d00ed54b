/*
 * Sends WebDAV requests through one reused libcurl handle and turns each outcome into a Response
 * with an error text a user can act on. Send checks the URL against the policy, refuses header
 * lines with line breaks and honours the cancel flag before anything goes out. It then points
 * three callbacks at a Transfer tied to the Response: OnBody caps the body, OnHeader keeps the
 * last answer's ETag, Location and Content-Type, and OnProgress polls the cancel flag. Afterwards
 * the effective URL loses its user info and is checked again, and libcurl's codes become flags and
 * messages without the password.
 */
#include "sync/dav_client.h"

#include <curl/curl.h>

#include <memory>

#include "core/text_util.h"

namespace vt::dav {
namespace {

// At most this many redirects for the methods Follows accepts; a sixth ends the transfer with
// CURLE_TOO_MANY_REDIRECTS, reported as too many.
constexpr long kMaxRedirects = 5;
constexpr const char* kUserAgent = "Ventaro Sync";
// Shared by both ways a redirect to plain HTTP is caught: libcurl refusing the protocol during the
// transfer, and the effective URL failing the policy afterwards.
constexpr const char* kToPlainHttp =
    "The server sent the request on to an address without encryption; refused.";

// Lets a handle from curl_url() be freed by std::unique_ptr on every return path.
struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using Url = std::unique_ptr<CURLU, UrlDeleter>;

// Frees the whole header list built for one request when Send returns.
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// A URL handle holding an absolute http or https URL, or null.
Url ParseUrl(const std::string& url) {
  // With no CURLU_DEFAULT_SCHEME or CURLU_GUESS_SCHEME among the flags, an address without a
  // scheme such as "example.com" fails to parse and yields null.
  Url u(curl_url());
  if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return nullptr;
  return u;
}

// Copies one part out of the handle and frees libcurl's buffer; a part that is absent and one that
// fails to read both come back as an empty string.
std::string Part(CURLU* u, CURLUPart part, unsigned int flags = 0) {
  char* value = nullptr;
  if (curl_url_get(u, part, &value, flags) != CURLUE_OK || value == nullptr) return std::string();
  std::string s(value);
  curl_free(value);
  return s;
}

// What one transfer collects besides the body.
struct Transfer {
  // Points at Send's local Response, so a Transfer is valid only for one curl_easy_perform.
  Response* response = nullptr;
  // Copied from maxAnswerBytes; the body may grow to exactly this many bytes.
  std::size_t limit = 0;
  // Set only by OnBody when it stops the transfer, so Send can tell an oversize answer from
  // another CURLE_WRITE_ERROR.
  bool tooLarge = false;
  // Polled by OnProgress; null means the transfer cannot be cancelled.
  const std::atomic<bool>* cancel = nullptr;
};

// Appends each piece of body libcurl delivers. With a limit of 100 bytes, 60 held and a 50-byte
// piece, 110 > 100, so nothing of the piece is kept, and returning 0, fewer bytes than given,
// makes libcurl fail with CURLE_WRITE_ERROR.
std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  Transfer& t = *static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  if (t.response->body.size() + n > t.limit) {
    t.tooLarge = true;
    return 0;  // ends the transfer
  }
  t.response->body.append(data, n);
  return n;
}

// Sees every header line, status lines included, with its line ending; each is accepted in full by
// returning n, since returning less would abort the transfer.
std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
  Transfer& t = *static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  const std::string line(data, n);
  Response& r = *t.response;
  if (StartsWith(line, "HTTP/")) {
    // A new answer (after a redirect or a 100 Continue): only the last one's headers count.
    r.etag.clear();
    r.location.clear();
    r.contentType.clear();
    return n;
  }
  const auto colon = line.find(':');
  if (colon == std::string::npos) return n;
  // Names compare case-insensitively, so "ETag" and "etag" both land in r.etag.
  const std::string name = ToLowerAscii(line.substr(0, colon));
  std::string value = line.substr(colon + 1);
  // Drops the blanks after the colon and the trailing CRLF: ' "abc"\r\n' becomes '"abc"', quotes
  // kept; a value of only blanks becomes empty.
  const auto first = value.find_first_not_of(" \t");
  const auto last = value.find_last_not_of(" \t\r\n");
  value = first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
  // A header sent twice keeps its last value.
  if (name == "etag") r.etag = value;
  if (name == "location") r.location = value;
  if (name == "content-type") r.contentType = value;
  return n;
}

// libcurl calls this repeatedly during a transfer, idle waits included; a non-zero return aborts
// with CURLE_ABORTED_BY_CALLBACK, which Send reports as cancelled.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const Transfer& t = *static_cast<Transfer*>(user);
  return t.cancel != nullptr && t.cancel->load() ? 1 : 0;
}

// Only these methods follow redirects; for PUT, DELETE, MKCOL and the rest a 3xx comes back as the
// Response status with its Location.
bool Follows(const std::string& method) {
  return method == "GET" || method == "PROPFIND" || method == "REPORT";
}

// The password never appears in a text we keep.
std::string WithoutSecret(std::string text, const std::string& secret) {
  // An empty secret would match at every position, so the text is returned as it is.
  if (secret.empty()) return text;
  for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at))
    text.replace(at, secret.size(), "***");
  return text;
}

// libcurl may put the user name and password it sent into the effective URL.
std::string WithoutUserInfo(const std::string& url) {
  // A URL libcurl cannot parse is returned unchanged.
  const Url u = ParseUrl(url);
  if (!u) return url;
  curl_url_set(u.get(), CURLUPART_USER, nullptr, 0);
  curl_url_set(u.get(), CURLUPART_PASSWORD, nullptr, 0);
  return Part(u.get(), CURLUPART_URL);
}

}  // namespace

// Goes from the most specific case: a cancel or a timeout also leaves status 0, so both come
// before the unreachable case, and a refusal keeps the error text Send wrote.
std::string Describe(const Response& r) {
  if (r.cancelled) return "The sync was stopped.";
  if (r.timedOut) return "The server did not answer in time.";
  if (r.refused || r.status == 0) {
    return r.error.empty() ? std::string("The server could not be reached.") : r.error;
  }
  // A 2xx answer returns its error text, which Send leaves empty for a completed transfer.
  if (r.Ok()) return r.error;
  switch (r.status) {
    case 401: return "The user name or password was refused.";
    case 403: return "The server refused access to this address.";
    case 404: return "The server has nothing at this address.";
    case 405: return "The server does not allow this at this address.";
    case 412: return "The item was changed on the server meanwhile.";
    case 507: return "The server has no room left.";
    default: break;
  }
  // Any other status: 503 reads "The server failed (HTTP 503).", 302 reads "The server answered
  // HTTP 302.".
  if (r.status >= 500) return "The server failed (HTTP " + std::to_string(r.status) + ").";
  return "The server answered HTTP " + std::to_string(r.status) + ".";
}

bool IsLoopbackUrl(const std::string& url) {
  const Url u = ParseUrl(url);
  if (!u) return false;
  const std::string host = ToLowerAscii(Part(u.get(), CURLUPART_HOST));
  return host == "localhost" || host == "127.0.0.1" || host == "[::1]";
}

bool UrlAllowed(const std::string& url, const ConnectionPolicy& policy) {
  const Url u = ParseUrl(url);
  if (!u) return false;
  const std::string scheme = ToLowerAscii(Part(u.get(), CURLUPART_SCHEME));
  if (scheme == "https") return true;
  return scheme == "http" && (policy.allowPlainHttp || IsLoopbackUrl(url));
}

std::string ResolveUrl(const std::string& base, const std::string& href) {
  const Url u = ParseUrl(base);
  if (!u || curl_url_set(u.get(), CURLUPART_URL, href.c_str(), 0) != CURLUE_OK)
    return std::string();
  return Part(u.get(), CURLUPART_URL);
}

std::string UrlPath(const std::string& url) {
  Url u = ParseUrl(url);
  if (!u) {
    // An href that is a bare path ("/dav/a%20b/").
    u = ParseUrl("http://localhost" + std::string(StartsWith(url, "/") ? "" : "/") + url);
    if (!u) return std::string();
  }
  // CURLU_URLDECODE turns "%20" into a space, so hrefs that decode to the same path compare equal.
  return Part(u.get(), CURLUPART_PATH, CURLU_URLDECODE);
}

Client::Client(Credentials credentials, ConnectionPolicy policy, const std::atomic<bool>* cancel)
    : credentials_(std::move(credentials)), policy_(std::move(policy)), cancel_(cancel) {
  // curl_ stays null when libcurl cannot make a handle; Send then answers every request with an
  // error.
  curl_ = curl_easy_init();
}

Client::~Client() {
  // The one handle and its open connections are freed only here; copying is deleted so no second
  // owner frees it.
  if (curl_ != nullptr) curl_easy_cleanup(static_cast<CURL*>(curl_));
}

Response Client::Send(const Request& request) {
  Response r;
  if (curl_ == nullptr) {
    r.error = "The connection could not be prepared.";
    return r;
  }
  // The policy is checked before anything is sent, so a refused address never receives the
  // credentials.
  if (!UrlAllowed(request.url, policy_)) {
    r.refused = true;
    r.error = IsLoopbackUrl(request.url) || StartsWith(ToLowerAscii(request.url), "http://")
                  ? "The server address is not an encrypted (https://) address."
                  : "The server address is not a valid https:// address.";
    return r;
  }
  // A CR or LF in a header, or a colon in its name, would change which header lines go out, so the
  // whole request is refused before libcurl sees it.
  for (const auto& [name, value] : request.headers) {
    if (name.find_first_of("\r\n:") != std::string::npos ||
        value.find_first_of("\r\n") != std::string::npos) {
      r.error = "A request header holds a line break; the request was not sent.";
      return r;
    }
  }
  // A cancel already set stops the request before any connection is made; during the transfer
  // OnProgress takes over.
  if (cancel_ != nullptr && cancel_->load()) {
    r.cancelled = true;
    return r;
  }
  CURL* c = static_cast<CURL*>(curl_);
  // A reset keeps the open connection for the next request.
  curl_easy_reset(c);
  // The start scheme limits the protocols for the request and for every redirect: an https start
  // may only go on to https, an http one to either.
  const bool https = StartsWith(ToLowerAscii(request.url), "https://");
  char curlError[CURL_ERROR_SIZE] = {};
  Transfer transfer;
  transfer.response = &r;
  transfer.limit = policy_.maxAnswerBytes;
  transfer.cancel = cancel_;

  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  // libcurl writes its own text for a failure into curlError, which becomes the detail of the
  // error message below.
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, curlError);
  // Keeps libcurl from using signals for its timeouts, as a helper thread needs.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, kUserAgent);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, https ? "https" : "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https");
  if (Follows(request.method)) {
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, kMaxRedirects);
    // A PROPFIND or REPORT keeps its method and body when sent on.
    curl_easy_setopt(c, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL));
  }
  // A caFile replaces the system's certificates: clearing CAPATH leaves it as the only source of
  // trust.
  if (!policy_.caFile.empty()) {
    curl_easy_setopt(c, CURLOPT_CAINFO, policy_.caFile.c_str());
    curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
  }
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(policy_.connectTimeoutSeconds));
  curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(policy_.requestTimeoutSeconds));
  // Lets libcurl refuse an answer whose announced size is above the limit before reading it
  // (CURLE_FILESIZE_EXCEEDED); an answer without an announced size is capped by OnBody.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(policy_.maxAnswerBytes));
  if (!credentials_.user.empty() || !credentials_.password.empty()) {
    // libcurl sends these to the host of the request only, never to one a redirect leads to.
    curl_easy_setopt(c, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    curl_easy_setopt(c, CURLOPT_USERNAME, credentials_.user.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, credentials_.password.c_str());
  }
  // Other methods go out by name through CUSTOMREQUEST, so PROPFIND, REPORT and MKCALENDAR are
  // sent as written.
  if (request.method == "GET") {
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  // A PUT always gets a body, even an empty one. POSTFIELDS does not copy, so request.body must
  // outlive curl_easy_perform, which the const reference ensures for this call.
  if (!request.body.empty() || request.method == "PUT") {
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  }
  curl_slist* list = nullptr;
  for (const auto& [name, value] : request.headers)
    list = curl_slist_append(list, (name + ": " + value).c_str());
  list = curl_slist_append(list, "Expect:");  // no wait for a 100 Continue
  const std::unique_ptr<curl_slist, SlistDeleter> headers(list);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);

  // Blocks until the answer is complete, fails, times out or a callback aborts it.
  const CURLcode rc = curl_easy_perform(c);
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  char* effective = nullptr;
  curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &effective);
  // Falls back to the request URL when libcurl reports none; user info is removed either way, so
  // no password sits in effectiveUrl.
  r.effectiveUrl = WithoutUserInfo(effective != nullptr ? effective : request.url);
  // curlError and the header list are locals that die when Send returns while the handle lives on;
  // clearing both pointers keeps libcurl from holding them.
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, nullptr);
  if (rc == CURLE_OK && !UrlAllowed(r.effectiveUrl, policy_)) {
    // Sent on from this computer to plain HTTP elsewhere: the answer is not used.
    r.body.clear();
    r.refused = true;
    r.error = kToPlainHttp;
    return r;
  }
  // The status is set only for a completed transfer; every failure below leaves it 0, which
  // Describe reads as no answer.
  if (rc == CURLE_OK) {
    r.status = static_cast<int>(status);
    return r;
  }
  // A partial body from a failed transfer is dropped; the detail prefers libcurl's own text over
  // the generic one for the code, with the password masked.
  r.body.clear();
  const std::string detail =
      WithoutSecret(curlError[0] != '\0' ? std::string(curlError) : curl_easy_strerror(rc),
                    credentials_.password);
  switch (rc) {
    case CURLE_ABORTED_BY_CALLBACK: r.cancelled = true; break;
    case CURLE_OPERATION_TIMEDOUT: r.timedOut = true; break;
    case CURLE_WRITE_ERROR:
    case CURLE_FILESIZE_EXCEEDED:
      // Size is named only when OnBody flagged it or libcurl refused the announced size; a write
      // error without tooLarge keeps libcurl's detail.
      r.error = transfer.tooLarge || rc == CURLE_FILESIZE_EXCEEDED
                    ? "The server's answer is larger than " +
                          std::to_string(policy_.maxAnswerBytes) + " bytes."
                    : "The server's answer could not be kept: " + detail;
      break;
    case CURLE_UNSUPPORTED_PROTOCOL:
      // The start address passed the policy, so this is a redirect it does not allow.
      r.refused = true;
      r.error = kToPlainHttp;
      break;
    // Every certificate failure counts as a policy refusal, given without detail.
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
      r.refused = true;
      r.error = "The server's certificate could not be checked.";
      break;
    case CURLE_SSL_CONNECT_ERROR:
      r.error = "The secure connection to the server failed: " + detail;
      break;
    case CURLE_TOO_MANY_REDIRECTS:
      r.error = "The server sent the request on too many times.";
      break;
    case CURLE_COULDNT_RESOLVE_HOST:
      r.error = "The server's name could not be found: " + detail;
      break;
    case CURLE_COULDNT_CONNECT: r.error = "The server could not be reached: " + detail; break;
    default: r.error = "The connection to the server failed: " + detail; break;
  }
  return r;
}

// PROPFIND and REPORT differ only in method; the Depth is sent as given (0 or 1), with an XML
// body.
Response Client::Propfind(const std::string& url, int depth, const std::string& body) {
  return Send(
      {"PROPFIND",
       url,
       {{"Depth", std::to_string(depth)}, {"Content-Type", "application/xml; charset=utf-8"}},
       body});
}

Response Client::Report(const std::string& url, int depth, const std::string& body) {
  return Send(
      {"REPORT",
       url,
       {{"Depth", std::to_string(depth)}, {"Content-Type", "application/xml; charset=utf-8"}},
       body});
}

Response Client::Get(const std::string& url) { return Send({"GET", url, {}, {}}); }

Response Client::Put(const std::string& url, const std::string& body,
                     const std::string& contentType, const std::string& ifMatch) {
  // An empty ifMatch creates: If-None-Match: * makes the server answer 412 when the resource
  // already exists, while If-Match makes it answer 412 once the ETag has changed.
  Request request{"PUT", url, {{"Content-Type", contentType}}, body};
  if (ifMatch.empty())
    request.headers.emplace_back("If-None-Match", "*");
  else
    request.headers.emplace_back("If-Match", ifMatch);
  return Send(request);
}

Response Client::Delete(const std::string& url, const std::string& ifMatch) {
  Request request{"DELETE", url, {}, {}};
  // Without an ETag the delete is sent with no condition.
  if (!ifMatch.empty()) request.headers.emplace_back("If-Match", ifMatch);
  return Send(request);
}

}  // namespace vt::dav
