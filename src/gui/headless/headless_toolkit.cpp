// HeadlessToolkit: what the test sets up, failures, lookups, focus, fonts and colours, the event
// pump and the user's actions. The other parts are headless_forms.cpp, headless_controls.cpp,
// headless_lists.cpp, headless_menus.cpp and headless_dialogs.cpp.
#include "gui/headless/headless_toolkit.h"

#include <array>
#include <filesystem>

#include "gui/headless/headless_parts.h"

namespace vt {

// FontAt falls back to slot 0 with at(), so this entry must exist before any measuring or font
// lookup.
HeadlessToolkit::HeadlessToolkit() { fonts_[0] = FontSpec{"Default", 8, false, false, false}; }

HeadlessToolkit::~HeadlessToolkit() = default;

// ---------------------------------------------------------------- set-up

void HeadlessToolkit::OnForm(const std::string& form, Script script) {
  // Scripts are appended to the back of the queue for their form name, so several scripts for one
  // name are used in the order they were registered.
  scripts_[form].push_back(std::move(script));
}
void HeadlessToolkit::AnswerPopup(int itemId) { popupAnswers_.push_back(itemId); }
void HeadlessToolkit::AnswerFileDialog(const std::string& path) { fileAnswers_.push_back(path); }
void HeadlessToolkit::OnDoEvents(std::function<void()> hook) { doEventsHook_ = std::move(hook); }
void HeadlessToolkit::OnFailure(FailureHook hook) { failureHook_ = std::move(hook); }
void HeadlessToolkit::SetStrict(bool strict) { strict_ = strict; }
void HeadlessToolkit::SetPictureSize(const std::string& path, int width, int height) {
  pictureSizes_[path] = {width, height};
}

// Each leftover script gives its own line, so two unused scripts for "Main" produce two identical
// entries.
std::vector<std::string> HeadlessToolkit::Unused() const {
  std::vector<std::string> out;
  for (const auto& [name, queue] : scripts_)
    for (size_t i = 0; i < queue.size(); ++i) out.push_back("script for form \"" + name + "\"");
  for (int id : popupAnswers_) out.push_back("pop-up answer " + std::to_string(id));
  for (const auto& path : fileAnswers_) out.push_back("file dialog answer \"" + path + "\"");
  return out;
}

// ---------------------------------------------------------------- failures and events

void HeadlessToolkit::Fail(const std::string& message) const {
  // The message is recorded before the hook runs, so Failures() lists it even when the hook
  // throws. With a hook installed Fail returns normally, which is why every caller returns right
  // after calling it.
  failures_.push_back(message);
  if (failureHook_) {
    failureHook_(message);
    return;
  }
  // An empty hook, including one reset by OnFailure with null, leads to this throw.
  throw HeadlessFailure("headless toolkit: " + message);
}

void HeadlessToolkit::Warn(const std::string& message) const { warnings_.push_back(message); }

void HeadlessToolkit::Send(const std::string& form, int id, Event code, int& value, int& cancel) {
  // With no handler set, events go nowhere and value and cancel stay unchanged.
  if (handler_) handler_->Events(form, id, code, value, cancel);
}

// Returns the value as the handler left it; PressKey, for example, reads the key after the handler
// this way. The cancel flag is discarded.
int HeadlessToolkit::Send(const std::string& form, int id, Event code, int value) {
  int cancel = 0;
  Send(form, id, code, value, cancel);
  return value;
}

// ---------------------------------------------------------------- lookups

HeadlessToolkit::Form* HeadlessToolkit::LiveForm(const std::string& name) const {
  // The search starts at the top of the stack, so when one name is open twice the newest instance
  // wins.
  for (auto it = stack_.rbegin(); it != stack_.rend(); ++it)
    if ((*it)->desc.name == name) return it->get();
  return nullptr;
}

const HeadlessToolkit::Form* HeadlessToolkit::AnyForm(const std::string& name) const {
  if (const Form* f = LiveForm(name)) return f;
  // Closed forms are searched newest first, so getters see the last state of the latest form with
  // that name.
  for (auto it = history_.rbegin(); it != history_.rend(); ++it)
    if ((*it)->desc.name == name) return it->get();
  return nullptr;
}

HeadlessToolkit::Control* HeadlessToolkit::Find(const Form* f, int id) const {
  if (!f) return nullptr;
  auto it = f->byId.find(id);
  return it == f->byId.end() ? nullptr : it->second;
}

// This lookup serves program-side setters. A form that is not open only gives a warning. An
// unknown id fails in strict mode and gives only a warning otherwise.
HeadlessToolkit::Control* HeadlessToolkit::Target(const std::string& form, int id, const char* op) {
  Form* f = LiveForm(form);
  if (!f) {
    Warn(std::string(op) + " on form \"" + form + "\", which is not open");
    return nullptr;
  }
  Control* c = Find(f, id);
  if (!c) {
    const std::string msg = std::string(op) + ": no " + Where(form, id);
    if (strict_)
      Fail(msg);
    else
      Warn(msg);
  }
  return c;
}

const HeadlessToolkit::Control* HeadlessToolkit::Source(const std::string& form, int id,
                                                        const char* op) const {
  // Unlike Target, this lookup also finds closed forms, so values can be read after a form has
  // gone.
  const Form* f = AnyForm(form);
  if (!f) {
    Warn(std::string(op) + " on form \"" + form + "\", which was never opened");
    return nullptr;
  }
  Control* c = Find(f, id);
  if (!c) {
    const std::string msg = std::string(op) + ": no " + Where(form, id);
    if (strict_)
      Fail(msg);
    else
      Warn(msg);
  }
  return c;
}

// Checks run in this order: open, in front, id exists, showing, enabled. Only the first check that
// does not hold is reported.
HeadlessToolkit::Control* HeadlessToolkit::UserTarget(const std::string& form, int id,
                                                      const char* action) {
  Form* f = LiveForm(form);
  if (!f || !f->open) {
    Fail(std::string(action) + ": form \"" + form + "\" is not open");
    return nullptr;
  }
  if (ActiveForm() != form) {
    Fail(std::string(action) + ": form \"" + form + "\" is not in front (\"" + ActiveForm() +
         "\" is)");
    return nullptr;
  }
  Control* c = Find(f, id);
  if (!c) {
    Fail(std::string(action) + ": no " + Where(form, id));
    return nullptr;
  }
  if (!IsShowing(*f, *c)) {
    Fail(std::string(action) + ": " + Where(form, id) + " is not visible");
    return nullptr;
  }
  if (!IsEnabled(*f, *c)) {
    Fail(std::string(action) + ": " + Where(form, id) + " is disabled");
    return nullptr;
  }
  return c;
}

HeadlessToolkit::Control* HeadlessToolkit::ListTarget(const std::string& form, int id,
                                                      const char* action) {
  Control* c = UserTarget(form, id, action);
  // A list must be an ordinary control of kind ListBox, ReportList or DropDown. Menu items and
  // tool buttons never qualify, whatever kind they were given.
  if (c && (c->role != Control::Role::Control || !IsList(c->desc.kind))) {
    Fail(std::string(action) + ": " + Where(form, id) + " is not a list");
    return nullptr;
  }
  return c;
}

bool HeadlessToolkit::CheckRow(const Control& c, int row, const char* action) const {
  // Valid rows run from 0 to rows.size() - 1. A list with no rows rejects every row.
  if (row < 0 || row >= static_cast<int>(c.rows.size())) {
    Fail(std::string(action) + ": control " + std::to_string(c.desc.id) + " has no row " +
         std::to_string(row) + " (" + std::to_string(c.rows.size()) + " rows)");
    return false;
  }
  return true;
}

bool HeadlessToolkit::IsShowing(const Form& f, const Control& c) const {
  if (!c.visible) return false;
  // Tool buttons and menu items show whenever their owner shows, and their own layer is ignored.
  // An owner that cannot be found counts as showing.
  if (c.role == Control::Role::ToolButton || c.role == Control::Role::MenuItem) {
    Control* owner = Find(&f, c.owner);
    return !owner || IsShowing(f, *owner);
  }
  // Layer 0 shows on every layer; any other layer shows only when it is the form's current layer.
  return c.desc.layer == 0 || c.desc.layer == f.layer;
}

bool HeadlessToolkit::IsEnabled(const Form& f, const Control& c) const {
  if (!c.enabled) return false;
  if (c.role == Control::Role::ToolButton || c.role == Control::Role::MenuItem) {
    Control* owner = Find(&f, c.owner);
    // Only the owner's own flag is read here, not the owner's owner, unlike the recursive
    // IsShowing.
    return !owner || owner->enabled;
  }
  return true;
}

bool HeadlessToolkit::Focusable(const Form& f, const Control& c) const {
  // Only ordinary controls can take the focus. Menus, menu items and tool buttons never can.
  if (c.role != Control::Role::Control) return false;
  switch (c.desc.kind) {
    case Ctl::Label:
    case Ctl::Picture:
    case Ctl::Frame:
    case Ctl::ProgressBar:
    case Ctl::Toolbar:
    case Ctl::StatusBar: return false;
    default: break;
  }
  return IsShowing(f, c) && IsEnabled(f, c);
}

// ---------------------------------------------------------------- focus

void HeadlessToolkit::MoveFocusTo(Form& f, int id) {
  // Moving the focus to the control that already has it sends no events.
  if (f.focus == id) return;
  // GotFocus and LostFocus handlers that move the focus again recurse into this method. Depth is
  // capped at kMaxFocusDepth so that two handlers passing the focus back and forth end in a
  // failure.
  if (focusDepth_ >= kMaxFocusDepth) {
    Fail("focus moves back and forth without end on form \"" + f.desc.name + "\"");
    return;
  }
  // Restore winds the depth back down even when Fail throws from inside a handler.
  Restore<int> depth(focusDepth_, focusDepth_ + 1);
  const int old = f.focus;
  // The focus is set before the events are sent, so a LostFocus handler already reads the new id.
  f.focus = id;
  const std::string name = f.desc.name;  // the form may close inside the events
  if (old != 0) Send(name, old, Event::LostFocus);
  // GotFocus is sent only if the LostFocus handler left the focus on id. An id of 0 clears the
  // focus and sends no GotFocus.
  if (f.focus == id && id != 0) Send(name, id, Event::GotFocus);
}

void HeadlessToolkit::TakeFocus(Form& f, Control& c) {
  if (Focusable(f, c)) MoveFocusTo(f, c.desc.id);
}

// The search starts just after the last ordinary control whose id is `from`, or at the first
// control when none matches. It wraps around once: with A, B, C and from = C it tries A, then B,
// then C. If no control is focusable, the focus stays where it is.
void HeadlessToolkit::FocusNext(Form& f, int from) {
  const auto n = f.controls.size();
  size_t start = 0;
  for (size_t i = 0; i < n; ++i)
    if (f.controls[i]->desc.id == from && f.controls[i]->role == Control::Role::Control)
      start = i + 1;
  for (size_t k = 0; k < n; ++k) {
    Control& c = *f.controls[(start + k) % n];
    if (Focusable(f, c)) {
      MoveFocusTo(f, c.desc.id);
      return;
    }
  }
}

// ---------------------------------------------------------------- tables

void HeadlessToolkit::SetHandler(Handler* handler) { handler_ = handler; }

void HeadlessToolkit::DefineFont(int slot, const FontSpec& font) { fonts_[slot] = font; }

void HeadlessToolkit::DefineColor(int slot, Rgb color) { colors_[slot] = color; }

Rgb HeadlessToolkit::Color(int slot) const {
  // Slots set by DefineColor take precedence over the standard colours, including slots 0 to 15.
  auto it = colors_.find(slot);
  if (it != colors_.end()) return it->second;
  // The toolkit's standard colours 0 to 15; anything else undefined is black.
  static const std::array<Rgb, 16> kStandard{{{0, 0, 0},
                                              {0, 0, 128},
                                              {0, 128, 0},
                                              {0, 128, 128},
                                              {192, 0, 0},
                                              {128, 0, 128},
                                              {128, 128, 0},
                                              {192, 192, 192},
                                              {128, 128, 128},
                                              {0, 0, 255},
                                              {0, 255, 0},
                                              {0, 255, 255},
                                              {255, 0, 0},
                                              {255, 0, 255},
                                              {255, 255, 0},
                                              {255, 255, 255}}};
  // A slot outside 0 to 15 that was never defined yields a default Rgb.
  if (slot >= 0 && slot < static_cast<int>(kStandard.size())) return kStandard[slot];
  return Rgb{};
}

// These are fixed values for a few indexes; every other index gives the same grey.
Rgb HeadlessToolkit::SystemColor(int index) const {
  switch (index) {
    case 4: return Rgb{240, 240, 240};   // menu
    case 5: return Rgb{255, 255, 255};   // window
    case 8: return Rgb{0, 0, 0};         // window text
    case 15: return Rgb{236, 233, 216};  // button face
    case 24: return Rgb{255, 255, 225};  // tooltip
    default: return Rgb{212, 208, 200};
  }
}

bool HeadlessToolkit::DefineImageList(int list, const std::string& stripPath, int imageSize,
                                      Rgb /*transparent*/) {
  std::error_code ec;
  // Only the strip's path is kept. The call returns false when the size is not positive or the
  // path is not a regular file. The error_code overload keeps a filesystem error from throwing.
  if (imageSize <= 0 || !std::filesystem::is_regular_file(stripPath, ec)) return false;
  imageLists_[list] = stripPath;
  return true;
}

const FontSpec& HeadlessToolkit::FontAt(int slot) const {
  auto it = fonts_.find(slot);
  // A slot that was never defined measures and reads as slot 0.
  return it == fonts_.end() ? fonts_.at(0) : it->second;
}

double HeadlessToolkit::TextWidth(int fontSlot, const std::string& text) const {
  const FontSpec& f = FontAt(fontSlot);
  // For example, 10 code points in a bold 12-point font measure 10 x 12 / 16 x 1.125 = 8.4375
  // cells.
  return CodePoints(text) * f.points / 16.0 * (f.bold ? 1.125 : 1.0);
}

double HeadlessToolkit::TextHeight(int fontSlot, const std::string& /*text*/) const {
  // The text is ignored, so every text, empty or long, is one line; 8 points give 1 row.
  return FontAt(fontSlot).points / 8.0;
}

// ---------------------------------------------------------------- the event pump

void HeadlessToolkit::DoEvents() {
  // The count goes up first, then the test's hook runs, then any posted tasks run.
  ++doEvents_;
  if (doEventsHook_) doEventsHook_();
  std::deque<std::function<void()>> tasks;
  {
    std::lock_guard<std::mutex> lock(postedMutex_);
    // Posted tasks are swapped out under the lock and run after it is released. A task that posts
    // again therefore does not deadlock, and its new task runs in the next DoEvents.
    tasks.swap(posted_);
  }
  for (auto& task : tasks) task();
}

void HeadlessToolkit::Post(std::function<void()> task) {
  std::lock_guard<std::mutex> lock(postedMutex_);
  posted_.push_back(std::move(task));
}

void HeadlessToolkit::Sleep(double seconds) {
  // Nothing actually waits; positive durations are added up for SleptSeconds, and zero or negative
  // ones are ignored.
  if (seconds > 0) slept_ += seconds;
}

void HeadlessToolkit::Beep() { ++beeps_; }

// ---------------------------------------------------------------- the user's actions

void HeadlessToolkit::Click(const std::string& form, int id) {
  Control* c = UserTarget(form, id, "Click");
  if (!c) return;
  Form& f = *LiveForm(form);
  if (c->role == Control::Role::Control) {
    TakeFocus(f, *c);
    // Focus handlers may have closed the form or removed the control, so the pointer is looked up
    // again rather than reused.
    c = Find(LiveForm(form), id);  // focus events may have changed the form
    if (!c) return;
    // Check boxes and option buttons change state before Click is sent, so the handler reads the
    // new state. Menu items and tool buttons skip both the focus change and the state change.
    if (c->desc.kind == Ctl::CheckBox)
      c->checked = !c->checked;
    else if (c->desc.kind == Ctl::OptionButton)
      CheckOption(f, *c);
  }
  // List boxes and report lists get -1 as the click's value; every other control gets 0.
  Send(form, id, Event::Click,
       c->desc.kind == Ctl::ReportList || c->desc.kind == Ctl::ListBox ? -1 : 0);
}

void HeadlessToolkit::Type(const std::string& form, int id, const std::string& text) {
  Control* c = UserTarget(form, id, "Type");
  if (!c) return;
  if (c->role != Control::Role::Control || c->desc.kind != Ctl::TextBox) {
    Fail("Type: " + Where(form, id) + " is not a text box");
    return;
  }
  if (c->desc.style & style::kReadOnly) {
    Fail("Type: " + Where(form, id) + " is read-only");
    return;
  }
  TakeFocus(*LiveForm(form), *c);
  c = Find(LiveForm(form), id);
  if (!c) return;
  // With the upper-case style, the box stores the typed text converted to capitals.
  c->text = (c->desc.style & style::kUpperCase) ? Upper(text) : text;
  // Change is sent on every Type call, even when the text stays the same.
  Send(form, id, Event::Change);
}

void HeadlessToolkit::Focus(const std::string& form, int id) {
  Control* c = UserTarget(form, id, "Focus");
  if (!c) return;
  Form& f = *LiveForm(form);
  if (!Focusable(f, *c)) {
    Fail("Focus: " + Where(form, id) + " cannot take the focus");
    return;
  }
  MoveFocusTo(f, id);
}

// An id of 0 sends the key to the form itself, so only the form is checked and no focus moves.
int HeadlessToolkit::PressKey(const std::string& form, int id, int keyCode) {
  Form* f = LiveForm(form);
  if (id != 0) {
    Control* c = UserTarget(form, id, "PressKey");
    if (!c) return keyCode;
    TakeFocus(*f, *c);
  } else if (!f || !f->open || ActiveForm() != form) {
    Fail("PressKey: form \"" + form + "\" is not open in front");
    return keyCode;
  }
  // The handler may change or clear the key, and only the key it leaves behind triggers the
  // default behaviour below.
  const int value = Send(form, id, Event::Key, keyCode);
  // The form is looked up again because the key handler may have closed it.
  f = LiveForm(form);
  if (!f || !f->open) return value;
  switch (value) {
    // Tab moves on from the focused control, or from id when nothing has the focus.
    case key::kTab: FocusNext(*f, f->focus != 0 ? f->focus : id); break;
    case key::kEscape: RequestClose(*f); break;
    // Enter adds a newline to an editable multi-line text box and sends Change. On a push button
    // it goes through Click, which checks the button again.
    case key::kEnter:
      if (Control* c = Find(f, id);
          c && c->role == Control::Role::Control && c->desc.kind == Ctl::TextBox &&
          (c->desc.style & style::kMultiLine) && !(c->desc.style & style::kReadOnly)) {
        c->text += "\n";
        Send(form, id, Event::Change);
      } else if (c && c->role == Control::Role::Control &&
                 (c->desc.kind == Ctl::Button || c->desc.kind == Ctl::OwnerButton)) {
        Click(form, id);  // Enter presses the focused push button, as Space does
      }
      break;
    default: break;
  }
  return value;
}

void HeadlessToolkit::SelectRows(const std::string& form, int id, const std::vector<int>& rows) {
  Control* c = ListTarget(form, id, "SelectRows");
  if (!c) return;
  // More than one row needs the multi-select style. An empty list clears the selection and sets
  // the current row to -1.
  if (rows.size() > 1 && !(c->desc.style & style::kMultiSelect)) {
    Fail("SelectRows: " + Where(form, id) + " allows one selected row only");
    return;
  }
  // Every row is checked before anything changes, so a bad index leaves the old selection
  // untouched.
  for (int r : rows)
    if (!CheckRow(*c, r, "SelectRows")) return;
  TakeFocus(*LiveForm(form), *c);
  c = Find(LiveForm(form), id);
  if (!c) return;
  for (Row& r : c->rows) r.selected = false;
  for (int r : rows) c->rows[r].selected = true;
  // The current row is the last one listed: for {2, 5} it is 5, and 5 is sent with
  // SelectionChanged.
  c->current = rows.empty() ? -1 : rows.back();
  Send(form, id, Event::SelectionChanged, c->current);
}

void HeadlessToolkit::ClickRow(const std::string& form, int id, int row, int column) {
  Control* c = ListTarget(form, id, "ClickRow");
  if (!c || !CheckRow(*c, row, "ClickRow")) return;
  TakeFocus(*LiveForm(form), *c);
  c = Find(LiveForm(form), id);
  if (!c) return;
  // Whether anything changed is worked out before SelectOnly. SelectionChanged is sent only when
  // the current row or the selection differs, while Click is always sent.
  const bool changed = c->current != row || Selection(form, id) != std::vector<int>{row};
  SelectOnly(*c, row);
  c->current = row;
  c->clickedColumn = column;
  if (changed) Send(form, id, Event::SelectionChanged, row);
  // The SelectionChanged handler may have closed the form, so Click is sent only if the form still
  // exists.
  if (FormExists(form)) Send(form, id, Event::Click, row);
}

void HeadlessToolkit::DoubleClickRow(const std::string& form, int id, int row, int column) {
  ClickRow(form, id, row, column);
  if (!FormExists(form) || ActiveForm() != form) return;
  // The single click's handlers may have closed the form, moved another form to the front or
  // removed rows. The double click is sent only if the list and the row still pass the checks.
  if (Control* c = ListTarget(form, id, "DoubleClickRow"); c && CheckRow(*c, row, "DoubleClickRow"))
    Send(form, id, Event::DoubleClick, row);
}

void HeadlessToolkit::ClickHeader(const std::string& form, int id, int column) {
  Control* c = ListTarget(form, id, "ClickHeader");
  if (!c) return;
  // Only report lists without the no-header style have a header, and the column must be a valid
  // column index.
  if (c->desc.kind != Ctl::ReportList || (c->desc.style & style::kNoHeader) || column < 0 ||
      column >= static_cast<int>(c->columns.size())) {
    Fail("ClickHeader: " + Where(form, id) + " has no header " + std::to_string(column));
    return;
  }
  // A header click arrives as Change with the column as its value. No sorting happens here.
  Send(form, id, Event::Change, column);
}

void HeadlessToolkit::RightClick(const std::string& form, int id, int row) {
  Control* c = UserTarget(form, id, "RightClick");
  if (!c) return;
  // Only list boxes and report lists record the pressed row, where -1 means below the last row.
  // For other controls the row is ignored.
  if (c->desc.kind == Ctl::ReportList || c->desc.kind == Ctl::ListBox) {
    if (row != -1 && !CheckRow(*c, row, "RightClick")) return;
    c->pressedRow = row;
  }
  Send(form, id, Event::RawMessage, kRightButtonDown);
}

void HeadlessToolkit::RightClickHeader(const std::string& form, int id) {
  Control* c = ListTarget(form, id, "RightClickHeader");
  if (!c) return;
  if (c->desc.kind != Ctl::ReportList || (c->desc.style & style::kNoHeader)) {
    Fail("RightClickHeader: " + Where(form, id) + " has no header");
    return;
  }
  // Only lists whose columns the user arranges say anything about a press on the header.
  if (c->desc.style & style::kUserColumns)
    Send(form, id, Event::RawMessage, kHeaderRightButtonDown);
}

void HeadlessToolkit::DragColumnWidth(const std::string& form, int id, int column, double cells) {
  Control* c = ListTarget(form, id, "DragColumnWidth");
  if (!c) return;
  if (c->desc.kind != Ctl::ReportList || column < 0 ||
      column >= static_cast<int>(c->columns.size()) || !c->columnShown[column]) {
    Fail("DragColumnWidth: " + Where(form, id) + " shows no column " + std::to_string(column));
    return;
  }
  // A negative width is stored as 0. No event is sent.
  c->columns[column].width = std::max(0.0, cells);
}

void HeadlessToolkit::DragColumn(const std::string& form, int id, int column, int to) {
  Control* c = ListTarget(form, id, "DragColumn");
  if (!c) return;
  auto& order = c->columnOrder;
  auto at = std::find(order.begin(), order.end(), column);
  // Only lists with the user-columns style can move a shown column. The target place `to` counts
  // every column in the current order, hidden ones included.
  if (!(c->desc.style & style::kUserColumns) || at == order.end() || !c->columnShown[column] ||
      to < 0 || to >= static_cast<int>(order.size())) {
    Fail("DragColumn: " + Where(form, id) + " cannot move column " + std::to_string(column));
    return;
  }
  // With order {0, 1, 2}, moving column 0 to place 2 gives {1, 2} after the erase and {1, 2, 0}
  // after the insert. No event is sent.
  order.erase(at);
  order.insert(order.begin() + to, column);
}

void HeadlessToolkit::ChooseItem(const std::string& form, int id, int index) {
  Control* c = ListTarget(form, id, "ChooseItem");
  if (!c || !CheckRow(*c, index, "ChooseItem")) return;
  TakeFocus(*LiveForm(form), *c);
  c = Find(LiveForm(form), id);
  if (!c) return;
  c->current = index;
  // A drop-down sends Change and leaves the row selection alone. Other lists select only this row
  // and send SelectionChanged.
  if (c->desc.kind == Ctl::DropDown) {
    Send(form, id, Event::Change, index);
  } else {
    SelectOnly(*c, index);
    Send(form, id, Event::SelectionChanged, index);
  }
}

void HeadlessToolkit::PickDate(const std::string& form, int id, int month, int day, int year) {
  Control* c = UserTarget(form, id, "PickDate");
  if (!c) return;
  if (c->desc.kind != Ctl::DatePicker) {
    Fail("PickDate: " + Where(form, id) + " is not a date picker");
    return;
  }
  // Only ranges are checked: month 1 to 12, day 1 to 31, year 1601 to 9999.
  if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1601 || year > 9999) {
    Fail("PickDate: no such date " + std::to_string(month) + "/" + std::to_string(day) + "/" +
         std::to_string(year));
    return;
  }
  TakeFocus(*LiveForm(form), *c);
  c = Find(LiveForm(form), id);
  if (!c) return;
  c->month = month;
  c->day = day;
  c->year = year;
  Send(form, id, Event::Change);
}

