/*
 * Reads the program's HTML help file into topics with a small hand-written scanner, and answers
 * the contents, index, search and context lookups the help window needs. Parse finds each section
 * tag with NextTag, which skips comments and quoted '>' characters, reads its attributes, and
 * builds a topic whose plain text comes from PlainText and DecodeEntities. It then merges the
 * topics' keywords into one index, regardless of case, sorted the same way. FilterIndex,
 * BestIndexMatch and Search compare text through Fold, so case, blanks and punctuation never
 * count. LoadHelpFile reads a file up to a size limit and hands the whole text to Parse.
 */
#include "core/help_topics.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <utility>

#include "core/text_util.h"

namespace vt {

namespace {

// The declared size of 31 matches the entries listed, and HelpContexts returns them in this order.
constexpr std::array<HelpContextInfo, 31> kContexts = {{
    {help_context::kMainWindow, "Main window"},
    {help_context::kContactExisting, "Contact Information, existing client"},
    {help_context::kContactNew, "Contact Information, new client"},
    {help_context::kBackup, "Backup Client List"},
    {help_context::kRestore, "Restore Client List"},
    {help_context::kPrint, "Print Clients"},
    {help_context::kOptionsPreferences, "Ventaro Options, Preferences"},
    {help_context::kOptionsBackups, "Ventaro Options, Backups"},
    {help_context::kOptionsUser, "Ventaro Options, User"},
    {help_context::kOptionsPrintStyle, "Ventaro Options, Print Style"},
    {help_context::kScan, "Scan for Follow-ups"},
    {help_context::kScanResults, "Scan Results"},
    {help_context::kImportIntro, "Import Clients, page 1"},
    {help_context::kImportFile, "Import Clients, page 2"},
    {help_context::kImportRun, "Import Clients, page 3"},
    {help_context::kExportTemplate, "Ventaro Export Wizard, page 1"},
    {help_context::kExportFields, "Ventaro Export Wizard, page 2"},
    {help_context::kExportRename, "Ventaro Export Wizard, page 3"},
    {help_context::kExportTarget, "Ventaro Export Wizard, page 4"},
    {help_context::kOptionsCalendar, "Ventaro Options, Calendar"},
    {help_context::kCalendarExport, "Export Follow-ups to Calendar"},
    {help_context::kLogContact, "Log a Contact"},
    {help_context::kContactImportFile, "Import Contacts, file"},
    {help_context::kContactImportColumns, "Import Contacts, columns"},
    {help_context::kContactImportPreview, "Import Contacts, preview"},
    {help_context::kContactImportRun, "Import Contacts, import"},
    {help_context::kVCardExport, "Export Contacts to vCard"},
    {help_context::kTrash, "Deleted Clients"},
    {help_context::kPeople, "People and Tags"},
    {help_context::kSync, "Sync"},
    {help_context::kAgenda, "Agenda"},
}};

// The help file is our own and small; anything far larger is not a help file.
constexpr std::uintmax_t kMaxHelpFileBytes = 32u * 1024u * 1024u;

// Only ASCII letters change; the bytes of UTF-8 characters pass through untouched.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

bool StartsWithNoCase(std::string_view s, std::size_t pos, std::string_view prefix) {
  // The pos > size test comes first so that size - pos cannot wrap around.
  if (pos > s.size() || s.size() - pos < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (LowerAscii(s[pos + i]) != LowerAscii(prefix[i])) return false;
  return true;
}

std::size_t FindNoCase(std::string_view s, std::string_view what, std::size_t from) {
  // Tries every start position, so the cost is the text length times the length of what.
  for (std::size_t i = from; i < s.size(); ++i)
    if (StartsWithNoCase(s, i, what)) return i;
  return std::string_view::npos;
}

std::string TrimBlanks(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsSpace(s[b])) ++b;
  while (e > b && IsSpace(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

// The tag at pos (which holds '<'): where it ends (one past '>'), quotes respected.
std::size_t TagEnd(std::string_view s, std::size_t pos) {
  // A '>' inside a quoted attribute value does not end the tag: in <a title="x>y">, the tag ends
  // after the last '>'. A tag left unterminated runs to the end of s.
  char quote = 0;
  for (std::size_t i = pos + 1; i < s.size(); ++i) {
    const char c = s[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i + 1;
    }
  }
  return s.size();
}

// Where the markup item at pos ('<') ends: a comment runs to "-->", a tag to its '>'.
std::size_t ItemEnd(std::string_view s, std::size_t pos) {
  // A comment left unclosed swallows the rest of the text.
  if (s.compare(pos, 4, "<!--") == 0) {
    const std::size_t e = s.find("-->", pos + 4);
    return e == std::string_view::npos ? s.size() : e + 3;
  }
  return TagEnd(s, pos);
}

// true when the tag at pos is <name ...> or </name ...> (closing when closing is set).
bool IsTag(std::string_view s, std::size_t pos, std::string_view name, bool closing) {
  std::size_t p = pos + 1;
  if (closing) {
    if (p >= s.size() || s[p] != '/') return false;
    ++p;
  }
  if (!StartsWithNoCase(s, p, name)) return false;
  p += name.size();
  // The name must be followed by a blank, '>', '/' or the end, so looking for "b" does not match
  // <body>.
  return p >= s.size() || IsSpace(s[p]) || s[p] == '>' || s[p] == '/';
}

// The next tag named name at or after from, comments skipped; npos when there is none.
std::size_t NextTag(std::string_view s, std::size_t from, std::string_view name, bool closing) {
  std::size_t pos = s.find('<', from);
  while (pos != std::string_view::npos) {
    if (IsTag(s, pos, name, closing)) return pos;
    // A '<' that is not the wanted tag makes the search resume after that whole item, so tags
    // inside comments and a '<' inside a quoted value are never taken for tags.
    pos = s.find('<', ItemEnd(s, pos));
  }
  return std::string_view::npos;
}

// The text between <name ...> and </name>, "" when there is no such element.
std::string ElementText(std::string_view s, std::string_view name) {
  const std::size_t open = NextTag(s, 0, name, false);
  if (open == std::string_view::npos) return "";
  const std::size_t start = TagEnd(s, open);
  // The close is a plain case-insensitive search for "</name", so the first such text after the
  // opening tag ends the element; with no close, the rest of s is taken.
  std::size_t close = FindNoCase(s, std::string("</") + std::string(name), start);
  if (close == std::string_view::npos) close = s.size();
  return std::string(s.substr(start, close - start));
}

// The attributes of the tag [pos, end): names in lower case, values decoded.
std::map<std::string, std::string> Attributes(std::string_view s, std::size_t pos,
                                              std::size_t end) {
  std::map<std::string, std::string> attrs;
  std::size_t p = pos + 1;
  while (p < end && !IsSpace(s[p]) && s[p] != '>') ++p;  // the tag name
  while (p < end) {
    while (p < end && (IsSpace(s[p]) || s[p] == '/')) ++p;
    if (p >= end || s[p] == '>') break;
    const std::size_t nameStart = p;
    while (p < end && !IsSpace(s[p]) && s[p] != '=' && s[p] != '>') ++p;
    std::string name = Lower(s.substr(nameStart, p - nameStart));
    while (p < end && IsSpace(s[p])) ++p;
    std::string value;
    // An attribute written without '=' gets an empty value.
    if (p < end && s[p] == '=') {
      ++p;
      while (p < end && IsSpace(s[p])) ++p;
      if (p < end && (s[p] == '"' || s[p] == '\'')) {
        const char quote = s[p++];
        const std::size_t vs = p;
        while (p < end && s[p] != quote) ++p;
        value = std::string(s.substr(vs, p - vs));
        // Steps past the closing quote when there is one; an unclosed quote runs to the end of the
        // tag.
        if (p < end) ++p;
      } else {
        const std::size_t vs = p;
        while (p < end && !IsSpace(s[p]) && s[p] != '>') ++p;
        value = std::string(s.substr(vs, p - vs));
      }
    }
    // When a name repeats, the first one wins: <section id="a" ID="b"> gives id "a".
    if (!name.empty() && !attrs.count(name)) attrs[name] = help_text::DecodeEntities(value);
  }
  return attrs;
}

// Words are split at blanks, commas and semicolons. Words that are not all digits, or are longer
// than nine digits, are skipped, so stoi never overflows. Zero and repeats are dropped: "390, 400
// x 390" gives 390 and 400.
std::vector<int> ContextNumbers(std::string_view s) {
  std::vector<int> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (IsSpace(s[i]) || s[i] == ',' || s[i] == ';')) ++i;
    const std::size_t start = i;
    while (i < s.size() && !IsSpace(s[i]) && s[i] != ',' && s[i] != ';') ++i;
    const std::string_view word = s.substr(start, i - start);
    // After the separators are skipped, an empty word can only occur at the end of s.
    if (word.empty() || word.size() > 9) continue;
    if (!std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    const int n = std::stoi(std::string(word));
    if (n > 0 && std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
  }
  return out;
}

std::vector<std::string> Keywords(std::string_view s) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // The <= lets the piece after the last ';' be read; the last piece sets start to one past the
  // end, which stops the loop. "print;  preview ;;report  styles" gives "print", "preview" and
  // "report styles".
  while (start <= s.size()) {
    std::size_t end = s.find(';', start);
    if (end == std::string_view::npos) end = s.size();
    std::string word = TrimBlanks(s.substr(start, end - start));
    // Runs of blanks inside a keyword count as one.
    std::string tidy;
    for (char c : word) {
      if (IsSpace(c)) {
        if (!tidy.empty() && tidy.back() != ' ') tidy += ' ';
      } else {
        tidy += c;
      }
    }
    if (!tidy.empty()) out.push_back(std::move(tidy));
    start = end + 1;
  }
  return out;
}

// Inline tags add no blank in PlainText, so "Fo<b>o</b>" stays "Foo". Every other tag, comments
// included, becomes a blank.
bool IsInlineTag(std::string_view name) {
  static constexpr std::array<std::string_view, 18> kInline = {
      "a",     "b",   "i",   "u",    "em",  "strong", "span", "code", "kbd",
      "small", "sub", "sup", "font", "big", "tt",     "var",  "samp", "abbr"};
  const std::string lower = Lower(name);
  return std::find(kInline.begin(), kInline.end(), lower) != kInline.end();
}

struct NamedEntity {
  std::string_view name;
  std::uint32_t cp;
};
// Names are matched case-sensitively and exactly, so "&AMP;" is left as written.
constexpr std::array<NamedEntity, 22> kEntities = {{
    {"amp", '&'},      {"lt", '<'},       {"gt", '>'},       {"quot", '"'},      {"apos", '\''},
    {"nbsp", 0xA0},    {"mdash", 0x2014}, {"ndash", 0x2013}, {"hellip", 0x2026}, {"rsquo", 0x2019},
    {"lsquo", 0x2018}, {"rdquo", 0x201D}, {"ldquo", 0x201C}, {"copy", 0xA9},     {"reg", 0xAE},
    {"trade", 0x2122}, {"times", 0xD7},   {"deg", 0xB0},     {"bull", 0x2022},   {"rarr", 0x2192},
    {"larr", 0x2190},  {"middot", 0xB7},
}};

}  // namespace

// ============================================================================ text helpers

namespace help_text {

std::string DecodeEntities(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] != '&') {
      out += s[i++];
      continue;
    }
    const std::size_t semi = s.find(';', i + 1);
    // The ';' must be within 12 bytes of the '&'. Otherwise the '&' is copied as text, and so is
    // everything after it.
    if (semi == std::string_view::npos || semi - i > 12) {
      out += s[i++];
      continue;
    }
    const std::string_view ref = s.substr(i + 1, semi - i - 1);
    bool decoded = false;
    if (ref.size() >= 2 && ref[0] == '#') {
      const bool hex = ref[1] == 'x' || ref[1] == 'X';
      const std::string_view digits = ref.substr(hex ? 2 : 1);
      std::uint32_t cp = 0;
      // At most eight digits, so even eight hex digits still fit in a uint32_t without wrapping.
      bool valid = !digits.empty() && digits.size() <= 8;
      for (char c : digits) {
        int d = -1;
        if (c >= '0' && c <= '9')
          d = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
          d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
          d = c - 'A' + 10;
        if (d < 0) {
          valid = false;
          break;
        }
        cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
      }
      // Zero, values past 0x10FFFF and UTF-16 surrogate values are not characters; such a
      // reference stays as written. "&#x2014;" gives 0x2014.
      if (valid && cp != 0 && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF)) {
        AppendUtf8(out, cp);
        decoded = true;
      }
    } else {
      for (const NamedEntity& e : kEntities) {
        if (e.name == ref) {
          AppendUtf8(out, e.cp);
          decoded = true;
          break;
        }
      }
    }
    if (decoded) {
      i = semi + 1;
    } else {
      // Only the '&' is consumed, so the rest of an unknown reference such as "&foo;" is copied
      // unchanged.
      out += s[i++];
    }
  }
  return out;
}

