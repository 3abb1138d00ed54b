#pragma once
// vCard files (versions 2.1, 3.0 and 4.0): reading cards into client records and writing
// clients as cards.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/address_book.h"
#include "core/client_record.h"
#include "core/record_list.h"

namespace vt {

// Bounds that keep a hostile or broken file from taking the program down.
struct ContactLimits {
  std::size_t maxFileBytes = 512u << 20;    // larger files are refused whole
  std::size_t maxLineBytes = 16u << 20;     // a longer property is left out (a huge photo)
  std::size_t maxFieldBytes = 1u << 20;     // a card with a longer value is skipped
  std::size_t maxRecords = 1000000;         // cards or rows; the rest of the file is not read
  std::size_t maxPropertiesPerCard = 5000;  // a card with more is skipped
};

// Told how far a long read has come (bytes looked at, of all) now and then; the read stops
// when it returns false, its error then being kReadStopped.
using ReadProgress = std::function<bool(std::size_t done, std::size_t total)>;
inline constexpr const char* kReadStopped = "The reading of the file was stopped.";

// One property of a card, its value decoded (quoted-printable, base64, charset) but not yet
// unescaped: structured values still hold their ";" and "\" escapes. The texts are views into
// the file read or into storage of the card's: they live as long as the card does.
struct VCardProperty {
  std::string_view group;               // "item1" of "item1.TEL", as written
  std::string_view name;                // upper case
  std::vector<std::string_view> types;  // lower case, from TYPE=a,b and 2.1's bare parameters
  std::string_view value;
  int line = 0;  // where the property starts in the file
};

struct VCard {
  std::string version;  // "2.1", "3.0", "4.0", or "" when the card says none
  int line = 0;         // of its BEGIN:VCARD
  int number = 0;       // 1 for the first card of the file
  std::vector<VCardProperty> properties;
  // Whole lines of the properties the program has no field for (a photo, a nickname, a key),
  // unfolded but otherwise as written, to be written back as they came.
  std::vector<std::string_view> unknown;
  std::vector<std::string> notes;  // what was left out of the card, one sentence each
  std::vector<std::size_t> lost;   // the notes that tell of a value left out, by position
  // The texts the properties look at, when the card holds them itself (a card of
  // VCardFile::cards); copies of the card share them.
  std::shared_ptr<const std::string> storage;
};

// A card turned into a client, or the reason it cannot be one.
struct ImportedContact {
  ClientRecord record;
  ClientCard card;                 // people, web sites, addresses, tags and kept properties
  int line = 0;                    // the card's first line (or the CSV row's)
  std::string skipped;             // why the card or row is not imported; "" when it is
  std::vector<std::string> notes;  // what was read differently from the file
  std::vector<std::size_t> lost;   // the notes that tell of a value left out, by position
};

struct VCardFile {
  // Each holding its own texts; empty when the cards were handed to a callback.
  std::vector<VCard> cards;
  // Cards that could not be read at all (no END:VCARD, too many properties, ...).
  std::vector<std::string> problems;
  std::string error;  // the file as a whole cannot be read; "" when it can
};

// Whether the bytes look like a vCard file (a BEGIN:VCARD line before anything else).
bool LooksLikeVCard(std::string_view bytes);

// Reads every card of the file. Lines end with CR LF, LF or CR; folded lines are joined;
// quoted-printable values (with soft line breaks), base64 values of text properties and
// CHARSET parameters are decoded, and every value comes out as valid UTF-8.
VCardFile ReadVCards(std::string_view bytes, const ContactLimits& limits = {});
// The same, handing each card to onCard as soon as it has been read (the card and the texts it
// looks at live only for the call), so that a large file is never held as cards.
VCardFile ReadVCards(std::string_view bytes, const ContactLimits& limits,
                     const std::function<void(const VCard&)>& onCard,
                     const ReadProgress& progress = {});

// Clients read from a file, with what could not be read.
struct ContactList {
  RecordList records;      // the clients to import, in file order
  std::vector<int> lines;  // the line each of them starts on
  // What each client brings besides its row (core/address_book.h); empty, or one per client.
  std::vector<ClientCard> cards;
  // What was read differently from the file ("Card 3 (line 17): ..."), one sentence each.
  std::vector<std::string> notes;
  // Cards or rows left out, one sentence each.
  std::vector<std::string> problems;
  // Clients read without some of their values, one sentence each: the card, its name and what
  // was left out ("Card 2 (line 5) \"Acme\": The NOTE value at line 9 is longer than ...").
  std::vector<std::string> shortened;
  std::string error;  // the file as a whole cannot be read; "" when it can
};
// Every card of the file as a client (ReadVCards, then CardToContact).
ContactList ReadVCardContacts(std::string_view bytes, const ContactLimits& limits = {},
                              const ReadProgress& progress = {});

// The structured value split at its unescaped ";" with each part unescaped.
std::vector<std::string> SplitStructured(std::string_view value);
// A text value unescaped: "\n" and "\N" become a line break, "\," "\;" "\\" their character.
std::string UnescapeText(std::string_view value);

// The client a card describes: ORG (else FN) names the client, FN (else N) the contact; TEL by
// type gives Phone, Mobile and Fax; EMAIL, ADR and NOTE the rest. What has no field of its own
// (a second phone, a country) is kept in the notes.
ImportedContact CardToContact(const VCard& card, std::size_t maxFieldBytes);

// The name an e-mail address gives a card that has none: its local part, without a "+tag",
// split into words at ".", "_" and "-", each word of small letters capitalised
// ("jane.doe@example.com" gives "Jane Doe", "info@" gives "Info"); "" when nothing is left.
std::string NameFromEmail(std::string_view address);

// On the card of one of a client's other people: the UID of the client's own card.
inline constexpr const char* kClientOfProperty = "X-VENTARO-CLIENT";

enum class VCardVersion { V4, V3 };

// The card of the client (its row, with the main contact's details from card), then one card
// for each other person of the client; lines ending in CR LF, folded at 75 octets. rev is the
// REV written ("20261213T220000Z"), none when empty.
std::string WriteVCard(const ClientRecord& rec, VCardVersion version, const ClientCard& card = {},
                       std::string_view rev = {});
// Text escaped for a value: "\" "," ";" and line breaks; other control characters but the tab
// are left out and bytes that are not UTF-8 become U+FFFD.
std::string EscapeText(std::string_view text);
// A line folded at 75 octets (never inside a UTF-8 sequence), each piece ending in CR LF.
std::string FoldLine(std::string_view line);

}  // namespace vt
