// The help file: parsed, its contents built, the index filtered and searched.
#include "core/help_topics.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vt;
  const std::string_view text = fuzz::AsText(data, size);
  const HelpFile help = HelpFile::Parse(text);
  (void)help.Contents();
  // Three typed texts: the empty string, a phrase with a space and a single letter, so filtering
  // and best match run on no text, on several words and on a short prefix.
  for (const std::string_view typed : {"", "follow up", "e"}) {
    const auto entries = help.FilterIndex(typed);
    const size_t best = help.BestIndexMatch(entries, typed);
    // The best match is checked against the whole index, not the filtered entries: it must be npos
    // or a position inside Index().
    fuzz::Require(best == HelpFile::npos || best < help.Index().size());
  }
  (void)help.Search("client backup");
  (void)help.FindContext(1000);
  (void)help_text::PlainText(text);
  return 0;
}
