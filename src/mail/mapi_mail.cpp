/*
 * Turns the program's mail requests into a command line for xdg-email. BuildMailMessage trims and
 * cuts the subject, recipients and body into a MailMessage, reserving one blank per attachment
 * entry after the body. MailClientArguments strips that tail again and emits --to, --bcc,
 * --subject, --body and --attach options. SendMapiMail runs both and starts the program through
 * the MailHandover's launcher; when a lateFailure hook is set, it also watches the exit and
 * reports a quick failure. The remaining functions gather names and addresses from the client
 * store, the settings or the ini file before calling SendMapiMail.
 */
#include "mail/mapi_mail.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "core/day_serial.h"
#include "core/ini_file.h"
#include "core/text_util.h"
#include "mail/valid_email.h"

namespace vt {
namespace {

// Continuation bytes have the bit pattern 10xxxxxx; every other byte starts a character.
bool IsContinuationByte(unsigned char c) { return (c & 0xC0) == 0x80; }

// Number of characters of a UTF-8 text.
std::size_t CharCount(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s) {
    if (!IsContinuationByte(c)) ++n;
  }
  return n;
}

// The first maxChars characters of a UTF-8 text.
std::string CutChars(const std::string& s, std::size_t maxChars) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (!IsContinuationByte(static_cast<unsigned char>(s[i]))) {
      // Cuts at the start byte of character maxChars+1, so a character keeps its continuation
      // bytes; a text of maxChars characters or fewer comes back whole.
      if (chars == maxChars) return s.substr(0, i);
      ++chars;
    }
  }
  return s;
}

// The first maxBytes bytes of a UTF-8 text, never splitting a character.
std::string CutBytes(const std::string& s, std::size_t maxBytes) {
  if (s.size() <= maxBytes) return s;
  // Steps back from maxBytes while that byte continues a character, so the cut lands on a start
  // byte: "aé" (61 C3 A9) cut to 2 bytes gives "a".
  std::size_t end = maxBytes;
  while (end > 0 && IsContinuationByte(static_cast<unsigned char>(s[end]))) --end;
  return s.substr(0, end);
}

std::string TwoDigits(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

std::string DateReceivedText(const LocalTime& t) {
  char year[16];
  std::snprintf(year, sizeof year, "%04d", t.year);
  // Month first, then day and four-digit year, then 24-hour time, each part zero-padded to at
  // least two digits.
  return TwoDigits(t.month) + "-" + TwoDigits(t.day) + "-" + year + " " + TwoDigits(t.hour) + ":" +
         TwoDigits(t.minute) + ":" + TwoDigits(t.second);
}

void AppendRecipients(std::vector<MailRecipient>& out, unsigned recipClass,
                      const std::string& names, const std::string& addresses) {
  // A blank address list adds no recipients, even when names are given.
  if (Trim(addresses).empty()) return;
  const std::vector<std::string> addressEntries = Split(addresses, ';');
  const std::vector<std::string> nameEntries = Split(names, ';');
  for (std::size_t i = 0; i < addressEntries.size(); ++i) {
    MailRecipient r;
    r.recipClass = recipClass;
    // Names and addresses pair by position: extra names are dropped, missing names give "", and
    // each part is cut to kMaxRecipientChars characters without trimming.
    r.name = i < nameEntries.size() ? CutChars(nameEntries[i], kMaxRecipientChars) : std::string();
    r.address = CutChars(addressEntries[i], kMaxRecipientChars);
    out.push_back(std::move(r));
  }
}

bool IsExistingFile(const std::string& path) {
  std::error_code ec;
  // The error_code overload makes an unreadable path count as missing instead of throwing.
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// Line breaks as the mail client expects them in a text argument.
std::string WithUnixLineBreaks(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // CR LF becomes a single LF because the CR is skipped; a lone CR becomes LF.
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
    out += s[i] == '\r' ? '\n' : s[i];
  }
  return out;
}

}  // namespace

std::vector<std::string> ListEntries(const std::string& list) {
  if (Trim(list).empty()) return {};
  return Split(list, ';');
}

