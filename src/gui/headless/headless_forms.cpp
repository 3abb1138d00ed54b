// HeadlessToolkit: forms, their place, layers, menus and accelerators as read back.
#include "gui/headless/headless_toolkit.h"

#include <algorithm>

#include "gui/headless/headless_parts.h"

namespace vt {

// ---------------------------------------------------------------- forms

void HeadlessToolkit::RunForm(const FormSpec& desc) {
  // Running a form while its live entry is still open is a failure. A form with the same name that
  // has already closed may be run again.
  if (Form* live = LiveForm(desc.name); live && live->open) {
    Fail("form \"" + desc.name + "\" is opened while it is already open");
    return;
  }
  // The same shared form goes on stack_, which holds the forms in the order they were opened, and
  // on history_. The copy in history_ keeps it alive after Pop takes it off the stack.
  auto form = std::make_shared<Form>();
  Form& f = *form;
  f.desc = desc;
  f.title = desc.title;
  f.rect = desc.rect;
  AddMenus(f);
  stack_.push_back(form);
  history_.push_back(form);
  opened_.push_back({desc.name, desc.title, desc.parent});

  // Leaves the stack however RunForm ends (a failure thrown from a script included).
  struct Pop {
    HeadlessToolkit* tk;
    Form* f;
    // Removal compares pointers, so only this form's entry leaves the stack. Forms opened and left
    // behind meanwhile keep theirs.
    ~Pop() {
      f->open = false;
      auto& s = tk->stack_;
      s.erase(std::remove_if(s.begin(), s.end(), [this](const auto& p) { return p.get() == f; }),
              s.end());
    }
  } pop{this, &f};

  const std::string name = desc.name;
  if (desc.flags & form::kCentred) CentreForm(name);
  // Events go in this order: Creating, the handler's Design, then Loaded. Any handler may close
  // the form, so each later step checks f.open again.
  Send(name, 0, Event::Creating);
  if (handler_) handler_->Design(name);
  Send(name, 0, Event::Loaded);
  if (f.open) FocusFirst(f);
  if (f.open) Send(name, 0, Event::Shown);
  if (!f.open) return;  // closed itself while loading or showing

  // RunScript marks the form closed and fails when no script is queued. The form then simply
  // leaves the stack.
  if (!RunScript(f)) return;
  if (f.open) {
    // A form still open after its script gets a close request, as the user would send. If the
    // Close handler cancels it, the failure says so. The form is marked closed either way.
    RequestClose(f);
    const bool cancelled = f.open;
    f.open = false;
    Fail("form \"" + name + "\" (\"" + f.title + "\") was still open when its script ended" +
         (cancelled ? " and refused to close" : ""));
  }
}

// The form is on show: the focus goes to the control the form asked for, else the first one
// that can take it.
void HeadlessToolkit::FocusFirst(Form& f) {
  // shown tells ShowLayer that the focus has been placed and may need moving.
  f.shown = true;
  const int wanted = f.focus;
  // The focus is cleared first, so the move starts from no focused control.
  f.focus = 0;
  Control* c = Find(&f, wanted);
  // A wanted control that is missing or cannot take the focus falls back to the first one that
  // can, searched from before the first.
  if (c && Focusable(f, *c))
    MoveFocusTo(f, wanted);
  else
    FocusNext(f, -1);
}

// Plays the test's script for the form; false (and a failure) when none was queued.
bool HeadlessToolkit::RunScript(Form& f) {
  const std::string name = f.desc.name;
  auto queue = scripts_.find(name);
  if (queue == scripts_.end() || queue->second.empty()) {
    f.open = false;
    Fail("modal form \"" + name + "\" (\"" + f.title + "\") opened with no script for it");
    return false;
  }
  // Scripts are queued per form name and used in order. An emptied queue is erased, so the map
  // only holds names with scripts left.
  Script script = std::move(queue->second.front());
  queue->second.pop_front();
  if (queue->second.empty()) scripts_.erase(queue);
  script(*this);
  return true;
}

bool HeadlessToolkit::RequestClose(Form& f) {
  if (!f.open) return true;
  // A close request made from inside the form's own Close handler returns false and sends nothing,
  // so the handler is never entered twice.
  if (f.closing) return false;
  int value = 0, cancel = 0;
  {
    Restore<bool> closing(f.closing, true);
    Send(f.desc.name, 0, Event::Close, value, cancel);
  }
  // A Close handler keeps the form open by setting cancel to non-zero. value is not read here.
  if (cancel == 0) f.open = false;
  return !f.open;
}

void HeadlessToolkit::CloseForm(const std::string& form) {
  Form* f = LiveForm(form);
  // Closing a form that is unknown or already closed only warns.
  if (!f || !f->open) {
    Warn("CloseForm on form \"" + form + "\", which is not open");
    return;
  }
  RequestClose(*f);
}

bool HeadlessToolkit::FormExists(const std::string& form) const {
  const Form* f = LiveForm(form);
  return f && f->open;
}

bool HeadlessToolkit::IsOpen(const std::string& form) const { return FormExists(form); }

// The names come from the stack, oldest first. ActiveForm below is the newest open one, or empty
// when none is open.
std::vector<std::string> HeadlessToolkit::OpenForms() const {
  std::vector<std::string> out;
  for (const auto& f : stack_)
    if (f->open) out.push_back(f->desc.name);
  return out;
}

std::string HeadlessToolkit::ActiveForm() const {
  for (auto it = stack_.rbegin(); it != stack_.rend(); ++it)
    if ((*it)->open) return (*it)->desc.name;
  return "";
}

void HeadlessToolkit::SetTitle(const std::string& form, const std::string& title) {
  if (Form* f = LiveForm(form))
    f->title = title;
  else
    Warn("SetTitle on form \"" + form + "\", which is not open");
}

std::string HeadlessToolkit::Title(const std::string& form) const {
  const Form* f = AnyForm(form);
  return f ? f->title : "";
}

void HeadlessToolkit::ResizeForm(const std::string& form, double width, double height) {
  if (Form* f = LiveForm(form)) {
    f->rect.width = width;
    f->rect.height = height;
  }
}

void HeadlessToolkit::CentreForm(const std::string& form) {
  Form* f = LiveForm(form);
  if (!f) return;
  // Without a parent that is still live, the form is centred on the whole screen, measured in
  // cells.
  CellRect outer{0, 0, double(kScreenWidth) / kCellWidth, double(kScreenHeight) / kCellHeight};
  if (const Form* parent = f->desc.parent.empty() ? nullptr : LiveForm(f->desc.parent))
    outer = parent->rect;
  // For example, an outer area at col 10 and 80 wide with a form 40 wide gives col 10 + (80 - 40)
  // / 2 = 30.
  f->rect.col = outer.col + (outer.width - f->rect.width) / 2;
  f->rect.row = outer.row + (outer.height - f->rect.height) / 2;
}

void HeadlessToolkit::MoveForm(const std::string& form, double col, double row) {
  if (Form* f = LiveForm(form)) {
    f->rect.col = col;
    f->rect.row = row;
  }
}

CellRect HeadlessToolkit::FormRect(const std::string& form) const {
  const Form* f = AnyForm(form);
  return f ? f->rect : CellRect{};
}

void HeadlessToolkit::FormPixels(const std::string& form, int& x, int& y, int& width,
                                 int& height) const {
  const CellRect r = FormRect(form);
  // Each value is cut toward zero when cells are turned into pixels.
  x = static_cast<int>(r.col * kCellWidth);
  y = static_cast<int>(r.row * kCellHeight);
  width = static_cast<int>(r.width * kCellWidth);
  height = static_cast<int>(r.height * kCellHeight);
}

void HeadlessToolkit::ScreenPixels(int& width, int& height) const {
  width = kScreenWidth;
  height = kScreenHeight;
  // The first configured screen gives the size. Screens() falls back to one area of the default
  // size.
  if (!screens_.empty()) {
    width = screens_.front().width;
    height = screens_.front().height;
  }
}

std::vector<ScreenArea> HeadlessToolkit::Screens() const {
  if (screens_.empty()) return {{0, 0, kScreenWidth, kScreenHeight}};
  return screens_;
}

void HeadlessToolkit::SetScreens(std::vector<ScreenArea> screens) { screens_ = std::move(screens); }

void HeadlessToolkit::ClientSize(const std::string& form, double& width, double& height) const {
  const CellRect r = FormRect(form);
  width = r.width;
  height = r.height;
}

bool HeadlessToolkit::Maximized(const std::string& form) const {
  const Form* f = AnyForm(form);
  return f != nullptr && f->maximized;
}

void HeadlessToolkit::SetMaximized(const std::string& form, bool maximized) {
  Form* f = LiveForm(form);
  if (!f) return;
  // Only forms with kResizable can be maximised. Un-maximising is always allowed.
  if (maximized && !(f->desc.flags & form::kResizable)) {
    Fail("SetMaximized: form \"" + form + "\" cannot be maximised");
    return;
  }
  f->maximized = maximized;
}

void HeadlessToolkit::UserResize(const std::string& form, double width, double height) {
  Form* f = LiveForm(form);
  // Like a user's drag, this needs the form to be open and in front, that is, the ActiveForm.
  if (!f || !f->open || ActiveForm() != form) {
    Fail("UserResize: form \"" + form + "\" is not open in front");
    return;
  }
  if (!(f->desc.flags & form::kResizable)) {
    Fail("UserResize: form \"" + form + "\" cannot be resized");
    return;
  }
  // The form never shrinks below its designed size. With a designed width of 40, asking for 30
  // gives 40.
  f->rect.width = std::max(width, f->desc.rect.width);
  f->rect.height = std::max(height, f->desc.rect.height);
}

void HeadlessToolkit::SetFormIcon(const std::string& form, const std::string& path) {
  if (Form* f = LiveForm(form)) f->icon = path;
}

std::string HeadlessToolkit::FormIcon(const std::string& form) const {
  const Form* f = AnyForm(form);
  return f ? f->icon : "";
}

void HeadlessToolkit::BringToFront(const std::string& /*form*/) {}

void HeadlessToolkit::ShowLayer(const std::string& form, int layer) {
  Form* f = LiveForm(form);
  if (!f) return;
  // Before the form is shown, FocusFirst places the focus, so only a shown form has its focus
  // moved here.
  f->layer = layer;
  // The focus cannot stay on a control that has just been hidden.
  if (Control* c = Find(f, f->focus); c && f->shown && !Focusable(*f, *c)) FocusNext(*f, f->focus);
}

int HeadlessToolkit::ShownLayer(const std::string& form) const {
  const Form* f = AnyForm(form);
  return f ? f->layer : 0;
}

unsigned HeadlessToolkit::FormFlags(const std::string& form) const {
  const Form* f = AnyForm(form);
  return f ? f->desc.flags : 0;
}

int HeadlessToolkit::FormBackColor(const std::string& form) const {
  const Form* f = AnyForm(form);
  // -1 is the answer for an unknown form.
  return f ? f->desc.backColor : -1;
}

std::vector<Menu> HeadlessToolkit::Menus(const std::string& form) const {
  std::vector<Menu> out;
  const Form* f = AnyForm(form);
  if (!f) return out;
  // Menus are copies of the design with the current text and enabled state of matching controls
  // laid over them. Items with id 0 keep their designed caption and state.
  for (Menu menu : f->desc.menus) {
    if (Control* m = Find(f, menu.id)) menu.caption = m->text;
    for (MenuItem& item : menu.items) {
      if (Control* c = Find(f, item.id); c && item.id != 0) {
        item.caption = c->text;
        item.enabled = c->enabled;
      }
    }
    out.push_back(std::move(menu));
  }
  return out;
}

std::map<std::string, int> HeadlessToolkit::Accelerators(const std::string& form) const {
  const Form* f = AnyForm(form);
  // The map is returned by value, or empty for an unknown form.
  return f ? f->accelerators : std::map<std::string, int>{};
}

}  // namespace vt
