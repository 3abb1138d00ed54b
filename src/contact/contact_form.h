#pragma once
// The contact detail form "CD": one client to view, edit, create, save, print, step through
// the list it was opened from, e-mail, and get help on. Its logic lives in ContactState; this
// module builds the controls, shows what the logic decides and reports the user's edits.
#include <string>
#include <vector>

#include "core/activity_store.h"
#include "core/address_book.h"

#include "contact/contact_state.h"
#include "core/client_record.h"
#include "core/form_names.h"
#include "core/process_launcher.h"
#include "shell/form_module.h"

namespace vt {

class Program;

class ContactForm : public FormModule, private ContactView, private ContactHost {
 public:
  static constexpr const char* kForm = form_name::kContact;
  static constexpr const char* kTitle = "Contact Information";

  // Toolbar: button k reports as kToolbar + k.
  static constexpr int kToolbar = 50;
  static constexpr int kToolNew = 51, kToolSave = 52, kToolPrint = 53, kToolPrevious = 54,
                       kToolNext = 55, kToolHelp = 56, kToolDone = 57;

  // Labels, in the order of their captions.
  static constexpr int kLabelClient = 100, kLabelAddress = 105, kLabelCity = 110, kLabelState = 115,
                       kLabelZip = 120, kLabelContact = 125, kLabelPhone = 130, kLabelExt = 135,
                       kLabelFax = 140, kLabelMobile = 145, kLabelGatekeeper = 150,
                       kLabelEmail = 155, kLabelAction = 160;

  // Fields: the text boxes of record fields 1 to 12 step by 5 from kClientBox.
  static constexpr int kClientBox = 165, kAddressBox = 170, kCityBox = 175, kStateBox = 180,
                       kZipBox = 185, kContactBox = 190, kPhoneBox = 195, kExtBox = 200,
                       kFaxBox = 205, kMobileBox = 210, kGatekeeperBox = 215, kEmailBox = 220;
  static constexpr int kSendEmail = 225;
  static constexpr int kFollowUp = 230;
  static constexpr int kFollowDate = 235;
  static constexpr int kActionBox = 240;
  static constexpr int kNotesBox = 245;
  static constexpr int kNotesFrame = 250;
  static constexpr int kDetailFrame = 255;

  // The history of contacts beside the notes: the lower part of the form shows either page.
  static constexpr int kLogButton = 260;      // "&Log..." (and Ctrl+L): the log dialog
  static constexpr int kHistorySwitch = 265;  // shows the history page, or the notes again
  static constexpr int kHistoryFrame = 270;
  static constexpr int kHistoryList = 275;  // newest first; row value = the entry's Id
  static constexpr int kCorrectEntry = 280;
  static constexpr int kDeleteEntry = 285;
  // The people of the client, a third page there: the main contact first.
  static constexpr int kPeopleSwitch = 290;  // shows the people page, or the notes again
  static constexpr int kPeopleFrame = 295;
  static constexpr int kPeopleList = 300;  // row value = the row's place in people_
  static constexpr int kAddPerson = 305, kEditPerson = 310, kRemovePerson = 315, kMakeMain = 320,
                       kEmailPerson = 325;
  // The client's tags, web site and country, saved with the client.
  static constexpr int kTagsLabel = 330, kTagsBox = 335, kWebLabel = 340, kWebBox = 345,
                       kCountryLabel = 350, kCountryBox = 355;
  // The snooze of the follow-up (tomorrow, next week, next month, a date), beside the action.
  static constexpr int kSnooze = 360;
  static constexpr int kNotesPage = 1, kHistoryPage = 2, kPeoplePage = 3;  // layers

  // Colour slots of the focus highlight: text on a light background.
  static constexpr int kFocusText = 0;
  static constexpr int kFocusBack = 25;

  explicit ContactForm(Program& program);

  FormSpec Spec(const std::string& form) const override;
  void Design(const std::string& form) override;
  void Events(const std::string& form, int id, Event code, int& value, int& cancel) override;

  // The mail client is started through the program's launcher unless another is given here
  // (tests record the command lines instead).
  void UseLauncher(ProcessLauncher& launcher) { launcher_ = &launcher; }

  const ContactState& state() const { return state_; }

  // The text box of a record field, 0 for FollowFlag and FollowDate; and the field of a box.
  static int BoxOf(Field field);
  static bool FieldOfBox(int id, Field& field);

 private:
  // ContactView
  void ShowText(Field field, const std::string& text) override;
  void ShowFollowUp(bool checked) override;
  void ShowFollowDay(int serial) override;
  int FollowDay() const override;
  void Enable(ContactControl control, bool enabled) override;
  void FocusClientName() override;

  // ContactHost
  bool LoadClient(int recNum) override;
  bool SaveClient() override;
  int AskSaveQuestion() override;
  int Today() const override;
  int ListRowCount() const override;
  int ListRecNum(int row) const override;
  void SelectListRow(int row) override;
  bool CanPrint() const override;

  void OnLoaded();
  void OnClose(int& cancel);
  void OnToolClick(int id);
  void OnTooltip(int id);
  void OnFieldEvent(int id, Field field, Event code, int& value);
  void SendEmail();
  void Print();
  void ShowHelp();
  void SwallowKey(int& value) const;
  // History page: fills the list for the client shown; the switch, the log command, the
  // correction and the deletion of an entry.
  void ShowHistory();
  void ShowPage(int page);
  void LogContact();
  void CorrectEntry();
  void DeleteEntry();
  void SnoozeFollowUp();
  void UpdateHistoryButtons();
  bool HasClient() const;
  // People page: the list, and the commands that change the people at once (each a change of
  // the store), after the client's own edits are saved.
  void ShowPeople();
  void UpdatePeopleButtons();
  int ChosenPerson() const;  // place in people_ of the selected row, -1 for none
  void AddPerson();
  void EditPerson();
  void RemovePerson();
  void MakeMain();
  void EmailPerson();
  bool SaveEditsFirst();
  void WritePeople(const ClientCard& stored, const char* failure);
  // Writes the row and the card of the client shown in one transaction, then shows them.
  bool StoreClientAndCard(const ClientRecord& rec, const ClientCard& card);
  // The card's boxes (tags, web site, country) from card_, and an edit of one into card_.
  void ShowCardBoxes();
  void OnCardBoxEdit(int id);
  void ForgetCardOfNewClient();  // a new client starts without people or tags

  ClientCard card_;                // the people, tags and the rest of the client shown
  std::vector<Person> people_;     // what the people list shows, the main contact first
  bool cardBoxesLoading_ = false;  // the boxes are being filled, not edited

  std::vector<Activity> entries_;  // the entries the history list shows, in its order
  int page_ = kNotesPage;

  Program& p_;
  ContactState state_;
  int helpContext_ = kHelpExistingClient;
  ProcessLauncher* launcher_ = nullptr;
};

}  // namespace vt
