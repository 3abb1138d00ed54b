#pragma once
// Client reports: the five report styles drawn through the print engine.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/activity_store.h"
#include "core/card_store.h"
#include "core/client_store.h"
#include "core/clock.h"
#include "core/messages.h"
#include "core/print_document.h"

namespace vt::print {

// Report styles, numbered as the settings ("Options" / "PrintStyle") and the print form number
// them.
constexpr int kStyleFollowUp = 0;        // one line per client with follow-up date and action
constexpr int kStylePhones = 1;          // one line per client with all phone numbers
constexpr int kStyleWithHistory = 2;     // a page per client with address block and notes
constexpr int kStyleNoHistory = 3;       // a page per client with address block, no notes
constexpr int kStyleByFollowUpDate = 4;  // flagged clients only, earliest follow-up first
constexpr int kStyleCount = 5;

// The captions of the styles on the print form, in style order.
extern const std::array<const char*, kStyleCount> kStyleCaptions;

// The maker's notice line printed under the title rule of every page.
extern const char* const kNoticeLine;

// Layout constants, in inches from the top-left corner of the page.
constexpr double kLineHeight = 0.1767;
constexpr double kPageLimit = 10.2;  // a new page follows once y passes it
constexpr double kFirstLine = 0.9;   // first line under the page title block
constexpr double kTitleY = 0.5;
constexpr double kTitleRuleY = 0.53;
constexpr double kNoticeY = 0.65;
constexpr double kLeft = 0.5;
constexpr double kRight = 8.0;
constexpr double kCentre = 4.25;
constexpr double kNotesStep = 0.167;
constexpr char kFontFace[] = "Arial";
constexpr int kStampMaxChars = 49;

struct PrintRequest {
  int style = kStyleFollowUp;
  std::vector<int> recNums;  // the clients to print, in list order
  bool scanResults = false;  // printing from the scan results list: "Scan Results" subtitle
  std::string userName;      // "User" / "Name"
  bool preview = true;       // "Options" / "Preview": preview first, else print directly
  // The clients' history: style 2 prints it after the notes, and every client of a report
  // sent to the printer gets a "Printed" entry, at most one a day (a preview gets none).
  // None: neither happens.
  ActivityStore* history = nullptr;
  // The clients' people: style 2 prints them after the notes. None: not printed.
  CardStore* cards = nullptr;
};

// The people as style 2 prints them: a heading, then one line per person other than the
// main contact (name, title, numbers, e-mail addresses).
std::string PeopleText(const ClientCard& card);

// The history as style 2 prints it: a heading, then one line per entry, newest first.
std::string HistoryText(const std::vector<Activity>& entries);

// Draws the report and ends the document in the preview or on the printer. Shows
// "Document Error" when the engine cannot start a document and "Database Error" when a
// client cannot be read while style 4 collects its clients (the run then ends without
// pages). A client that is not in the store is left out. Returns false when no report
// was handed to the output.
bool PrintClients(PrintEngine& engine, ClientStore& store, const Clock& clock, Messages& messages,
                  const PrintRequest& request);

// The "Printed: " stamp without its label: "03-01-2009 3:07:05 pm", at most 49 characters.
std::string PrintedStamp(const Clock& clock);

// The clients of a list in display order: the absolute row values of every row, or only
// of the selected rows. nextSelected(after) gives the first selected row after `after`
// (-1 starts at the top), -1 when there is none.
std::vector<int> ListRecNums(int rowCount, const std::function<int32_t(int row)>& rowValue,
                             const std::function<int(int after)>& nextSelected, bool selectedOnly);

}  // namespace vt::print
