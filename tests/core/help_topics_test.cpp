// The help file reader and the program's own user guide.
#include "core/help_topics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "support/temp_folder.h"

namespace vt {
namespace {

// The guide as it ships, straight from the source tree.
const std::string kGuidePath = std::string(VT_TEST_DATA_DIR) + "/../../assets/Help/VT3Help.html";

// Loads the shipped guide once into a function-local static, so every test shares one parse. A
// failed load still hands back its empty file, so checks fail instead of crashing.
const HelpFile& Guide() {
  static const HelpLoad load = LoadHelpFile(kGuidePath);
  EXPECT_TRUE(load.ok) << kGuidePath << ": " << load.error;
  return load.file;
}

// Turns positions returned by FilterIndex into the index terms they point at, keeping their order.
std::vector<std::string> Terms(const HelpFile& file, const std::vector<std::size_t>& entries) {
  std::vector<std::string> out;
  for (std::size_t e : entries) out.push_back(file.Index()[e].term);
  return out;
}

// ---------------------------------------------------------------- the guide

// What the installed package says of the program (manual page, package description, software
// centre entry) names what a salesperson looks for.
TEST(PackageTexts, NameTheHistoryImportsCalendarAndTrash) {
  const std::string root = std::string(VT_TEST_DATA_DIR) + "/../../";
  for (const char* file : {"assets/linux/ventaro.1", "cmake/Install.cmake",
                           "assets/linux/example.kestrion.Ventaro.metainfo.xml"}) {
    std::ifstream in(root + file);
    ASSERT_TRUE(in) << file;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The text is lower-cased first, so each word may appear in any case.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* word : {"history", "vcard", "calendar", "trash"})
      EXPECT_NE(text.find(word), std::string::npos) << file << " does not say " << word;
  }
}

TEST(HelpGuide, EveryContextNumberOpensItsOwnTopic) {
  const HelpFile& guide = Guide();
  std::set<std::size_t> seen;
  for (const HelpContextInfo& info : HelpContexts()) {
    // Each context number must open a topic no other screen uses, and that topic needs a title, at
    // least one index keyword and more than 400 bytes of plain text.
    const std::size_t t = guide.FindContext(info.context);
    ASSERT_NE(t, HelpFile::npos) << "no topic for " << info.context << " (" << info.screen << ")";
    EXPECT_TRUE(seen.insert(t).second) << info.context << " shares its topic with another screen";
    const HelpTopic& topic = guide.Topics()[t];
    EXPECT_FALSE(topic.title.empty()) << info.context;
    EXPECT_FALSE(topic.keywords.empty()) << info.context << " is in no index entry";
    EXPECT_GT(topic.text.size(), 400u) << info.context << " says too little";
  }
  // Thirty-one matches the count HelpContextTable expects of the context table, so a screen added
  // without its own topic fails here.
  EXPECT_EQ(seen.size(), 31u);
  EXPECT_EQ(guide.Topics()[guide.FindContext(help_context::kContactNew)].id, "contact-new");
  EXPECT_EQ(guide.Topics()[guide.FindContext(help_context::kOptionsUser)].id, "options-user");
}

TEST(HelpGuide, HasIntroductionGettingStartedAndTroubleshooting) {
  const HelpFile& guide = Guide();
  EXPECT_EQ(guide.Title(), "Ventaro Help");
  EXPECT_FALSE(guide.StyleSheet().empty());
  ASSERT_FALSE(guide.Topics().empty());
  EXPECT_EQ(guide.Topics().front().id, "introduction");  // the Home page
  EXPECT_NE(guide.FindId("getting-started"), HelpFile::npos);
  EXPECT_NE(guide.FindId("troubleshooting"), HelpFile::npos);
}

TEST(HelpGuide, EveryLinkLeadsToATopicAndEveryTopicIsInTheContents) {
  const HelpFile& guide = Guide();
  std::set<std::size_t> listed;
  // Top-level items whose topic is npos are groups, with their topics held in children. Counting
  // distinct topics across both levels against all topics proves each topic is listed somewhere.
  for (const HelpContentsItem& item : guide.Contents()) {
    if (item.topic != HelpFile::npos) listed.insert(item.topic);
    for (const HelpContentsItem& child : item.children) listed.insert(child.topic);
  }
  EXPECT_EQ(listed.size(), guide.Topics().size());

  for (const HelpTopic& topic : guide.Topics()) {
    std::size_t pos = 0;
    while ((pos = topic.html.find("href=\"#", pos)) != std::string::npos) {
      // Seven is the length of href="#, so pos now points at the first character of the target id.
      pos += 7;
      const std::string id = topic.html.substr(pos, topic.html.find('"', pos) - pos);
      EXPECT_NE(guide.FindId(id), HelpFile::npos) << topic.id << " links to a missing #" << id;
    }
  }
}

TEST(HelpGuide, IndexHasTheWordsPeopleLookFor) {
  const HelpFile& guide = Guide();
  const char* words[] = {"follow-up",   "past due", "roll forward",      "backup", "restore",
                         "import",      "export",   "template",          "e-mail", "print",
                         "preview",     "options",  "new client",        "delete", "scan",
                         "Clients.dat", "CSV",      "user name, setting"};
  for (const char* word : words) {
    const auto found = guide.FilterIndex(word);
    const std::size_t best = guide.BestIndexMatch(found, word);
    ASSERT_NE(best, HelpFile::npos) << word;
    // rfind with a start position of 0 only looks for a match at the very beginning, so this asks
    // that the folded entry begin with the folded word.
    EXPECT_EQ(help_text::Fold(guide.Index()[best].term).rfind(help_text::Fold(word), 0), 0u)
        << word << " is not the start of an entry";
  }
  // Index entries are merged across topics and sorted without regard to case.
  for (std::size_t i = 1; i < guide.Index().size(); ++i) {
    std::string a = guide.Index()[i - 1].term, b = guide.Index()[i].term;
    std::transform(a.begin(), a.end(), a.begin(), ::tolower);
    std::transform(b.begin(), b.end(), b.begin(), ::tolower);
    // Strictly less means no two entries are equal once case is ignored, so terms repeated in
    // different topics must have been merged.
    EXPECT_LT(a, b);
  }
}

// ---------------------------------------------------------------- the reader

constexpr const char* kSmallFile = R"(<html><head><title> Small &amp; Help </title>
<style>h1 { color: red; }</style></head><body>
<!-- <section id="commented" data-context="1"> not a topic </section> -->
<section id="first" data-context="100" data-title="First &quot;one&quot;"
         data-keywords="Follow-up; past due ;  roll   forward">
  <h1>Ignored heading</h1><p>The <b>first</b> topic. <a href="#second">Second</a></p>
</section>
<SECTION id='second' data-context='140, 290' data-group="Book"
         data-keywords="follow-up; Backup">
  <h1>Second &mdash; heading</h1><p>Past&nbsp;due clients are pink.</p>
</SECTION>
<section id=third data-group=Book data-keywords="backup, reminder"><p>No heading</p></section>
<section data-context="x12, 0, -5, 400" data-keywords=";;"><h1>Left open</h1>
<section id="fifth" data-title="Fifth">Last <i>words</i>
</body></html>)";

