/*
 * The sync settings window: the user gives a server, login and password, Connect lists the address
 * books and calendars found there, and Save stores the choice and hands it to the sync service.
 * Every network step runs on one helper thread started by RunHelper, and its result comes back to
 * the window thread through the Handoff sender, which posts through the toolkit. While a helper
 * works, SetWorking disables the buttons and ShowStatus holds back status updates. The service
 * reports status through the callback set in the constructor. Start must be called to load a saved
 * account into the service.
 */
#include "sync/sync_form.h"

#include <charconv>
#include <utility>

#include "core/sync_store.h"
#include "core/text_util.h"
#include "gui/form_table.h"
#include "sync/dav_client.h"
#include "sync/secret.h"
#include "sync/sync_account.h"

namespace vt {
namespace {

using F = SyncForm;

// Layout sizes in the units of the rects below. Each text box and drop-down starts at kBoxLeft
// with kBoxWidth, which leaves room for a label of kLabelWidth on its left.
constexpr double kFormWidth = 60;
constexpr double kFormHeight = 21;
constexpr double kLabelWidth = 14;
constexpr double kBoxLeft = 16;
constexpr double kBoxWidth = 42.5;

constexpr const char* kNoneChoice = "(Do not sync)";
// Also returned by ChosenUrl as the marker for the create row; the Save helper compares each
// chosen value with it to decide whether to create a collection.
constexpr const char* kCreateChoice = "Create one for Ventaro";
constexpr const char* kKeptPrefix = "In use: ";
// Shown in kConnectState when the account needs no password typed, and after a Save whose password
// went to the keyring.
constexpr const char* kPasswordKept = "(kept in the desktop's keyring)";
constexpr const char* kPlainHttpTitle = "Unencrypted Connection";
constexpr const char* kPlainHttpText =
    "This server address starts with http://, so your password and your clients would travel "
    "unencrypted.{f10}";
constexpr const char* kPlainHttpDetail =
    "Use https:// if the server offers it. Connect unencrypted only on a network you "
    "trust.{f6}";
constexpr const char* kRemoveQuestion = "Stop syncing with this server?{f10}";
constexpr const char* kRemoveDetail =
    "Your clients stay on this computer and on the server; the password is removed from the "
    "keyring.{f6}";
constexpr const char* kGiveLogin = "Give the server and your login, then Connect.";
constexpr const char* kGivePassword = "Type the password, then Sync Now.";
constexpr const char* kPasswordInMemory = "The password is kept until the program closes.";
constexpr const char* kNoKeyring =
    "No keyring answered: the password is kept until the program closes.";

constexpr FormRow kSyncForm{.title = F::kTitle, .rect = {0, 0, kFormWidth, kFormHeight}};

constexpr ControlRow kControls[] = {
    {.kind = Ctl::Label, .id = 200, .caption = "Server address:", .rect = {1, 1, kLabelWidth, 1}},
    {.kind = Ctl::TextBox,
     .id = F::kServer,
     .rect = {kBoxLeft, 0.75, kBoxWidth, 1.5},
     .placeholder = "https://dav.example.com"},
    {.kind = Ctl::Label, .id = 205, .caption = "User name:", .rect = {1, 2.75, kLabelWidth, 1}},
    {.kind = Ctl::TextBox, .id = F::kUser, .rect = {kBoxLeft, 2.5, kBoxWidth, 1.5}},
    {.kind = Ctl::Label, .id = 210, .caption = "Password:", .rect = {1, 4.5, kLabelWidth, 1}},
    {.kind = Ctl::TextBox,
     .id = F::kPassword,
     .rect = {kBoxLeft, 4.25, kBoxWidth, 1.5},
     .style = style::kPassword},
    {.kind = Ctl::Label, .id = F::kConnectState, .rect = {1, 6.5, 43, 1}},
    {.kind = Ctl::Button, .id = F::kConnect, .caption = "&Connect", .rect = {46.5, 6.25, 12, 1.75}},
    {.kind = Ctl::Label, .id = 215, .caption = "Address book:", .rect = {1, 9, kLabelWidth, 1}},
    {.kind = Ctl::DropDown, .id = F::kAddressBook, .rect = {kBoxLeft, 8.75, kBoxWidth, 1.5}},
    {.kind = Ctl::Label, .id = 220, .caption = "Calendar:", .rect = {1, 10.75, kLabelWidth, 1}},
    {.kind = Ctl::DropDown, .id = F::kCalendar, .rect = {kBoxLeft, 10.5, kBoxWidth, 1.5}},
    {.kind = Ctl::Label, .id = 225, .caption = "Sync every:", .rect = {1, 12.5, kLabelWidth, 1}},
    {.kind = Ctl::TextBox, .id = F::kEvery, .rect = {kBoxLeft, 12.25, 6, 1.5}},
    {.kind = Ctl::Label,
     .id = 230,
     .caption = "minutes (0: only after changes and at start)",
     .rect = {22.75, 12.5, 36, 1}},
    {.kind = Ctl::Label,
     .id = F::kStatusText,
     .rect = {1, 14.5, 57.5, 3.5},
     .style = style::kMultiLine | style::kBorder},
    {.kind = Ctl::Button, .id = F::kSyncNow, .caption = "Sync &Now", .rect = {1, 18.75, 12, 1.75}},
    {.kind = Ctl::Button,
     .id = F::kRemove,
     .caption = "&Remove Account",
     .rect = {14, 18.75, 15, 1.75}},
    {.kind = Ctl::Button, .id = F::kSave, .caption = "&Save", .rect = {34.25, 18.75, 12, 1.75}},
    {.kind = Ctl::Button, .id = F::kClose, .caption = "Close", .rect = {46.5, 18.75, 12, 1.75}},
};
// Events dispatches on control id alone, so two controls sharing an id would make one of them
// unreachable; this check fails the build instead.
static_assert(DistinctIds(kControls));

// Picks the singular only for exactly one: CountText(1, "change", "changes") gives "1 change",
// while 0 or 3 give "0 changes" or "3 changes".
std::string CountText(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

// Handoff and Service both get the same post function, so their callbacks run on the toolkit's
// thread. The status callback always refreshes the form, but passes onStatusText an empty string
// while no account is configured.
SyncForm::SyncForm(SyncContext context) : c_(std::move(context)) {
  auto post = [&tk = c_.tk](std::function<void()> task) { tk.Post(std::move(task)); };
  handoff_ = std::make_unique<Handoff>(post);
  service_ = std::make_unique<sync::Service>(c_.store, c_.clock, post,
                                             sync::ServiceOptions{c_.caFile, c_.useSecretService});
  service_->OnStatus([this](const sync::Status& s) {
    ShowStatus(s);
    if (onStatusText) onStatusText(service_->account().Configured() ? s.text : std::string());
  });
}

// Only a configured account reaches the service, and it goes with an empty password.
void SyncForm::Start() {
  const sync::Account account = sync::LoadAccount(c_.iniPath);
  if (account.Configured()) service_->SetAccount(account, "");
}

// cancel_ is set first because each helper's dav::Client gets &cancel_ and can stop early. join
// waits for that helper before service_ and handoff_ are destroyed, so the helper's sender is
// never used after the Handoff is gone.
SyncForm::~SyncForm() {
  cancel_ = true;
  if (helper_.joinable()) helper_.join();
  service_.reset();
  handoff_.reset();
}

FormSpec SyncForm::Spec(const std::string& form) const { return kSyncForm.Spec(form); }

void SyncForm::Design(const std::string& form) { AddControls(c_.tk, form, kControls); }

void SyncForm::Events(const std::string& /*form*/, int id, Event code, int& value,
                      int& /*cancel*/) {
  // Id 0 stands for the form itself, and only its Loaded event matters here.
  if (id == 0) {
    if (code == Event::Loaded) OnLoaded();
    return;
  }
  // Enter in the password box is rewritten to Tab, so it moves focus like Tab.
  if (code == Event::Key && id == F::kPassword && value == key::kEnter) value = key::kTab;
  if (code != Event::Click) return;
  switch (id) {
    case kConnect: OnConnect(); break;
    case kSave: OnSave(); break;
    case kSyncNow: {
      // A password typed here (none was kept) is used from now on.
      const std::string password = c_.tk.Text(kForm, kPassword);
      if (password.empty()) {
        // An empty box means a kept password is in use, so only a run is asked for. A typed one
        // replaces the service's password and is cleared from the box at once.
        service_->RunNow();
      } else {
        service_->SetAccount(service_->account(), password);
        c_.tk.SetText(kForm, kPassword, "");
        c_.tk.SetText(kForm, kConnectState, kPasswordInMemory);
      }
      break;
    }
    case kRemove: OnRemove(); break;
    case kClose: c_.tk.CloseForm(kForm); break;
    case kHelpCommand: c_.showHelp(kHelpContext); break;
    default: break;
  }
}

// Runs when the form loads and again after Remove. It prefers the service's account and falls back
// to the settings file. The lists are cleared first, so each drop-down shows only the kept URL
// ("In use: …"), Create and "(Do not sync)" until Connect runs again.
void SyncForm::OnLoaded() {
  Toolkit& tk = c_.tk;
  c_.setHelpContext(kHelpContext);
  tk.AddAccelerator(kForm, kHelpAccelerator);
  const sync::Account a =
      service_->account().Configured() ? service_->account() : sync::LoadAccount(c_.iniPath);
  plainAccepted_ = a.plainHttpAccepted;
  tk.SetText(kForm, kServer, a.server);
  tk.SetText(kForm, kUser, a.user);
  tk.SetText(kForm, kEvery, std::to_string(a.everyMinutes));
  books_.clear();
  calendars_.clear();
  FillChoices(kAddressBook, books_, a.addressBook);
  FillChoices(kCalendar, calendars_, a.calendar);
  // The text is chosen in this order: no account gives kGiveLogin; otherwise a service waiting for
  // a password gives kGivePassword; otherwise kPasswordKept.
  tk.SetText(kForm, kConnectState,
             !a.Configured()                     ? kGiveLogin
             : service_->status().passwordNeeded ? kGivePassword
                                                 : kPasswordKept);
  tk.SetEnabled(kForm, kSyncNow, a.Configured());
  tk.SetEnabled(kForm, kRemove, a.Configured());
  tk.SetEnabled(kForm, kSave, a.Configured());
  ShowStatus(service_->status());
  tk.SetFocus(kForm, a.server.empty() ? kServer : kPassword);
}

// Skipped while a helper works, so status updates cannot overwrite the window during Connect or
// Save.
void SyncForm::ShowStatus(const sync::Status& s) {
  if (!c_.tk.FormExists(kForm) || working_) return;
  std::string text = s.text.empty() ? std::string("Not synced yet.") : s.text;
  // A summary is added only after a run that succeeded, ended and left no error. For example,
  // received 4, sent 2 and removedThere 1 give "4 changes taken from the server, 3 changes sent."
  if (s.error.empty() && s.lastGood > 0 && !s.running) {
    text += "\n" + CountText(static_cast<std::size_t>(s.last.received), "change", "changes") +
            " taken from the server, " +
            CountText(static_cast<std::size_t>(s.last.sent) +
                          static_cast<std::size_t>(s.last.removedThere),
                      "change", "changes") +
            " sent.";
    if (s.last.conflicts > 0)
      text += " " + CountText(static_cast<std::size_t>(s.last.conflicts), "value", "values") +
              " changed on both sides: the other one is in the client's history.";
  }
  c_.tk.SetText(kForm, kStatusText, text);
}

// Builds the rows of one drop-down. A row made from a found collection carries its index in found;
// the other rows carry the kChoice constants. With nothing found but a kept URL, the rows are "In
// use: url" (selected) and "(Do not sync)". With collections found, the selection goes to the row
// whose URL equals kept, or else to the first one named like ours, or else to Create. For example,
// if kept matches neither A nor B and B has our name, B is selected.
void SyncForm::FillChoices(int id, const std::vector<dav::CollectionInfo>& found,
                           const std::string& kept) {
  Toolkit& tk = c_.tk;
  tk.ClearRows(kForm, id);
  int current = -1;
  int named = -1;
  int row = 0;
  if (!kept.empty() && found.empty()) {
    tk.AddRow(kForm, id, kKeptPrefix + kept, kChoiceKept);
    current = row++;
  }
  for (std::size_t i = 0; i < found.size(); ++i, ++row) {
    const dav::CollectionInfo& f = found[i];
    tk.AddRow(kForm, id, f.displayName.empty() ? f.url : f.displayName + " (" + f.url + ")",
              static_cast<int32_t>(i));
    if (f.url == kept) current = row;
    const char* ours = id == kAddressBook ? sync::kAddressBookName : sync::kCalendarName;
    if (f.displayName == ours && named < 0) named = row;
  }
  if (current < 0) current = named;
  if (!found.empty() || kept.empty()) {
    tk.AddRow(kForm, id, kCreateChoice, kChoiceCreate);
    if (current < 0) current = row;
    ++row;
  }
  tk.AddRow(kForm, id, kNoneChoice, kChoiceNone);
  tk.SetCurrentRow(kForm, id, current < 0 ? row : current);
}

// Turns the selected row back into a URL. The found vector must be the one FillChoices was filled
// from, or the stored indexes point at the wrong entries. The Kept row gives the service account's
// URL, and the Create row gives the kCreateChoice marker. "(Do not sync)", no selection or any
// other value give "".
std::string SyncForm::ChosenUrl(int id, const std::vector<dav::CollectionInfo>& found) const {
  const int row = c_.tk.CurrentRow(kForm, id);
  if (row < 0) return {};
  const int32_t value = c_.tk.RowValue(kForm, id, row);
  if (value >= 0 && static_cast<std::size_t>(value) < found.size())
    return found[static_cast<std::size_t>(value)].url;
  if (value == kChoiceKept)
    return id == kAddressBook ? service_->account().addressBook : service_->account().calendar;
  if (value == kChoiceCreate) return kCreateChoice;
  return {};
}

bool SyncForm::PlainHttpAllowed(const std::string& server) {
  std::string url = Trim(server);
  // Only an address that spells out its scheme needs checking.
  if (url.find("://") == std::string::npos) return true;  // https:// is put in front
  dav::ConnectionPolicy strict;
  // The address passes if a default ConnectionPolicy allows it or plain HTTP was already accepted.
  // Otherwise the user is asked, and the answer is kept in plainAccepted_. It becomes
  // policy.allowPlainHttp and the account's plainHttpAccepted, and a result of 1 is the only one
  // that counts as yes.
  if (dav::UrlAllowed(url, strict) || plainAccepted_) return true;
  MarkupArgs box;
  box.parent = kForm;
  box.title = kPlainHttpTitle;
  box.message = kPlainHttpText;
  box.detail = kPlainHttpDetail;
  box.buttons = "*{f7,G}|&Connect Unencrypted|&Cancel";
  box.preset = 2;
  plainAccepted_ = c_.messages.MarkupMsgBox(box) == 1;
  return plainAccepted_;
}

// While working, all four action buttons are off. Afterwards Sync Now and Remove follow whether an
// account is configured. Save is also enabled when Connect found collections, so a first account
// can be saved.
void SyncForm::SetWorking(bool working, const std::string& text) {
  working_ = working;
  Toolkit& tk = c_.tk;
  for (int id : {kConnect, kSave, kSyncNow, kRemove}) tk.SetEnabled(kForm, id, !working);
  if (!working) {
    const bool configured = service_->account().Configured();
    tk.SetEnabled(kForm, kSyncNow, configured);
    tk.SetEnabled(kForm, kRemove, configured);
    tk.SetEnabled(kForm, kSave, configured || !books_.empty() || !calendars_.empty());
  }
  tk.SetText(kForm, kConnectState, text);
}

// Joining first keeps at most one helper and blocks the window thread until any earlier helper
// ends. cancel_ is reset so the new client is not stopped at once.
void SyncForm::RunHelper(std::function<void(const Handoff::Sender&)> work) {
  if (helper_.joinable()) helper_.join();
  cancel_ = false;
  helper_ = std::thread([work = std::move(work), send = handoff_->sender()] { work(send); });
}

void SyncForm::OnConnect() {
  Toolkit& tk = c_.tk;
  const std::string server = Trim(tk.Text(kForm, kServer));
  const std::string user = Trim(tk.Text(kForm, kUser));
  const std::string password = tk.Text(kForm, kPassword);
  if (server.empty() || user.empty()) {
    c_.messages.PlainBox("Give the server address and your user name.", kTitle);
    tk.SetFocus(kForm, server.empty() ? kServer : kUser);
    return;
  }
  if (!PlainHttpAllowed(server)) return;
  const bool useKeyring = c_.useSecretService;
  dav::ConnectionPolicy policy;
  policy.allowPlainHttp = plainAccepted_;
  policy.caFile = c_.caFile;
  SetWorking(true, "Connecting…");
  // Everything the helper needs is copied in, so it never reads the toolkit from its own thread.
  // With an empty box and the keyring enabled, the password is looked up instead.
  RunHelper([this, server, user, password, policy, useKeyring](const Handoff::Sender& send) {
    std::string pass = password;
    if (pass.empty() && useKeyring) pass = sync::LookupPassword(server, user).password;
    dav::Client client({user, pass}, policy, &cancel_);
    dav::Discovery found = dav::Discover(client, server);
    send([this, found = std::move(found)] {
      books_ = found.addressBooks;
      calendars_ = found.calendars;
      addressBookHome_ = found.addressBookHome;
      calendarHome_ = found.calendarHome;
      const sync::Account& a = service_->account();
      // The lists are cleared so a failed Connect leaves nothing to choose, and SetWorking then
      // enables Save only for an account that is already configured.
      if (!found.error.empty()) {
        books_.clear();
        calendars_.clear();
        SetWorking(false, "Not connected.");
        c_.messages.PlainBox(found.error, kTitle);
        return;
      }
      FillChoices(kAddressBook, books_, a.addressBook);
      FillChoices(kCalendar, calendars_, a.calendar);
      SetWorking(false, "Connected: " + CountText(books_.size(), "address book", "address books") +
                            ", " + CountText(calendars_.size(), "calendar", "calendars") + ".");
      // Enabled even when nothing was found, because the Create row can still be saved.
      c_.tk.SetEnabled(kForm, kSave, true);
    });
  });
}

void SyncForm::OnSave() {
  Toolkit& tk = c_.tk;
  sync::Account account;
  account.server = Trim(tk.Text(kForm, kServer));
  account.user = Trim(tk.Text(kForm, kUser));
  account.plainHttpAccepted = plainAccepted_;
  const std::string every = Trim(tk.Text(kForm, kEvery));
  int minutes = 0;
  // The interval must parse as an integer from 0 to kMaxEveryMinutes. A negative number parses but
  // is rejected by the range check.
  if (std::from_chars(every.data(), every.data() + every.size(), minutes).ec != std::errc() ||
      minutes < 0 || minutes > sync::kMaxEveryMinutes) {
    c_.messages.PlainBox("Give the minutes between syncs as a number from 0 to " +
                             std::to_string(sync::kMaxEveryMinutes) + ".",
                         kTitle);
    tk.SetFocus(kForm, kEvery);
    return;
  }
  account.everyMinutes = minutes;
  std::string book = ChosenUrl(kAddressBook, books_);
  std::string calendar = ChosenUrl(kCalendar, calendars_);
  if (book.empty() && calendar.empty()) {
    c_.messages.PlainBox("Choose an address book, a calendar or both.", kTitle);
    return;
  }
  // Returns without a message when the server or user is empty, or when plain HTTP is refused.
  if (account.server.empty() || account.user.empty() || !PlainHttpAllowed(account.server)) return;
  const std::string password = tk.Text(kForm, kPassword);
  dav::ConnectionPolicy policy;
  policy.allowPlainHttp = plainAccepted_;
  policy.caFile = c_.caFile;
  const bool useKeyring = c_.useSecretService;
  SetWorking(true, "Saving…");
  RunHelper([this, account, password, policy, book, calendar, useKeyring,
             bookHome = addressBookHome_,
             calendarHome = calendarHome_](const Handoff::Sender& send) {
    sync::Account a = account;
    std::string error;
    std::string pass = password;
    bool kept = true;
    // kept chooses the closing message. It becomes the result of storing a typed password, stays
    // true when the password is looked up, and is false without the keyring.
    if (useKeyring) {
      if (!pass.empty()) {
        kept = sync::StorePassword(a.server, a.user, pass).ok;
      } else {
        pass = sync::LookupPassword(a.server, a.user).password;
      }
    } else {
      kept = false;
    }
    dav::Client client({a.user, pass}, policy, &cancel_);
    // A chosen URL passes through unchanged. The create marker makes a collection under the home
    // that the last Connect reported, and with no home it makes nothing. Only the first error is
    // kept, and any error cancels the whole Save.
    auto make = [&](const std::string& chosen, const std::string& home, dav::CollectionKind kind) {
      if (chosen != kCreateChoice) return chosen;
      if (home.empty()) {
        error = "Connect first, so that the server can say where to create it.";
        return std::string();
      }
      const char* name =
          kind == dav::CollectionKind::AddressBook ? sync::kAddressBookName : sync::kCalendarName;
      dav::CreateResult made = dav::CreateCollection(client, home, name, kind);
      if (!made.error.empty() && error.empty()) error = made.error;
      return made.url;
    };
    a.addressBook = make(book, bookHome, dav::CollectionKind::AddressBook);
    a.calendar = make(calendar, calendarHome, dav::CollectionKind::Calendar);
    send([this, a, pass, error, kept] {
      if (!error.empty()) {
        SetWorking(false, "Not saved.");
        c_.messages.PlainBox(error, kTitle);
        return;
      }
      // Nothing is handed to the service unless every write succeeded. The settings file comes
      // first; the sync store then keeps state only for the two chosen URLs and adds each
      // non-empty one. The stored flag stops at the first failure.
      SyncStore state(c_.store);
      bool stored =
          sync::SaveAccount(c_.iniPath, a) && state.KeepOnly(a.addressBook, a.calendar).ok();
      for (const std::string& url : {a.addressBook, a.calendar})
        if (!url.empty() && stored) stored = state.AddCollection(url, true).ok();
      if (!stored) {
        SetWorking(false, "Not saved.");
        c_.messages.PlainBox(
            "The account could not be saved: the settings file or the "
            "database could not be written.",
            kTitle);
        return;
      }
      // The lists are cleared afterwards so the drop-downs show the saved URLs as "In use" rows.
      service_->SetAccount(a, pass);
      c_.tk.SetText(kForm, kPassword, "");
      books_.clear();
      calendars_.clear();
      FillChoices(kAddressBook, books_, a.addressBook);
      FillChoices(kCalendar, calendars_, a.calendar);
      SetWorking(false, kept ? std::string(kPasswordKept) : std::string(kNoKeyring));
    });
  });
}

void SyncForm::OnRemove() {
  MarkupArgs box;
  box.parent = kForm;
  box.title = "Remove Account";
  box.message = kRemoveQuestion;
  box.detail = kRemoveDetail;
  box.buttons = "*{f7,G}|&Remove|&Cancel";
  box.preset = 2;
  // Only a result of 1 goes on to remove the account.
  if (c_.messages.MarkupMsgBox(box) != 1) return;
  // Copied before SetAccount empties the service's account, because the keyring entry is found by
  // this server and user.
  const sync::Account old = service_->account();
  SyncStore state(c_.store);
  // Because of ||, the settings file is written only after the sync state is forgotten. On failure
  // the service keeps its account.
  if (!state.Forget().ok() || !sync::SaveAccount(c_.iniPath, sync::Account{})) {
    c_.messages.PlainBox(
        "The account could not be removed: the settings file or the database "
        "could not be written.",
        kTitle);
    return;
  }
  service_->SetAccount(sync::Account{}, "");
  if (c_.useSecretService)
    RunHelper([old](const Handoff::Sender&) { (void)sync::ClearPassword(old.server, old.user); });
  OnLoaded();
}

}  // namespace vt
