/*
 * Table-driven checks of two address checkers that must agree. EmailProblem returns empty text for
 * a usable address, or else a reason. ValidEmail returns 1 or 0. A second test probes the length
 * limits at and just past each boundary.
 */
#include "mail/valid_email.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

// Addresses in the plain form mail takes in practice are usable; anything else is refused with
// the reason (checked by a telling part of it).
TEST(ValidEmail, Table) {
  struct Case {
    const char* text;
    // An empty problem means usable, so the loop tests for its first character being the
    // terminator.
    const char* problem;  // "" when usable, else a part of the reason
  };
  const Case cases[] = {
      {"john.doe@example.com", ""},
      {"JOHN_DOE-1@EXAMPLE.CO", ""},
      {"a@b.cd", ""},
      {"a.b@c.d.com", ""},
      {"ann+sales@example.co.uk", ""},
      {"soren@example-nordic.info", ""},
      {"o'brien@mail.example.museum", ""},
      {"x{y}|z~!#$%&*/=?^`@a1.b-2.example.org", ""},
      {"", "No e-mail address"},
      {"bob at beta", "no \"@\""},
      {"a@b@c.com", "more than one \"@\""},
      {"@b.com", "Nothing comes before"},
      {"a@", "Nothing comes after"},
      {"john doe@example.com", "before the \"@\" holds a blank"},
      {" a@b.com", "holds a blank"},
      {"a@b.com ", "domain after the \"@\" holds a blank"},
      {"a@b.com\n", "a control character"},
      {"j\xC3\xB6rg@example.com", "a non-ASCII character"},
      {"\"john\"@example.com", "holds \"\"\""},
      {".a@b.com", "A dot cannot start"},
      {"a..b@b.com", "nor follow another dot"},
      {"a@bcom", "needs a dot"},
      {"a@.com", "empty part"},
      {"a@b..com", "empty part"},
      {"a@b.com.", "empty part"},
      {"a@-b.com", "hyphen"},
      {"a@b-.com", "hyphen"},
      {"a@b_c.com", "holds \"_\""},
      {"a@[1.2.3.4]", "holds \"[\""},
      {"a@b.c", "two or more letters"},
      {"a@b.c0m", "two or more letters"},
      {"a@1.2.3.4", "two or more letters"},
      {"a@b.c.d", "two or more letters"},
  };
  for (const Case& c : cases) {
    const std::string problem = EmailProblem(c.text);
    // ValidEmail must say 1 exactly when EmailProblem finds nothing.
    EXPECT_EQ(ValidEmail(c.text), *c.problem == '\0' ? 1 : 0) << c.text;
    if (*c.problem == '\0') {
      EXPECT_EQ(problem, "") << c.text;
    } else {
      // Reasons are matched by a telling part, so their wording around it may change; the failure
      // message prints the full reason.
      EXPECT_NE(problem.find(c.problem), std::string::npos) << c.text << ": " << problem;
    }
  }
}

TEST(ValidEmail, Lengths) {
  const std::string name64(64, 'n');
  const std::string part63(63, 'd');
  // A 64-character name before "@" is accepted; 65 is refused with a reason naming 64.
  EXPECT_EQ(EmailProblem(name64 + "@example.com"), "");
  EXPECT_NE(EmailProblem(name64 + "n@example.com").find("64"), std::string::npos);
  // A 63-character domain label is accepted; 64 is refused with a reason naming 63.
  EXPECT_EQ(EmailProblem("a@" + part63 + ".com"), "");
  EXPECT_NE(EmailProblem("a@" + part63 + "d.com").find("63"), std::string::npos);
  const std::string longDomain = part63 + "." + part63 + "." + part63 + "." + part63 + ".com";
  // Four 63-character labels, three dots and ".com" make 259 characters. Each label is within its
  // limit, so only the total-length rule, naming 254, can refuse it.
  EXPECT_NE(EmailProblem("a@" + longDomain).find("254"), std::string::npos);
}

}  // namespace
}  // namespace vt
