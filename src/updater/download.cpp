/*
 * Downloads an http or https address into a file with libcurl while hashing the body with OpenSSL
 * SHA-256, and also hashes a file already on disk. Download prepares a Sink for the write callback
 * (file, digest, byte limit) and a Deadline for the progress callback (pace, stop flag). libcurl
 * calls WriteBody for each chunk and CheckDeadline while the transfer runs, and either one ends
 * the transfer by returning a stop value. Download then reads the flags those callbacks set to
 * choose its log line and result. The stop flag is a sig_atomic_t that RequestStop sets, which a
 * signal handler can call safely, and that StopRequested reads.
 */
#include <curl/curl.h>
#include <openssl/evp.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <memory>

#include "core/text_util.h"
#include "updater/updater.h"

namespace vt::updater {
namespace {

// Lets unique_ptr free an OpenSSL digest context when its owner leaves scope, so the early returns
// in Download and Sha256OfFile cannot leak it.
struct DigestDeleter {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using Digest = std::unique_ptr<EVP_MD_CTX, DigestDeleter>;

// Same for the libcurl easy handle, which Download holds in a unique_ptr so each return path
// cleans it up.
struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

// Returns an empty pointer when allocation or SHA-256 initialisation fails, so callers test only
// the pointer.
Digest NewSha256() {
  Digest ctx(EVP_MD_CTX_new());
  if (ctx && EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) ctx.reset();
  return ctx;
}

// Finalises the digest and writes each byte as two lower-case hex digits, high half first: byte
// 0x3c gives "3c", and SHA-256's 32 bytes give 64 characters. Returns empty when finalising fails,
// which Download turns into false.
std::string FinishHex(EVP_MD_CTX* ctx) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_DigestFinal_ex(ctx, md, &len) != 1) return std::string();
  static const char* kHex = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < len; ++i) {
    hex += kHex[md[i] >> 4];
    hex += kHex[md[i] & 15];
  }
  return hex;
}

// Where the body goes: the file and the digest, up to the size limit.
struct Sink {
  // out is opened by Download and closed after the transfer; received counts only the bytes
  // accepted, so it never exceeds limit.
  std::FILE* out = nullptr;
  EVP_MD_CTX* digest = nullptr;
  std::uint64_t limit = 0;
  std::uint64_t received = 0;
  bool tooLarge = false;
  bool writeFailed = false;
};

// volatile sig_atomic_t so a value set in a signal handler is seen by the callbacks and the waits.
volatile std::sig_atomic_t stopRequested = 0;

// The overall deadline and the stop request, checked about once a second while the transfer
// runs, also when nothing arrives.
struct Deadline {
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  DownloadPace pace;
  std::uint64_t limit = 0;
  std::uint64_t allowedSeconds = 0;
  bool expired = false;
  bool stopped = false;
};

// total is the size the server declared, 0 when unknown. The allowed time is worked out again on
// each call, because the declared size can become known only after the transfer has started. With
// a 300 second base and 8192 bytes a second, a declared 81920 bytes allows 310 seconds. With no
// declared size and a 512 MiB limit, it allows 300 + 65536 seconds.
int CheckDeadline(void* user, curl_off_t total, curl_off_t, curl_off_t, curl_off_t) {
  Deadline& d = *static_cast<Deadline*>(user);
  if (StopRequested()) {
    d.stopped = true;
    return 1;  // ends the transfer
  }
  const std::uint64_t declared = total > 0 ? static_cast<std::uint64_t>(total) : d.limit;
  d.allowedSeconds = d.pace.AllowedSeconds(declared);
  if (std::chrono::steady_clock::now() - d.start > std::chrono::seconds(d.allowedSeconds)) {
    d.expired = true;
    return 1;
  }
  return 0;
}

// Returning anything other than n makes libcurl end the transfer with a write error, so the flags
// record which of the two reasons it was.
std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user) {
  Sink& sink = *static_cast<Sink*>(user);
  const std::size_t n = size * count;
  // Checked before counting, so a chunk that would cross the limit is dropped whole: with limit
  // 100 and 90 received, a 20-byte chunk is refused.
  if (sink.received + n > sink.limit) {
    sink.tooLarge = true;
    return 0;  // ends the transfer
  }
  sink.received += n;
  // Every accepted chunk is hashed and written in the order it arrives, so the digest is the
  // digest of the file's contents.
  EVP_DigestUpdate(sink.digest, data, n);
  if (std::fwrite(data, 1, n, sink.out) != n) {
    sink.writeFailed = true;
    return 0;
  }
  return n;
}

}  // namespace

