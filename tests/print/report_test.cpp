// The five report layouts as recorded display lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/client_store.h"
#include "core/day_serial.h"
#include "print/print_support.h"
#include "print/report.h"
#include "print/report_layout.h"
#include "support/recording_messages.h"
#include "support/store_access.h"
#include "support/temp_folder.h"

namespace vt::print {
namespace {

using test::FindText;
using test::HasText;
using test::LinesOf;
using test::TextsOf;

// Rows in these tests are laid out from 0.9 inch in steps of kLh.
constexpr double kLh = kLineHeight;

// Only the given fields are set; a later pair for the same field overwrites an earlier one.
ClientRecord MakeClient(std::initializer_list<std::pair<Field, std::string>> fields) {
  ClientRecord r;
  for (const auto& [f, v] : fields) r[f] = v;
  return r;
}

// Follow-up dates are kept as this serial in text, and the report prints them as year-month-day,
// e.g. Day(2, 26, 2009) prints "2009-02-26".
std::string Day(int m, int d, int y) { return std::to_string(DayToSerial(m, d, y)); }

// A client with every field filled.
ClientRecord Acme() {
  // Flagged, with a follow-up date before the fixed clock's day and an action, so every style has
  // something to print for it.
  return MakeClient({{Field::Client, "Acme Tools"},
                     {Field::Address, "12 Main St"},
                     {Field::City, "Springfield"},
                     {Field::State, "IL"},
                     {Field::Zip, "62701"},
                     {Field::Contact, "Pat Lee"},
                     {Field::Phone, "555-0100"},
                     {Field::Ext, "12"},
                     {Field::Fax, "555-0101"},
                     {Field::Mobile, "555-0102"},
                     {Field::Gatekeeper, "Sam"},
                     {Field::Email, "pat@acme.example"},
                     {Field::FollowFlag, "1"},
                     {Field::FollowDate, Day(2, 26, 2009)},
                     {Field::Action, "Call back"},
                     {Field::Notes, "Met at fair."}});
}

class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fresh store in a temporary folder for each test.
    ASSERT_TRUE(store.Open(dir.File("Clients.db3")));
    // A scratch database: no need to wait for the disk after every insert.
    sqlite3_exec(test::StoreHandle(store), "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
  }

  // Fails the test when the save fails but still returns the outcome's recNum.
  int Add(const ClientRecord& rec) {
    SaveOutcome o = store.SaveClient(rec, false, 0);
    EXPECT_TRUE(o.saved) << rec[Field::Client];
    return o.recNum;
  }
  int AddNamed(const std::string& name,
               std::initializer_list<std::pair<Field, std::string>> more = {}) {
    // The extra fields are set first, so `name` wins over any Client given in `more`.
    ClientRecord r = MakeClient(more);
    r[Field::Client] = name;
    return Add(r);
  }

  // Prints and returns the finished document.
  const Document& Print(int style, const std::vector<int>& recNums, bool scan = false,
                        bool preview = true) {
    PrintRequest req;
    req.style = style;
    req.recNums = recNums;
    req.scanResults = scan;
    req.userName = "Pat Doe";
    req.preview = preview;
    // Clearing the output lets exactly one finished document be expected per call.
    output.finished.clear();
    PrintClients(engine, store, clock, messages, req);
    EXPECT_EQ(output.finished.size(), 1u);
    // Pushes an empty result when nothing finished, so the returned reference still points at a
    // document. It stays valid only until the next Print clears the list.
    if (output.finished.empty()) output.finished.push_back({});
    return output.finished.back().document;
  }

  // Names of the clients on a page, in the order drawn (texts at x 0.5 of the list styles).
  static std::vector<std::string> NamesAt(const Page& page, double x) {
    std::vector<std::string> names;
    for (const auto* t : TextsOf(page))
      if (t->x == x && t->y > 0.95 && t->align == Align::Left) names.push_back(t->text);
    return names;
  }

  // True when no message box and no plain message was shown.
  bool Quiet() const { return messages.boxes.empty() && messages.plain.empty(); }

