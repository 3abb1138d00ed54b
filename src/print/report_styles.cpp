// The five report styles: positions, fonts, texts and rules of each.
#include <string>

#include "core/day_serial.h"
#include "core/text_util.h"
#include "print/report.h"
#include "print/report_layout.h"

namespace vt::print {
namespace {

// Room left between a column's text and the next column.
constexpr double kColumnGap = 0.08;

int FollowDayOf(const ClientRecord& c) { return FollowDay(c[Field::FollowDate]); }
// The follow-up date as year-month-day; a missing date (0) prints as nothing.
std::string DayText(int day) { return day > 0 ? FormatDay(day) : std::string(); }

void CaptionRow(ReportPage& page, std::initializer_list<std::pair<double, const char*>> captions) {
  for (const auto& [x, caption] : captions) page.Text(x, caption);
  page.Rule(page.y + 0.02, 0.5);
  page.y += kLineHeight;
}

// Style 0: one line per client with the follow-up date, and the action under it.
class FollowUpLayout : public ReportLayout {
 public:
  void Captions(ReportPage& page) override {
    CaptionRow(
        page,
        {{0.75, "Client"}, {3, "Contact"}, {5, "Phone"}, {6.15, "Ext"}, {7, "Follow-up Date"}});
  }
  void Client(ReportPage& page, const ClientRecord& c, bool anotherFollows) override {
    page.TextTo(0.5, c[Field::Client], 2.75 - kColumnGap);
    page.TextTo(2.75, c[Field::Contact], 4.8 - kColumnGap);
    page.TextTo(4.8, c[Field::Phone], 6.15 - kColumnGap);
    page.TextTo(6.15, c[Field::Ext], 7.05 - kColumnGap);
    const int day = FollowDayOf(c);
    if (c.FollowUpOn() && day > 0) {
      page.TextTo(7.05, FormatDay(day), kRight);
      if (!c[Field::Action].empty()) {
        page.y += kLineHeight;
        page.TextTo(0.75, "Action: " + c[Field::Action], kRight);
      }
    }
    if (anotherFollows) page.Rule(page.y + 0.04, 0);
    page.y += kLineHeight;
  }
};

// Style 1: one line per client with every phone number, no rules between clients.
class PhonesLayout : public ReportLayout {
 public:
  void Captions(ReportPage& page) override {
    CaptionRow(page, {{0.75, "Client"},
                      {2.85, "Contact"},
                      {4.45, "Phone"},
                      {5.25, "Ext"},
                      {5.8, "Mobile"},
                      {7.2, "Fax"}});
  }
  void Client(ReportPage& page, const ClientRecord& c, bool) override {
    page.TextTo(0.5, c[Field::Client], 2.75 - kColumnGap);
    page.TextTo(2.75, c[Field::Contact], 4.2 - kColumnGap);
    page.TextTo(4.2, c[Field::Phone], 5.25 - kColumnGap);
    page.TextTo(5.25, c[Field::Ext], 5.65 - kColumnGap);
    page.TextTo(5.65, c[Field::Mobile], 6.95 - kColumnGap);
    page.TextTo(6.95, c[Field::Fax], kRight);
    page.y += kLineHeight;
  }
};

// Styles 2 and 3: a page per client, a labelled form filled with the client's values;
// style 2 adds the notes, flowing onto continuation pages.
class ClientPageLayout : public ReportLayout {
 public:
  explicit ClientPageLayout(bool withNotes) : withNotes_(withNotes) {}

  void Captions(ReportPage& page) override {
    page.Text(0.85, "Client:", Align::Right);
    page.Text(4, "Contact:", Align::Right);
    page.Text(5.9, "Phone:", Align::Right);
    page.Text(7.45, "Ext:", Align::Right);
    page.y += kLineHeight;
    page.Text(4, "Assistant:", Align::Right);
    page.Text(5.9, "Fax:", Align::Right);
    page.y += kLineHeight;
    page.Text(5.9, "Mobile:", Align::Right);
    page.y += kLineHeight;
    page.Text(1, "Action:", Align::Right);
    if (withNotes_) {
      page.y += kLineHeight;
      page.Text(0.85, "Notes:", Align::Right);
      page.Rule(page.y + 0.02, 0.5);
    } else {
      page.Rule(page.y + 0.04, 0.5);
    }
  }

