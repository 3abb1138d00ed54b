#include "mail/valid_email.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

// The whole text must be: letters, digits, ".", "_" or "-"; "@"; more of the same; "."; and
// two or three letters, in either case. A shape that only covers the end of the text does
// not count.
TEST(ValidEmail, Table) {
  struct Case {
    const char* text;
    int valid;
  };
  const Case cases[] = {
      {"john.doe@example.com", 1},
      {"JOHN_DOE-1@EXAMPLE.CO", 1},
      {"a@b.cd", 1},
      {"a.b@c.d.com", 1},
      {"a@b..com", 1},
      {"a@b.c", 0},                 // ending of one letter
      {"a@b.info", 0},              // ending of four letters
      {"a@b.c0m", 0},               // ending must be letters
      {"a@bcom", 0},                // no "." after the "@" part
      {"a@.com", 0},                // nothing between "@" and "."
      {"@b.com", 0},                // nothing before the "@"
      {"john doe@example.com", 0},  // a blank: the match would start after it
      {"john+x@example.com", 0},
      {" a@b.com", 0},
      {"a@b.com ", 0},
      {"a@b@c.com", 0},
      {"", 0},
      {"a@b.com\n", 0},
      {"j\xC3\xB6rg@example.com", 0},  // letters are ASCII letters only
      {"a@b.c.d", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ValidEmail(c.text), c.valid) << c.text;
  }
}

}  // namespace
}  // namespace vt
