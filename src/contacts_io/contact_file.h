#pragma once
// Contact files on disk: reading one whole for the import, telling vCard from CSV, and writing
// clients as a vCard file.
#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "contacts_io/vcard.h"
#include "core/client_store.h"

namespace vt {

enum class ContactFileKind { VCard, Csv, Unknown };

struct ContactFileBytes {
  std::string bytes;
  std::string error;  // why the file cannot be read, as a sentence; "" when it was read
};

// The whole file, or the reason it cannot be had (missing, a folder, larger than maxBytes).
ContactFileBytes ReadContactFile(const std::string& path, std::size_t maxBytes);

// vCard when the text starts with BEGIN:VCARD; Unknown for bytes that are no text (NUL or
// other control bytes in an 8-bit file, as in pictures and programs); CSV otherwise.
ContactFileKind DetectContactFile(std::string_view bytes);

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