TEST(HelpReader, ReadsTopicsWithTheirAttributes) {
  const HelpFile file = HelpFile::Parse(kSmallFile);
  // The title's entity is decoded and its surrounding blanks trimmed.
  EXPECT_EQ(file.Title(), "Small & Help");
  EXPECT_EQ(file.StyleSheet(), "h1 { color: red; }");
  ASSERT_EQ(file.Topics().size(), 5u);

  struct Want {
    const char* id;
    const char* title;
    const char* group;
    std::vector<int> contexts;
    std::vector<std::string> keywords;
  };
  // A data-title wins over the first heading, and a topic with neither takes its id as title; one
  // without an id is named topic- plus its position counted from 1. Keywords split only at ';',
  // are trimmed and have inner runs of blanks squeezed, so ';;' gives none. Context numbers such
  // as x12, 0 and -5 are dropped.
  const Want want[] = {
      {"first", "First \"one\"", "", {100}, {"Follow-up", "past due", "roll forward"}},
      {"second", "Second \xE2\x80\x94 heading", "Book", {140, 290}, {"follow-up", "Backup"}},
      {"third", "third", "Book", {}, {"backup, reminder"}},
      {"topic-4", "Left open", "", {400}, {}},
      {"fifth", "Fifth", "", {}, {}},
  };
  for (std::size_t i = 0; i < 5; ++i) {
    const HelpTopic& t = file.Topics()[i];
    EXPECT_EQ(t.id, want[i].id) << i;
    EXPECT_EQ(t.title, want[i].title) << i;
    EXPECT_EQ(t.group, want[i].group) << i;
    EXPECT_EQ(t.contexts, want[i].contexts) << i;
    EXPECT_EQ(t.keywords, want[i].keywords) << i;
  }
  EXPECT_NE(file.Topics()[0].html.find("<a href=\"#second\">"), std::string::npos);
  // Plain text is the title followed by the body's text, so a heading that is also the title
  // appears twice. An unclosed section ends where the next one begins.
  EXPECT_EQ(file.Topics()[1].text,
            "Second \xE2\x80\x94 heading Second \xE2\x80\x94 heading Past due "
            "clients are pink.");
  EXPECT_EQ(file.Topics()[4].text, "Fifth Last words");

  EXPECT_EQ(file.FindContext(100), 0u);
  EXPECT_EQ(file.FindContext(290), 1u);
  EXPECT_EQ(file.FindContext(400), 3u);
  EXPECT_EQ(file.FindContext(1), HelpFile::npos);  // only inside a comment
  EXPECT_EQ(file.FindContext(12), HelpFile::npos);
  EXPECT_EQ(file.FindId("third"), 2u);
  EXPECT_EQ(file.FindId("commented"), HelpFile::npos);
}

