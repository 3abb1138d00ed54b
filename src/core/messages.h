#pragma once
// How plain logic shows questions and notices without knowing the GUI.
// The shell implements it with the markup message box and the toolkit's plain box;
// tests implement it with a recorder that answers from a script.
#include <string>
#include <string_view>

namespace vt {

struct MarkupArgs {
  std::string parent;  // FormName of the owner; "" for none
  std::string title, message, detail, checkText, buttons, picture;
  int preset = 1;
  std::string style = "C";
};

// Outside text (a client's name, a file name, a path) quoted in a markup box argument shows
// whole, on one line and as written: its "{" would start the code block and its "|" a new
// line, so they travel as two private-use characters that the box's layout turns back into
// "{" and "|". A line break (CR LF counts as one) or another control character shows as a
// space, so nothing of the text or after it is pushed out of sight. Text with right-to-left
// letters or direction controls is isolated (U+2068 ... U+2069) with its embeddings and
// overrides left out: it cannot reorder the words around it, and its own characters show in
// their order.
inline constexpr std::string_view kMarkupBraceStandIn = "\xEE\x81\xBB";     // U+E07B
inline constexpr std::string_view kMarkupBarStandIn = "\xEE\x81\xBC";       // U+E07C
inline constexpr std::string_view kFirstStrongIsolate = "\xE2\x81\xA8";     // U+2068
inline constexpr std::string_view kPopDirectionalIsolate = "\xE2\x81\xA9";  // U+2069
std::string MarkupLiteral(std::string_view text);

class Messages {
 public:
  virtual ~Messages() = default;
  // The markup message box; returns the button number, 99 for Escape/close (negated when checked).
  virtual int MarkupMsgBox(const MarkupArgs& args) = 0;
  // The toolkit's plain box with an "OK" button.
  virtual void PlainBox(const std::string& text, const std::string& title) = 0;
  // The FormName of the form in front, for callers that pass "the current form".
  virtual std::string CurrentForm() const { return ""; }
};

// The "Warning!" question before an existing file at path is replaced; true only for "&Yes".
bool ConfirmOverwrite(Messages& messages, const std::string& path);

}  // namespace vt