bool StopRequested() { return stopRequested != 0; }
void RequestStop() { stopRequested = 1; }

// Reads in 64 KiB blocks. The last short read is still hashed through gcount. The loop ends at end
// of file, and only a read error (bad) gives an empty result, as does a file that cannot be
// opened.
std::string Sha256OfFile(const fs::path& file) {
  Digest ctx = NewSha256();
  std::ifstream in(file, std::ios::binary);
  if (!ctx || !in) return std::string();
  char buf[64 * 1024];
  while (in) {
    in.read(buf, sizeof buf);
    if (in.gcount() > 0) EVP_DigestUpdate(ctx.get(), buf, static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) return std::string();
  return FinishHex(ctx.get());
}

bool Download(const std::string& url, const fs::path& file, std::string& sha256, Log& log,
              std::uint64_t maxBytes, const DownloadPace& pace, const std::string& caFile) {
  const std::string lower = ToLowerAscii(url);
  const bool https = StartsWith(lower, "https://");
  if (!https && !StartsWith(lower, "http://")) {
    log.Line("The archive address is not an http:// or https:// address: " + url);
    return false;
  }
  Digest digest = NewSha256();
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!digest || !curl) {
    log.Line("The download cannot be prepared.");
    return false;
  }
  Sink sink;
  sink.digest = digest.get();
  sink.limit = maxBytes;
  // "wb" empties any file already at that path. The file stays open until the transfer ends.
  sink.out = std::fopen(file.c_str(), "wb");
  if (sink.out == nullptr) {
    log.Line("Cannot create " + file.string());
    return false;
  }

  CURL* c = curl.get();
  char curlError[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, curlError);
  // Keeps libcurl from using signals for its own timeouts, so the stop handlers are the only
  // signal use in the process.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, "Ventaro Updater");
  // Only web addresses, and an https download never continues over plain http.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, https ? "https" : "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https");
  if (!caFile.empty()) {
    curl_easy_setopt(c, CURLOPT_CAINFO, caFile.c_str());
    // Clears the certificate folder as well, so the given file is the only source of trusted
    // authorities.
    curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
  }
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, static_cast<long>(kMaxRedirects));
  // A stated size above the limit is refused before the body comes; the write callback holds
  // the limit for answers that state none.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(kConnectTimeoutSeconds));
  // A download that stalls for a minute is given up; a slow one that moves goes on.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(kStallTimeoutSeconds));
  Deadline deadline;
  deadline.pace = pace;
  deadline.limit = maxBytes;
  // Progress calls are off by default in libcurl; without this line CheckDeadline would never run.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, CheckDeadline);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &deadline);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);

  const CURLcode rc = curl_easy_perform(c);
  // Closing before the checks flushes buffered data, and a failed close is reported as a write
  // failure.
  const bool closed = std::fclose(sink.out) == 0;
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);

  // The callback flags are checked before the result code, because an ended callback yields only a
  // generic libcurl error. The log then gives the reason the callback recorded.
  if (sink.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
    log.Line("The archive is larger than " + std::to_string(maxBytes) + " bytes.");
    return false;
  }
  if (sink.writeFailed || !closed) {
    log.Line("Cannot write " + file.string());
    return false;
  }
  if (deadline.stopped) {
    log.Line("The download of " + url + " was stopped.");
    return false;
  }
  if (deadline.expired) {
    log.Line("The download of " + url + " took longer than the " +
             std::to_string(deadline.allowedSeconds) + " seconds allowed for its size; it was " +
             "given up.");
    return false;
  }
  if (rc == CURLE_TOO_MANY_REDIRECTS) {
    log.Line("The download was redirected more than " + std::to_string(kMaxRedirects) +
             " times: " + url);
    return false;
  }
  if (rc != CURLE_OK) {
    log.Line("The download of " + url + " failed: " +
             (curlError[0] != '\0' ? std::string(curlError) : curl_easy_strerror(rc)));
    return false;
  }
  // After redirects, the status is that of the last answer. Any status other than 200, including
  // other 2xx codes, is refused even though its body was written.
  if (status != 200) {
    log.Line("The server answered " + std::to_string(status) + " for " + url);
    return false;
  }
  // The digest is finalised only here, after every check has passed.
  sha256 = FinishHex(digest.get());
  log.Line("Downloaded " + std::to_string(sink.received) + " bytes from " + url);
  return !sha256.empty();
}

}  // namespace vt::updater