void HeadlessToolkit::DragRow(const std::string& form, int id, int from, int to) {
  Control* c = ListTarget(form, id, "DragRow");
  if (!c) return;
  if (!(c->desc.style & style::kDragReorder)) {
    Fail("DragRow: " + Where(form, id) + " does not allow dragging");
    return;
  }
  if (!CheckRow(*c, from, "DragRow") || !CheckRow(*c, to, "DragRow")) return;
  // The row is taken out first and then inserted at `to` in the shortened list: rows A, B, C with
  // from 0 and to 2 become B, C, A. No focus change happens here.
  Row moved = std::move(c->rows[from]);
  c->rows.erase(c->rows.begin() + from);
  c->rows.insert(c->rows.begin() + to, std::move(moved));
  SelectOnly(*c, to);
  c->current = to;
  Send(form, id, Event::SelectionChanged, to);
}

std::string HeadlessToolkit::RequestTooltip(const std::string& form, int id) {
  // Pointing at a control needs it shown, not enabled: disabled controls show tooltips too.
  Form* f = LiveForm(form);
  Control* target = Find(f, id);
  if (!f || !f->open || ActiveForm() != form || !target || !IsShowing(*f, *target)) {
    Fail("RequestTooltip: " + Where(form, id) + " is not shown in front");
    return "";
  }
  Send(form, id, Event::Tooltip);
  // The closed-form lookup still reads the tooltip if the Tooltip handler closed the form.
  const Control* c = Find(AnyForm(form), id);
  return c ? c->tooltip : "";
}