  test::TempFolder dir;
  test::RecordingMessages messages;
  ClientStore store;
  // Fixed at 2009-03-01 15:07:05; the stamp shows "15:07", without the seconds.
  FixedClock clock{LocalTime{2009, 3, 1, 15, 7, 5}};
  FixedPitchMeasurer measurer;
  KeepingOutput output;
  // Declared after `measurer` and `output`, so both exist before the engine that refers to them is
  // built.
  PrintEngine engine{measurer, output};
};

// `points` and `style` are compared with the text's Font, whose face is always checked as "Arial".
struct Expect {
  std::string text;
  double x, y;
  Align align;
  double points;
  int style;
};

// The texts of page between fromY and toY are exactly those of want.
void ExpectItems(const Document& doc, const Page& page, const std::vector<Expect>& want,
                 double fromY, double toY, const std::string& what) {
  // The count covers only texts with baselines in [fromY, toY], but each expected text is looked
  // up over the whole page. The first item with that text is the one checked.
  size_t count = 0;
  for (const auto* t : TextsOf(page))
    if (t->y >= fromY && t->y <= toY) ++count;
  EXPECT_EQ(count, want.size()) << what;
  for (const auto& e : want) {
    const Item* t = FindText(page, e.text);
    ASSERT_NE(t, nullptr) << what << ": " << e.text;
    EXPECT_NEAR(t->x, e.x, 1e-9) << what << ": " << e.text;
    EXPECT_NEAR(t->y, e.y, 1e-6) << what << ": " << e.text;
    EXPECT_EQ(t->align, e.align) << what << ": " << e.text;
    EXPECT_EQ(doc.FontOf(*t), (Font{"Arial", e.points, e.style})) << what << ": " << e.text;
  }
}

TEST_F(ReportTest, TitleBlock_NameRulePageNoticeAndStamp) {
  int a = Add(Acme());
  for (bool scan : {false, true}) {
    // The same client is printed once without and once with scan results; only the subtitle
    // differs.
    const Document& doc = Print(kStyleFollowUp, {a}, scan);
    ASSERT_EQ(doc.pages.size(), 1u);
    const Page& page = doc.pages[0];
    std::vector<Expect> want = {
        {"Pat Doe Clients", 0.5, 0.5, Align::Left, 12, 19},
        {"Page 1", 8, 0.5, Align::Right, 9, 16},
        {kNoticeLine, 0.5, 0.65, Align::Left, 7, 16},
        {"Printed: 2009-03-01 15:07", 8, 0.65, Align::Right, 7, 16},
    };
    // The scan subtitle is centred at x 4.25 on the title's baseline.
    if (scan) want.push_back({"Scan Results", 4.25, 0.5, Align::Center, 10, 17});
    // The band 0 to 0.8 holds only the title block.
    ExpectItems(doc, page, want, 0, 0.8, scan ? "scan" : "main");
    ASSERT_FALSE(LinesOf(page).empty());
    // The first line drawn is the rule under the title, from 0.5 to 8 at y 0.53 and width 1.
    const Item& rule = *LinesOf(page)[0];
    EXPECT_EQ(std::tie(rule.x, rule.y, rule.x2, rule.y2, rule.width),
              std::make_tuple(0.5, 0.53, 8.0, 0.53, 1.0));
    EXPECT_EQ(doc.title, "Ventaro");
  }
}

TEST_F(ReportTest, TitleWithoutUserName_StartsWithBlank) {
  int a = Add(Acme());
  PrintRequest req;
  req.recNums = {a};
  PrintClients(engine, store, clock, messages, req);
  ASSERT_EQ(output.finished.size(), 1u);
  // With no user name set in the request, the title still prints and starts with a blank.
  EXPECT_TRUE(HasText(output.finished[0].document, " Clients"));
}

// Captions and the block of one client, style by style.
TEST_F(ReportTest, EachStyle_CaptionsAndClientBlock) {
  int a = Add(Acme());
  // l1 is the caption row at 0.9; l2 to l5 follow one kLh apart.
  const double l1 = 0.9, l2 = l1 + kLh, l3 = l1 + 2 * kLh, l4 = l1 + 3 * kLh, l5 = l1 + 4 * kLh;
  // In the labelled styles the notes start on the line after the "Notes:" caption, i.e. at l1 + 5
  // * kLh.
  const double notes = l4 + 2 * kLh;
  // Captions are 8 pt and style 19; values are 10 pt and style 16.
  auto cap = [](std::string t, double x, double y, Align al = Align::Left) {
    return Expect{std::move(t), x, y, al, 8, 19};
  };
  auto val = [](std::string t, double x, double y, Align al = Align::Left) {
    return Expect{std::move(t), x, y, al, 10, 16};
  };
  struct Case {
    int style;
    std::vector<Expect> items;
    std::vector<std::pair<double, double>> rules;  // y and width, below the title rule
  };
  const std::vector<Case> cases = {
      {kStyleFollowUp,
       {cap("Client", 0.75, l1), cap("Contact", 3, l1), cap("Phone", 5, l1), cap("Ext", 6.15, l1),
        cap("Follow-up Date", 7, l1), val("Acme Tools", 0.5, l2), val("Pat Lee", 2.75, l2),
        val("555-0100", 4.8, l2), val("12", 6.15, l2), val("2009-02-26", 7.05, l2),
        val("Action: Call back", 0.75, l3)},
       {{l1 + 0.02, 0.5}}},
      {kStylePhones,
       {cap("Client", 0.75, l1), cap("Contact", 2.85, l1), cap("Phone", 4.45, l1),
        cap("Ext", 5.25, l1), cap("Mobile", 5.8, l1), cap("Fax", 7.2, l1),
        val("Acme Tools", 0.5, l2), val("Pat Lee", 2.75, l2), val("555-0100", 4.2, l2),
        val("12", 5.25, l2), val("555-0102", 5.65, l2), val("555-0101", 6.95, l2)},
       {{l1 + 0.02, 0.5}}},
      {kStyleWithHistory,
       {cap("Client:", 0.85, l1, Align::Right),
        cap("Contact:", 4, l1, Align::Right),
        cap("Phone:", 5.9, l1, Align::Right),
        cap("Ext:", 7.45, l1, Align::Right),
        cap("Assistant:", 4, l2, Align::Right),
        cap("Fax:", 5.9, l2, Align::Right),
        cap("Mobile:", 5.9, l3, Align::Right),
        cap("Action:", 1, l4, Align::Right),
        cap("Notes:", 0.85, l5, Align::Right),
        val("Acme Tools", 0.95, l1),
        val("Pat Lee", 4.1, l1),
        val("555-0100", 6.0, l1),
        val("12", 7.5, l1),
        val("12 Main St", 0.95, l2),
        val("Sam", 4.1, l2),
        val("555-0101", 6.0, l2),
        val("Springfield, IL  62701", 0.95, l3),
        val("555-0102", 6.0, l3),
        val("Call back", 1.1, l4),
        val("Met at fair.", 0.5, notes)},
       {{l5 + 0.02, 0.5}}},
      {kStyleNoHistory,
       {cap("Client:", 0.85, l1, Align::Right), cap("Contact:", 4, l1, Align::Right),
        cap("Phone:", 5.9, l1, Align::Right), cap("Ext:", 7.45, l1, Align::Right),
        cap("Assistant:", 4, l2, Align::Right), cap("Fax:", 5.9, l2, Align::Right),
        cap("Mobile:", 5.9, l3, Align::Right), cap("Action:", 1, l4, Align::Right),
        val("Acme Tools", 0.95, l1), val("Pat Lee", 4.1, l1), val("555-0100", 6.0, l1),
        val("12", 7.5, l1), val("12 Main St", 0.95, l2), val("Sam", 4.1, l2),
        val("555-0101", 6.0, l2), val("Springfield, IL  62701", 0.95, l3), val("555-0102", 6.0, l3),
        val("Call back", 1.1, l4)},
       {{l4 + 0.04, 0.5}}},
      {kStyleByFollowUpDate,
       {cap("Client", 0.75, l1), cap("Contact", 2.85, l1), cap("Phone", 4.45, l1),
        cap("Ext", 5.25, l1), cap("Mobile", 5.8, l1), cap("Follow-up", 7, l1),
        val("Acme Tools", 0.5, l2), val("Pat Lee", 2.75, l2), val("555-0100", 4.2, l2),
        val("12", 5.25, l2), val("555-0102", 5.65, l2), val("2009-02-26", 6.95, l2),
        val("Action:", 1, l3, Align::Right), val("Call back", 1.1, l3)},
       {{l1 + 0.02, 0.5}, {l3 + 0.04, 0}}},
  };
  for (const auto& c : cases) {
    const std::string what = "style " + std::to_string(c.style);
    const Document& doc = Print(c.style, {a});
    ASSERT_EQ(doc.pages.size(), 1u) << what;
    // Starting the band at 0.8 leaves out the title block, which the title test covers.
    ExpectItems(doc, doc.pages[0], c.items, 0.8, 100, what);
    std::vector<std::pair<double, double>> rules;
    for (const auto* line : LinesOf(doc.pages[0])) {
      EXPECT_EQ(std::make_pair(line->x, line->x2), std::make_pair(0.5, 8.0)) << what;
      EXPECT_EQ(line->y, line->y2) << what;
      // Rules below 0.6 are those after the title rule at 0.53. E.g. style 4 expects the caption
      // rule at l1 + 0.02 and a width-0 line at l3 + 0.04 under the client.
      if (line->y > 0.6) rules.emplace_back(line->y, line->width);
    }
    ASSERT_EQ(rules.size(), c.rules.size()) << what;
    for (size_t i = 0; i < rules.size(); ++i) {
      EXPECT_NEAR(rules[i].first, c.rules[i].first, 1e-6) << what;
      EXPECT_EQ(rules[i].second, c.rules[i].second) << what;
    }
  }
}

TEST_F(ReportTest, Style0_UnflaggedClientHasNoDateNorAction_RulesOnlyBetweenClients) {
  // Alpha is unflagged, so its date and action are both left out although both are set.
  int a = AddNamed(
      "Alpha",
      {{Field::FollowFlag, "0"}, {Field::FollowDate, Day(3, 1, 2009)}, {Field::Action, "Visit"}});
  // Beta is flagged but has no date; the test shows its action is left out too.
  int b = AddNamed("Beta",
                   {{Field::FollowFlag, "1"}, {Field::FollowDate, ""}, {Field::Action, "Call"}});
  int c = AddNamed("Gamma", {{Field::FollowFlag, "1"}, {Field::FollowDate, Day(3, 2, 2009)}});
  const Document& doc = Print(kStyleFollowUp, {a, b, c});
  ASSERT_EQ(doc.pages.size(), 1u);
  const Page& page = doc.pages[0];
  EXPECT_EQ(FindText(page, "2009-03-01"), nullptr);
  EXPECT_EQ(FindText(page, "Action: Visit"), nullptr);
  EXPECT_EQ(FindText(page, "Action: Call"), nullptr);  // flagged but without a date
  ASSERT_NE(FindText(page, "2009-03-02"), nullptr);
  // One line per client here; a hairline under Alpha and Beta, none under Gamma.
  std::vector<double> hairlines;
  for (const auto* l : LinesOf(page))
    if (l->width == 0) hairlines.push_back(l->y);
  ASSERT_EQ(hairlines.size(), 2u);
  // Each hairline is 0.04 below its client's only line: Alpha's line is at 0.9 + kLh and Beta's
  // one kLh further down.
  EXPECT_NEAR(hairlines[0], 0.9 + kLh + 0.04, 1e-6);
  EXPECT_NEAR(hairlines[1], 0.9 + 2 * kLh + 0.04, 1e-6);
  // Gamma has a date but no action, so it too takes one line, the third after the captions.
  EXPECT_NEAR(FindText(page, "Gamma")->y, 0.9 + 3 * kLh, 1e-6);
}

TEST_F(ReportTest, ValuesTooWideForTheirColumnPrintSmallerBeforeTheyAreCut) {
  struct Case {
    const char* phone;
    const char* ext;
    double phonePoints;  // 10 when it fits as it is
    bool phoneWhole;
  };
  const Case cases[] = {
      {"555-0100", "12", 10, true},
      {"+44 20 7946 0958", "12345", 8.5, true},             // shrinks, every digit printed
      {"+44 (0)20 7946 0958 ext 12345 67", "1", 6, false},  // even 6 pt is too wide: cut
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phone);
    const int id =
        AddNamed(std::string("Client ") + c.phone, {{Field::Phone, c.phone}, {Field::Ext, c.ext}});
    const Document& doc = Print(kStylePhones, {id});
    ASSERT_EQ(doc.pages.size(), 1u);
    const Item* phone = nullptr;
    for (const auto* t : TextsOf(doc.pages[0]))
      if (t->x == 4.2) phone = t;
    ASSERT_NE(phone, nullptr);
    // The phone counts as whole only when its text is unchanged; a cut phone has different text.
    EXPECT_EQ(phone->text == c.phone, c.phoneWhole) << phone->text;
    EXPECT_DOUBLE_EQ(doc.FontOf(*phone).points, c.phonePoints);
    const Item* ext = FindText(doc.pages[0], c.ext);
    ASSERT_NE(ext, nullptr) << "the extension is printed whole";
    // The extension is never cut and never printed below the smallest size.
    EXPECT_GE(doc.FontOf(*ext).points, ReportPage::kSmallestPoints);
    test::ExpectNoOverlap(doc, measurer);
  }
}