// Runs in two passes: tags are removed first, then references are decoded. Because of that order,
// "&lt;b&gt;" becomes the text "<b>" and is not taken for a tag.
std::string PlainText(std::string_view html) {
  std::string raw;
  raw.reserve(html.size());
  std::size_t i = 0;
  while (i < html.size()) {
    if (html[i] != '<') {
      raw += html[i++];
      continue;
    }
    const std::size_t end = ItemEnd(html, i);
    std::size_t n = i + 1;
    // The slash of a closing tag is skipped, so "</p>" gives the name "p".
    if (n < html.size() && html[n] == '/') ++n;
    std::size_t ne = n;
    while (ne < end && !IsSpace(html[ne]) && html[ne] != '>' && html[ne] != '/') ++ne;
    const std::string_view name = html.substr(n, ne - n);
    if (!IsInlineTag(name)) raw += ' ';
    i = end;
  }
  const std::string decoded = DecodeEntities(raw);
  std::string out;
  out.reserve(decoded.size());
  for (std::size_t k = 0; k < decoded.size(); ++k) {
    const char c = decoded[k];
    bool blank = IsSpace(c);
    std::size_t skip = 0;
    // A no-break space is the UTF-8 pair C2 A0 and counts as a blank.
    if (static_cast<unsigned char>(c) == 0xC2 && k + 1 < decoded.size() &&
        static_cast<unsigned char>(decoded[k + 1]) == 0xA0) {
      blank = true;  // no-break space
      skip = 1;
    }
    if (blank) {
      // A blank is added only after text, so leading blanks and runs of blanks vanish.
      // "<p>Hi&nbsp; <b>there</b></p>" gives "Hi there".
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
    k += skip;
  }
  // At most one blank can trail, because runs of blanks were already collapsed.
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string Fold(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    // Bytes of 0x80 and above are kept as they are, so non-ASCII letters match byte for byte
    // without case folding. "Follow-up" gives "followup".
    if (u >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')) {
      out += c;
    } else if (c >= 'A' && c <= 'Z') {
      out += LowerAscii(c);
    }
  }
  return out;
}

// The single quote is not escaped, which suits text and attribute values in double quotes.
std::string Escape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace help_text

// ============================================================================ context table

std::span<const HelpContextInfo> HelpContexts() { return kContexts; }

std::string_view HelpContextScreen(int context) {
  // Returns the first match; for an unknown number the view is empty.
  for (const HelpContextInfo& info : kContexts)
    if (info.context == context) return info.screen;
  return {};
}

// ============================================================================ the file

HelpFile HelpFile::Parse(std::string_view html) {
  HelpFile file;
  // Comes from the first <title> element; with none, the title is empty.
  file.title_ = TrimBlanks(help_text::PlainText(ElementText(html, "title")));
  file.style_ = ElementText(html, "style");

  std::size_t pos = NextTag(html, 0, "section", false);
  while (pos != std::string_view::npos) {
    const std::size_t tagEnd = TagEnd(html, pos);
    const auto attrs = Attributes(html, pos, tagEnd);
    // A topic ends at its closing tag, or where the next one starts when it was left open.
    std::size_t close = NextTag(html, tagEnd, "section", true);
    // Searched from the end of this tag, so a section opened before this one closes ends this
    // topic at that point and starts the next. In <section id=a>x<section
    // id=b>y</section></section>, topic a holds "x" and topic b holds "y".
    const std::size_t next = NextTag(html, tagEnd, "section", false);
    if (close == std::string_view::npos || (next != std::string_view::npos && next < close)) {
      close = next;
      if (close == std::string_view::npos) {
        // The last topic, left open, ends at </body>, or at the end of the text when there is no
        // </body>.
        close = NextTag(html, tagEnd, "body", true);
        if (close == std::string_view::npos) close = html.size();
      }
    }
    HelpTopic topic;
    topic.html = std::string(html.substr(tagEnd, close - tagEnd));
    auto get = [&](const char* key) {
      auto it = attrs.find(key);
      return it == attrs.end() ? std::string() : it->second;
    };
    topic.id = TrimBlanks(get("id"));
    // The default id uses the topic's 1-based position: the third topic without an id becomes
    // "topic-3".
    if (topic.id.empty()) topic.id = "topic-" + std::to_string(file.topics_.size() + 1);
    topic.title = TrimBlanks(get("data-title"));
    if (topic.title.empty()) topic.title = help_text::PlainText(ElementText(topic.html, "h1"));
    if (topic.title.empty()) topic.title = topic.id;
    topic.group = TrimBlanks(get("data-group"));
    topic.contexts = ContextNumbers(get("data-context"));
    topic.keywords = Keywords(get("data-keywords"));
    // The title comes first in the text so that Search finds title words even when the body lacks
    // them.
    topic.text = topic.title + " " + help_text::PlainText(topic.html);
    file.topics_.push_back(std::move(topic));

    // The scan moves to the next opening tag, not past the close, so a nested section is never
    // lost.
    pos = next;
  }

  // The index: one entry per keyword, the same keyword of several topics merged.
  std::map<std::string, std::size_t> byKey;
  for (std::size_t t = 0; t < file.topics_.size(); ++t) {
    for (const std::string& word : file.topics_[t].keywords) {
      // Keys are lower case, so "Print" in topic 0 and "print" in topic 2 make one entry with the
      // term "Print" and the topics 0 and 2.
      const std::string key = Lower(word);
      auto it = byKey.find(key);
      if (it == byKey.end()) {
        it = byKey.emplace(key, file.index_.size()).first;
        file.index_.push_back({word, {}});
      }
      auto& topics = file.index_[it->second].topics;
      // A keyword repeated inside one topic lists that topic once.
      if (std::find(topics.begin(), topics.end(), t) == topics.end()) topics.push_back(t);
    }
  }
  // The comparison uses lower case, so the order ignores ASCII case; non-ASCII bytes sort by their
  // byte value.
  std::stable_sort(file.index_.begin(), file.index_.end(),
                   [](const HelpIndexEntry& a, const HelpIndexEntry& b) {
                     return Lower(a.term) < Lower(b.term);
                   });
  return file;
}

std::vector<HelpContentsItem> HelpFile::Contents() const {
  std::vector<HelpContentsItem> items;
  // Maps a group name, compared exactly, to its book's place in items. The book sits where its
  // first topic is: groups "Printing", none and "Printing" give the book Printing, holding topics
  // 0 and 2, followed by topic 1.
  std::map<std::string, std::size_t> books;
  for (std::size_t t = 0; t < topics_.size(); ++t) {
    const HelpTopic& topic = topics_[t];
    HelpContentsItem item{topic.title, t, {}};
    if (topic.group.empty()) {
      items.push_back(std::move(item));
      continue;
    }
    auto it = books.find(topic.group);
    if (it == books.end()) {
      it = books.emplace(topic.group, items.size()).first;
      items.push_back({topic.group, npos, {}});
    }
    items[it->second].children.push_back(std::move(item));
  }
  return items;
}

std::size_t HelpFile::FindContext(int context) const {
  // Topics are searched in file order, so when two topics list the same number, the earlier one
  // wins.
  for (std::size_t t = 0; t < topics_.size(); ++t) {
    const auto& c = topics_[t].contexts;
    if (std::find(c.begin(), c.end(), context) != c.end()) return t;
  }
  return npos;
}

std::size_t HelpFile::FindId(std::string_view id) const {
  for (std::size_t t = 0; t < topics_.size(); ++t)
    if (topics_[t].id == id) return t;
  return npos;
}

std::vector<std::size_t> HelpFile::FilterIndex(std::string_view typed) const {
  // A query of only blanks or punctuation folds to empty, so, like an empty query, it lists every
  // entry.
  const std::string query = help_text::Fold(typed);
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < index_.size(); ++i)
    if (query.empty() || help_text::Fold(index_[i].term).find(query) != std::string::npos)
      out.push_back(i);
  return out;
}

