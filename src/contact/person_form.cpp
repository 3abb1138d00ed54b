/*
 * Lays out and runs the person dialog. One table places the controls on a grid of rows, and a
 * second table ties each plain text box to a string member of Person, so loading and saving share
 * one list. Edit copies the person into person_, opens the form, and copies it back only when
 * OnSave has set saved_. OnLoaded fills the boxes from person_. A change in the name, given,
 * family or e-mail box re-decides whether Save is enabled. OnSave checks the birthday first, then
 * builds an edited copy from the boxes and closes the form.
 */
#include "contact/person_form.h"

#include "core/help_topics.h"
#include "core/text_util.h"
#include "gui/form_table.h"
#include "shell/program.h"

namespace vt {

namespace {

constexpr double kWidth = 58, kHeight = 28.5;
constexpr double kLabelX = 0.5, kLabelW = 10.5, kBoxX = 11.5, kHalfW = 14.5;
// Half boxes end before the second column: 11.5 + 14.5 = 26, which is left of 26.5.
constexpr double kLabel2X = 26.5, kLabel2W = 11, kBox2X = 38, kBoxW = 45.5, kLine = 1.3125;
// Rows are 1.75 apart starting at 1, so row 0 is at 1 and row 4 is at 8.
constexpr double RowY(int row) { return 1 + row * 1.75; }
// Labels sit 0.15 lower than their boxes, and both label kinds use this offset.
constexpr CellRect Label(int row) { return {kLabelX, RowY(row) + 0.15, kLabelW, 1}; }
constexpr CellRect Box(int row) { return {kBoxX, RowY(row), kHalfW, kLine}; }
constexpr CellRect Label2(int row) { return {kLabel2X, RowY(row) + 0.15, kLabel2W, 1}; }
// The width is 58 - 1 - 38 = 19, so the right edge is 57, the same as a full box (11.5 + 45.5 =
// 57).
constexpr CellRect Box2(int row) { return {kBox2X, RowY(row), kWidth - 1 - kBox2X, kLine}; }
// Phones start at 9.75 and end at 14. E-mails span 14.5 to 17.75, and the note spans 18.25 to
// 21.75, each with a 0.5 gap.
constexpr double kPhonesY = RowY(5), kEmailsY = kPhonesY + 4.75, kNoteY = kEmailsY + 3.75;

using PF = PersonForm;
constexpr unsigned kRight = style::kRightAligned;
constexpr unsigned kLines = style::kMultiLine | style::kVScroll;
constexpr int kRegular = font::kRegular;
// Design hands this list to AddControls. The hint begins at 22 and ends at 24.5. The buttons span
// 26.25 to 27.75, and Cancel ends at 57.
constexpr ControlRow kControls[] = {
    {Ctl::Label, PF::kNameLabel, "Name:", Label(0), kRight, kRegular},
    {Ctl::TextBox, PF::kName, "", {kBoxX, RowY(0), kBoxW, kLine}, 0, kRegular},
    {Ctl::Label, PF::kGivenLabel, "Given name:", Label(1), kRight, kRegular},
    {Ctl::TextBox, PF::kGiven, "", Box(1), 0, kRegular},
    {Ctl::Label, PF::kFamilyLabel, "Family name:", Label2(1), kRight, kRegular},
    {Ctl::TextBox, PF::kFamily, "", Box2(1), 0, kRegular},
    {Ctl::Label, PF::kPrefixLabel, "Prefix:", Label(2), kRight, kRegular},
    {Ctl::TextBox, PF::kPrefix, "", Box(2), 0, kRegular},
    {Ctl::Label, PF::kSuffixLabel, "Suffix:", Label2(2), kRight, kRegular},
    {Ctl::TextBox, PF::kSuffix, "", Box2(2), 0, kRegular},
    {Ctl::Label, PF::kTitleLabel, "Title:", Label(3), kRight, kRegular},
    {Ctl::TextBox, PF::kTitleBox, "", Box(3), 0, kRegular},
    {Ctl::Label, PF::kRoleLabel, "Role:", Label2(3), kRight, kRegular},
    {Ctl::TextBox, PF::kRole, "", Box2(3), 0, kRegular},
    {Ctl::Label, PF::kDepartmentLabel, "Department:", Label(4), kRight, kRegular},
    {Ctl::TextBox, PF::kDepartment, "", Box(4), 0, kRegular},
    {Ctl::Label, PF::kBirthdayLabel, "Birthday:", Label2(4), kRight, kRegular},
    {Ctl::TextBox, PF::kBirthday, "", Box2(4), 0, kRegular},
    {Ctl::Label,
     PF::kPhonesLabel,
     "Phones:",
     {kLabelX, kPhonesY + 0.15, kLabelW, 1},
     kRight,
     kRegular},
    {Ctl::TextBox, PF::kPhones, "", {kBoxX, kPhonesY, kBoxW, 4.25}, kLines, kRegular},
    {Ctl::Label,
     PF::kEmailsLabel,
     "E-mails:",
     {kLabelX, kEmailsY + 0.15, kLabelW, 1},
     kRight,
     kRegular},
    {Ctl::TextBox, PF::kEmails, "", {kBoxX, kEmailsY, kBoxW, 3.25}, kLines, kRegular},
    {Ctl::Label, PF::kNoteLabel, "Note:", {kLabelX, kNoteY + 0.15, kLabelW, 1}, kRight, kRegular},
    {Ctl::TextBox, PF::kNote, "", {kBoxX, kNoteY, kBoxW, 3.5}, kLines, kRegular},
    {Ctl::Label,
     PF::kHint,
     "Numbers and addresses one per line, kind first (\"work: 555 1000 x12\", \"mobile: ...\"). "
     "Birthday: 1970-04-01, or --04-01.",
     {kBoxX, kNoteY + 3.75, kBoxW, 2.5},
     style::kMultiLine,
     kRegular},
    {Ctl::Button, PF::kSave, "&Save", {kWidth - 22.5, kHeight - 2.25, 10.5, 1.5}, 0, kRegular},
    {Ctl::Button, PF::kCancel, "&Cancel", {kWidth - 11.5, kHeight - 2.25, 10.5, 1.5}, 0, kRegular},
};
// A repeated id fails the build instead of clashing at run time.
static_assert(DistinctIds(kControls));

struct TextField {
  int id;
  std::string Person::*field;
};
// Phones and e-mails are left out here because they are lists, and they go through
// FormatLabeledLines and ParseLabeledLines instead.
constexpr TextField kTextFields[] = {
    {PF::kName, &Person::fullName},     {PF::kGiven, &Person::given},
    {PF::kFamily, &Person::family},     {PF::kPrefix, &Person::prefix},
    {PF::kSuffix, &Person::suffix},     {PF::kTitleBox, &Person::title},
    {PF::kRole, &Person::role},         {PF::kDepartment, &Person::department},
    {PF::kBirthday, &Person::birthday}, {PF::kNote, &Person::note},
};

constexpr const char* kBadBirthday =
    "The birthday is not a date. Write it as 1970-04-01, or as --04-01 without the year.";

}  // namespace

FormSpec PersonForm::Spec(const std::string& form) const {
  return FormRow{.title = kTitle, .rect = {0, 0, kWidth, kHeight}}.Spec(form);
}

void PersonForm::Design(const std::string& form) { AddControls(p_.tk, form, kControls); }

// Id 0 is the form itself. Every other id is a control or the help command.
void PersonForm::Events(const std::string& /*form*/, int id, Event code, int& /*value*/,
                        int& /*cancel*/) {
  Toolkit& tk = p_.tk;
  switch (id) {
    case 0:
      if (code == Event::Loaded) OnLoaded();
      if (code == Event::Shown) tk.SetFocus(kForm, kName);
      break;
    // Only these four boxes feed UpdateSave, so edits in the other boxes leave the Save state as
    // it is.
    case kName:
    case kGiven:
    case kFamily:
    case kEmails:
      if (code == Event::Change) UpdateSave();
      break;
    case kSave:
      if (code == Event::Click) OnSave();
      break;
    case kCancel:
      if (code == Event::Click) tk.CloseForm(kForm);
      break;
    // The accelerator added in OnLoaded is what delivers this command.
    case kHelpCommand:
      if (code == Event::Click) p_.ShowHelpTopic(help_context::kPeople);
      break;
    default: break;
  }
}

void PersonForm::OnLoaded() {
  Toolkit& tk = p_.tk;
  // UpdateSave runs last, so Save starts out matching the loaded text.
  for (const TextField& f : kTextFields) tk.SetText(kForm, f.id, person_.*f.field);
  tk.SetText(kForm, kPhones, FormatLabeledLines(person_.phones));
  tk.SetText(kForm, kEmails, FormatLabeledLines(person_.emails));
  tk.AddAccelerator(kForm, kHelpAccelerator);
  UpdateSave();
}

// A person needs something to be known by: a name or an e-mail address.
void PersonForm::UpdateSave() {
  Toolkit& tk = p_.tk;
  bool named = false;
  // Text is trimmed, so a box of blanks does not enable Save. Once one box counts, the rest are
  // not read.
  for (int id : {kName, kGiven, kFamily, kEmails})
    named = named || !Trim(tk.Text(kForm, id)).empty();
  tk.SetEnabled(kForm, kSave, named);
}

void PersonForm::OnSave() {
  Toolkit& tk = p_.tk;
  // The check comes before any change, so a bad birthday leaves person_ and saved_ as they were
  // and keeps the form open.
  if (!ValidBirthday(tk.Text(kForm, kBirthday))) {
    p_.PlainBox(kBadBirthday, kTitle);
    tk.SetFocus(kForm, kBirthday);
    return;
  }
  // Starting from person_ keeps the members the form does not show, such as uid and main.
  Person edited = person_;
  for (const TextField& f : kTextFields) {
    std::string text = tk.Text(kForm, f.id);
    // The note keeps its blanks and line breaks, and every other box is trimmed.
    edited.*f.field = f.id == kNote ? text : Trim(text);
  }
  edited.phones = ParseLabeledLines(tk.Text(kForm, kPhones), true, kPhoneOther);
  edited.emails = ParseLabeledLines(tk.Text(kForm, kEmails), false, kPhoneWork);
  // A name typed in parts only is shown as the parts make it.
  if (edited.fullName.empty()) edited.fullName = ComposedName(edited);
  // person_ is replaced only once every field is built.
  person_ = std::move(edited);
  saved_ = true;
  tk.CloseForm(kForm);
}

// saved_ is reset, so an earlier save cannot make this call report one. It is read once OpenForm
// returns. The help context is put back to its value from before the form ran.
bool PersonForm::Edit(Person& person, const std::string& parent) {
  person_ = person;
  saved_ = false;
  const int help = p_.helpContext;
  p_.OpenForm(kForm, parent);
  p_.helpContext = help;
  if (saved_) person = person_;
  return saved_;
}

}  // namespace vt