TEST_F(ReportTest, Style1_HasNoRulesBetweenClients) {
  std::vector<int> ids;
  for (int i = 0; i < 5; ++i) ids.push_back(AddNamed("C" + std::to_string(i)));
  const Document& doc = Print(kStylePhones, ids);
  ASSERT_EQ(doc.pages.size(), 1u);
  // With five clients there is still no line besides the two rules.
  EXPECT_EQ(LinesOf(doc.pages[0]).size(), 2u);  // the title rule and the caption rule
}

// One-line clients: 52 fit on a page (the 52nd ends below 10.2 inches).
TEST_F(ReportTest, Paging_NewPageOnlyWhenAnotherClientFollows) {
  std::vector<int> ids;
  // 105 clients, "Client 1000" to "Client 1104", covering three pages.
  for (int i = 0; i < 105; ++i) ids.push_back(AddNamed("Client " + std::to_string(1000 + i)));
  struct Case {
    size_t clients;
    size_t pages;
  };
  // Cases on both sides of each 52-client boundary: 52 gives one page, 53 gives two, 105 gives
  // three.
  for (const Case c : {Case{51, 1}, Case{52, 1}, Case{53, 2}, Case{104, 2}, Case{105, 3}}) {
    for (int style : {kStyleFollowUp, kStylePhones}) {
      // The first `clients` ids, in the order added.
      std::vector<int> some(ids.begin(), ids.begin() + static_cast<long>(c.clients));
      const Document& doc = Print(style, some);
      const std::string what =
          std::to_string(c.clients) + " clients, style " + std::to_string(style);
      ASSERT_EQ(doc.pages.size(), c.pages) << what;
      std::vector<std::string> names;
      for (size_t p = 0; p < doc.pages.size(); ++p) {
        const Page& page = doc.pages[p];
        EXPECT_NE(FindText(page, "Page " + std::to_string(p + 1)), nullptr) << what;
        EXPECT_NE(FindText(page, "Printed: 2009-03-01 15:07"), nullptr) << what;
        EXPECT_NE(FindText(page, "Client"), nullptr) << what;  // captions on every page
        auto onPage = NamesAt(page, 0.5);
        EXPECT_FALSE(onPage.empty()) << what;
        // No text may start more than one line below kPageLimit.
        for (const auto* t : TextsOf(page)) EXPECT_LE(t->y, kPageLimit + kLh + 1e-9) << what;
        names.insert(names.end(), onPage.begin(), onPage.end());
      }
      ASSERT_EQ(names.size(), c.clients) << what;
      EXPECT_EQ(names.front(), "Client 1000");
      EXPECT_EQ(names.back(), "Client " + std::to_string(1000 + c.clients - 1));
      if (c.pages > 1) {
        // A full first page holds exactly 52 clients.
        EXPECT_EQ(NamesAt(doc.pages[0], 0.5).size(), 52u) << what;
      }
    }
  }
}

