// The character set of an outside file: guessed (UTF-16 by its NULs, UTF-8, Shift_JIS,
// Windows-1252) and converted, and a set named by the file's first line; the kind of a contact
// file told from its start.
#include "contacts_io/contact_file.h"
#include "contacts_io/text_decode.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vt;
  const std::string_view bytes = fuzz::AsText(data, size);
  const DecodedText decoded = DecodeFileText(bytes);
  fuzz::Require(fuzz::IsUtf8(decoded.text));
  fuzz::Require(decoded.text.find('\0') == std::string::npos);
  if (GuessLegacyEncoding(bytes) == TextEncoding::ShiftJis) {
    fuzz::Require(fuzz::IsUtf8(LegacyToUtf8(bytes, TextEncoding::ShiftJis)));
  }
  // The first line names a character set (as a card's CHARSET would), the rest is its text.
  const std::size_t eol = bytes.find('\n');
  if (eol != std::string_view::npos) {
    std::string out;
    bool lossy = false;
    if (ConvertToUtf8(bytes.substr(eol + 1), bytes.substr(0, eol), out, &lossy))
      fuzz::Require(out.find('\0') == std::string::npos);
  }
  (void)DetectContactFile(bytes);
  return 0;
}