MailMessage BuildMailMessage(const LocalTime& now, const std::string& subject,
                             const std::string& body, const std::string& toNames,
                             const std::string& toAddresses, const std::string& bccNames,
                             const std::string& bccAddresses, const std::string& attachments) {
  MailMessage m;
  m.subject = CutChars(Trim(subject), kMaxSubjectChars);
  m.dateReceived = DateReceivedText(now);
  AppendRecipients(m.recips, kMailTo, toNames, toAddresses);
  AppendRecipients(m.recips, kMailBcc, bccNames, bccAddresses);

  const std::vector<std::string> entries = ListEntries(attachments);
  const std::size_t n = entries.size();
  m.attachmentEntries = n;
  // The note text with its line break, its blanks and the terminator fits the note buffer.
  const std::size_t tail = 2 + n + 1;
  const std::size_t room = kNoteTextBytes > tail ? kNoteTextBytes - tail : 0;
  // Worked: body "Hi" with two attachment entries gives "Hi\r\n" plus two blanks, 6 characters.
  m.noteText = CutBytes(Trim(body), room) + "\r\n" + std::string(n, ' ');
  const std::size_t length = CharCount(m.noteText);
  for (std::size_t i = 1; i <= n; ++i) {
    const std::string& path = entries[i - 1];
    if (!IsExistingFile(path)) continue;  // its blank stays in the note text
    // For that example the positions are 4 and 5, the offset of the i-th blank. A missing file
    // keeps its blank but shifts no other position.
    m.files.push_back(MailAttachment{length - n + i - 1, path});
  }
  return m;
}

std::vector<std::string> MailClientArguments(const MailMessage& message) {
  std::vector<std::string> argv{kMailProgram, "--utf8"};
  // Every address goes after its option, so that no address can be read as an option or as a
  // ready-made mailto: address with extra fields.
  for (const MailRecipient& r : message.recips) {
    const std::string address = Trim(r.address);
    if (address.empty()) continue;
    // Any class other than kMailBcc goes out as --to.
    argv.push_back(r.recipClass == kMailBcc ? "--bcc" : "--to");
    argv.push_back(address);
  }
  if (!message.subject.empty()) {
    argv.push_back("--subject");
    argv.push_back(message.subject);
  }
  // The line break and the blanks after the body only reserve places for the attachments
  // inside the note; the compose window lists the attachments by itself.
  const std::size_t tail = 2 + message.attachmentEntries;
  // The tail is all single-byte, so cutting by bytes matches it. An empty body leaves only the
  // tail, and then no --body is passed.
  const std::string body = message.noteText.size() >= tail
                               ? message.noteText.substr(0, message.noteText.size() - tail)
                               : std::string();
  if (!body.empty()) {
    argv.push_back("--body");
    argv.push_back(WithUnixLineBreaks(body));
  }
  for (const MailAttachment& f : message.files) {
    argv.push_back("--attach");
    argv.push_back(f.pathName);
  }
  return argv;
}

int SendMapiMail(MailHandover& mail, const std::string& /*profile*/,
                 const std::string& /*password*/, const std::string& subject,
                 const std::string& body, const std::string& toNames,
                 const std::string& toAddresses, const std::string& bccNames,
                 const std::string& bccAddresses, const std::string& attachments,
                 int /*showDialog*/) {
  const MailMessage message = BuildMailMessage(mail.clock.Now(), subject, body, toNames,
                                               toAddresses, bccNames, bccAddresses, attachments);
  const std::vector<std::string> argv = MailClientArguments(message);
  // Taken before the launch, so the failure window counts from the start.
  const auto started = std::chrono::steady_clock::now();
  const LaunchResult r = mail.launcher.Launch(argv, 0);
  if (!r.ok()) {
    std::cerr << "Ventaro: the mail client could not open the message: " << r.error << std::endl;
    return kMailFailure;
  }
  if (mail.lateFailure && r.pid > 0) {
    // The hook is captured by copy, so the watcher still holds it after mail is gone.
    mail.launcher.WatchExit(r.pid, [started, report = mail.lateFailure](int exitCode) {
      const auto ran = std::chrono::steady_clock::now() - started;
      // A clean exit, or a failure after kMailFailureWindowMs, is ignored.
      if (exitCode == 0 || ran > std::chrono::milliseconds(kMailFailureWindowMs)) return;
      const std::string reason =
          std::string(kMailProgram) + " ended with status " + std::to_string(exitCode);
      std::cerr << "Ventaro: the mail client could not open the message: " << reason << std::endl;
      report(reason);
    });
  }
  return kMailSuccess;
}

