#include "contacts_io/contact_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unordered_map>

#include "contacts_io/text_decode.h"
#include "core/atomic_file.h"
#include "core/card_store.h"
#include "core/client_store.h"
#include "core/text_util.h"

namespace vt {

namespace fs = std::filesystem;

// How much of the file telling its kind looks at.
constexpr std::size_t kProbeBytes = 4096;

ContactFileBytes ReadContactFile(const std::string& path, std::size_t maxBytes) {
  ContactFileBytes out;
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (ec || !fs::exists(st)) {
    out.error = "The file does not exist.";
    return out;
  }
  if (!fs::is_regular_file(st)) {
    out.error = "It is not a file.";
    return out;
  }
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec) {
    out.error = "Its size cannot be read: " + ec.message() + ".";
    return out;
  }
  if (size > maxBytes) {
    out.error = "The file is larger than " + SizeText(maxBytes) + ".";
    return out;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    out.error = std::string("It cannot be opened: ") + std::strerror(errno) + ".";
    return out;
  }
  out.bytes.resize(static_cast<std::size_t>(size));
  in.read(out.bytes.data(), static_cast<std::streamsize>(size));
  if (static_cast<std::uintmax_t>(in.gcount()) != size) {
    out.bytes.clear();
    out.error = "It could not be read to its end.";
  }
  return out;
}

namespace {

// Whether the text starts with a "BEGIN:V..." line other than a card's: a calendar (VCALENDAR),
// a note (VNOTE) or another file of content lines.
bool LooksLikeOtherContentLines(std::string_view bytes) {
  const DecodedText probe = DecodeFileText(bytes.substr(0, kProbeBytes));
  std::string_view s = probe.text;
  s.remove_prefix(std::min(s.size(), s.find_first_not_of(" \t\r\n")));
  return EqualsNoCase(s.substr(0, 7), "BEGIN:V");
}

// The messages' words without their numbers: the kind of a message.
std::string MessageKind(std::string_view message) {
  std::string kind;
  kind.reserve(message.size());
  for (std::size_t i = 0; i < message.size(); ++i) {
    const bool digit = message[i] >= '0' && message[i] <= '9';
    if (!digit) {
      kind += message[i];
    } else if (i == 0 || message[i - 1] < '0' || message[i - 1] > '9') {
      kind += '#';
    }
  }
  return kind;
}

}  // namespace

ContactFileKind DetectContactFile(std::string_view bytes) {
  if (LooksLikeVCard(bytes)) return ContactFileKind::VCard;
  if (LooksLikeOtherContentLines(bytes)) return ContactFileKind::Calendar;
  const std::string_view head = bytes.substr(0, kProbeBytes);
  const bool utf16 =
      (head.size() >= 2 && (head.substr(0, 2) == "\xFF\xFE" || head.substr(0, 2) == "\xFE\xFF")) ||
      GuessUtf16(head) != Utf16Order::None;
  // UTF-16 is looked at as the text it makes: its NULs are no sign of a binary file.
  const std::string decoded = utf16 ? DecodeFileText(head).text : std::string();
  for (char c : utf16 ? std::string_view(decoded) : head) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 && b != '\t' && b != '\r' && b != '\n' && b != '\f')
      return ContactFileKind::Unknown;
  }
  return ContactFileKind::Csv;
}

ContactFileRead ReadContactsFrom(const std::string& path, const ContactLimits& limits,
                                 const ReadProgress& progress) {
  ContactFileRead out;
  ContactFileBytes read = ReadContactFile(path, limits.maxFileBytes);
  if (!read.error.empty()) {
    out.error = std::move(read.error);
    return out;
  }
  out.kind = DetectContactFile(read.bytes);
  if (out.kind == ContactFileKind::VCard) {
    out.contacts = ReadVCardContacts(read.bytes, limits, progress);
    out.stopped = out.contacts.error == kReadStopped;
  } else if (out.kind == ContactFileKind::Csv) {
    out.table = ReadCsv(read.bytes, limits, progress);
    out.stopped = out.table.error == kReadStopped;
  }
  return out;
}

std::vector<std::string> FoldRepeatedMessages(const std::vector<std::string>& messages) {
  std::vector<std::string> out;
  std::vector<std::size_t> counts;
  std::unordered_map<std::string, std::size_t> firstOfKind;  // kind -> its place in out
  for (const std::string& m : messages) {
    const auto [it, added] = firstOfKind.try_emplace(MessageKind(m), out.size());
    if (added) {
      out.push_back(m);
      counts.push_back(1);
    } else {
      ++counts[it->second];
    }
  }
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (counts[i] > 1) out[i] += " (and " + std::to_string(counts[i] - 1) + " more like it)";
  }
  return out;
}

std::string RevisionStamp(std::time_t at) {
  std::tm utc{};
  gmtime_r(&at, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return text;
}

int WriteVCardFile(ClientStore& store, const std::vector<int>& recNums, VCardVersion version,
                   const std::string& path, int& written, StoreResult& read) {
  written = 0;
  read = {};
  std::string text;
  ClientRecord rec;
  ClientCard card;
  CardStore cards(store);
  // Every card gets a UID, kept from then on, so that a second export names the same clients
  // the same way. A file that cannot keep them (read-only) still gets UIDs for this export.
  std::vector<std::string> uids;
  if (cards.Ready() && !cards.EnsureUids(recNums, uids).ok()) uids.clear();
  const std::string rev = RevisionStamp(std::time(nullptr));
  for (std::size_t i = 0; i < recNums.size(); ++i) {
    const int recNum = recNums[i];
    StoreResult one = store.ReadClient(recNum, rec);
    if (one.code == SQLITE_NOTFOUND) continue;  // gone since the list was filled
    if (!one.ok()) {
      // A file without some of the clients would look complete: nothing is written.
      read = std::move(one);
      return 0;
    }
    if (cards.Ready()) one = cards.Load(recNum, card);
    if (!one.ok()) {
      read = std::move(one);
      return 0;
    }
    if (card.uid.empty()) card.uid = i < uids.size() ? uids[i] : NewUid();
    text += WriteVCard(rec, version, card, rev);
    ++written;
  }
  const int err = WriteFileAtomically(path, text);
  if (err != 0) written = 0;
  return err;
}

}  // namespace vt
