/*
 * The contact form: one client's details, follow-up and card fields, and three pages (notes,
 * history, people) that share the lower part of the form. Its layout comes from constant tables
 * checked at compile time, and Events routes each toolkit event by control id. The form also
 * serves as both view and host of state_, which keeps the editing rules while the form shows
 * values and reads and writes the store. The client row lives in p_.client and the tags, web site,
 * country and people in card_; the history and people lists keep entries_ and people_, which their
 * row values point back into. Commands that change the row as well as the card save pending edits
 * first, write both in one batch, then reload from the store.
 */
#include "contact/contact_form.h"

#include "contact/log_form.h"
#include "contact/person_form.h"
#include "gui/picker_day.h"

#include <cstdlib>
#include <iterator>

#include "core/day_serial.h"
#include "core/form_names.h"
#include "core/help_topics.h"
#include "core/store_messages.h"
#include "core/text_util.h"
#include "gui/form_place.h"
#include "gui/form_table.h"
#include "mail/mapi_mail.h"
#include "shell/main_window.h"
#include "shell/program.h"

namespace vt {

namespace {

constexpr const char* kMainForm = form_name::kMain;
constexpr const char* kPrintForm = form_name::kPrint;

// The highlight behind the text box being edited: a pale yellow that black text reads well on.
constexpr Rgb kFocusBackRgb{255, 250, 205};

// ---- arrangement, in character cells
constexpr double kFormWidth = 62.75, kFormHeight = 26.75;

// The detail frame ends at 3.25 + 12.25 = 15.5, just above the notes frame at 15.75.
constexpr CellRect kDetailFrameRect{0.75, 3.25, 61.25, 12.25};
// The notes, the history and the people share the room under the details; the buttons that
// switch between them stand in a column at the right.
constexpr CellRect kNotesFrameRect{0.75, 15.75, 51.0, 10.5};
// Notes and history lists take the same place. The people list is 6.75 high instead of 8.75, so it
// ends at 23.75 and leaves room for its button row at 24.25, which ends at 25.75, inside the
// frame's bottom at 26.25.
constexpr CellRect kNotesRect{1.5, 17.0, 49.5, 8.75};
constexpr CellRect kHistoryListRect{1.5, 17.0, 49.5, 8.75};
constexpr CellRect kPeopleListRect{1.5, 17.0, 49.5, 6.75};
// A step of 10.0 with buttons 9.5 wide leaves half a cell between them. The fifth button,
// PeopleButton(4), starts at 41.5 and ends at 51.0, inside the frame that ends at 51.75.
constexpr double kPeopleButtonTop = 24.25, kPeopleButtonWidth = 9.5, kPeopleButtonStep = 10.0;
// On a larger form the notes, the history and the people take the room; the buttons beside and
// under them move with the form's edges.
constexpr unsigned kGrow = style::kGrowWidth | style::kGrowHeight;
constexpr unsigned kSide = style::kKeepRight;
constexpr unsigned kUnder = style::kKeepBottom;
constexpr CellRect PeopleButton(int n) {
  return {1.5 + n * kPeopleButtonStep, kPeopleButtonTop, kPeopleButtonWidth, 1.5};
}
// The side column starts at 52.5, right of the notes frame; SideButton(4) has its top at 24.25 and
// ends at 25.75, above the frame's bottom.
constexpr double kSideCol = 52.5, kSideWidth = 9.5, kSideTop = 16.25, kSideStep = 2.0;
constexpr CellRect SideButton(int n) {
  return {kSideCol, kSideTop + n * kSideStep, kSideWidth, 1.5};
}

constexpr double kFirstRow = 4.5;  // top of the first row of fields
constexpr double kRowStep = 1.5;   // from one row of fields to the next
constexpr double kBoxHeight = 1.3125;
constexpr double kLabelHeight = 1;
constexpr double kLabelDrop = 0.1875;  // a label's text level with its box's text
constexpr double kButtonHeight = 1.5;

// Three columns of right-aligned labels, each followed by its field.
struct ColumnPlace {
  // label and labelWidth place the right-aligned label; field and fieldWidth place the field after
  // it.
  double label, labelWidth, field, fieldWidth;
};
// Each label ends half a cell before its field (A: 1.25 + 5.75 = 7.0, field at 7.5), and each
// column's field ends half a cell before the next label (A at 22.5, B at 42.0).
constexpr ColumnPlace kColA{1.25, 5.75, 7.5, 15.0};
constexpr ColumnPlace kColB{23.0, 6.0, 29.5, 12.5};
constexpr ColumnPlace kColC{42.5, 7.5, 50.5, 11.0};
// 50.5 + 11.0 = 61.5, the right edge that the long fields and the snooze button line up with.
constexpr double kRightEdge = kColC.field + kColC.fieldWidth;  // where the fields end
constexpr double kNarrowStateWidth = 4.0;
constexpr double kNarrowExtWidth = 5.0;

// Row 5, the follow-up row, has its top at 4.5 + 5 * 1.5 = 12.0; row 6, the card row, at 13.5, and
// its boxes end at 14.8125, inside the detail frame.
constexpr double RowTop(int row) { return kFirstRow + row * kRowStep; }

// One label and its field: which row, column and width the field takes.
struct FieldPlace {
  int label, box, row;
  const char* caption;
  ColumnPlace column;
  double width;  // of the field
};

// Row 0 has no third column, so the address runs to the right edge: 61.5 - 29.5 = 32.0 wide. The
// e-mail box is 50.5 - 1.0 - 7.5 = 42.0 wide and ends a cell before the Send E-mail button in
// column C.
constexpr FieldPlace kFieldPlaces[] = {
    {ContactForm::kLabelClient, ContactForm::kClientBox, 0, "Client:", kColA, kColA.fieldWidth},
    {ContactForm::kLabelAddress, ContactForm::kAddressBox, 0, "Address:", kColB,
     kRightEdge - kColB.field},
    {ContactForm::kLabelCity, ContactForm::kCityBox, 1, "City:", kColA, kColA.fieldWidth},
    {ContactForm::kLabelState, ContactForm::kStateBox, 1, "State:", kColB, kNarrowStateWidth},
    {ContactForm::kLabelZip, ContactForm::kZipBox, 1, "Zip:", kColC, kColC.fieldWidth},
    {ContactForm::kLabelContact, ContactForm::kContactBox, 2, "Contact:", kColA, kColA.fieldWidth},
    {ContactForm::kLabelPhone, ContactForm::kPhoneBox, 2, "Phone:", kColB, kColB.fieldWidth},
    {ContactForm::kLabelExt, ContactForm::kExtBox, 2, "Ext:", kColC, kNarrowExtWidth},
    {ContactForm::kLabelFax, ContactForm::kFaxBox, 3, "Fax:", kColA, kColA.fieldWidth},
    {ContactForm::kLabelMobile, ContactForm::kMobileBox, 3, "Mobile:", kColB, kColB.fieldWidth},
    {ContactForm::kLabelGatekeeper, ContactForm::kGatekeeperBox, 3, "Gatekeeper:", kColC,
     kColC.fieldWidth},
    {ContactForm::kLabelEmail, ContactForm::kEmailBox, 4, "e-mail:", kColA,
     kColC.field - 1.0 - kColA.field},
};
// The e-mail row must match the row of the e-mail entry in kFieldPlaces, since Send E-mail is
// placed beside that box.
constexpr int kEmailRow = 4;
constexpr int kFollowRow = 5;
constexpr int kCardRow = 6;
// The check box starts at column A's label and ends at 9.75; the date picker runs from 10.0 to the
// end of column A's field at 22.5, which makes it 12.5 wide.
constexpr CellRect kFollowUpRect{kColA.label, RowTop(kFollowRow), 8.5, kBoxHeight};
constexpr CellRect kFollowDateRect{10.0, RowTop(kFollowRow), kColA.field + kColA.fieldWidth - 10.0,
                                   kBoxHeight};
constexpr CellRect kActionLabelRect{kColB.label, RowTop(kFollowRow) + kLabelDrop, kColB.labelWidth,
                                    kLabelHeight};
// The snooze button at the end of the follow-up's row, beside the action.
constexpr double kSnoozeWidth = 9.5;
// 61.5 - 29.5 - 9.5 - 0.5 = 22.0 wide, so the action ends at 51.5 and the snooze button starts
// half a cell later at 52.0.
constexpr CellRect kActionRect{kColB.field, RowTop(kFollowRow),
                               kRightEdge - kColB.field - kSnoozeWidth - 0.5, kBoxHeight};
// The button is taller than a box by 0.1875; raising it by half of that centres it on the row.
constexpr CellRect kSnoozeRect{kRightEdge - kSnoozeWidth,
                               RowTop(kFollowRow) - (kButtonHeight - kBoxHeight) / 2, kSnoozeWidth,
                               kButtonHeight};
constexpr CellRect kSendEmailRect{kColC.field, RowTop(kEmailRow) - (kButtonHeight - kBoxHeight) / 2,
                                  kColC.fieldWidth, kButtonHeight};

// ---- captions and tooltips
constexpr const char* kSendEmailCaption = "Send E-mail";
constexpr const char* kFollowUpCaption = "&Follow up";
constexpr const char* kActionCaption = "Action:";
constexpr const char* kNotesCaption = "Notes";
constexpr const char* kDetailCaption = "Contact Detail";
constexpr const char* kFollowDateTip = "Select date for follow up reminder";
constexpr const char* kLogCaption = "&Log...";
constexpr const char* kShowHistoryCaption = "Histor&y";
constexpr const char* kShowNotesCaption = "N&otes";
constexpr const char* kHistoryCaption = "History";
constexpr const char* kShowPeopleCaption = "Peo&ple";
constexpr const char* kPeopleCaption = "People";
constexpr const char* kMainMark = " (main contact)";
constexpr double kPersonNameWidth = 16.0, kPersonTitleWidth = 10.0, kPersonPhoneWidth = 10.0;
constexpr const char* kLogAccelerator = "CTRL+L,260";
constexpr double kWhenWidth = 12.5, kKindWidth = 8.0;

struct ToolPlace {
  const char* caption;
  int image;
  bool separatorBefore;
  const char* tooltip;
};
// OnTooltip reads the tooltip of tool id from kTools[id - kToolbar - 1], so the entry at position
// n belongs to the id kToolbar + 1 + n and the order here must follow the tool ids.
const ToolPlace kTools[] = {
    {"New", 0, false, "Create a new client"},
    {"Save", 10, false, "Save changes to this client"},
    {"Print", 3, false, "Print this client"},
    {"Previous", 8, true, "Move to previous client"},
    {"Next", 9, false, "Move to next client"},
    {"Help", 6, true, "Get help on this screen"},
    {"Done", 7, false, "Return to Ventaro main screen"},
};

// ---- the "Changes Not Saved" question
constexpr const char* kAskTitle = "Changes Not Saved";
constexpr const char* kAskMessage = "Do you want to save this client before continuing?{f10}";
constexpr const char* kAskDetail = "(Unsaved changes will be permanently lost.){f6}";
constexpr const char* kAskButtons = "*{G,f7}|&Yes, Save It|&No, Don't Save|&Continue Editing";

using CF = ContactForm;
// The form opens centred and can be resized; the grow and keep styles of the rows decide what
// moves when it is.
constexpr FormRow kDialog{.title = CF::kTitle,
                          .rect = {0, 0, kFormWidth, kFormHeight},
                          .flags = form::kCentred | form::kResizable};
constexpr int kRegular = font::kRegular;
// A row whose last value is one of these page numbers lies on that page's layer, which ShowPage
// shows alone.
constexpr int kNotes = CF::kNotesPage, kHistory = CF::kHistoryPage, kPeople = CF::kPeoplePage;

// The labels and boxes of kFieldPlaces come between these rows: the labels before the action
// label, the boxes before Send E-mail.
constexpr ControlRow kControls[] = {
    {.kind = Ctl::Toolbar, .id = CF::kToolbar},
    // Frames first, so that they lie behind the fields they hold.
    {Ctl::Frame, CF::kDetailFrame, kDetailCaption, kDetailFrameRect, style::kGrowWidth, kRegular},
    {Ctl::Frame, CF::kNotesFrame, kNotesCaption, kNotesFrameRect, kGrow, kRegular, kNotes},
    {Ctl::Label, CF::kLabelAction, kActionCaption, kActionLabelRect, style::kRightAligned,
     kRegular},
    {Ctl::Button, CF::kSendEmail, kSendEmailCaption, kSendEmailRect, kSide, kRegular},
    {Ctl::CheckBox, CF::kFollowUp, kFollowUpCaption, kFollowUpRect, 0, kRegular},
    {Ctl::DatePicker, CF::kFollowDate, "", kFollowDateRect, 0, kRegular},
    {Ctl::TextBox, CF::kActionBox, "", kActionRect, style::kGrowWidth, kRegular},
    {Ctl::Button, CF::kSnooze, "Snoo&ze...", kSnoozeRect, kSide, kRegular},
    {Ctl::TextBox, CF::kNotesBox, "", kNotesRect, style::kMultiLine | style::kVScroll | kGrow,
     kRegular, kNotes},
    // The history page lies where the notes are; the notes page shows first.
    {Ctl::Frame, CF::kHistoryFrame, kHistoryCaption, kNotesFrameRect, kGrow, kRegular, kHistory},
    {Ctl::ReportList, CF::kHistoryList, "", kHistoryListRect, style::kGridLines | kGrow, kRegular,
     kHistory},
    {Ctl::Button, CF::kLogButton, kLogCaption, SideButton(0), kSide, kRegular},
    {Ctl::Button, CF::kHistorySwitch, kShowHistoryCaption, SideButton(1), kSide, kRegular},
    {Ctl::Button, CF::kPeopleSwitch, kShowPeopleCaption, SideButton(2), kSide, kRegular},
    {Ctl::Button, CF::kCorrectEntry, "Co&rrect...", SideButton(3), kSide, kRegular, kHistory},
    {Ctl::Button, CF::kDeleteEntry, "Dele&te", SideButton(4), kSide, kRegular, kHistory},
    {Ctl::Frame, CF::kPeopleFrame, kPeopleCaption, kNotesFrameRect, kGrow, kRegular, kPeople},
    {Ctl::ReportList, CF::kPeopleList, "", kPeopleListRect, style::kGridLines | kGrow, kRegular,
     kPeople},
    {Ctl::Button, CF::kAddPerson, "&Add...", PeopleButton(0), kUnder, kRegular, kPeople},
    {Ctl::Button, CF::kEditPerson, "&Edit...", PeopleButton(1), kUnder, kRegular, kPeople},
    {Ctl::Button, CF::kRemovePerson, "Remo&ve", PeopleButton(2), kUnder, kRegular, kPeople},
    {Ctl::Button, CF::kMakeMain, "Make &Main", PeopleButton(3), kUnder, kRegular, kPeople},
    {Ctl::Button, CF::kEmailPerson, "E-ma&il", PeopleButton(4), kUnder, kRegular, kPeople},
    // The card's own fields, under the follow-up.
    {Ctl::Label,
     CF::kTagsLabel,
     "Tags:",
     {kColA.label, RowTop(kCardRow) + kLabelDrop, kColA.labelWidth, kLabelHeight},
     style::kRightAligned,
     kRegular},
    {Ctl::TextBox,
     CF::kTagsBox,
     "",
     {kColA.field, RowTop(kCardRow), kColA.fieldWidth, kBoxHeight},
     0,
     kRegular},
    {Ctl::Label,
     CF::kWebLabel,
     "Web:",
     {kColB.label, RowTop(kCardRow) + kLabelDrop, kColB.labelWidth, kLabelHeight},
     style::kRightAligned,
     kRegular},
    {Ctl::TextBox,
     CF::kWebBox,
     "",
     {kColB.field, RowTop(kCardRow), kColB.fieldWidth, kBoxHeight},
     0,
     kRegular},
    {Ctl::Label,
     CF::kCountryLabel,
     "Country:",
     {kColC.label, RowTop(kCardRow) + kLabelDrop, kColC.labelWidth, kLabelHeight},
     style::kRightAligned | kSide,
     kRegular},
    {Ctl::TextBox,
     CF::kCountryBox,
     "",
     {kColC.field, RowTop(kCardRow), kColC.fieldWidth, kBoxHeight},
     kSide,
     kRegular},
};
// Every id in kControls is used once.
static_assert(DistinctIds(kControls));
// The field labels and boxes are added by Design apart from kControls, so this checks at compile
// time that none of their ids repeats among them or appears in kControls.
static_assert([] {
  for (std::size_t i = 0; i < std::size(kFieldPlaces); ++i) {
    const FieldPlace& f = kFieldPlaces[i];
    if (f.label == f.box || HasId(kControls, f.label) || HasId(kControls, f.box)) return false;
    for (std::size_t j = i + 1; j < std::size(kFieldPlaces); ++j) {
      const FieldPlace& g = kFieldPlaces[j];
      if (f.label == g.label || f.box == g.box || f.label == g.box || f.box == g.label)
        return false;
    }
  }
  return true;
}());

// On a wider form the third column keeps to the right edge and the long boxes between take the
// room.
constexpr unsigned Anchor(const FieldPlace& f) {
  // Fields in column C keep to the right edge; only the address and e-mail boxes grow with the
  // form, and every other field keeps its place and width.
  if (f.column.field == kColC.field) return style::kKeepRight;
  return f.box == CF::kAddressBox || f.box == CF::kEmailBox ? style::kGrowWidth : 0u;
}

// A label takes only kKeepRight from its field's anchor, so it moves with a right-hand field but
// never grows with a long one.
constexpr ControlRow LabelRow(const FieldPlace& f) {
  return {Ctl::Label,
          f.label,
          f.caption,
          {f.column.label, RowTop(f.row) + kLabelDrop, f.column.labelWidth, kLabelHeight},
          style::kRightAligned | (Anchor(f) & style::kKeepRight),
          kRegular};
}

// Only the state box forces upper case.
constexpr ControlRow BoxRow(const FieldPlace& f) {
  return {Ctl::TextBox,
          f.box,
          "",
          {f.column.field, RowTop(f.row), f.width, kBoxHeight},
          (f.box == CF::kStateBox ? style::kUpperCase : 0u) | Anchor(f),
          kRegular};
}

}  // namespace

// state_ gets the program's client row and contact context, and this form twice: once as its view
// and once as its host.
ContactForm::ContactForm(Program& program)
    : p_(program), state_(program.client, program.contact, *this, *this) {}

// The boxes from kClientBox on are spaced 5 ids apart, in the order of Field from Client (value 1)
// to Email, so field n maps to kClientBox + 5 * (n - 1): field 3 gives kClientBox + 10. Any other
// field gives 0, which ShowText takes as no box.
int ContactForm::BoxOf(Field field) {
  const int n = static_cast<int>(field);
  if (field == Field::Action) return kActionBox;
  if (field == Field::Notes) return kNotesBox;
  if (n >= static_cast<int>(Field::Client) && n <= static_cast<int>(Field::Email))
    return kClientBox + 5 * (n - 1);
  return 0;
}

// The inverse of BoxOf: kClientBox + 10 lies on the 5-id grid and gives field 10 / 5 + 1 = 3. Ids
// between the boxes, such as labels, give false.
bool ContactForm::FieldOfBox(int id, Field& field) {
  if (id == kActionBox) {
    field = Field::Action;
    return true;
  }
  if (id == kNotesBox) {
    field = Field::Notes;
    return true;
  }
  if (id >= kClientBox && id <= kEmailBox && (id - kClientBox) % 5 == 0) {
    field = static_cast<Field>((id - kClientBox) / 5 + 1);
    return true;
  }
  return false;
}

FormSpec ContactForm::Spec(const std::string& form) const { return kDialog.Spec(form); }

// The order of adding is the order of the controls. The field labels come after the frames and
// before the action label, and the field boxes come before Send E-mail and the follow-up controls,
// so the focus goes through the fields first.
void ContactForm::Design(const std::string& form) {
  Toolkit& tk = p_.tk;
  AddControls(tk, form, RowsBefore(kControls, kDetailFrame));
  std::vector<ToolButton> buttons;
  for (const ToolPlace& t : kTools) buttons.push_back({t.caption, t.image, t.separatorBefore});
  tk.SetToolbar(form, kToolbar, images::kNormal, images::kHot, images::kDisabled, buttons);

  AddControls(tk, form, RowsBetween(kControls, kDetailFrame, kLabelAction));
  for (const FieldPlace& f : kFieldPlaces) tk.AddControl(form, LabelRow(f).Spec());
  AddControls(tk, form, RowsBetween(kControls, kLabelAction, kSendEmail));
  // Fields in reading order, which is also the order the focus moves in.
  for (const FieldPlace& f : kFieldPlaces) tk.AddControl(form, BoxRow(f).Spec());
  AddControls(tk, form, RowsFrom(kControls, kSendEmail));

  // The text column takes what the list leaves: 49.5 - 12.5 - 8.0 - 2.5 = 26.5 cells.
  tk.SetColumns(form, kHistoryList,
                {{"Date", kWhenWidth},
                 {"Kind", kKindWidth},
                 {"Text", kHistoryListRect.width - kWhenWidth - kKindWidth - 2.5}});
  // The e-mail column is 49.5 - 16.0 - 10.0 - 10.0 - 2.5 = 11.0 cells.
  tk.SetColumns(form, kPeopleList,
                {{"Name", kPersonNameWidth},
                 {"Title", kPersonTitleWidth},
                 {"Phone", kPersonPhoneWidth},
                 {"E-mail", kPeopleListRect.width - kPersonNameWidth - kPersonTitleWidth -
                                kPersonPhoneWidth - 2.5}});
  // Nothing to save until something changes.
  tk.SetEnabled(form, kToolSave, false);
}

// value and cancel are in and out: a handler may change the key in value, or set cancel to 1 to
// keep the form open. Id 0 is the form itself; the toolbar, help and field boxes are handled
// before the switch.
void ContactForm::Events(const std::string& /*form*/, int id, Event code, int& value, int& cancel) {
  if (id == 0) {
    if (code == Event::Loaded) OnLoaded();
    if (code == Event::Close) OnClose(cancel);
    return;
  }
  // The tool buttons' ids must lie after kToolbar and end at kToolDone, the range OnTooltip also
  // indexes kTools with.
  if (id > kToolbar && id <= kToolDone) {
    if (code == Event::Click) OnToolClick(id);
    if (code == Event::Tooltip) OnTooltip(id);
    return;
  }
  if (id == kHelpCommand) {
    if (code == Event::Click) ShowHelp();
    return;
  }
  Field field;
  // Field boxes are handled here, so the detail, action and notes boxes never reach the switch
  // below.
  if (FieldOfBox(id, field)) {
    OnFieldEvent(id, field, code, value);
    return;
  }
  switch (id) {
    case kLogButton:
      if (code == Event::Click) LogContact();
      break;
    case kSnooze:
      if (code == Event::Click) SnoozeFollowUp();
      if (code == Event::Key) SwallowKey(value);
      break;
    case kHistorySwitch:
      if (code == Event::Click) ShowPage(page_ == kHistoryPage ? kNotesPage : kHistoryPage);
      break;
    case kPeopleSwitch:
      if (code == Event::Click) ShowPage(page_ == kPeoplePage ? kNotesPage : kPeoplePage);
      break;
    case kPeopleList:
      if (code == Event::SelectionChanged || code == Event::Click) UpdatePeopleButtons();
      if (code == Event::DoubleClick) EditPerson();
      if (code == Event::Key && value == key::kDelete) RemovePerson();
      // Enter on a chosen person opens the editor, and the key is cleared so that nothing else
      // acts on it.
      if (code == Event::Key && value == key::kEnter && ChosenPerson() >= 0) {
        value = key::kNone;
        EditPerson();
      }
      break;
    case kAddPerson:
      if (code == Event::Click) AddPerson();
      break;
    case kEditPerson:
      if (code == Event::Click) EditPerson();
      break;
    case kRemovePerson:
      if (code == Event::Click) RemovePerson();
      break;
    case kMakeMain:
      if (code == Event::Click) MakeMain();
      break;
    case kEmailPerson:
      if (code == Event::Click) EmailPerson();
      break;
    case kTagsBox:
    case kWebBox:
    case kCountryBox:
      if (code == Event::Change) OnCardBoxEdit(id);
      // The card boxes take the same focus colours as the field boxes; -1 for both colours on
      // LostFocus is what the field boxes pass as well.
      if (code == Event::GotFocus) p_.tk.SetColors(kForm, id, kFocusText, kFocusBack);
      if (code == Event::LostFocus) p_.tk.SetColors(kForm, id, -1, -1);
      if (code == Event::Key) SwallowKey(value);
      break;
    case kHistoryList:
      if (code == Event::SelectionChanged || code == Event::Click) UpdateHistoryButtons();
      if (code == Event::DoubleClick) CorrectEntry();
      if (code == Event::Key && value == key::kDelete) DeleteEntry();
      // Enter on an entry corrects it, as a double click does.
      if (code == Event::Key && value == key::kEnter &&
          p_.tk.SelectedCount(kForm, kHistoryList) > 0) {
        value = key::kNone;
        CorrectEntry();
      }
      break;
    case kCorrectEntry:
      if (code == Event::Click) CorrectEntry();
      break;
    case kDeleteEntry:
      if (code == Event::Click) DeleteEntry();
      break;
    case kSendEmail:
      if (code == Event::Click) SendEmail();
      if (code == Event::Key) SwallowKey(value);
      if (code == Event::Tooltip) OnTooltip(id);
      break;
    case kFollowUp:
      // The check box's state is read after the click, so state_ gets the new value.
      if (code == Event::Click) state_.FollowUpClicked(p_.tk.Check(kForm, kFollowUp));
      if (code == Event::Key) SwallowKey(value);
      break;
    case kFollowDate:
      if (code == Event::Change) state_.FollowDayChanged();
      if (code == Event::Key) SwallowKey(value);
      if (code == Event::Tooltip) OnTooltip(id);
      break;
    default: break;
  }
}

// Changes go to state_ as they are typed, and the text is trimmed once the box loses the focus.
// The notes keep their blanks and take Enter as a new line, and only the action box shows its own
// text as a tooltip.
void ContactForm::OnFieldEvent(int id, Field field, Event code, int& value) {
  Toolkit& tk = p_.tk;
  const bool notes = field == Field::Notes;
  switch (code) {
    case Event::Change: state_.NoteFieldChange(field, tk.Text(kForm, id)); break;
    case Event::GotFocus: tk.SetColors(kForm, id, kFocusText, kFocusBack); break;
    case Event::LostFocus:
      tk.SetColors(kForm, id, -1, -1);
      if (!notes) state_.TrimFieldText(field, tk.Text(kForm, id));
      break;
    case Event::Key:
      if (!notes) SwallowKey(value);  // Enter starts a new line in the notes
      break;
    case Event::Tooltip:
      if (id == kActionBox) OnTooltip(id);
      break;
    default: break;
  }
}

// Enter moves on like Tab; Escape goes on to close the form from any field, through the same
// question as Done.
void ContactForm::SwallowKey(int& value) const {
  if (value == key::kEnter) value = key::kTab;
}

// The focus colour is defined before any box can take the focus. Each accelerator arrives as a
// click of the tool id after its comma and goes through OnToolClick, which ignores disabled tools.
// The saved size and place are restored last, once the controls exist.
void ContactForm::OnLoaded() {
  p_.tk.DefineColor(kFocusBack, kFocusBackRgb);
  helpContext_ = state_.LoadContactForm();
  p_.helpContext = helpContext_;
  p_.tk.AddAccelerator(kForm, kHelpAccelerator);
  p_.tk.AddAccelerator(kForm, "CTRL+S," + std::to_string(kToolSave));
  p_.tk.AddAccelerator(kForm, "PGUP," + std::to_string(kToolPrevious));
  p_.tk.AddAccelerator(kForm, "PGDN," + std::to_string(kToolNext));
  p_.tk.AddAccelerator(kForm, kLogAccelerator);
  ForgetCardOfNewClient();
  ShowPage(kNotesPage);
  RestoreFormPlace(p_.tk, p_.paths.IniPath, kForm, kFormWidth, kFormHeight);
}

// AskSaveChanges returning 0 means the close must not go on, so the form stays open and keeps its
// place unsaved.
void ContactForm::OnClose(int& cancel) {
  if (state_.AskSaveChanges() == 0) {
    cancel = 1;
    return;
  }
  SaveFormPlace(p_.tk, p_.paths.IniPath, kForm);
  if (!p_.HasModule<MainWindow>()) return;
  MainWindow& main = p_.Module<MainWindow>();
  Toolkit& tk = p_.tk;
  // Only a list on the main form has its selection put back. The client is looked up by record
  // number first; when it is not found, the row it was opened from is used if it still exists. A
  // client that moved from row 3 to row 7 is found at 7, and ListIndex becomes 7.
  if (p_.currentList.form == kMainForm) {
    const int list = p_.currentList.id;
    const int rows = tk.RowCount(kMainForm, list);
    tk.SelectAll(kMainForm, list, false);
    // The refill sorts the list again, so the client shown is looked up by its number.
    int row = -1;
    if (p_.contact.IsExisting && p_.contact.RecNum != 0) {
      for (int r = 0; r < rows && row < 0; ++r)
        if (RecNumOf(tk.RowValue(kMainForm, list, r)) == p_.contact.RecNum) row = r;
    }
    if (row < 0 && p_.contact.ListIndex >= 0 && p_.contact.ListIndex < rows)
      row = p_.contact.ListIndex;
    if (row >= 0) {
      tk.SelectRow(kMainForm, list, row, true);
      p_.contact.ListIndex = row;
    }
  }
  // The main window updates its state even when no row could be selected.
  main.UpdateSelectionState();
}

void ContactForm::OnToolClick(int id) {
  if (!p_.tk.Enabled(kForm, id)) return;  // a shortcut of a button that is not available
  switch (id) {
    case kToolNew:
      state_.StartNewClient();
      // This runs after StartNewClient, and clears the card and the people only when the contact
      // is then not an existing one.
      ForgetCardOfNewClient();
      break;
    case kToolSave: state_.Save(); break;
    case kToolPrint: Print(); break;
    case kToolPrevious: state_.StepClient(-1); break;
    case kToolNext: state_.StepClient(+1); break;
    case kToolHelp: ShowHelp(); break;
    case kToolDone: p_.tk.CloseForm(kForm); break;
    default: break;
  }
}

void ContactForm::OnTooltip(int id) {
  std::string text;
  if (id > kToolbar && id <= kToolDone) {
    // The tooltip of a tool is found by its offset from kToolbar.
    text = kTools[id - kToolbar - 1].tooltip;
  } else if (id == kFollowDate) {
    text = kFollowDateTip;
  } else if (id == kActionBox) {
    text = Trim(p_.tk.Text(kForm, kActionBox));
  } else if (id == kSendEmail) {
    text = state_.SendEmailProblem();  // why it is off; nothing while it is on
  } else {
    return;
  }
  p_.tk.SetTooltip(kForm, id, "");
  p_.tk.SetTooltip(kForm, id, text);
}

void ContactForm::SendEmail() {
  const ClientRecord& rec = p_.client;
  // The form's own launcher_ is used when one is set, otherwise the program's.
  MailHandover mail{p_.clock, launcher_ ? *launcher_ : p_.launcher,
                    MailFailureReporter(p_, p_.handoff.sender())};
  // The address is trimmed before the hand-over; when it fails, the failure is shown and nothing
  // goes into the history.
  if (EmailClient(mail, "", rec[Field::Contact], Trim(rec[Field::Email]), "") != kMailSuccess) {
    ShowMailFailure(p_);
    return;
  }
  // Only a client already in the store gets a history line; the result of Add is not checked, and
  // the list is refreshed either way.
  if (p_.contact.IsExisting && p_.contact.RecNum != 0) {
    (void)p_.history.Add(p_.contact.RecNum, ActivityKind::Mailed, MailedText(""));
    ShowHistory();
  }
}

void ContactForm::Print() {
  if (!CanPrint()) return;
  p_.OpenForm(kPrintForm, kMainForm);
  // The help topic is set back to this form's once OpenForm returns.
  p_.helpContext = helpContext_;
}

// The History page has a topic of its own: the history of contacts.
void ContactForm::ShowHelp() {
  // The history and people pages have their own topics; the notes page uses the program's current
  // one.
  p_.ShowHelpTopic(page_ == kHistoryPage  ? help_context::kLogContact
                   : page_ == kPeoplePage ? help_context::kPeople
                                          : p_.helpContext);
}

// ---- history

bool ContactForm::HasClient() const { return p_.contact.IsExisting && p_.contact.RecNum != 0; }

// The switch buttons' captions turn to "Notes" on their own page. Both lists are refilled because
// each reads the store only while its page is shown.
void ContactForm::ShowPage(int page) {
  page_ = page;
  p_.tk.ShowLayer(kForm, page);
  p_.tk.SetText(kForm, kHistorySwitch,
                page == kHistoryPage ? kShowNotesCaption : kShowHistoryCaption);
  p_.tk.SetText(kForm, kPeopleSwitch, page == kPeoplePage ? kShowNotesCaption : kShowPeopleCaption);
  ShowHistory();
  ShowPeople();
}

// entries_ is emptied on every call, so away from the history page CorrectEntry finds nothing.
// Logging needs a client in the store and a history table that is ready.
void ContactForm::ShowHistory() {
  Toolkit& tk = p_.tk;
  entries_.clear();
  tk.SetEnabled(kForm, kLogButton, HasClient() && p_.store.HistoryReady());
  // Nothing to read while the notes are shown: the page is filled when it is switched to.
  if (page_ == kHistoryPage) {
    // A failed read shows an empty list rather than part of one.
    if (HasClient() && !p_.history.ForClient(p_.contact.RecNum, entries_).ok()) entries_.clear();
    tk.SetRedraw(kForm, kHistoryList, false);
    tk.ClearRows(kForm, kHistoryList);
    for (const Activity& a : entries_) {
      // The row value is the entry's id, which CorrectEntry and DeleteEntry read back to find the
      // entry.
      const int r = tk.AddRow(kForm, kHistoryList, FormatMoment(a.at), static_cast<int32_t>(a.id));
      tk.SetCell(kForm, kHistoryList, r, 1, KindCaption(a.kind));
      // One line per entry in the list; the whole text is in the correction dialog.
      std::string line = EntryLine(a);
      for (char& ch : line)
        if (ch == '\n' || ch == '\r') ch = ' ';
      // The follow-up a logged contact set goes with it.
      if (a.followDate > 0)
        line += " (next follow-up " + FormatDay(a.followDate) +
                (a.followAction.empty() ? std::string() : ": " + a.followAction) + ")";
      tk.SetCell(kForm, kHistoryList, r, 2, line);
    }
    tk.SetRedraw(kForm, kHistoryList, true);
  }
  UpdateHistoryButtons();
}

void ContactForm::UpdateHistoryButtons() {
  // Correct and Delete are on only on the history page with a row selected.
  const bool chosen = page_ == kHistoryPage && p_.tk.SelectedCount(kForm, kHistoryList) > 0;
  p_.tk.SetEnabled(kForm, kCorrectEntry, chosen);
  p_.tk.SetEnabled(kForm, kDeleteEntry, chosen);
}

void ContactForm::LogContact() {
  // written receives the logged activity. When it set a follow-up, only the follow-up flag, date
  // and action of p_.client change, so other unsaved edits stay on the form.
  if (!HasClient() || !p_.HasModule<LogForm>() || !p_.store.HistoryReady()) return;
  Activity written;
  const bool logged = p_.Module<LogForm>().LogContact(p_.contact.RecNum, kForm, &written);
  // The help topic is set back to this form's whatever the log form did.
  p_.helpContext = helpContext_;
  if (!logged) return;
  if (written.followDate > 0) {
    // The store has the new follow-up; the form shows it without losing other edits.
    p_.client[Field::FollowFlag] = kFollowUpOn;
    p_.client[Field::FollowDate] = std::to_string(written.followDate);
    p_.client[Field::Action] = written.followAction;
    state_.ShowCurrentClient();
  }
  ShowHistory();
}

// The snooze of the follow-up shown: the client's own edits are saved first, then the store
// moves the follow-up with its history line, and the form shows where it went.
void ContactForm::SnoozeFollowUp() {
  // Nothing happens without a snooze hook, or when the user keeps unsaved edits. When the snooze
  // succeeds, only the three follow-up fields are read back from the store into p_.client.
  if (!HasClient() || !p_.HasModule<MainWindow>()) return;
  const auto& snooze = p_.Module<MainWindow>().hooks.snooze;
  if (!snooze || !SaveEditsFirst()) return;
  const int recNum = p_.contact.RecNum;
  if (!snooze({recNum}, kForm, 0)) return;
  ClientRecord stored;
  if (p_.store.ReadClient(recNum, stored).ok()) {
    for (Field f : {Field::FollowFlag, Field::FollowDate, Field::Action}) p_.client[f] = stored[f];
    state_.ShowCurrentClient();
  }
  ShowHistory();
}

void ContactForm::CorrectEntry() {
  // The row must lie within entries_, and the entry is then found by the id stored in the row, so
  // a list that no longer matches entries_ does nothing.
  const int row = p_.tk.NextSelected(kForm, kHistoryList, -1);
  if (row < 0 || static_cast<size_t>(row) >= entries_.size() || !p_.HasModule<LogForm>()) return;
  const int64_t id = p_.tk.RowValue(kForm, kHistoryList, row);
  for (const Activity& a : entries_) {
    if (a.id != id) continue;
    if (p_.Module<LogForm>().CorrectEntry(a, kForm)) ShowHistory();
    p_.helpContext = helpContext_;
    return;
  }
}

void ContactForm::DeleteEntry() {
  Toolkit& tk = p_.tk;
  // The question quotes the row's date cell; MarkupLiteral keeps that text from being read as
  // markup.
  const int row = tk.NextSelected(kForm, kHistoryList, -1);
  if (row < 0) return;
  MarkupArgs box;
  box.parent = kForm;
  box.title = "Delete Entry?";
  box.message = "Delete the entry of " + MarkupLiteral(tk.Cell(kForm, kHistoryList, row, 0)) +
                " from the history?{f7,t4}";
  box.detail = "(Note: this action cannot be undone.){f7}";
  box.buttons = "*{G,f7}|&Yes|&No";
  box.preset = 2;
  box.style = "C";
  // Only the answer 1 goes on to delete the entry.
  if (p_.MarkupMsgBox(box) != 1) return;
  const StoreResult removed = p_.history.Remove(tk.RowValue(kForm, kHistoryList, row));
  // A failed delete is reported, and the list is refreshed either way.
  if (!removed.ok())
    p_.PlainBox("Could not delete the entry: " + removed.text + ".", "Database Error");
  ShowHistory();
}

// ---- ContactView

void ContactForm::ShowText(Field field, const std::string& text) {
  // Fields without a box, for which BoxOf gives 0, are not shown.
  if (const int box = BoxOf(field)) p_.tk.SetText(kForm, box, text);
}

void ContactForm::ShowFollowUp(bool checked) { p_.tk.SetCheck(kForm, kFollowUp, checked); }

void ContactForm::ShowFollowDay(int serial) { SetPickerDay(p_.tk, kForm, kFollowDate, serial); }

int ContactForm::FollowDay() const { return GetPickerDay(p_.tk, kForm, kFollowDate); }

// The snooze button follows the follow-up date, but only for a client in the store.
void ContactForm::Enable(ContactControl control, bool enabled) {
  int id = 0;
  switch (control) {
    case ContactControl::New: id = kToolNew; break;
    case ContactControl::Save: id = kToolSave; break;
    case ContactControl::Print: id = kToolPrint; break;
    case ContactControl::Previous: id = kToolPrevious; break;
    case ContactControl::Next: id = kToolNext; break;
    case ContactControl::SendEmail: id = kSendEmail; break;
    case ContactControl::FollowDate:
      id = kFollowDate;
      // A follow-up that is on can be snoozed, once the client is in the store.
      p_.tk.SetEnabled(kForm, kSnooze, enabled && HasClient());
      break;
    case ContactControl::Action: id = kActionBox; break;
  }
  p_.tk.SetEnabled(kForm, id, enabled);
}

void ContactForm::FocusClientName() {
  p_.tk.SetFocus(kForm, kClientBox);
  ShowHistory();  // a new client: nothing yet
}

// ---- ContactHost

bool ContactForm::LoadClient(int recNum) {
  // The card is emptied before the load, so a client without a stored card, a failed card read or
  // a failed row load all leave an empty card on the form.
  const bool loaded = vt::LoadClient(p_.store, p_, recNum, p_.client);
  card_ = ClientCard();
  if (loaded && p_.store.CardsReady() && !p_.cards.Load(recNum, card_).ok()) card_ = ClientCard();
  ShowCardBoxes();
  ShowHistory();
  ShowPeople();
  return loaded;
}

// The row is saved first and the card after it. When the card fails, false is returned with card_
// untouched; when it works, the card is read back so the boxes show what the store now holds.
bool ContactForm::SaveClient() {
  if (p_.SaveClient(false)) {
    if (p_.store.CardsReady()) {
      KeepNamePartsTrue(card_, p_.client);
      // The row is saved; should the card fail, the form keeps its edits for another try.
      if (const StoreResult saved = p_.cards.Save(p_.contact.RecNum, card_); !saved.ok()) {
        p_.PlainBox(
            "The tags, web site and people of this client could not be saved: " + saved.text + ".",
            "Database Error");
        return false;
      }
      if (!p_.cards.Load(p_.contact.RecNum, card_).ok()) card_ = ClientCard();
      ShowCardBoxes();
    }
    ShowHistory();  // a new client can be logged from now on; a changed follow-up is listed
    ShowPeople();
    return true;
  }
  // Refused for want of a name: the user is taken to where it goes.
  if (Trim(p_.client[Field::Client]).empty()) FocusClientName();
  return false;
}

int ContactForm::AskSaveQuestion() {
  MarkupArgs box;
  // The question is parented to whichever form is current when it is asked.
  box.parent = p_.CurrentForm();
  box.title = kAskTitle;
  box.message = kAskMessage;
  box.detail = kAskDetail;
  box.buttons = kAskButtons;
  box.preset = 1;
  box.style = "C";
  return p_.MarkupMsgBox(box);
}

int ContactForm::Today() const { return p_.Today(); }

int ContactForm::ListRowCount() const {
  return p_.tk.RowCount(p_.currentList.form, p_.currentList.id);
}

// The list row's value is turned into a record number through RecNumOf.
int ContactForm::ListRecNum(int row) const {
  return RecNumOf(p_.tk.RowValue(p_.currentList.form, p_.currentList.id, row));
}

void ContactForm::SelectListRow(int row) {
  // Everything is deselected first, so only the new row stays selected.
  p_.tk.SelectAll(p_.currentList.form, p_.currentList.id, false);
  p_.tk.SelectRow(p_.currentList.form, p_.currentList.id, row, true);
}

bool ContactForm::CanPrint() const { return p_.HasForm(kPrintForm); }

// ---- people and the card's fields

void ContactForm::ShowCardBoxes() {
  Toolkit& tk = p_.tk;
  const bool ready = p_.store.CardsReady();
  // While the boxes are filled, their Change events must not count as edits; OnCardBoxEdit returns
  // at once while this flag is set.
  cardBoxesLoading_ = true;
  tk.SetText(kForm, kTagsBox, JoinTags(card_.tags));
  // Only the first web site is shown and edited here.
  tk.SetText(kForm, kWebBox, card_.websites.empty() ? std::string() : card_.websites[0].value);
  tk.SetText(kForm, kCountryBox, card_.country);
  cardBoxesLoading_ = false;
  // The card boxes are disabled when the cards table is not ready.
  for (int id : {kTagsBox, kWebBox, kCountryBox}) tk.SetEnabled(kForm, id, ready);
}

void ContactForm::ForgetCardOfNewClient() {
  // An existing client keeps its card; only a new one starts empty.
  if (p_.contact.IsExisting) return;
  card_ = ClientCard();
  ShowCardBoxes();
  ShowPeople();
}

// Each change rewrites card_ at once and marks the client changed through state_. An empty web box
// removes the first web site; a first entry is added with kPhoneWork as its label, and later
// changes replace its value.
void ContactForm::OnCardBoxEdit(int id) {
  if (cardBoxesLoading_) return;
  const std::string text = p_.tk.Text(kForm, id);
  if (id == kTagsBox) {
    card_.tags = ParseTags(text);
  } else if (id == kWebBox) {
    const std::string web = Trim(text);
    if (web.empty()) {
      if (!card_.websites.empty()) card_.websites.erase(card_.websites.begin());
    } else if (card_.websites.empty()) {
      card_.websites.push_back({std::string(kPhoneWork), web, {}});
    } else {
      card_.websites[0].value = web;
    }
  } else {
    card_.country = Trim(text);
  }
  state_.NoteOtherChange();
}

void ContactForm::ShowPeople() {
  Toolkit& tk = p_.tk;
  people_.clear();
  if (page_ == kPeoplePage && HasClient()) {
    // The main contact is built from the client row and the card, and listed first only when it
    // has a name, a phone or an e-mail. Main people in card_.people are skipped so that the main
    // contact shows once.
    const Person main = MainContact(p_.client, card_);
    if (!DisplayName(main).empty() || !main.phones.empty() || !main.emails.empty())
      people_.push_back(main);
    for (const Person& p : card_.people)
      if (!p.main) people_.push_back(p);
  }
  tk.SetRedraw(kForm, kPeopleList, false);
  tk.ClearRows(kForm, kPeopleList);
  for (size_t i = 0; i < people_.size(); ++i) {
    const Person& p = people_[i];
    // The row value is the index into people_, which ChosenPerson reads back.
    const int r = tk.AddRow(kForm, kPeopleList, DisplayName(p) + (p.main ? kMainMark : ""),
                            static_cast<int32_t>(i));
    tk.SetCell(kForm, kPeopleList, r, 1, p.title);
    tk.SetCell(kForm, kPeopleList, r, 2, p.phones.empty() ? std::string() : p.phones[0].value);
    tk.SetCell(kForm, kPeopleList, r, 3, p.emails.empty() ? std::string() : p.emails[0].value);
  }
  tk.SetRedraw(kForm, kPeopleList, true);
  UpdatePeopleButtons();
}

// The stored index is checked against people_, so a row that outlived a refill gives -1.
int ContactForm::ChosenPerson() const {
  const int row = p_.tk.NextSelected(kForm, kPeopleList, -1);
  if (row < 0) return -1;
  const int at = p_.tk.RowValue(kForm, kPeopleList, row);
  return at >= 0 && static_cast<size_t>(at) < people_.size() ? at : -1;
}

void ContactForm::UpdatePeopleButtons() {
  Toolkit& tk = p_.tk;
  // Add needs a client in the store, a ready cards table and the people page shown. The main
  // contact can be edited but neither removed nor made main again, and E-mail needs an address.
  const bool ready = HasClient() && p_.store.CardsReady() && page_ == kPeoplePage;
  const int at = ready ? ChosenPerson() : -1;
  const Person* chosen = at >= 0 ? &people_[static_cast<size_t>(at)] : nullptr;
  tk.SetEnabled(kForm, kPeopleSwitch, true);
  tk.SetEnabled(kForm, kAddPerson, ready);
  tk.SetEnabled(kForm, kEditPerson, chosen != nullptr);
  tk.SetEnabled(kForm, kRemovePerson, chosen != nullptr && !chosen->main);
  tk.SetEnabled(kForm, kMakeMain, chosen != nullptr && !chosen->main);
  tk.SetEnabled(kForm, kEmailPerson, chosen != nullptr && !chosen->emails.empty());
}

// Commands that change the row as well need the client's own edits saved first.
bool ContactForm::SaveEditsFirst() {
  // With no edits the command goes on at once. Otherwise it goes on only when the answer was not 0
  // and no unsaved changes are left, so a command never writes over edits still pending.
  if (!state_.unsavedChanges()) return true;
  return state_.AskSaveChanges() != 0 && !state_.unsavedChanges();
}

bool ContactForm::StoreClientAndCard(const ClientRecord& rec, const ClientCard& card) {
  ClientStore& store = p_.store;
  const int recNum = p_.contact.RecNum;
  StoreResult result;
  // The row and the card are written in one batch: a failure at either, or at the commit, rolls
  // back both so the row and the card never disagree.
  if (store.BeginBatch() != SQLITE_OK) {
    result = store.Failed();
  } else {
    const SaveOutcome row = store.SaveClient(rec, true, recNum);
    // The card is only written when the row was saved.
    result = row.saved ? p_.cards.Save(recNum, card) : row.result;
    if (result.ok() && store.CommitBatch() != SQLITE_OK) result = store.Failed();
    if (!result.ok() && store.InBatch()) (void)store.RollbackBatch();
  }
  if (!result.ok()) {
    p_.PlainBox("The people of this client could not be saved: " + result.text + ".",
                "Database Error");
    return false;
  }
  // After success, both are read back from the store and shown.
  LoadClient(recNum);
  state_.ShowCurrentClient();
  return true;
}

void ContactForm::AddPerson() {
  if (!HasClient() || !p_.HasModule<PersonForm>()) return;
  Person person;
  if (!p_.Module<PersonForm>().Edit(person, kForm)) return;
  ClientCard stored;
  // The card is read fresh from the store rather than taken from card_, so unsaved tags, web site
  // and country edits are not written with the new person.
  if (StoreResult r = p_.cards.Load(p_.contact.RecNum, stored); !r.ok()) {
    p_.PlainBox("The people of this client could not be read: " + r.text + ".", "Database Error");
    return;
  }
  stored.people.push_back(std::move(person));
  WritePeople(stored, "The person could not be saved");
}

void ContactForm::EditPerson() {
  const int at = ChosenPerson();
  if (at < 0 || !p_.HasModule<PersonForm>()) return;
  Person person = people_[static_cast<size_t>(at)];
  // The main contact's name, phone and e-mail live in the client row, so pending edits must be
  // saved before they are changed.
  if (person.main && !SaveEditsFirst()) return;
  if (!p_.Module<PersonForm>().Edit(person, kForm)) return;
  ClientCard stored;
  if (!p_.cards.Load(p_.contact.RecNum, stored).ok()) return;
  if (person.main) {
    ClientRecord rec = p_.client;
    // The edited person is split into the fields that go into the row copy and the rest that the
    // card keeps; the rest takes the card's main slot, or becomes the first person when there is
    // none.
    Person rest = SplitMainContact(person, rec);
    const int mainAt = MainIndex(stored);
    if (mainAt >= 0)
      stored.people[static_cast<size_t>(mainAt)] = std::move(rest);
    else
      stored.people.insert(stored.people.begin(), std::move(rest));
    StoreClientAndCard(rec, stored);
    return;
  }
  // Other people are found again by UID in the card just read; when none matches, nothing is
  // written.
  for (Person& p : stored.people) {
    if (p.main || p.uid != person.uid) continue;
    p = person;
    WritePeople(stored, "The person could not be saved");
    return;
  }
}

void ContactForm::RemovePerson() {
  const int at = ChosenPerson();
  // The main contact cannot be removed.
  if (at < 0 || people_[static_cast<size_t>(at)].main) return;
  const Person& person = people_[static_cast<size_t>(at)];
  MarkupArgs box;
  box.parent = kForm;
  box.title = "Remove Person?";
  box.message = "Remove " + MarkupLiteral(DisplayName(person)) + " from the people of " +
                MarkupLiteral(p_.client[Field::Client]) + "?{f7,t4}";
  box.buttons = "*{G,f7}|&Yes|&No";
  box.preset = 2;
  box.style = "C";
  if (p_.MarkupMsgBox(box) != 1) return;
  ClientCard stored;
  if (!p_.cards.Load(p_.contact.RecNum, stored).ok()) return;
  const std::string uid = person.uid;
  // Only non-main people with that UID are removed.
  std::erase_if(stored.people, [&](const Person& p) { return !p.main && p.uid == uid; });
  WritePeople(stored, "The person could not be removed");
}

// The people as stored now, with the UIDs the store gave; the card's boxes keep their edits.
void ContactForm::WritePeople(const ClientCard& stored, const char* failure) {
  // On a failed save, card_ and the list stay as they were. A failed read-back after a good save
  // leaves the old people in card_, but the list is refreshed either way.
  if (StoreResult r = p_.cards.Save(p_.contact.RecNum, stored); !r.ok()) {
    p_.PlainBox(std::string(failure) + ": " + r.text + ".", "Database Error");
    return;
  }
  ClientCard fresh;
  if (p_.cards.Load(p_.contact.RecNum, fresh).ok()) {
    card_.people = std::move(fresh.people);
    card_.uid = fresh.uid;
  }
  ShowPeople();
}

void ContactForm::MakeMain() {
  const int at = ChosenPerson();
  // Making someone main changes the client row, so pending edits are saved first; the person is
  // then found again by UID in the stored card.
  if (at < 0 || people_[static_cast<size_t>(at)].main || !SaveEditsFirst()) return;
  const std::string uid = people_[static_cast<size_t>(at)].uid;
  ClientCard stored;
  if (!p_.cards.Load(p_.contact.RecNum, stored).ok()) return;
  for (size_t i = 0; i < stored.people.size(); ++i) {
    if (stored.people[i].main || stored.people[i].uid != uid) continue;
    ClientRecord rec = p_.client;
    MakeMainContact(stored, rec, static_cast<int>(i));
    StoreClientAndCard(rec, stored);
    return;
  }
}

void ContactForm::EmailPerson() {
  const int at = ChosenPerson();
  if (at < 0) return;
  const Person& person = people_[static_cast<size_t>(at)];
  if (person.emails.empty()) return;
  MailHandover mail{p_.clock, launcher_ ? *launcher_ : p_.launcher,
                    MailFailureReporter(p_, p_.handoff.sender())};
  // Mail goes to the person's first address; when the hand-over works, the history line names the
  // person after the usual mailed text.
  if (EmailClient(mail, "", DisplayName(person), Trim(person.emails[0].value), "") !=
      kMailSuccess) {
    ShowMailFailure(p_);
    return;
  }
  (void)p_.history.Add(p_.contact.RecNum, ActivityKind::Mailed,
                       MailedText("") + " (" + DisplayName(person) + ")");
  ShowHistory();
}

}  // namespace vt
