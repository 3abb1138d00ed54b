// A WebDAV server's multistatus answer: read, and every href resolved against a collection.
#include "fuzz_support.h"
#include "sync/dav_client.h"
#include "sync/multistatus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vt;
  const dav::Multistatus ms = dav::ParseMultistatus(fuzz::AsText(data, size));
  // Either an answer or a reason, never both.
  fuzz::Require(ms.ok == ms.error.empty());
  if (!ms.ok) fuzz::Require(ms.resources.empty() && ms.syncToken.empty());
  for (const dav::Resource& r : ms.resources) {
    fuzz::Require(r.status >= 0 && r.status <= 999);
    // Nothing the reader keeps is longer than what it was given.
    fuzz::Require(r.href.size() <= size && r.data.size() <= size && r.etag.size() <= size);
    const std::string url = dav::ResolveUrl("https://dav.example.com/cards/", r.href);
    if (!url.empty()) (void)dav::UrlPath(url);
    (void)dav::IsLoopbackUrl(url);
  }
  return 0;
}