void ShowMailFailure(Messages& messages) { messages.PlainBox(kMailFailureText, kMailFailureTitle); }

std::function<void(const std::string& reason)> MailFailureReporter(Messages& messages,
                                                                   Handoff::Sender send) {
  // The reason is not used; send hands the box to the GUI thread. messages is captured by
  // reference and must outlive every pending send.
  return [&messages, send = std::move(send)](const std::string&) {
    send([&messages] { ShowMailFailure(messages); });
  };
}

int EmailClient(MailHandover& mail, const std::string& subject, const std::string& names,
                const std::string& addresses, const std::string& attachments) {
  return SendMapiMail(mail, "", "", subject, "", names, addresses, "", "", attachments, 1);
}

int EmailSelectedClients(MailHandover& mail, ClientStore& store, const Settings& settings,
                         const std::vector<int>& recNums) {
  std::string names, addresses;
  int count = 0;
  for (int recNum : recNums) {
    ClientRecord rec;
    // Clients that cannot be loaded are left out of names and addresses.
    if (!store.LoadClient(RecNumOf(recNum), rec)) continue;  // the store has shown its error
    // Only addresses that ValidEmail rates 1 are collected.
    if (ValidEmail(rec[Field::Email]) != 1) continue;
    if (count > 0) {
      names += ';';
      addresses += ';';
    }
    names += rec[Field::Contact];
    addresses += rec[Field::Email];
    ++count;
  }
  // No valid address means nothing is opened, and the result is still success.
  if (count == 0) return kMailSuccess;
  if (count == 1) {
    return SendMapiMail(mail, "", "", "", "", names, addresses, "", "", "", 1);
  }
  // With two or more clients, the user is the visible recipient and the clients are Bcc, so they
  // do not see each other's addresses.
  const std::string toNames = settings.UserName + ";" + settings.UserName;
  const std::string toAddresses = settings.UserEmail + ";" + settings.UserEmail;
  return SendMapiMail(mail, "", "", "", "", toNames, toAddresses, names, addresses, "", 1);
}

int AllSelectedHaveEmail(ClientStore& store, Messages& messages, const std::vector<int>& recNums) {
  if (recNums.empty()) return 1;
  // A closed store answers 0 without showing anything.
  if (!store.IsOpen()) return 0;
  if (StoreResult ready = store.ReadyToRead(); !ready.ok()) {
    // Every row would fail alike: the text is shown once and, as after failed rows, the
    // answer stays 1.
    messages.PlainBox("Could not read the e-mail addresses: " + ready.text + ".", "Database Error");
    return 1;
  }
  ClientRecord rec;
  for (int recNum : recNums) {
    const StoreResult read = store.ReadClient(RecNumOf(recNum), rec);
    if (read.ok()) {
      // The first invalid address ends the walk with 0.
      if (ValidEmail(rec[Field::Email]) != 1) return 0;
    } else if (read.code != SQLITE_NOTFOUND) {
      messages.PlainBox("Could not read the e-mail addresses: " + read.text + ".",
                        "Database Error");
    }
  }
  return 1;
}

std::string SupportMailbox(const std::string& iniPath) {
  // The built-in mailbox is used when the settings file has no entry.
  return IniGet(iniPath, kSupportSection, kSupportMailboxKey, kDefaultSupportMailbox);
}

int SendBugReport(MailHandover& mail, const std::string& iniPath) {
  // The bug report goes to the support mailbox under kBugReportName, with a fixed subject and an
  // empty body.
  return SendMapiMail(mail, "", "", kBugReportSubject, "", kBugReportName, SupportMailbox(iniPath),
                      "", "", "", 1);
}

}  // namespace vt
