#pragma once
// The help file and its topics: the table of help context numbers the screens use, and the
// reader of the program's own help file, Help/VT3Help.html.
//
// The help file is ordinary HTML. Each topic is one section element that is not nested in
// another:
//
//   <section id="print" data-context="390" data-title="Print Clients"
//            data-group="Printing" data-keywords="print; preview; report styles">
//     ... the topic's HTML ...
//   </section>
//
//   id             the topic's name; links between topics are written href="#print"
//   data-context   the help context number(s) the topic answers, blank or comma separated
//   data-title     the title shown in the contents and the index (default: the text of the
//                  topic's first h1, else its id)
//   data-group     the book of the contents the topic belongs to (none: a top-level topic)
//   data-keywords  index entries, separated by ";"
//
// The first <style> element of the file is the style sheet of every topic and the text of
// <title> the title of the help window. Nothing here knows of Qt.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

// The help context numbers: the screen in front keeps one current, and F1 opens its topic.
namespace help_context {
constexpr int kMainWindow = 100;
constexpr int kContactExisting = 140;
constexpr int kContactNew = 290;
constexpr int kBackup = 300;
constexpr int kRestore = 440;
constexpr int kPrint = 390;
constexpr int kOptionsPreferences = 400;
constexpr int kOptionsBackups = 310;
constexpr int kOptionsUser = 490;
constexpr int kOptionsPrintStyle = 420;
constexpr int kScan = 450;
constexpr int kScanResults = 470;
constexpr int kImportIntro = 380;
constexpr int kImportFile = 240;
constexpr int kImportRun = 250;
constexpr int kExportTemplate = 170;
constexpr int kExportFields = 180;
constexpr int kExportRename = 190;
constexpr int kExportTarget = 200;
constexpr int kOptionsCalendar = 510;
constexpr int kCalendarExport = 520;
constexpr int kLogContact = 530;  // the log dialog; its topic is the history of contacts
constexpr int kContactImportFile = 540;
constexpr int kContactImportColumns = 550;
constexpr int kContactImportPreview = 560;
constexpr int kContactImportRun = 570;
constexpr int kVCardExport = 580;
constexpr int kTrash = 590;  // the deleted clients window; its topic is also Undo Delete
constexpr int kAgenda = 600;
constexpr int kPeople = 620;  // the people page and the person dialog; its topic has the tags
constexpr int kSync = 630;
}  // namespace help_context

struct HelpContextInfo {
  int context;
  std::string_view screen;  // the screen (and page) that uses the number
};
// Every context number the program uses, in the order of the screens.
std::span<const HelpContextInfo> HelpContexts();
// The screen that uses a context number, "" for a number no screen uses.
std::string_view HelpContextScreen(int context);

struct HelpTopic {
  std::string id;
  std::string title;
  std::string group;                  // the contents book, "" for a top-level topic
  std::vector<int> contexts;          // the context numbers this topic answers
  std::vector<std::string> keywords;  // index entries as written
  std::string html;                   // the section's content
  std::string text;                   // the same as plain text (title first), for searching
};

struct HelpIndexEntry {
  std::string term;                 // as first written in the file
  std::vector<std::size_t> topics;  // positions in Topics(), in file order, no repeats
};

// One line of the table of contents: a book (topic is npos) or a topic.
struct HelpContentsItem {
  std::string title;
  std::size_t topic;  // position in Topics(), or npos for a book
  std::vector<HelpContentsItem> children;
};

class HelpFile {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  // Reads a help file's text. Never fails: text without sections gives a file without topics.
  static HelpFile Parse(std::string_view html);

  const std::string& Title() const { return title_; }
  const std::string& StyleSheet() const { return style_; }
  const std::vector<HelpTopic>& Topics() const { return topics_; }
  // Index entries sorted without regard to case.
  const std::vector<HelpIndexEntry>& Index() const { return index_; }
  // Books in the order their first topic appears, topics in file order.
  std::vector<HelpContentsItem> Contents() const;

  // Position of the (first) topic with that context number or id; npos when there is none.
  std::size_t FindContext(int context) const;
  std::size_t FindId(std::string_view id) const;

  // Positions in Index() of the entries whose term holds the typed text. Letters are
  // compared without regard to case, and blanks and punctuation are ignored on both sides,
  // so "followup", "Follow up" and "follow-up" find the same entries. Empty text: all.
  std::vector<std::size_t> FilterIndex(std::string_view typed) const;
  // Among FilterIndex's result, the first entry whose term begins with the typed text, else
  // the first entry; npos when the list is empty.
  std::size_t BestIndexMatch(const std::vector<std::size_t>& entries, std::string_view typed) const;

  // Topics holding every word of the query (compared as FilterIndex does), those with a
  // word in their title first, then in file order.
  std::vector<std::size_t> Search(std::string_view query) const;

 private:
  std::string title_;
  std::string style_;
  std::vector<HelpTopic> topics_;
  std::vector<HelpIndexEntry> index_;
};

struct HelpLoad {
  bool ok = false;
  std::string error;  // why the file could not be read, when !ok
  HelpFile file;
};
// Reads and parses the help file at path.
HelpLoad LoadHelpFile(const std::string& path);

// Helpers of the reader, public for their tests.
namespace help_text {
// Replaces character references (&amp;, &#8212;, &#x2014;, &nbsp; and a few named ones) by
// their UTF-8 characters; unknown references stay as written.
std::string DecodeEntities(std::string_view s);
// The text of an HTML piece: tags dropped, references decoded, runs of white space made one
// blank, block ends made a blank.
std::string PlainText(std::string_view html);
// Lower-case ASCII letters and digits, and every byte of a non-ASCII character; the rest
// (blanks, hyphens, punctuation) is left out.
std::string Fold(std::string_view s);
// Escapes &, <, > and " for HTML text.
std::string Escape(std::string_view s);
}  // namespace help_text

}  // namespace vt
