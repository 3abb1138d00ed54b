#pragma once
// Contact files on disk: reading one whole for the import, telling vCard from CSV, and writing
// clients as a vCard file.
#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "contacts_io/csv_import.h"
#include "contacts_io/vcard.h"
#include "core/client_store.h"

namespace vt {

enum class ContactFileKind { VCard, Csv, Calendar, Unknown };

struct ContactFileBytes {
  std::string bytes;
  std::string error;  // why the file cannot be read, as a sentence; "" when it was read
};

// The whole file, or the reason it cannot be had (missing, a folder, larger than maxBytes).
ContactFileBytes ReadContactFile(const std::string& path, std::size_t maxBytes);

// vCard when the text starts with BEGIN:VCARD; Calendar when it starts with another
// "BEGIN:V..." line (a calendar or a note: no contacts, and no CSV either); Unknown for bytes
// that are no text (NUL or other control bytes in an 8-bit file, as in pictures and
// programs); CSV otherwise.
ContactFileKind DetectContactFile(std::string_view bytes);

// A contact file read whole: its kind, and its clients (a vCard) or its table (a CSV).
struct ContactFileRead {
  ContactFileKind kind = ContactFileKind::Unknown;
  std::string error;     // the file cannot be read at all ("" when it was); see the kind too
  bool stopped = false;  // the progress hook stopped the read
  ContactList contacts;  // of a vCard file
  CsvTable table;        // of a CSV file
};
// Reads the file (as ReadContactFile), tells its kind and reads it as that kind, telling its
// progress; what the import wizard does on its helper thread.
ContactFileRead ReadContactsFrom(const std::string& path, const ContactLimits& limits,
                                 const ReadProgress& progress = {});

// Messages of one kind (the same words, only their numbers differing) folded into the first
// of them with the count of the others: "Card 2 (line 9): Line 12 is not a property and was
// left out. (and 41 more like it)". Each kind stays where its first message was.
std::vector<std::string> FoldRepeatedMessages(const std::vector<std::string>& messages);

// A vCard REV value for the moment: "20261213T220000Z".
std::string RevisionStamp(std::time_t at);

// Writes the cards of the clients (read one at a time; one deleted meanwhile is left out)
// into path, through a temporary file renamed into place. Returns 0 or the errno of the
// failure; written is the number of cards. When a client cannot be read (a locked or damaged
// database), read says why and nothing is written.
[[nodiscard]] int WriteVCardFile(ClientStore& store, const std::vector<int>& recNums,
                                 VCardVersion version, const std::string& path, int& written,
                                 StoreResult& read);

}  // namespace vt