TEST(HelpReader, ContentsGroupBooksWhereTheyFirstAppear) {
  // A group takes the place of its first member: Book holds topics 1 and 2 and sits second, so the
  // four items are topic 0, Book, topic 3 and topic 4.
  const auto contents = HelpFile::Parse(kSmallFile).Contents();
  ASSERT_EQ(contents.size(), 4u);
  EXPECT_EQ(contents[0].title, "First \"one\"");
  EXPECT_EQ(contents[1].title, "Book");
  EXPECT_EQ(contents[1].topic, HelpFile::npos);
  ASSERT_EQ(contents[1].children.size(), 2u);
  EXPECT_EQ(contents[1].children[1].topic, 2u);
  EXPECT_EQ(contents[2].topic, 3u);
  EXPECT_EQ(contents[3].topic, 4u);
}

TEST(HelpReader, IndexMergesTermsAndFiltersAsTheUserTypes) {
  const HelpFile file = HelpFile::Parse(kSmallFile);
  // An empty filter lists every entry, sorted without regard to case. Follow-up and follow-up
  // become one entry that keeps the first spelling and lists both topics.
  ASSERT_EQ(Terms(file, file.FilterIndex("")),
            (std::vector<std::string>{"Backup", "backup, reminder", "Follow-up", "past due",
                                      "roll forward"}));
  const HelpIndexEntry& follow = file.Index()[2];
  EXPECT_EQ(follow.topics, (std::vector<std::size_t>{0, 1}));  // written in two topics

  struct Case {
    const char* typed;
    std::vector<std::string> terms;
    const char* best;
  };
  // Matching ignores case, blanks and punctuation and may hit anywhere in a term, so followup
  // finds Follow-up, backup rem finds backup, reminder, and '-' lists everything. In these cases
  // the best match is the first listed term starting with the typed text, otherwise the first
  // listed term; for 'o' none starts with it, so Follow-up wins.
  const Case cases[] = {
      {"followup", {"Follow-up"}, "Follow-up"},
      {"  FOLLOW up", {"Follow-up"}, "Follow-up"},
      {"back", {"Backup", "backup, reminder"}, "Backup"},
      {"backup rem", {"backup, reminder"}, "backup, reminder"},
      {"due", {"past due"}, "past due"},
      {"o", {"Follow-up", "roll forward"}, "Follow-up"},
      {"r", {"backup, reminder", "roll forward"}, "roll forward"},  // a term that starts with it
      {"zebra", {}, nullptr},
      {"-", {"Backup", "backup, reminder", "Follow-up", "past due", "roll forward"}, "Backup"},
  };
  for (const Case& c : cases) {
    const auto found = file.FilterIndex(c.typed);
    EXPECT_EQ(Terms(file, found), c.terms) << c.typed;
    const std::size_t best = file.BestIndexMatch(found, c.typed);
    if (c.best) {
      ASSERT_NE(best, HelpFile::npos) << c.typed;
      EXPECT_EQ(file.Index()[best].term, c.best) << c.typed;
    } else {
      EXPECT_EQ(best, HelpFile::npos) << c.typed;
    }
  }
}

TEST(HelpReader, SearchNeedsEveryWordAndPutsTitlesFirst) {
  const HelpFile file = HelpFile::Parse(kSmallFile);
  struct Case {
    const char* query;
    std::vector<std::size_t> topics;
  };
  // Every query word must occur in a topic's title or text, ignoring case; ids are not searched,
  // so topic-4 is not found by "topic". Topics whose title holds a word come first, the rest keep
  // file order, and a blank query finds nothing.
  const Case cases[] = {
      {"topic", {0}},
      {"pink", {1}},
      {"past DUE pink", {1}},
      {"heading", {1, 0, 2}},  // the title "Second — heading" first, then texts in file order
      {"first second", {0}},
      {"words fifth", {4}},
      {"pink zebra", {}},
      {"   ", {}},
      {"open", {3}},
  };
  for (const Case& c : cases) EXPECT_EQ(file.Search(c.query), c.topics) << c.query;
}

