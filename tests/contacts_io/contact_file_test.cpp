/*
 * Calls two import helpers directly on strings: DetectContactFile sorts raw bytes into a vCard, a
 * calendar, a CSV or an unknown kind, and FoldRepeatedMessages merges problem messages that differ
 * only in their numbers.
 */
#include "contacts_io/contact_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vt {
namespace {

TEST(ContactFile, KindsOfFiles) {
  struct Case {
    const char* what;
    std::string bytes;
    ContactFileKind kind;
  };
  // Both cases with a NUL at every other byte differ only in the other bytes, so that pattern
  // alone cannot decide the kind.
  const std::vector<Case> cases = {
      {"a card", "\r\nBEGIN:VCARD\r\nFN:A\r\nEND:VCARD\r\n", ContactFileKind::VCard},
      {"a calendar", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nEND:VCALENDAR\r\n",
       ContactFileKind::Calendar},
      {"a calendar with a byte-order mark, in lower case", "\xEF\xBB\xBF begin:vcalendar\n",
       ContactFileKind::Calendar},
      {"a note", "BEGIN:VNOTE\r\nBODY:x\r\nEND:VNOTE\r\n", ContactFileKind::Calendar},
      {"a CSV", "Name,Phone\r\nAcme,1\r\n", ContactFileKind::Csv},
      {"a UTF-16 CSV without a byte-order mark", std::string("N\0,\0P\0\n\0", 8),
       ContactFileKind::Csv},
      {"a picture", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), ContactFileKind::Unknown},
      {"binary data with NULs in every other place", std::string("\x01\0\x02\0\x03\0\x04\0", 8),
       ContactFileKind::Unknown},
  };
  for (const Case& c : cases) EXPECT_EQ(DetectContactFile(c.bytes), c.kind) << c.what;
}

TEST(ContactFile, RepeatedMessagesAreFoldedWithTheirCount) {
  const std::vector<std::string> messages = {
      "Card 1 (line 1): Line 4 is not a property and was left out.",
      "Card 2 (line 9) has no name (no ORG, FN or N); it was not imported.",
      "Card 3 (line 17): Line 20 is not a property and was left out.",
      "Card 12 (line 140): Line 145 is not a property and was left out.",
      "Card 4 (line 30): The NOTE value at line 33 was not valid UTF-8 and was read as "
      "Windows-1252.",
      "Card 5 (line 40): The FN value at line 41 was not valid UTF-8 and was read as "
      "Windows-1252.",
  };
  // Three messages differ only in their card and line numbers, so they fold into the first with a
  // count of 2, kept in its place; the UTF-8 ones name NOTE and FN, so they stay apart.
  EXPECT_EQ(FoldRepeatedMessages(messages),
            (std::vector<std::string>{
                "Card 1 (line 1): Line 4 is not a property and was left out. (and 2 more like it)",
                messages[1], messages[4], messages[5]}));
  // An empty list folds to an empty one.
  EXPECT_TRUE(FoldRepeatedMessages({}).empty());
}

}  // namespace
}  // namespace vt
