#include <openssl/evp.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>

#include "about/update_http.h"
#include "core/text_util.h"
#include "updater/updater.h"

namespace vt::updater {
namespace {

constexpr std::size_t kMaxHeaderBytes = 16 * 1024;

struct DigestDeleter {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using Digest = std::unique_ptr<EVP_MD_CTX, DigestDeleter>;

Digest NewSha256() {
  Digest ctx(EVP_MD_CTX_new());
  if (ctx && EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) ctx.reset();
  return ctx;
}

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

// The status code of an HTTP status line, 0 when it is none.
int StatusCode(const std::string& header) {
  const std::string line = header.substr(0, header.find("\r\n"));
  if (!StartsWith(line, "HTTP/")) return 0;
  const std::size_t blank = line.find(' ');
  if (blank == std::string::npos) return 0;
  return RoundedNumber(line.substr(blank + 1, 3));
}

// The Content-Length of the header; -1 when it has none.
long long ContentLength(const std::string& header) {
  for (const std::string& raw : Split(header, '\n')) {
    const std::string line = Trim(raw);
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    if (!EqualsNoCase(Trim(line.substr(0, colon)), "Content-Length")) continue;
    const std::string value = Trim(line.substr(colon + 1));
    if (value.empty() || value.size() > 18 ||
        value.find_first_not_of("0123456789") != std::string::npos) {
      return -2;
    }
    return std::stoll(value);
  }
  return -1;
}

}  // namespace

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

bool Download(const std::string& url, const fs::path& file, std::string& sha256, Log& log) {
  HttpUrl where;
  if (!ParseHttpUrl(url, where)) {
    log.Line("The archive address is not a plain http:// address: " + url);
    return false;
  }
  Digest ctx = NewSha256();
  if (!ctx) {
    log.Line("SHA-256 is not available.");
    return false;
  }
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (out == nullptr) {
    log.Line("Cannot create " + file.string());
    return false;
  }

  const std::string hostHeader =
      (where.host.find(':') != std::string::npos ? "[" + where.host + "]" : where.host) +
      (where.port == 80 ? "" : ":" + std::to_string(where.port));
  const std::string request = "GET " + where.path + " HTTP/1.0\r\nHost: " + hostHeader +
                              "\r\nUser-Agent: Ventaro Updater\r\nConnection: close\r\n\r\n";

  std::string header;
  bool inBody = false;
  bool writeFailed = false;
  std::uint64_t bodyBytes = 0;
  auto body = [&](const char* data, std::size_t size) {
    bodyBytes += size;
    if (bodyBytes > kMaxArchiveBytes) return false;
    EVP_DigestUpdate(ctx.get(), data, size);
    if (std::fwrite(data, 1, size, out) != size) {
      writeFailed = true;
      return false;
    }
    return true;
  };
  auto sink = [&](const char* data, std::size_t size) {
    if (inBody) return body(data, size);
    header.append(data, size);
    const std::size_t end = header.find("\r\n\r\n");
    if (end == std::string::npos) return header.size() <= kMaxHeaderBytes;
    inBody = true;
    const std::string rest = header.substr(end + 4);
    header.resize(end + 2);
    return rest.empty() || body(rest.data(), rest.size());
  };

  NetTimeouts timeouts;
  timeouts.totalMs = 0;  // a large archive may take long; each wait is still bounded
  const ExchangeResult r = TcpExchange(where.host, where.port, request, timeouts,
                                       kMaxArchiveBytes + kMaxHeaderBytes, sink);
  const bool closed = std::fclose(out) == 0;
  if (!r.connected) {
    log.Line("No connection to " + where.host + ": " + r.error);
    return false;
  }
  if (writeFailed || !closed) {
    log.Line("Cannot write " + file.string());
    return false;
  }
  if (!inBody) {
    log.Line(header.size() > kMaxHeaderBytes ? "The server's answer has no end of its header."
                                             : "The server gave no complete answer: " + r.error);
    return false;
  }
  if (bodyBytes > kMaxArchiveBytes) {
    log.Line("The archive is larger than " + std::to_string(kMaxArchiveBytes) + " bytes.");
    return false;
  }
  if (!r.complete) {
    log.Line("The download was cut off: " + r.error);
    return false;
  }
  const int status = StatusCode(header);
  if (status != 200) {
    log.Line("The server answered " + header.substr(0, header.find("\r\n")) + " for " + url);
    return false;
  }
  const long long length = ContentLength(header);
  if (length == -2 || (length >= 0 && static_cast<std::uint64_t>(length) != bodyBytes)) {
    log.Line("The download is incomplete: " + std::to_string(bodyBytes) + " bytes received.");
    return false;
  }
  sha256 = FinishHex(ctx.get());
  log.Line("Downloaded " + std::to_string(bodyBytes) + " bytes from " + url);
  return !sha256.empty();
}

}  // namespace vt::updater
