#pragma once
// E-mail hand-over: the program never sends mail itself. It builds the message record and
// hands it to the desktop's mail client (xdg-email), which opens its compose window. The
// hand-over returns as soon as the mail program has started; a failure it reports soon after
// reaches the program later, on the GUI thread.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "core/client_store.h"
#include "core/clock.h"
#include "core/handoff.h"
#include "core/messages.h"
#include "core/process_launcher.h"
#include "core/settings.h"

namespace vt {

// Result codes of the hand-over, numbered as the mail interface numbers them.
constexpr int kMailSuccess = 0;
constexpr int kMailFailure = 2;  // the mail client is missing or failed

// Recipient classes.
constexpr unsigned kMailTo = 1;
constexpr unsigned kMailBcc = 3;

constexpr std::size_t kMaxSubjectChars = 255;
constexpr std::size_t kMaxRecipientChars = 255;
constexpr std::size_t kNoteTextBytes = 32768;  // the note text and its terminator

// The program that opens the compose window.
inline constexpr const char* kMailProgram = "xdg-email";
// A mail program that ends with a failure within this time of its start has not opened the
// message; later its end is the mail client's own business.
constexpr int kMailFailureWindowMs = 15000;

// The box shown when no mail program could be started, saying what to set up.
inline constexpr const char* kMailFailureTitle = "E-mail Program Not Available";
inline constexpr const char* kMailFailureText =
    "The e-mail program could not be started, so no message was opened.\n\n"
    "Ventaro hands each message to the desktop's e-mail program through xdg-email (package "
    "xdg-utils). Install xdg-utils, choose a default e-mail program in the desktop's settings "
    "(for example with \"xdg-settings set default-url-scheme-handler mailto\" followed by the "
    "mail program's .desktop file), then try again.";

// The bug report.
inline constexpr const char* kBugReportSubject = "Ventaro Bug Report";
inline constexpr const char* kBugReportName = "Brenlow";
inline constexpr const char* kSupportSection = "Support";
inline constexpr const char* kSupportMailboxKey = "Mailbox";
inline constexpr const char* kDefaultSupportMailbox = "support@ventaro.example";

struct MailRecipient {
  unsigned recipClass = kMailTo;
  std::string name;
  std::string address;
  bool operator==(const MailRecipient&) const = default;
};

struct MailAttachment {
  std::size_t position = 0;  // character offset of the blank reserved for this entry
  std::string pathName;
  bool operator==(const MailAttachment&) const = default;
};

struct MailMessage {
  std::string subject;       // trimmed, at most 255 characters
  std::string noteText;      // trimmed body + CR LF + one blank per attachment entry
  std::string dateReceived;  // MM-DD-YYYY HH:MM:SS
  std::size_t attachmentEntries = 0;
  std::vector<MailRecipient> recips;  // To entries first, then Bcc entries
  std::vector<MailAttachment> files;  // only the entries that name an existing file
};

// The entries of a ";"-separated text list; none when the list is blank.
std::vector<std::string> ListEntries(const std::string& list);

// Builds the message record. Recipient counts come from the address lists; the i-th name
// entry goes with the i-th address entry ("" when there is none).
MailMessage BuildMailMessage(const LocalTime& now, const std::string& subject,
                             const std::string& body, const std::string& toNames,
                             const std::string& toAddresses, const std::string& bccNames,
                             const std::string& bccAddresses, const std::string& attachments);

// The argument vector that hands the message to the mail client: every non-empty To address
// after "--to", every Bcc address after "--bcc", the subject, the body (only when there is
// one) and every attachment after "--attach".
std::vector<std::string> MailClientArguments(const MailMessage& message);

// What the hand-over needs from the program.
struct MailHandover {
  const Clock& clock;
  ProcessLauncher& launcher;
  // Called (from a helper thread) with the reason when the mail program, once started, ends
  // with a failure within kMailFailureWindowMs. Null: the program's start is all that counts.
  std::function<void(const std::string& reason)> lateFailure = nullptr;
};

// Shows the box that says no mail program could be started and what to set up.
void ShowMailFailure(Messages& messages);
// A lateFailure for MailHandover that shows that box on the GUI thread.
std::function<void(const std::string& reason)> MailFailureReporter(Messages& messages,
                                                                   Handoff::Sender send);

// Builds the message and opens the compose window, returning as soon as the mail program has
// started. profile, password and showDialog are accepted for the callers' sake: there is no
// profile to log on to and the compose window is always shown. Returns kMailSuccess, or
// kMailFailure (after writing the reason to stderr) when the mail program cannot be started.
int SendMapiMail(MailHandover& mail, const std::string& profile, const std::string& password,
                 const std::string& subject, const std::string& body, const std::string& toNames,
                 const std::string& toAddresses, const std::string& bccNames,
                 const std::string& bccAddresses, const std::string& attachments, int showDialog);

// The contact form's "Send E-mail".
int EmailClient(MailHandover& mail, const std::string& subject, const std::string& names,
                const std::string& addresses, const std::string& attachments);

// E-mails the clients whose RecNums are given (the selected rows of a list, in order; negative
// numbers are read as their absolute value). One client is the visible recipient; two or more
// become blind copies with the user twice as the visible recipient. Returns the hand-over
// result, or kMailSuccess when no selected client has a valid address (nothing is opened). A
// client that cannot be read is shown as a database error and left out. recipients, when
// given, receives the RecNums of the clients the message was addressed to.
int EmailSelectedClients(MailHandover& mail, ClientStore& store, Messages& messages,
                         const Settings& settings, const std::vector<int>& recNums,
                         std::vector<int>* recipients = nullptr);
// The history entry of a message handed to the mail client.
std::string MailedText(const std::string& subject);

// 1 when every given client has a valid address (also for none), else 0. A query that fails
// shows the database's text in the plain box and the walk goes on.
int AllSelectedHaveEmail(ClientStore& store, Messages& messages, const std::vector<int>& recNums);

// The support mailbox: "Support" / "Mailbox" in the settings file.
std::string SupportMailbox(const std::string& iniPath);
// "Report a Bug".
int SendBugReport(MailHandover& mail, const std::string& iniPath);

}  // namespace vt
