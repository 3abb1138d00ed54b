// vCard files: read, every card turned into a client, written again and read back.
#include "contacts_io/vcard.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vt;
  const std::string_view bytes = fuzz::AsText(data, size);
  ContactLimits limits;
  limits.maxLineBytes = 4096;
  limits.maxFieldBytes = 2048;
  limits.maxPropertiesPerCard = 64;
  limits.maxRecords = 64;
  (void)LooksLikeVCard(bytes);
  const VCardFile file = ReadVCards(bytes, limits);
  fuzz::Require(file.cards.size() <= limits.maxRecords);
  // The whole file read into a list gives the clients the cards give one by one.
  const ContactList list = ReadVCardContacts(bytes, limits);
  std::size_t kept = 0;
  for (const VCard& card : file.cards) {
    const ImportedContact c = CardToContact(card, limits.maxFieldBytes);
    if (!c.skipped.empty()) continue;
    fuzz::Require(kept < list.records.size() && list.records.Record(kept++) == c.record);
    for (const std::string& v : c.record.values) fuzz::Require(fuzz::IsUtf8(v));
    fuzz::Require(!c.record[Field::Client].empty());
    // What the writer makes of it reads back as one card.
    const std::string again = WriteVCard(c.record, VCardVersion::V4);
    const VCardFile back = ReadVCards(again);
    fuzz::Require(back.cards.size() == 1 && back.problems.empty());
  }
  fuzz::Require(kept == list.records.size());
  // A name made from an address is text that could be shown.
  for (const VCard& card : file.cards)
    for (const VCardProperty& prop : card.properties)
      if (prop.name == "EMAIL") fuzz::Require(fuzz::IsUtf8(NameFromEmail(prop.value)));
  // A read stopped by its progress hook says so.
  const ContactList stopped =
      ReadVCardContacts(bytes, limits, [](std::size_t, std::size_t) { return false; });
  fuzz::Require(stopped.records.empty() && !stopped.error.empty());
  return 0;
}