std::size_t HelpFile::BestIndexMatch(const std::vector<std::size_t>& entries,
                                     std::string_view typed) const {
  if (entries.empty()) return npos;
  const std::string query = help_text::Fold(typed);
  for (std::size_t e : entries)
    if (e < index_.size() && help_text::Fold(index_[e].term).rfind(query, 0) == 0) return e;
  // When no term starts with the typed text, the first entry found is the best match.
  return entries.front();
}

std::vector<std::size_t> HelpFile::Search(std::string_view query) const {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < query.size()) {
    while (i < query.size() && IsSpace(query[i])) ++i;
    const std::size_t start = i;
    while (i < query.size() && !IsSpace(query[i])) ++i;
    // A word of only punctuation folds to empty and is dropped.
    std::string word = help_text::Fold(query.substr(start, i - start));
    if (!word.empty()) words.push_back(std::move(word));
  }
  // Unlike FilterIndex, a query without words finds nothing.
  if (words.empty()) return {};
  std::vector<std::size_t> inTitle, inText;
  for (std::size_t t = 0; t < topics_.size(); ++t) {
    const std::string text = help_text::Fold(topics_[t].text);
    const bool all = std::all_of(words.begin(), words.end(), [&](const std::string& w) {
      // Folding removes the blanks between words, so a word can match across them: "upre" is found
      // in "follow up reminder".
      return text.find(w) != std::string::npos;
    });
    if (!all) continue;
    const std::string title = help_text::Fold(topics_[t].title);
    const bool titled = std::any_of(words.begin(), words.end(), [&](const std::string& w) {
      return title.find(w) != std::string::npos;
    });
    (titled ? inTitle : inText).push_back(t);
  }
  // Topics with a word in their title come first, and each group keeps file order.
  inTitle.insert(inTitle.end(), inText.begin(), inText.end());
  return inTitle;
}

HelpLoad LoadHelpFile(const std::string& path) {
  HelpLoad result;
  std::error_code ec;
  // Checked first so that a folder gets its own message instead of an open or read error. If this
  // check itself fails, ec is ignored and fopen decides.
  if (std::filesystem::is_directory(path, ec)) {
    result.error = "It is a folder, not a file.";
    return result;
  }
  // The deleter closes the file on every return below.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) {
    result.error = std::strerror(errno);
    return result;
  }
  std::string text;
  char buffer[65536];
  for (;;) {
    // Reads in 64 KiB pieces until a short read. The size limit is checked after each piece, so at
    // most one piece more than 32 MiB is read before refusing.
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, f.get());
    text.append(buffer, n);
    if (text.size() > kMaxHelpFileBytes) {
      result.error = "The file is too large to be a help file.";
      return result;
    }
    if (n < sizeof buffer) break;
  }
  // A short read may come from an error rather than from the end of the file.
  if (std::ferror(f.get())) {
    result.error = std::strerror(errno);
    return result;
  }
  // Parse cannot fail, so once the text has been read the load succeeds.
  result.file = HelpFile::Parse(text);
  result.ok = true;
  return result;
}

}  // namespace vt
