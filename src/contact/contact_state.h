#pragma once
// The contact form's logic, apart from the widgets: which client is current, whether it has
// unsaved changes, which commands are allowed and what goes into the record.
//
// The form shows values and reports edits through ContactView; loading, saving, the
// "Changes Not Saved" question and the list the form steps through come from ContactHost.
//
// States and the commands they allow:
//
//   state                              Save  New        Print      Previous / Next
//   existing client loaded, unchanged  off   on         on         by neighbours
//   new client, unchanged              off   as before  off        off
//   text changed, name present         on    off        off        off
//   text changed, name empty           off   unchanged  unchanged  unchanged
//   follow-up or date changed          on*   off        off        unchanged
//   after a successful save            off   on         on         by neighbours
//
// * only while the client has a name: Save is never offered while the name is empty or all
// blanks. Changes made meanwhile still count as unsaved, so leaving the client asks before
// they are dropped.
#include <string>

#include "contact/contact_context.h"
#include "core/client_record.h"

namespace vt {

// Controls whose availability the logic decides.
enum class ContactControl { New, Save, Print, Previous, Next, SendEmail, FollowDate, Action };

// Help contexts of the form.
constexpr int kHelpExistingClient = 140;
constexpr int kHelpNewClient = 290;

// Answers of the "Changes Not Saved" question. Only "No, Don't Save" drops the changes;
// anything else (Escape, the close box, a box that never came up) keeps the user editing.
constexpr int kAnswerSave = 1;
constexpr int kAnswerDiscard = 2;
constexpr int kAnswerContinue = 3;

// The controls of the form, as the logic sees them.
class ContactView {
 public:
  virtual ~ContactView() = default;
  // The text box of a record field (every field but FollowFlag and FollowDate).
  virtual void ShowText(Field field, const std::string& text) = 0;
  virtual void ShowFollowUp(bool checked) = 0;
  virtual void ShowFollowDay(int serial) = 0;  // sets the date picker
  virtual int FollowDay() const = 0;           // the date picker's day
  virtual void Enable(ContactControl control, bool enabled) = 0;
  virtual void FocusClientName() = 0;
};

// What the logic needs from the rest of the program.
class ContactHost {
 public:
  virtual ~ContactHost() = default;
  // Reads row recNum into the current record; false after the store has shown why.
  virtual bool LoadClient(int recNum) = 0;
  // Saves the current record through the context; false after the store has shown why.
  // A new client, once inserted, is that row from then on (the context says so).
  virtual bool SaveClient() = 0;
  // Asks "Changes Not Saved"; the number of the button chosen, 99 for Escape or close.
  virtual int AskSaveQuestion() = 0;
  virtual int Today() const = 0;
  // The list the form steps through: row count, the RecNum of a row, and moving its
  // selection to one row.
  virtual int ListRowCount() const = 0;
  virtual int ListRecNum(int row) const = 0;
  virtual void SelectListRow(int row) = 0;
  // Whether printing is part of this program.
  virtual bool CanPrint() const = 0;
};

// True for the fields shown in a text box (all but FollowFlag and FollowDate).
bool IsTextField(Field field);

// The day the date picker shows for a follow-up date text: the date itself when it is one
// the picker can show, else today.
int PickerDayFor(const std::string& followDate, int today);

class ContactState {
 public:
  ContactState(ClientRecord& record, ContactContext& context, ContactView& view, ContactHost& host);

  // The form has been loaded: shows the client of the context, or starts a new one.
  // Returns the help context of the form.
  int LoadContactForm();
  // Copies the current record into the controls.
  void ShowCurrentClient();
  // The text of a field's box changed.
  void NoteFieldChange(Field field, const std::string& text);
  // A text box lost the focus: its text is shown without leading and trailing blanks.
  void TrimFieldText(Field field, const std::string& text);
  // Something of the client outside its record changed (its tags, web site, country).
  void NoteOtherChange();
  // The follow-up check box was clicked and now shows `checked`.
  void FollowUpClicked(bool checked);
  // The date picker's day changed.
  void FollowDayChanged();
  // 1 to go on (nothing unsaved, saved, or changes dropped), 0 to stay on the client.
  int AskSaveChanges();
  void StartNewClient();
  void StepClient(int direction);  // -1 previous, +1 next
  void UpdateNeighbourButtons();
  // The Save command; true when the client was saved.
  bool Save();

  // Why Send E-mail is off for the address typed, or "" when it is on.
  std::string SendEmailProblem() const;

  bool trackChanges() const { return track_; }
  bool unsavedChanges() const { return unsaved_; }

 private:
  void Enable(ContactControl control, bool enabled);
  bool HasName() const;  // the record's client name is not empty or all blanks
  void MarkChanged(bool nameMatters);
  void ShowLoaded();
  void UpdateSendEmail();

  ClientRecord& record_;
  ContactContext& context_;
  ContactView& view_;
  ContactHost& host_;
  bool track_ = true;
  bool unsaved_ = false;
  // The client asked for could not be read: what the boxes show is not that client, so nothing
  // typed there may be saved over its row.
  bool unreadable_ = false;
};

}  // namespace vt
