#pragma once
// The markup of the message box and the dialog's layout, as plain logic.
//
// A text argument may end in a code block: everything after its first "{". The visible text
// is what comes before, trimmed. The block is split at ","; each trimmed piece is a code
// letter (upper-cased) followed by a number (its leading numeric part; anything else reads 0).
// "|" separates lines in texts and entries in the button markup; a button entry starting
// with "*{" sets the defaults of the buttons after it. Malformed markup never fails: unknown
// letters are ignored, non-numbers read 0, entries past the tenth position are ignored.
//
// All sizes are in character cells. The layout measures texts through a callback, so it
// runs the same against the real toolkit and against a test's fixed metrics.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/messages.h"

namespace vt {

namespace msgbox {
constexpr int kPicture = 4;
constexpr int kMessage = 5;
constexpr int kDetail = 6;
constexpr int kCheckBox = 10;
constexpr int kButtonBase = 10;  // button k has the id kButtonBase + k
constexpr int kMaxEntries = 10;  // positions of the button markup that are looked at
constexpr int kFaceColor = 750;  // the button face, redefined each time a box opens
constexpr int kEscape = 99;      // Escape or the close box
constexpr int kOpen = 1000;      // the result while the box is open and nothing is chosen
constexpr double kButtonWidth = 8.0;
constexpr double kButtonHeight = 1.5;
}  // namespace msgbox

// A text with its code block taken apart.
struct CodedText {
  std::string text;                                 // visible text, trimmed
  std::vector<std::pair<char, std::string>> codes;  // letter (upper case), value text; in order

  bool Has(char letter) const;
  double Number(char letter, double otherwise) const;  // the last occurrence wins
  int Integer(char letter, int otherwise) const;
};
CodedText ParseCoded(std::string_view s);

// The text a MarkupLiteral piece stands for (done by the layout on every text it shows).
std::string UnescapeMarkup(std::string_view text);

enum class MsgButtonKind : char {
  Standard = 'G',  // drawn by the system
  Flat = 'C',      // owner-drawn flat colour button
  Raised = '3',
  Rounded = 'R',
  Elliptic = 'E'
};

struct MsgButton {
  std::string caption;
  double width = msgbox::kButtonWidth;
  double height = msgbox::kButtonHeight;
  int font = 0;
  int back = msgbox::kFaceColor;
  int text = 0;
  MsgButtonKind kind = MsgButtonKind::Flat;
  bool operator==(const MsgButton&) const = default;
};
// The buttons of a button markup, in order (default and empty entries produce none).
std::vector<MsgButton> ParseButtons(std::string_view markup);

struct MsgStyle {
  bool centre = false;       // c
  bool right = false;        // j
  bool sameWidth = false;    // w
  bool large = false;        // l
  std::string pictureFlags;  // "F", "R", "S" in this order, for f, r, s
};
MsgStyle ParseStyle(std::string_view style);

// Wraps every "|"-separated line of text at wrapWidth; each produced line ends in "|".
std::string WrapText(std::string_view text, double wrapWidth,
                     const std::function<double(const std::string&)>& width);

struct MsgMeasure {
  std::function<double(int font, const std::string& text)> width;
  std::function<double(int font, const std::string& text)> height;
  // Size of a picture in cells (0 x 0 when it cannot be read); may be empty.
  std::function<std::pair<double, double>(const std::string& picture)> picture;
};

struct MsgRect {
  double col = 0, row = 0, width = 0, height = 0;
  bool operator==(const MsgRect&) const = default;
};

struct MsgText {
  bool present = false;
  MsgRect rect;
  std::vector<std::string> lines;
  int font = 0;
  int textColor = 0;
  int backColor = msgbox::kFaceColor;
  bool centred = false;
  std::string Joined(const char* separator = "\n") const;
};

struct MsgPlacedButton {
  int id = 0;
  MsgButton button;
  MsgRect rect;
};

struct MsgLayout {
  std::string caption;
  int formBack = -1;  // -1: the default dialog colour (no B code in the title)
  double width = 0, height = 0;
  double marginX = 0, marginY = 0;
  double contentWidth = 0;
  bool hasPicture = false;
  MsgRect pictureRect;
  std::string picture;
  std::string pictureFlags;
  MsgText message;  // id 5
  MsgText detail;   // id 6
  MsgText check;    // id 10 (a check box; centred is unused)
  bool checked = false;
  std::vector<MsgPlacedButton> buttons;  // ids 11 ... 20
};

// The design of the dialog from the (trimmed) arguments.
MsgLayout LayoutMsgBox(const MarkupArgs& args, const MsgMeasure& measure);

// The arguments with blanks trimmed, as the box keeps them.
MarkupArgs TrimmedArgs(const MarkupArgs& args);

}  // namespace vt