bool HeadlessToolkit::Close(const std::string& form) {
  Form* f = LiveForm(form);
  if (!f || !f->open) {
    Fail("Close: form \"" + form + "\" is not open");
    return false;
  }
  if (ActiveForm() != form) {
    Fail("Close: form \"" + form + "\" is not in front (\"" + ActiveForm() + "\" is)");
    return false;
  }
  // A form created with the no-close-box flag cannot be closed by the user, only by the program.
  if (f->desc.flags & form::kNoCloseBox) {
    Fail("Close: form \"" + form + "\" has no close box");
    return false;
  }
  // RequestClose decides whether the form actually closes, and its result is returned.
  return RequestClose(*f);
}

void HeadlessToolkit::PressAccelerator(const std::string& form, const std::string& keyName) {
  Form* f = LiveForm(form);
  if (!f || !f->open || ActiveForm() != form) {
    Fail("PressAccelerator: form \"" + form + "\" is not open in front");
    return;
  }
  // The key name is converted to upper case, so names are matched regardless of case.
  auto it = f->accelerators.find(Upper(keyName));
  if (it == f->accelerators.end()) {
    Fail("PressAccelerator: form \"" + form + "\" binds nothing to " + keyName);
    return;
  }
  // Click goes straight to the bound id without UserTarget's checks, so even a hidden or disabled
  // control receives it.
  Send(form, it->second, Event::Click);
}

}  // namespace vt
