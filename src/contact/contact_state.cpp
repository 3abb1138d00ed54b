#include "contact/contact_state.h"

#include "core/day_serial.h"
#include "core/text_util.h"
#include "mail/valid_email.h"

namespace vt {

namespace {

// The days a date picker can show.
const int kFirstPickerDay = DayToSerial(1, 1, 1601);
const int kLastPickerDay = DayToSerial(12, 31, 9999);

// Switches change tracking off while the program itself fills controls.
class Untracked {
 public:
  explicit Untracked(bool& track) : track_(track), old_(track) { track_ = false; }
  ~Untracked() { track_ = old_; }
  Untracked(const Untracked&) = delete;
  Untracked& operator=(const Untracked&) = delete;

 private:
  bool& track_;
  bool old_;
};

}  // namespace

bool IsTextField(Field field) { return field != Field::FollowFlag && field != Field::FollowDate; }

int PickerDayFor(const std::string& followDate, int today) {
  const int day = FollowDay(followDate);
  return day >= kFirstPickerDay && day <= kLastPickerDay ? day : today;
}

ContactState::ContactState(ClientRecord& record, ContactContext& context, ContactView& view,
                           ContactHost& host)
    : record_(record), context_(context), view_(view), host_(host) {}

void ContactState::Enable(ContactControl control, bool enabled) {
  if (control == ContactControl::Print) enabled = enabled && host_.CanPrint();
  view_.Enable(control, enabled);
}

int ContactState::LoadContactForm() {
  unsaved_ = false;
  track_ = true;
  if (!context_.IsExisting) {
    StartNewClient();
    return kHelpNewClient;
  }
  ShowLoaded();
  return kHelpExistingClient;
}

// After a client of the list has been asked for: what it holds is shown; when it could not be
// read (the store has said why) the record the store left is shown instead of the previous
// client's texts, and the neighbours stay reachable.
void ContactState::ShowLoaded() {
  const bool loaded = host_.LoadClient(context_.RecNum);
  unreadable_ = !loaded;
  ShowCurrentClient();
  Enable(ContactControl::Save, false);
  unsaved_ = false;
  if (loaded) {
    Enable(ContactControl::New, true);
    Enable(ContactControl::Print, true);
  }
  UpdateNeighbourButtons();
}

void ContactState::ShowCurrentClient() {
  Untracked quiet(track_);
  for (int n = static_cast<int>(Field::Client); n <= static_cast<int>(Field::Email); ++n) {
    const auto field = static_cast<Field>(n);
    view_.ShowText(field, record_[field]);
  }
  const bool follow = record_.FollowUpOn();
  view_.ShowFollowUp(follow);
  view_.ShowFollowDay(follow ? PickerDayFor(record_[Field::FollowDate], host_.Today())
                             : host_.Today());
  Enable(ContactControl::FollowDate, follow);
  view_.ShowText(Field::Action, follow ? record_[Field::Action] : std::string());
  Enable(ContactControl::Action, follow);
  view_.ShowText(Field::Notes, record_[Field::Notes]);
  UpdateSendEmail();
}

void ContactState::UpdateSendEmail() {
  Enable(ContactControl::SendEmail, SendEmailProblem().empty());
}

std::string ContactState::SendEmailProblem() const {
  return EmailProblem(Trim(record_[Field::Email]));
}

void ContactState::NoteFieldChange(Field field, const std::string& text) {
  if (track_ && !unreadable_ && IsTextField(field)) {
    record_[field] = Trim(text);
    if (HasName()) {
      MarkChanged(true);
    } else {
      // A client without a name cannot be saved, but what was typed still counts: leaving
      // the client asks before it is dropped.
      unsaved_ = true;
      Enable(ContactControl::Save, false);
    }
  }
  if (field == Field::Email) UpdateSendEmail();
}

void ContactState::NoteOtherChange() {
  if (track_) MarkChanged(false);
}

bool ContactState::HasName() const { return !Trim(record_[Field::Client]).empty(); }

void ContactState::MarkChanged(bool nameMatters) {
  unsaved_ = true;
  Enable(ContactControl::Save, HasName());
  Enable(ContactControl::New, false);
  Enable(ContactControl::Print, false);
  if (nameMatters) {
    Enable(ContactControl::Previous, false);
    Enable(ContactControl::Next, false);
  }
}

void ContactState::TrimFieldText(Field field, const std::string& text) {
  if (!IsTextField(field)) return;
  Untracked quiet(track_);
  view_.ShowText(field, Trim(text));
}

void ContactState::FollowUpClicked(bool checked) {
  if (!track_ || unreadable_) return;
  record_[Field::FollowFlag] = std::string(checked ? kFollowUpOn : kFollowUpOff);
  Enable(ContactControl::FollowDate, checked);
  Enable(ContactControl::Action, checked);
  {
    Untracked quiet(track_);
    if (checked) {
      record_[Field::FollowDate] = std::to_string(view_.FollowDay());
    } else {
      const int today = host_.Today();
      record_[Field::FollowDate] = std::to_string(today);
      view_.ShowFollowDay(today);
    }
    // The action stays in the record; the box shows it only while a follow-up is set.
    view_.ShowText(Field::Action, checked ? record_[Field::Action] : std::string());
  }
  MarkChanged(false);
}

void ContactState::FollowDayChanged() {
  if (!track_ || unreadable_) return;
  const std::string day = std::to_string(view_.FollowDay());
  if (day == record_[Field::FollowDate]) return;
  record_[Field::FollowDate] = day;
  MarkChanged(false);
}

int ContactState::AskSaveChanges() {
  if (!unsaved_) return 1;
  switch (host_.AskSaveQuestion()) {
    case kAnswerSave:
      // Saved as the Save command saves, so a form that stays open shows nothing unsaved.
      return Save() ? 1 : 0;
    case kAnswerDiscard: unsaved_ = false; return 1;
    default:  // "Continue Editing", Escape, the close box or a box that never came up
      return 0;
  }
}

void ContactState::StartNewClient() {
  if (AskSaveChanges() == 0) return;
  context_.IsExisting = false;
  unreadable_ = false;
  context_.RecNum = 0;
  context_.NextRecNum = 0;
  context_.PrevRecNum = 0;
  record_.Clear();
  ShowCurrentClient();
  Enable(ContactControl::Print, false);
  Enable(ContactControl::Previous, false);
  Enable(ContactControl::Next, false);
  Enable(ContactControl::Save, false);
  unsaved_ = false;
  view_.FocusClientName();
}

void ContactState::StepClient(int direction) {
  if (AskSaveChanges() == 0) return;
  const int rows = host_.ListRowCount();
  const int row = context_.ListIndex + direction;
  if (row < 0 || row >= rows) {
    // The list has no such row (it changed under the form): stay, with the buttons corrected.
    context_.PrevRecNum = context_.ListIndex > 0 && context_.ListIndex - 1 < rows
                              ? host_.ListRecNum(context_.ListIndex - 1)
                              : 0;
    context_.NextRecNum =
        context_.ListIndex + 1 < rows ? host_.ListRecNum(context_.ListIndex + 1) : 0;
    UpdateNeighbourButtons();
    return;
  }
  context_.ListIndex = row;
  context_.IsExisting = true;
  context_.RecNum = host_.ListRecNum(row);
  context_.PrevRecNum = row > 0 ? host_.ListRecNum(row - 1) : 0;
  context_.NextRecNum = rows - 1 > row ? host_.ListRecNum(row + 1) : 0;
  host_.SelectListRow(row);
  ShowLoaded();
}

void ContactState::UpdateNeighbourButtons() {
  Enable(ContactControl::Previous, context_.PrevRecNum != 0);
  Enable(ContactControl::Next, context_.NextRecNum != 0);
}

bool ContactState::Save() {
  if (unreadable_ || !host_.SaveClient()) return false;
  unsaved_ = false;
  Enable(ContactControl::Save, false);
  Enable(ContactControl::New, true);
  Enable(ContactControl::Print, true);
  UpdateNeighbourButtons();
  return true;
}

}  // namespace vt