TEST_F(ReportTest, Style3_OnePagePerClient) {
  int a = Add(Acme());
  // Beta's notes must not appear, because style 3 prints no notes.
  int b = AddNamed("Beta", {{Field::Notes, "Should not print"}});
  int c = AddNamed("Gamma");
  const Document& doc = Print(kStyleNoHistory, {a, b, c});
  ASSERT_EQ(doc.pages.size(), 3u);
  const char* names[] = {"Acme Tools", "Beta", "Gamma"};
  for (size_t p = 0; p < 3; ++p) {
    EXPECT_NE(FindText(doc.pages[p], names[p]), nullptr);
    EXPECT_NE(FindText(doc.pages[p], "Page " + std::to_string(p + 1)), nullptr);
    EXPECT_NE(FindText(doc.pages[p], "Client:"), nullptr);
  }
  // Neither client's notes appear in style 3.
  EXPECT_FALSE(HasText(doc, "Should not print"));
  EXPECT_FALSE(HasText(doc, "Met at fair."));
}

std::string NotesOfLines(int lines, bool trailingBreak) {
  // Joins the lines with "\r\n". E.g. 2 lines with a trailing break gives "History entry
  // 1\r\nHistory entry 2\r\n".
  std::string notes;
  for (int i = 1; i <= lines; ++i) {
    if (i > 1) notes += "\r\n";
    notes += "History entry " + std::to_string(i);
  }
  // A trailing break adds no printed line: the 51-line case with it still takes one page.
  if (trailingBreak) notes += "\r\n";
  return notes;
}