// Inputs cut off mid-tag or mid-attribute, or holding only a comment, must parse without crashing,
// and any topic found must still receive an id.
TEST(HelpReader, OddInputGivesNoTopicsAndNoCrash) {
  const char* inputs[] = {"",
                          "<",
                          "<section",
                          "<section id=\"a",
                          "<!-- <section id=x>",
                          "plain text",
                          "<section id=\"only\">",
                          "</section><section>"};
  for (const char* in : inputs) {
    const HelpFile file = HelpFile::Parse(in);
    for (const HelpTopic& t : file.Topics()) EXPECT_FALSE(t.id.empty()) << in;
    EXPECT_EQ(file.FindContext(100), HelpFile::npos) << in;
  }
  // A section opened and never closed still counts as a topic.
  EXPECT_EQ(HelpFile::Parse("<section id=\"only\">").Topics().size(), 1u);
}

TEST(HelpText, DecodesCharacterReferences) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Numeric references may be decimal or hex with x or X. Anything unknown, empty, non-hex, zero,
  // a surrogate, past the last code point, or lacking its closing ';' stays as written.
  const Case cases[] = {
      {"a &amp; b", "a & b"},
      {"&lt;b&gt; &quot;x&quot; &apos;", "<b> \"x\" '"},
      {"&#65;&#x42;&#X43;", "ABC"},
      {"&#8212; &mdash; &rsquo;", "\xE2\x80\x94 \xE2\x80\x94 \xE2\x80\x99"},
      {"&#128512;", "\xF0\x9F\x98\x80"},
      {"&unknown; &#; &#xZZ; &#0; &#xD800; &#1114112;",
       "&unknown; &#; &#xZZ; &#0; &#xD800; &#1114112;"},
      {"AT&T and &amp", "AT&T and &amp"},
  };
  for (const Case& c : cases) EXPECT_EQ(help_text::DecodeEntities(c.in), c.out) << c.in;
  // Tags vanish, but a line break and the border between paragraphs each leave one space, while
  // inline tags such as <b> join their text directly.
  EXPECT_EQ(help_text::PlainText("<p>One<br>two</p><p><b>th</b>ree &lt;4&gt;</p>"),
            "One two three <4>");
  EXPECT_EQ(help_text::Escape("<a href=\"x\">&</a>"),
            "&lt;a href=&quot;x&quot;&gt;&amp;&lt;/a&gt;");
}

// ---------------------------------------------------------------- loading

TEST(HelpLoadFile, MissingFileOrFolderIsReportedWithAReason) {
  test::TempFolder dir;
  const HelpLoad missing = LoadHelpFile(dir.File("Help/VT3Help.html"));
  EXPECT_FALSE(missing.ok);
  // The error carries the system's own message for a missing file.
  EXPECT_EQ(missing.error, "No such file or directory");
  EXPECT_TRUE(missing.file.Topics().empty());

  const HelpLoad folder = LoadHelpFile(dir.Path().string());
  EXPECT_FALSE(folder.ok);
  EXPECT_FALSE(folder.error.empty());

  // An empty file loads successfully with no topics, unlike a missing one.
  std::ofstream(dir.File("empty.html")) << "";
  const HelpLoad empty = LoadHelpFile(dir.File("empty.html"));
  EXPECT_TRUE(empty.ok);
  EXPECT_TRUE(empty.file.Topics().empty());

  std::ofstream(dir.File("one.html")) << kSmallFile;
  const HelpLoad one = LoadHelpFile(dir.File("one.html"));
  ASSERT_TRUE(one.ok);
  EXPECT_EQ(one.file.Topics().size(), 5u);
}

TEST(HelpContextTable, NamesEveryScreenOnce) {
  std::set<int> numbers;
  for (const HelpContextInfo& info : HelpContexts()) {
    EXPECT_TRUE(numbers.insert(info.context).second) << info.context;
    EXPECT_EQ(HelpContextScreen(info.context), info.screen);
  }
  // HelpContextScreen returns an empty name for a number no screen uses.
  EXPECT_EQ(numbers.size(), 31u);
  EXPECT_EQ(HelpContextScreen(help_context::kPrint), "Print Clients");
  EXPECT_TRUE(HelpContextScreen(12345).empty());
}

}  // namespace
}  // namespace vt
