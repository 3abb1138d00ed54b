#include "mail/valid_email.h"

#include <gtest/gtest.h>

#include <regex>

namespace vt {
namespace {

// The address test, stated as the pattern it is defined by: a search from the first character,
// letters without regard to case, counted only when the match covers the whole text.
int ByPattern(const std::string& text) {
  static const std::regex re("([a-z\\._\\-0-9]+)(@[a-z\\._\\-0-9]+)(\\.)([a-z][a-z][a-z]?)$",
                             std::regex::icase | std::regex::ECMAScript);
  std::smatch m;
  if (!std::regex_search(text, m, re)) return 0;
  if (m.position(0) == 0) return 1;
  if (static_cast<size_t>(m.length(0)) == text.size()) return 1;
  return 0;
}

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
      {"a@b.c", 0},            // ending of one letter
      {"a@b.info", 0},         // ending of four letters
      {"a@b.c0m", 0},          // ending must be letters
      {"a@bcom", 0},           // no "." after the "@" part
      {"a@.com", 0},           // nothing between "@" and "."
      {"@b.com", 0},           // nothing before the "@"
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
    EXPECT_EQ(ByPattern(c.text), c.valid) << "pattern disagrees on " << c.text;
  }
}

}  // namespace
}  // namespace vt