// The first page holds 51 notes lines (from 1.7835 to 10.2 every 0.167 inch), a
// continuation page 54.
TEST_F(ReportTest, Style2_NotesFlowOntoContinuationPages) {
  struct Case {
    int lines;
    bool trailingBreak;
    size_t pages;
  };
  for (const Case c : {Case{51, false, 1}, Case{51, true, 1}, Case{52, false, 2},
                       Case{105, false, 2}, Case{106, false, 3}}) {
    const std::string what = std::to_string(c.lines) + " lines";
    ClientRecord r = Acme();
    // The store keeps earlier cases' clients, so each case gets a name of its own.
    r[Field::Client] = "Acme " + what + (c.trailingBreak ? " +" : "");
    r[Field::Notes] = NotesOfLines(c.lines, c.trailingBreak);
    int a = Add(r);
    int b = AddNamed("Next " + r[Field::Client], {{Field::Notes, "Short."}});
    const Document& doc = Print(kStyleWithHistory, {a, b});
    // The extra page is the next client's, which always starts a page of its own.
    ASSERT_EQ(doc.pages.size(), c.pages + 1) << what;

    std::vector<std::string> lines;
    for (size_t p = 0; p < c.pages; ++p) {
      const Page& page = doc.pages[p];
      EXPECT_NE(FindText(page, "Page " + std::to_string(p + 1)), nullptr) << what;
      if (p > 0) {
        const Item* head = FindText(page, r[Field::Client] + " Notes (continued)");
        ASSERT_NE(head, nullptr) << what;
        // On continuation pages the heading stands at x 0.5 on the caption row, in the caption
        // font.
        EXPECT_EQ(std::make_tuple(head->x, head->y), std::make_tuple(0.5, 0.9));
        EXPECT_EQ(doc.FontOf(*head), (Font{"Arial", 8, 19}));
        EXPECT_EQ(FindText(page, "Client:"), nullptr) << what;  // no labelled form
      }
      // Notes start at 0.9 + 5 * kLh on the client's first page and two lines below the heading on
      // a continuation page.
      double firstY = p == 0 ? 0.9 + 5 * kLh : 0.9 + 2 * kLh;
      for (const auto* t : TextsOf(page)) {
        if (t->text.rfind("History entry", 0) != 0) continue;
        EXPECT_GE(t->y, firstY - 1e-9);
        EXPECT_LE(t->y, kPageLimit + 1e-9);
        // Continuation lines use the caption font: 8 pt, style 19.
        EXPECT_EQ(doc.FontOf(*t), p == 0 ? (Font{"Arial", 10, 16}) : (Font{"Arial", 8, 19}))
            << what;
        lines.push_back(t->text);
      }
    }
    // Every line is printed exactly once, the last one included.
    ASSERT_EQ(lines.size(), static_cast<size_t>(c.lines)) << what;
    EXPECT_EQ(lines.back(), "History entry " + std::to_string(c.lines));
    // The next client starts on a page of its own, numbered on.
    const Page& last = doc.pages.back();
    EXPECT_NE(FindText(last, "Next " + r[Field::Client]), nullptr) << what;
    EXPECT_NE(FindText(last, "Page " + std::to_string(c.pages + 1)), nullptr) << what;
    EXPECT_NE(FindText(last, "Short."), nullptr) << what;
  }
}