  void Client(ReportPage& page, const ClientRecord& c, bool) override {
    // Each value stops short of the label that follows it on its line.
    page.y = kFirstLine;
    page.TextTo(0.95, c[Field::Client], 3.45);
    page.TextTo(4.1, c[Field::Contact], 5.42);
    page.TextTo(6.0, c[Field::Phone], 7.14);
    page.TextTo(7.5, c[Field::Ext], kRight);
    page.y += kLineHeight;
    page.TextTo(0.95, c[Field::Address], 3.36);
    page.TextTo(4.1, c[Field::Gatekeeper], 5.57);
    page.TextTo(6.0, c[Field::Fax], kRight);
    page.y += kLineHeight;
    page.TextTo(0.95, c[Field::City] + ", " + c[Field::State] + "  " + c[Field::Zip], 5.41);
    page.TextTo(6.0, c[Field::Mobile], kRight);
    page.y += kLineHeight;
    page.TextTo(1.1, c[Field::Action], kRight);
    if (withNotes_) {
      page.y += 2 * kLineHeight;
      Notes(page, c);
    }
    page.y = 100;  // the next client starts on a new page
  }

 private:
  static void Notes(ReportPage& page, const ClientRecord& c) {
    // The history follows the notes in the same flow, so it goes on over the same pages.
    std::string text = c[Field::Notes];
    if (!page.people.empty()) text += (text.empty() ? "" : "\n\n") + page.people;
    if (!page.history.empty()) text += (text.empty() ? "" : "\n\n") + page.history;
    std::string_view rest = text;
    bool stuck = false;
    while (!rest.empty()) {
      size_t n = page.WrapNotes(rest);
      if (n == 0) {
        // Nothing fits even at the top of a fresh page: give up rather than page forever.
        if (stuck) break;
        stuck = true;
      } else {
        stuck = false;
      }
      rest.remove_prefix(n);
      if (!rest.empty()) {
        page.NewPage();
        page.TitleBlock();
        page.TextTo(kLeft, c[Field::Client] + " Notes (continued)", kRight);
        page.y += 2 * kLineHeight;
      }
    }
  }

  bool withNotes_;
};

// Style 4: flagged clients with their follow-up date, the action on a second line.
class ByFollowUpDateLayout : public ReportLayout {
 public:
  void Captions(ReportPage& page) override {
    CaptionRow(page, {{0.75, "Client"},
                      {2.85, "Contact"},
                      {4.45, "Phone"},
                      {5.25, "Ext"},
                      {5.8, "Mobile"},
                      {7, "Follow-up"}});
  }
  void Client(ReportPage& page, const ClientRecord& c, bool) override {
    if (!c.FollowUpOn()) return;
    page.TextTo(0.5, c[Field::Client], 2.75 - kColumnGap);
    page.TextTo(2.75, c[Field::Contact], 4.2 - kColumnGap);
    page.TextTo(4.2, c[Field::Phone], 5.25 - kColumnGap);
    page.TextTo(5.25, c[Field::Ext], 5.65 - kColumnGap);
    page.TextTo(5.65, c[Field::Mobile], 6.95 - kColumnGap);
    page.TextTo(6.95, DayText(FollowDayOf(c)), kRight);
    page.y += kLineHeight;
    page.Text(1, "Action:", Align::Right);
    page.TextTo(1.1, c[Field::Action], kRight);
    page.Rule(page.y + 0.04, 0);
    page.y += kLineHeight;
  }
};

}  // namespace

std::unique_ptr<ReportLayout> MakeLayout(int style) {
  switch (style) {
    case kStylePhones: return std::make_unique<PhonesLayout>();
    case kStyleWithHistory: return std::make_unique<ClientPageLayout>(true);
    case kStyleNoHistory: return std::make_unique<ClientPageLayout>(false);
    case kStyleByFollowUpDate: return std::make_unique<ByFollowUpDateLayout>();
    default: return std::make_unique<FollowUpLayout>();
  }
}

}  // namespace vt::print
