/*
 * Renders client reports through a PrintEngine. ReportPage holds the document handle together with
 * the current y position, font and page number, and PrintClients drives it. PrintClients starts a
 * document and checks that the store can be read. It then orders the record numbers (by follow-up
 * day for that style), reads each client and hands it to the style's layout, starting a page with
 * a title block whenever y is 0. After a real print (not a preview), each printed client gets at
 * most one Printed history entry per day.
 */
#include "print/report.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "core/day_serial.h"
#include "core/text_util.h"
#include "print/report_layout.h"

namespace vt::print {

// These are indexed by style number; the print form labels its option buttons with them, and the
// history entry quotes them.
const std::array<const char*, kStyleCount> kStyleCaptions = {
    "Contact Names, Phone Numbers, Follow-Up", "Contact Names, Phone Numbers Only",
    "One Client per Page, Including History", "One Client per Page, No History",
    "Client Listing by Follow-Up Date"};

const char* const kNoticeLine =
    "Ventaro 3 \xC2\xA9 2009 Ventaro Software. All rights reserved. (www.ventaro.example)";

namespace {

// Right end of the user's title: short of "Scan Results" or of the page number.
constexpr double kTitleLimitWithSubtitle = 3.65;
constexpr double kTitleLimit = 7.2;
constexpr double kNoticeLimit = 6.0;
constexpr const char* kStoreNotOpen = "The client database is not open.";

}  // namespace

// ---------------------------------------------------------------------------------------------
// ReportPage

void ReportPage::Font(int style, double points) {
  // The style and size are kept so that TextTo can restore them after shrinking the type.
  fontStyle_ = style;
  fontPoints_ = points;
  engine_.dpFont(doc_, style, points, kFontFace);
}
void ReportPage::CaptionFont() { Font(kFontBoldCaption, 8); }
void ReportPage::ClientFont() { Font(kFontPlain, 10); }

void ReportPage::Text(double x, std::string_view text, Align align) {
  engine_.dpText(doc_, x, y, align, text);
}

void ReportPage::TextTo(double x, std::string_view text, double limitX) {
  const double room = limitX - x;
  // When there is no room at all, or the text fits, it is drawn at once, clipped to the room.
  if (room <= 0 || engine_.TextWidth(doc_, text) <= room) {
    engine_.dpText(doc_, x, y, Align::Left, text, room);
    return;
  }
  // A phone number or an extension that is cut cannot be dialled: smaller type first.
  constexpr double kStep = 0.5;
  double points = fontPoints_;
  // The type shrinks by 0.5 points at a time until the text fits or the size reaches
  // kSmallestPoints. For example, text too wide at 10 points that fits at 9 is tried at 9.5 and
  // then 9, then drawn at 9. Text that still does not fit at the smallest size is clipped.
  while (points > kSmallestPoints) {
    points = std::max(kSmallestPoints, points - kStep);
    engine_.dpFont(doc_, fontStyle_, points, kFontFace);
    if (engine_.TextWidth(doc_, text) <= room) break;
  }
  engine_.dpText(doc_, x, y, Align::Left, text, room);
  // The page font is restored so that the next text is not drawn in the reduced size.
  engine_.dpFont(doc_, fontStyle_, fontPoints_, kFontFace);
}

void ReportPage::Rule(double atY, double width) {
  engine_.dpLine(doc_, kLeft, atY, kRight, atY, width);
}

size_t ReportPage::WrapNotes(std::string_view text) {
  // Notes wrap between the margins starting at y, stop at kPageLimit and step kNotesStep per line.
  return engine_.dpWrapText(doc_, kLeft, y, kRight, kPageLimit, kNotesStep, text);
}

void ReportPage::NewPage() { engine_.dpNewPage(doc_); }

void ReportPage::TitleBlock() {
  // The page number is counted here, so each title block carries the next number.
  ++pageNo;
  Font(kFontBoldCaption, 12);
  engine_.dpText(doc_, kLeft, kTitleY, Align::Left, title_,
                 (scanResults_ ? kTitleLimitWithSubtitle : kTitleLimit) - kLeft);
  if (scanResults_) {
    Font(kFontBold, 10);
    engine_.dpText(doc_, kCentre, kTitleY, Align::Center, "Scan Results");
  }
  engine_.dpLine(doc_, kLeft, kTitleRuleY, kRight, kTitleRuleY, 1);
  Font(kFontPlain, 9);
  engine_.dpText(doc_, kRight, kTitleY, Align::Right, "Page " + std::to_string(pageNo));
  Font(kFontPlain, 7);
  engine_.dpText(doc_, kLeft, kNoticeY, Align::Left, kNoticeLine, kNoticeLimit - kLeft);
  engine_.dpText(doc_, kRight, kNoticeY, Align::Right, "Printed: " + stamp_);
  // y is reset to the first line and the caption font is set, ready for the layout's Captions.
  y = kFirstLine;
  CaptionFont();
}

// ---------------------------------------------------------------------------------------------

// The moment in the form the report's dates have (2009-03-01), with the time of day in 24 hours,
// so that no other date form stands beside them.
std::string PrintedStamp(const Clock& clock) {
  const LocalTime now = clock.Now();
  char time[16];
  // For example, 9:05 gives "09:05".
  std::snprintf(time, sizeof time, "%02d:%02d", now.hour, now.minute);
  std::string stamp = FormatDay(TodaySerial(clock)) + " " + time;
  // The stamp is cut to kStampMaxChars characters.
  if (stamp.size() > static_cast<size_t>(kStampMaxChars)) stamp.resize(kStampMaxChars);
  return stamp;
}

std::vector<int> ListRecNums(int rowCount, const std::function<int32_t(int row)>& rowValue,
                             const std::function<int(int after)>& nextSelected, bool selectedOnly) {
  std::vector<int> out;
  auto add = [&](int row) { out.push_back(RecNumOf(rowValue(row))); };
  if (!selectedOnly) {
    // Clamping at 0 keeps a negative count from becoming a huge size_t.
    out.reserve(static_cast<size_t>(std::max(rowCount, 0)));
    for (int row = 0; row < rowCount; ++row) add(row);
    return out;
  }
  // The walk starts at nextSelected(-1) and ends on a negative or out-of-range row. For example,
  // with rows 3 and 7 selected it visits 3, then 7, then gets -1 and stops.
  for (int row = nextSelected(-1); row >= 0 && row < rowCount; row = nextSelected(row)) add(row);
  return out;
}

namespace {

// Whether the client's history already tells of a print today (local time): a report of many
// clients, printed again, adds nothing more.
bool PrintedToday(ActivityStore& history, int recNum) {
  constexpr size_t kDateLength = 10;  // "YYYY-MM-DD" of FormatMoment
  std::vector<Activity> entries;
  // A history that cannot be read counts as not printed today, so an entry is still added.
  if (!history.ForClient(recNum, entries).ok()) return false;
  const std::string today = FormatMoment(history.Now()).substr(0, kDateLength);
  return std::any_of(entries.begin(), entries.end(), [&](const Activity& a) {
    return a.kind == ActivityKind::Printed && FormatMoment(a.at).substr(0, kDateLength) == today;
  });
}

}  // namespace

bool PrintClients(PrintEngine& engine, ClientStore& store, const Clock& clock, Messages& messages,
                  const PrintRequest& request) {
  const int doc = engine.dpStartDoc("Ventaro");
  // A document number below 1 counts as a failure to start.
  if (doc < 1) {
    MarkupArgs box;
    box.parent = messages.CurrentForm();
    box.title = "Document Error";
    box.message = "An error has occurred while initializing the document.{f10,t4}";
    box.detail = "Sorry, I'm unable to continue.{f7}";
    box.buttons = "&OK{G,f7}";
    box.preset = 1;
    box.style = "C";
    messages.MarkupMsgBox(box);
    return false;
  }

  ReportPage page(engine, doc, request.userName + " Clients", request.scanResults,
                  PrintedStamp(clock));
  const int style = request.style;

  // Every read goes through one prepared statement; one that cannot be prepared ends here.
  const StoreResult ready =
      store.IsOpen() ? store.ReadyToRead() : StoreResult{SQLITE_MISUSE, kStoreNotOpen};
  if (!ready.ok()) {
    messages.PlainBox(ready.text, "Database Error");
    engine.dpEndDoc(doc, EndAction::Discard);
    return false;
  }
  ClientRecord rec;

  // The clients in print order.
  std::vector<int> recNums;
  recNums.reserve(request.recNums.size());
  if (style == kStyleByFollowUpDate) {
    std::vector<std::pair<int, int>> dated;  // follow-up day, RecNum
    for (int r : request.recNums) {
      const int recNum = RecNumOf(r);
      const StoreResult read = store.ReadClient(recNum, rec);
      // A missing record is skipped silently, but any other read error discards the document.
      if (!read.ok() && read.code != SQLITE_NOTFOUND) {
        messages.PlainBox(read.text, "Database Error");
        engine.dpEndDoc(doc, EndAction::Discard);
        return false;
      }
      // Clients without a follow-up are left out of this style entirely. For example, records 4, 9
      // and 2 due on days 900, 850 and 900 print in the order 9, 4, 2.
      if (read.ok() && rec.FollowUpOn())
        dated.emplace_back(FollowDay(rec[Field::FollowDate]), recNum);
    }
    // Earliest first; clients of the same day keep their list order.
    std::stable_sort(dated.begin(), dated.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& d : dated) recNums.push_back(d.second);
  } else {
    for (int r : request.recNums) recNums.push_back(RecNumOf(r));
  }

  auto layout = MakeLayout(style);
  auto draw = [&](const ClientRecord& client, bool anotherFollows) {
    // A y of 0 is taken as a page with nothing on it yet, so it gets the title, the captions and
    // the client font.
    if (page.y == 0) {
      page.TitleBlock();
      layout->Captions(page);
      page.ClientFont();
    }
    layout->Client(page, client, anotherFollows);
    // A new page is started only when another client follows, so the report never ends on an empty
    // page.
    if (page.y > kPageLimit && anotherFollows) {
      page.y = 0;
      page.NewPage();
    }
  };

  // Style 2 prints each client's history after its notes.
  const bool withHistory = style == kStyleWithHistory && request.history != nullptr;
  std::vector<Activity> entries;
  const bool withPeople =
      style == kStyleWithHistory && request.cards != nullptr && request.cards->Ready();
  ClientCard card;
  auto drawClient = [&](int recNum, const ClientRecord& client, bool anotherFollows) {
    // Both texts are cleared first, so a failed load leaves a client blank rather than showing the
    // previous client's text.
    page.history.clear();
    page.people.clear();
    if (withPeople && request.cards->Load(recNum, card).ok()) page.people = PeopleText(card);
    if (withHistory && request.history->ForClient(recNum, entries).ok())
      page.history = HistoryText(entries);
    draw(client, anotherFollows);
  };

  // One client is read ahead so that each block knows whether another follows; clients
  // that cannot be read are left out.
  std::optional<std::pair<int, ClientRecord>> pending;
  std::vector<int> printed;
  for (int recNum : recNums) {
    if (!store.ReadClient(recNum, rec).ok()) continue;
    // A client is drawn only once the next readable client has been read, so anotherFollows is
    // true exactly when another block follows. The last pending client is drawn after the loop
    // with false.
    if (pending) drawClient(pending->first, pending->second, true);
    pending.emplace(recNum, std::move(rec));
    printed.push_back(recNum);
  }
  if (pending) drawClient(pending->first, pending->second, false);

  engine.dpEndDoc(doc, request.preview ? EndAction::Preview : EndAction::Print);
  // History is logged only for a real print. A style out of range is labelled with the follow-up
  // caption.
  if (request.history != nullptr && !request.preview) {
    const std::string text = std::string("Report printed: ") +
                             kStyleCaptions[static_cast<size_t>(
                                 style >= 0 && style < kStyleCount ? style : kStyleFollowUp)];
    // One notice for all of them, when the last is logged.
    const ClientStore::NoticeHold hold(request.history->Store());
    for (int recNum : printed)
      if (!PrintedToday(*request.history, recNum))
        (void)request.history->Add(recNum, ActivityKind::Printed, text);
  }
  return true;
}

std::string PeopleText(const ClientCard& card) {
  std::string text;
  for (const Person& p : card.people) {
    // The main person is skipped. With no other people the text stays empty, and "People:" heads
    // the first line only.
    if (p.main) continue;
    std::string line = DisplayName(p);
    for (const std::string* detail : {&p.title, &p.department})
      if (!detail->empty()) line += ", " + *detail;
    for (const LabeledValue& v : p.phones)
      line += "  " + v.label + " " + v.value + (v.ext.empty() ? "" : " x" + v.ext);
    for (const LabeledValue& v : p.emails) line += "  " + v.value;
    text += (text.empty() ? "People:\n" : "\n") + line;
  }
  return text;
}

std::string HistoryText(const std::vector<Activity>& entries) {
  // No entries gives empty text. Otherwise each entry goes on its own line as the moment, the kind
  // caption and the text, separated by two spaces.
  if (entries.empty()) return std::string();
  std::string text = "History:";
  for (const Activity& a : entries) {
    text += "\n";
    text += FormatMoment(a.at);
    text += "  ";
    text += KindCaption(a.kind);
    text += "  ";
    text += a.text;
  }
  return text;
}

}  // namespace vt::print