TEST_F(ReportTest, Style2_HistoryFollowsTheNotesNewestFirst_OtherStylesLeaveItOut) {
  const int a = AddNamed("Acme", {{Field::Notes, "Met at the fair."}});
  const int b = AddNamed("Beta");
  // Entries take their time from the clock: the first at 2009-03-01 15:07, the second after the
  // clock moves on.
  ActivityStore history(store, clock);
  ASSERT_TRUE(history.Add(a, ActivityKind::Call, "Asked for prices").ok());
  clock.Set({2009, 3, 2, 9, 15, 0});
  ASSERT_TRUE(history.Add(a, ActivityKind::Meeting, "Signed the order").ok());

  PrintRequest req;
  req.style = kStyleWithHistory;
  req.recNums = {a, b};
  // History is printed only from the store given in the request.
  req.history = &history;
  output.finished.clear();
  ASSERT_TRUE(PrintClients(engine, store, clock, messages, req));
  ASSERT_EQ(output.finished.size(), 1u);
  const Document& doc = output.finished.back().document;
  ASSERT_EQ(doc.pages.size(), 2u);
  std::vector<std::pair<std::string, double>> lines;
  for (const auto* t : TextsOf(doc.pages[0]))
    if (t->y > 0.9 + 5 * kLh - 1e-9) lines.emplace_back(t->text, t->y);
  // The notes, a blank line, then the history in the same flow.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].first, "Met at the fair.");
  EXPECT_EQ(lines[1].first, "History:");
  // More than one and a half notes steps between the notes and "History:" shows the blank line.
  EXPECT_GT(lines[1].second - lines[0].second, 1.5 * kNotesStep);
  // Beta has no history: its page shows no heading for one.
  EXPECT_EQ(FindText(doc.pages[1], "History:"), nullptr);
  EXPECT_NE(FindText(doc.pages[0], "History:"), nullptr);
  const Item* newest = FindText(doc.pages[0], "2009-03-02 09:15  Meeting  Signed the order");
  const Item* oldest = FindText(doc.pages[0], "2009-03-01 15:07  Call  Asked for prices");
  ASSERT_NE(newest, nullptr);
  ASSERT_NE(oldest, nullptr);
  // The newer entry is drawn above the older one.
  EXPECT_LT(newest->y, oldest->y);
  // Style 3 prints no history.
  const Document& plain = Print(kStyleNoHistory, {a});
  EXPECT_EQ(FindText(plain.pages[0], "History:"), nullptr);
}

// Style 2 prints the client's other people between the notes and the history.
TEST_F(ReportTest, Style2_PeopleFollowTheNotes) {
  const int a = AddNamed("Acme", {{Field::Notes, "Met at the fair."}, {Field::Contact, "Ann"}});
  CardStore cards(store);
  ClientCard card;
  Person bob;
  bob.fullName = "Bob Roe";
  bob.title = "Owner";
  bob.phones = {{"mobile", "555 7777", ""}, {"work", "555 1000", "12"}};
  bob.emails = {{"work", "bob@acme.test", ""}};
  Person main;
  // The main person is marked main; only Bob's line is checked below.
  main.main = true;
  main.title = "Buyer";
  card.people = {main, bob};
  ASSERT_TRUE(cards.Save(a, card).ok());
  PrintRequest req;
  req.style = kStyleWithHistory;
  req.recNums = {a};
  req.cards = &cards;
  output.finished.clear();
  ASSERT_TRUE(PrintClients(engine, store, clock, messages, req));
  const Document& doc = output.finished.back().document;
  EXPECT_NE(FindText(doc.pages[0], "People:"), nullptr);
  // Each phone prints as its kind and number, with " x" and the extension when there is one. The
  // email prints without its kind.
  EXPECT_NE(
      FindText(doc.pages[0], "Bob Roe, Owner  mobile 555 7777  work 555 1000 x12  bob@acme.test"),
      nullptr);
  // A card without people gives an empty text.
  EXPECT_EQ(PeopleText(ClientCard()), "");
}

// A "Printed" entry only for a report sent to the printer, at most one a day for each client; a
// preview leaves the history as it was.
TEST_F(ReportTest, PrintedEntry_OnlyForARealPrintAndOnceADay) {
  const int a = AddNamed("Acme");
  const int b = AddNamed("Beta");
  ActivityStore history(store, clock);
  auto printedEntries = [&](int recNum) {
    std::vector<Activity> entries;
    EXPECT_TRUE(history.ForClient(recNum, entries).ok());
    return std::count_if(entries.begin(), entries.end(),
                         [](const Activity& e) { return e.kind == ActivityKind::Printed; });
  };
  struct Step {
    bool preview;
    std::vector<int> clients;
    // nextDay moves the clock to 10:00 on the following day before the step runs.
    int nextDay;  // 1: the clock moves to the next day first
    // The expected number of "Printed" entries for each client after the step.
    long acme, beta;
  };
  // Trace: previews add nothing; printing Acme gives it 1. Printing both on the same day gives
  // Beta 1 and leaves Acme at 1, and printing them again changes nothing. After the move to a new
  // day a preview still adds nothing, and printing Beta there gives it 2.
  const Step steps[] = {
      {true, {a, b}, 0, 0, 0},  {true, {a}, 0, 0, 0},     {false, {a}, 0, 1, 0},
      {false, {a, b}, 0, 1, 1}, {false, {a, b}, 0, 1, 1}, {true, {a, b}, 1, 1, 1},
      {false, {b}, 0, 1, 2},
  };
  // The clock starts on March 1; the first move goes to 2009-03-03.
  int day = 2;
  for (const Step& s : steps) {
    if (s.nextDay) clock.Set({2009, 3, ++day, 10, 0, 0});
    PrintRequest req;
    req.style = kStyleNoHistory;
    req.recNums = s.clients;
    req.history = &history;
    req.preview = s.preview;
    ASSERT_TRUE(PrintClients(engine, store, clock, messages, req));
    EXPECT_EQ(printedEntries(a), s.acme);
    EXPECT_EQ(printedEntries(b), s.beta);
  }
}

