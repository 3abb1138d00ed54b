/*
 * Turns the client store's results into message boxes, so the forms and the shell show the same
 * wording for the same outcome. The functions that act on the store call ClientStore first and
 * show a box only from the value it returns. The show functions build their text from a
 * StoreResult, the OpenNotes or a SaveOutcome and send it through Messages, as a plain box or as a
 * markup box parented to the current form.
 */
#include "core/store_messages.h"

#include "core/text_util.h"

namespace vt {

namespace {

constexpr const char* kDbErrorTitle = "DB Error";
// The title of a box about a client operation that failed; its text says what was being done.
constexpr const char* kFailedTitle = "Database Error";

void ShowNoName(Messages& messages) {
  MarkupArgs box;
  box.parent = messages.CurrentForm();
  box.title = "No Client Name";
  box.message = "A client must have a name.{f10,t4}";
  box.detail = "Type the client's name in the Client box, then save again.{f7}";
  box.buttons = "&OK{G,f7}";
  box.preset = 1;
  box.style = "C";
  messages.MarkupMsgBox(box);
}

void ShowDuplicateName(Messages& messages, const std::string& name) {
  MarkupArgs box;
  box.parent = messages.CurrentForm();
  box.title = "Duplicate Name";
  box.message =
      "The name \"" + MarkupLiteral(name) + "\" is already " + "|present in the database.{f10,t4}";
  box.detail = "Unfortunately, duplicate names are not allowed.{f7}";
  box.buttons = "&OK{G,f7}";
  box.preset = 1;
  box.style = "C";
  messages.MarkupMsgBox(box);
}

}  // namespace

void ShowStoreFailure(Messages& messages, const std::string& doing, const StoreResult& failed) {
  messages.PlainBox("Could not " + doing + ": " + failed.text + ".", kFailedTitle);
}

bool HeldByAnotherProgram(const StoreResult& failed) {
  // The mask keeps SQLite's primary result code, so extended codes such as a busy recovery still
  // compare equal to SQLITE_BUSY or SQLITE_LOCKED.
  const int code = failed.code & 0xFF;
  return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

void ShowOpenFailure(const ClientStore& store, Messages& messages) {
  messages.PlainBox("Error: " + store.LastError(), kDbErrorTitle);
}

void ShowOpenNotes(const ClientStore& store, Messages& messages) {
  const OpenNotes& notes = store.openNotes();
  // Each note is checked on its own, so one open can show up to three boxes, in this order.
  if (!notes.readOnly.empty())
    messages.PlainBox(
        "Error: " + notes.readOnly + " is read-only; changes to clients cannot be saved.",
        kDbErrorTitle);
  if (notes.converted > 0)
    messages.PlainBox("The texts of " + Counted(notes.converted, "client were", "clients were") +
                          " stored in the Windows character set (Windows-1252) and have been "
                          "converted to UTF-8.",
                      "Clients Converted");
  // The wording follows HistoryReady: while the history is still usable, only the loss of bringing
  // deleted clients back is reported.
  if (!notes.upgradeFailure.empty())
    messages.PlainBox(
        "Error: the client database could not be brought up to date (" + notes.upgradeFailure +
            (store.HistoryReady() ? "); deleted clients cannot be brought back."
                                  : "); the history of contacts is not available, and deleted "
                                    "clients cannot be brought back."),
        kDbErrorTitle);
}

bool OpenClientStore(ClientStore& store, Messages& messages, const std::string& path) {
  if (!store.Open(path)) {
    ShowOpenFailure(store, messages);
    return false;
  }
  ShowOpenNotes(store, messages);
  return true;
}

bool LoadClient(ClientStore& store, Messages& messages, int recNum, ClientRecord& rec) {
  const StoreResult read = store.ReadClient(recNum, rec);
  // A failed read is shown here, so the caller needs only the returned bool.
  if (!read) ShowStoreFailure(messages, "read client " + std::to_string(recNum), read);
  return read.ok();
}

SaveOutcome SaveClient(ClientStore& store, Messages& messages, const ClientRecord& rec,
                       bool isExisting, int recNum, bool silent) {
  SaveOutcome out = store.SaveClient(rec, isExisting, recNum);
  if (out.saved) return out;
  // The branch order decides what a quiet save shows: a missing name is hidden only when silent,
  // every other refusal of a silent insert is hidden, and a silent update still shows a duplicate
  // name or a store failure.
  if (out.refusal == SaveRefusal::NoName) {
    if (!silent) ShowNoName(messages);
  } else if (silent && !isExisting) {
    // A quiet insert (the import, a test fixture): the caller counts or reports it.
  } else if (out.refusal == SaveRefusal::DuplicateName) {
    ShowDuplicateName(messages, rec[Field::Client]);
  } else {
    ShowStoreFailure(messages, "save " + rec[Field::Client], out.result);
  }
  return out;
}

}  // namespace vt