TEST_F(ReportTest, Style2_LongParagraphWrapsWithinTheBox) {
  ClientRecord r = Acme();
  std::string notes;
  // 2000 words, each followed by a space, long enough to need wrapping and more than one page.
  for (int i = 0; i < 2000; ++i) notes += "word" + std::to_string(i) + " ";
  r[Field::Notes] = notes;
  const Document& doc = Print(kStyleWithHistory, {Add(r)});
  ASSERT_GT(doc.pages.size(), 1u);
  std::string joined;
  for (const auto& page : doc.pages)
    for (const auto* t : TextsOf(page))
      if (t->text.rfind("word", 0) == 0) joined += t->text + " ";
  // Joining the printed words with spaces gives the notes back exactly, trailing space included.
  // Wrapping breaks only between words and drops no word.
  EXPECT_EQ(joined, notes);
  test::ExpectNoOverlap(doc, measurer);
}

TEST_F(ReportTest, Style4_FlaggedClientsOnlyEarliestDateFirst) {
  int a = AddNamed("A", {{Field::FollowFlag, "1"}, {Field::FollowDate, Day(3, 5, 2009)}});
  int b = AddNamed("B", {{Field::FollowFlag, "0"}, {Field::FollowDate, Day(1, 1, 2009)}});
  int c = AddNamed("C", {{Field::FollowFlag, "1"}, {Field::FollowDate, Day(2, 1, 2009)}});
  int d = AddNamed("D", {{Field::FollowFlag, ""}, {Field::FollowDate, Day(1, 2, 2009)}});
  int e = AddNamed("E", {{Field::FollowFlag, "1"}, {Field::FollowDate, Day(3, 5, 2009)}});
  int f = AddNamed("F", {{Field::FollowFlag, "1"}, {Field::FollowDate, ""}});
  // G's flag is "1 " with a space, and the expected names show G left out.
  int g = AddNamed("G", {{Field::FollowFlag, "1 "}, {Field::FollowDate, Day(1, 3, 2009)}});
  const Document& doc = Print(kStyleByFollowUpDate, {a, b, c, d, e, f, g});
  ASSERT_EQ(doc.pages.size(), 1u);
  // F has no date and comes first. C (Feb 1) follows, then A and E, which share Mar 5 and keep
  // their request order.
  EXPECT_EQ(NamesAt(doc.pages[0], 0.5), (std::vector<std::string>{"F", "C", "A", "E"}));
  // A flagged client without a date shows no date text; one hairline under every client.
  std::vector<std::string> dates;
  for (const auto* t : TextsOf(doc.pages[0]))
    if (t->x == 6.95) dates.push_back(t->text);
  EXPECT_EQ(dates, (std::vector<std::string>{"2009-02-01", "2009-03-05", "2009-03-05"}));
  size_t hairlines = 0;
  for (const auto* l : LinesOf(doc.pages[0])) hairlines += l->width == 0 ? 1 : 0;
  // One hairline under each of the four printed clients.
  EXPECT_EQ(hairlines, 4u);
}

TEST_F(ReportTest, Style4_NoFlaggedClient_GivesNoPages) {
  int b = AddNamed("B");
  const Document& doc = Print(kStyleByFollowUpDate, {b});
  EXPECT_TRUE(doc.pages.empty());
  // An empty report shows no message.
  EXPECT_TRUE(Quiet());
}

TEST_F(ReportTest, SelectedRows_PrintInListOrder) {
  int a = AddNamed("Alpha"), b = AddNamed("Beta"), c = AddNamed("Gamma"), d = AddNamed("Delta");
  // A list sorted otherwise than by RecNum, past-due rows negated.
  const std::vector<int32_t> rows = {c, -a, d, -b};
  const std::vector<int> selected = {1, 2, 3};
  // The value stored for a list row.
  auto value = [&](int row) { return rows.at(static_cast<size_t>(row)); };
  // The next selected row after `after`, or -1 when none is left, like a list's walk over its
  // selection.
  auto next = [&](int after) {
    for (int s : selected)
      if (s > after) return s;
    return -1;
  };
  // Without `selected` every row is taken in list order, with the sign removed.
  EXPECT_EQ(ListRecNums(4, value, next, false), (std::vector<int>{c, a, d, b}));
  const std::vector<int> chosen = ListRecNums(4, value, next, true);
  // Selected rows 1, 2 and 3 give Alpha, Delta and Beta, in list order.
  EXPECT_EQ(chosen, (std::vector<int>{a, d, b}));
  const Document& doc = Print(kStylePhones, chosen);
  EXPECT_EQ(NamesAt(doc.pages.at(0), 0.5), (std::vector<std::string>{"Alpha", "Delta", "Beta"}));
  // With nothing selected, a selected-rows request gives no record numbers.
  EXPECT_TRUE(ListRecNums(
                  4, value, [](int) { return -1; }, true)
                  .empty());
}

TEST_F(ReportTest, MissingClients_AreLeftOutWithoutEmptyPages) {
  int a = Add(Acme());
  // Record 999 does not exist; it is skipped without adding a page.
  const Document& doc = Print(kStyleNoHistory, {a, 999});
  EXPECT_EQ(doc.pages.size(), 1u);
  const Document& none = Print(kStyleNoHistory, {999});
  EXPECT_TRUE(none.pages.empty());
  // An empty request gives a document without pages, again with no message.
  EXPECT_TRUE(Print(kStyleFollowUp, {}).pages.empty());
  EXPECT_TRUE(Quiet());
}

TEST_F(ReportTest, PreviewSetting_ChoosesTheEndAction) {
  int a = Add(Acme());
  // The request's preview flag alone picks the end action.
  Print(kStyleFollowUp, {a}, false, true);
  EXPECT_EQ(output.finished.back().action, EndAction::Preview);
  Print(kStyleFollowUp, {a}, false, false);
  EXPECT_EQ(output.finished.back().action, EndAction::Print);
}

TEST_F(ReportTest, EngineCannotStart_ShowsDocumentError) {
  struct Refusing : KeepingOutput {
    bool CanStart() override { return false; }
  } refusing;
  PrintEngine e(measurer, refusing);
  // The message box is parented to the form named here.
  messages.currentForm = "SR";
  // Queues answer 1 for the box the refused start raises.
  messages.Answer(1);
  PrintRequest req;
  req.recNums = {Add(Acme())};
  EXPECT_FALSE(PrintClients(e, store, clock, messages, req));
  ASSERT_EQ(messages.boxes.size(), 1u);
  const MarkupArgs& box = messages.boxes[0];
  EXPECT_EQ(box.parent, "SR");
  EXPECT_EQ(box.title, "Document Error");
  EXPECT_EQ(box.message, "An error has occurred while initializing the document.{f10,t4}");
  EXPECT_EQ(box.detail, "Sorry, I'm unable to continue.{f7}");
  EXPECT_EQ(box.buttons, "&OK{G,f7}");
  EXPECT_EQ(box.preset, 1);
  EXPECT_EQ(box.style, "C");
  // Nothing was finished on the refused output.
  EXPECT_TRUE(refusing.finished.empty());
}

TEST_F(ReportTest, UnreadableStore_ShowsDatabaseErrorAndEndsWithoutPages) {
  int a = Add(Acme());
  // With the Clients table gone, every read of a client fails.
  ASSERT_EQ(sqlite3_exec(test::StoreHandle(store), "DROP TABLE Clients", nullptr, nullptr, nullptr),
            SQLITE_OK);
  // Checks both the date-sorted style and a list style.
  for (int style : {kStyleByFollowUpDate, kStyleFollowUp}) {
    messages.plain.clear();
    messages.boxes.clear();
    PrintRequest req;
    req.style = style;
    req.recNums = {a};
    EXPECT_FALSE(PrintClients(engine, store, clock, messages, req));
    ASSERT_EQ(messages.plain.size(), 1u);
    EXPECT_EQ(messages.plain[0].title, "Database Error");
    EXPECT_NE(messages.plain[0].text.find("no such table"), std::string::npos);
    ASSERT_FALSE(output.finished.empty());
    // The failed print still ends its document, discarded and without pages, and PrintClients
    // returns false.
    EXPECT_EQ(output.finished.back().action, EndAction::Discard);
    EXPECT_TRUE(output.finished.back().document.pages.empty());
  }
}

// Very long values stay in their columns and on the page, in every style.
TEST_F(ReportTest, LongValues_StayInTheirColumns) {
  ClientRecord r;
  const std::string longText(120, 'W');
  // Fields 1 to kFieldCount each get 120 'W's plus the field number, far wider than any column.
  for (int i = 1; i <= kFieldCount; ++i) r.at(i) = longText + std::to_string(i);
  // Flag and date are set to real values so the follow-up columns print too.
  r[Field::FollowFlag] = "1";
  r[Field::FollowDate] = Day(12, 31, 2009);
  r[Field::Notes] = std::string(3000, 'n');
  int a = Add(r);
  int b = Add(Acme());
  for (bool scan : {false, true}) {
    for (int style = 0; style < kStyleCount; ++style) {
      PrintRequest req;
      req.style = style;
      req.recNums = {a, b};
      req.scanResults = scan;
      // A 200-character user name makes the title line long as well.
      req.userName = std::string(200, 'U');
      PrintClients(engine, store, clock, messages, req);
      SCOPED_TRACE("style " + std::to_string(style));
      // Each style's last document, with and without the scan subtitle, must keep its texts apart
      // and on the page.
      test::ExpectNoOverlap(output.finished.back().document, measurer);
    }
  }
}

// The stamp's date has the form of the report's own dates (no month-first date beside them).
TEST(PrintedStampTest, IsoDateAndTwentyFourHourTime) {
  struct Case {
    LocalTime t;
    const char* stamp;
  };
  // Seconds are dropped, hours and minutes are zero-padded (00:05), and a leap day prints as
  // given.
  for (const Case& c : {Case{{2009, 3, 1, 15, 7, 5}, "2009-03-01 15:07"},
                        Case{{2009, 12, 31, 0, 5, 9}, "2009-12-31 00:05"},
                        Case{{2024, 2, 29, 12, 0, 0}, "2024-02-29 12:00"}}) {
    FixedClock clock(c.t);
    EXPECT_EQ(PrintedStamp(clock), c.stamp);
  }
}

}  // namespace
}  // namespace vt::print
