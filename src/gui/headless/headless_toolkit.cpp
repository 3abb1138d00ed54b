#include "gui/headless/headless_toolkit.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace vt {

namespace {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;
constexpr int kFirstLayer = 1;
constexpr int kMaxFocusDepth = 32;

std::string Upper(std::string s) {
  for (auto& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

std::string TrimBlanks(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  const auto last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

int CodePoints(const std::string& s) {
  int n = 0;
  for (unsigned char ch : s)
    if ((ch & 0xC0) != 0x80) ++n;
  return n;
}

bool LessNoCase(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) <
           std::tolower(static_cast<unsigned char>(y));
  });
}

// Restores a flag or counter however the scope ends (a failure may be thrown from a handler).
template <class T>
class Restore {
 public:
  Restore(T& target, T during) : target_(target), saved_(target) { target_ = during; }
  ~Restore() { target_ = saved_; }
  Restore(const Restore&) = delete;
  Restore& operator=(const Restore&) = delete;

 private:
  T& target_;
  T saved_;
};

bool IsList(Ctl k) { return k == Ctl::ListBox || k == Ctl::ReportList || k == Ctl::DropDown; }

bool Inside(const CellRect& outer, const CellRect& inner) {
  return inner.col >= outer.col && inner.row >= outer.row &&
         inner.col + inner.width <= outer.col + outer.width &&
         inner.row + inner.height <= outer.row + outer.height;
}

std::string Where(const std::string& form, int id) {
  return "\"" + form + "\" control " + std::to_string(id);
}

// Big-endian / little-endian readers for picture headers.
uint32_t Be32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
int32_t Le32(const unsigned char* p) {
  return static_cast<int32_t>(uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) |
                              (uint32_t{p[3]} << 24));
}

}  // namespace

struct HeadlessToolkit::Row {
  std::vector<std::string> cells;  // cells[0] is the row's text
  int32_t value = 0;
  bool selected = false;
  Paint paint;
  std::map<int, Paint> cellPaint;
};

struct HeadlessToolkit::Control {
  enum class Role { Control, Menu, MenuItem, ToolButton };
  ControlSpec desc;
  Role role = Role::Control;
  int owner = 0;  // menu of a menu item, toolbar of a tool button
  std::string text;
  bool enabled = true;
  bool visible = true;
  bool checked = false;
  std::string tooltip;
  int month = 0, day = 0, year = 0;
  std::vector<Column> columns;
  std::vector<Row> rows;
  int current = -1;
  int clickedColumn = -1;
  int pressedRow = -1;
  bool redraw = true;
  int minimum = 0, maximum = 100, position = 0;
  int image = 0;
  bool separatorBefore = false;
  std::array<int, 3> imageLists{0, 0, 0};
  std::vector<int> statusParts;
  std::map<int, std::string> statusTexts;
  std::string picture;
};

struct HeadlessToolkit::Form {
  FormSpec desc;
  std::string title;
  CellRect rect;
  bool open = true;
  bool shown = false;
  bool closing = false;
  int focus = 0;
  int layer = kFirstLayer;
  std::string icon;
  std::vector<std::unique_ptr<Control>> controls;  // creation order
  std::map<int, Control*> byId;
  std::map<std::string, int> accelerators;
};

HeadlessToolkit::HeadlessToolkit() { fonts_[0] = FontSpec{"Default", 8, false, false, false}; }

HeadlessToolkit::~HeadlessToolkit() = default;

// ---------------------------------------------------------------- set-up

void HeadlessToolkit::OnForm(const std::string& form, Script script) {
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
  failures_.push_back(message);
  if (failureHook_) {
    failureHook_(message);
    return;
  }
  throw HeadlessFailure("headless toolkit: " + message);
}

void HeadlessToolkit::Warn(const std::string& message) const { warnings_.push_back(message); }

void HeadlessToolkit::Send(const std::string& form, int id, Event code, int& value, int& cancel) {
  if (handler_) handler_->Events(form, id, code, value, cancel);
}

int HeadlessToolkit::Send(const std::string& form, int id, Event code, int value) {
  int cancel = 0;
  Send(form, id, code, value, cancel);
  return value;
}

// ---------------------------------------------------------------- lookups

HeadlessToolkit::Form* HeadlessToolkit::LiveForm(const std::string& name) const {
  for (auto it = stack_.rbegin(); it != stack_.rend(); ++it)
    if ((*it)->desc.name == name) return it->get();
  return nullptr;
}

const HeadlessToolkit::Form* HeadlessToolkit::AnyForm(const std::string& name) const {
  if (const Form* f = LiveForm(name)) return f;
  for (auto it = history_.rbegin(); it != history_.rend(); ++it)
    if ((*it)->desc.name == name) return it->get();
  return nullptr;
}

HeadlessToolkit::Control* HeadlessToolkit::Find(const Form* f, int id) const {
  if (!f) return nullptr;
  auto it = f->byId.find(id);
  return it == f->byId.end() ? nullptr : it->second;
}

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
  if (c && (c->role != Control::Role::Control || !IsList(c->desc.kind))) {
    Fail(std::string(action) + ": " + Where(form, id) + " is not a list");
    return nullptr;
  }
  return c;
}

bool HeadlessToolkit::CheckRow(const Control& c, int row, const char* action) const {
  if (row < 0 || row >= static_cast<int>(c.rows.size())) {
    Fail(std::string(action) + ": control " + std::to_string(c.desc.id) + " has no row " +
         std::to_string(row) + " (" + std::to_string(c.rows.size()) + " rows)");
    return false;
  }
  return true;
}

bool HeadlessToolkit::IsShowing(const Form& f, const Control& c) const {
  if (!c.visible) return false;
  if (c.role == Control::Role::ToolButton || c.role == Control::Role::MenuItem) {
    Control* owner = Find(&f, c.owner);
    return !owner || IsShowing(f, *owner);
  }
  return c.desc.layer == 0 || c.desc.layer == f.layer;
}

bool HeadlessToolkit::IsEnabled(const Form& f, const Control& c) const {
  if (!c.enabled) return false;
  if (c.role == Control::Role::ToolButton || c.role == Control::Role::MenuItem) {
    Control* owner = Find(&f, c.owner);
    return !owner || owner->enabled;
  }
  return true;
}

bool HeadlessToolkit::Focusable(const Form& f, const Control& c) const {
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
  if (f.focus == id) return;
  if (focusDepth_ >= kMaxFocusDepth) {
    Fail("focus moves back and forth without end on form \"" + f.desc.name + "\"");
    return;
  }
  Restore<int> depth(focusDepth_, focusDepth_ + 1);
  const int old = f.focus;
  f.focus = id;
  const std::string name = f.desc.name;  // the form may close inside the events
  if (old != 0) Send(name, old, Event::LostFocus);
  if (f.focus == id && id != 0) Send(name, id, Event::GotFocus);
}

void HeadlessToolkit::TakeFocus(Form& f, Control& c) {
  if (Focusable(f, c)) MoveFocusTo(f, c.desc.id);
}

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
  if (slot >= 0 && slot < static_cast<int>(kStandard.size())) return kStandard[slot];
  return Rgb{};
}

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
  if (imageSize <= 0 || !std::filesystem::is_regular_file(stripPath, ec)) return false;
  imageLists_[list] = stripPath;
  return true;
}

const FontSpec& HeadlessToolkit::FontAt(int slot) const {
  auto it = fonts_.find(slot);
  return it == fonts_.end() ? fonts_.at(0) : it->second;
}

double HeadlessToolkit::TextWidth(int fontSlot, const std::string& text) const {
  const FontSpec& f = FontAt(fontSlot);
  return CodePoints(text) * f.points / 16.0 * (f.bold ? 1.125 : 1.0);
}

double HeadlessToolkit::TextHeight(int fontSlot, const std::string& /*text*/) const {
  return FontAt(fontSlot).points / 8.0;
}

// ---------------------------------------------------------------- forms

void HeadlessToolkit::RunForm(const FormSpec& desc) {
  if (Form* live = LiveForm(desc.name); live && live->open) {
    Fail("form \"" + desc.name + "\" is opened while it is already open");
    return;
  }
  auto form = std::make_shared<Form>();
  Form& f = *form;
  f.desc = desc;
  f.title = desc.title;
  f.rect = desc.rect;
  for (const Menu& menu : desc.menus) {
    ControlSpec ms;
    ms.id = menu.id;
    ms.caption = menu.caption;
    Control& m = AddInternal(f, ms);
    m.role = Control::Role::Menu;
    for (const MenuItem& item : menu.items) {
      if (item.id == 0) continue;  // separators
      ControlSpec is;
      is.id = item.id;
      is.caption = item.caption;
      Control& c = AddInternal(f, is);
      c.role = Control::Role::MenuItem;
      c.owner = menu.id;
      c.enabled = item.enabled;
    }
  }
  stack_.push_back(form);
  history_.push_back(form);
  opened_.push_back({desc.name, desc.title, desc.parent});

  // Leaves the stack however RunForm ends (a failure thrown from a script included).
  struct Pop {
    HeadlessToolkit* tk;
    Form* f;
    ~Pop() {
      f->open = false;
      auto& s = tk->stack_;
      s.erase(std::remove_if(s.begin(), s.end(), [this](const auto& p) { return p.get() == f; }),
              s.end());
    }
  } pop{this, &f};

  const std::string name = desc.name;
  if (desc.flags & form::kCentred) CentreForm(name);
  Send(name, 0, Event::Creating);
  if (handler_) handler_->Design(name);
  Send(name, 0, Event::Loaded);
  if (f.open) {
    f.shown = true;
    const int wanted = f.focus;
    f.focus = 0;
    Control* c = Find(&f, wanted);
    if (c && Focusable(f, *c))
      MoveFocusTo(f, wanted);
    else
      FocusNext(f, -1);
  }
  if (f.open) Send(name, 0, Event::Shown);
  if (!f.open) return;  // closed itself while loading or showing

  auto queue = scripts_.find(name);
  if (queue == scripts_.end() || queue->second.empty()) {
    f.open = false;
    Fail("modal form \"" + name + "\" (\"" + f.title + "\") opened with no script for it");
    return;
  }
  Script script = std::move(queue->second.front());
  queue->second.pop_front();
  if (queue->second.empty()) scripts_.erase(queue);
  script(*this);

  if (f.open) {
    RequestClose(f);
    const bool cancelled = f.open;
    f.open = false;
    Fail("form \"" + name + "\" (\"" + f.title + "\") was still open when its script ended" +
         (cancelled ? " and refused to close" : ""));
  }
}

bool HeadlessToolkit::RequestClose(Form& f) {
  if (!f.open) return true;
  if (f.closing) return false;
  int value = 0, cancel = 0;
  {
    Restore<bool> closing(f.closing, true);
    Send(f.desc.name, 0, Event::Close, value, cancel);
  }
  if (cancel == 0) f.open = false;
  return !f.open;
}

void HeadlessToolkit::CloseForm(const std::string& form) {
  Form* f = LiveForm(form);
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
  CellRect outer{0, 0, double(kScreenWidth) / kCellWidth, double(kScreenHeight) / kCellHeight};
  if (const Form* parent = f->desc.parent.empty() ? nullptr : LiveForm(f->desc.parent))
    outer = parent->rect;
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
  x = static_cast<int>(r.col * kCellWidth);
  y = static_cast<int>(r.row * kCellHeight);
  width = static_cast<int>(r.width * kCellWidth);
  height = static_cast<int>(r.height * kCellHeight);
}

void HeadlessToolkit::ScreenPixels(int& width, int& height) const {
  width = kScreenWidth;
  height = kScreenHeight;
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
  return f ? f->desc.backColor : -1;
}

std::vector<Menu> HeadlessToolkit::Menus(const std::string& form) const {
  std::vector<Menu> out;
  const Form* f = AnyForm(form);
  if (!f) return out;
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
  return f ? f->accelerators : std::map<std::string, int>{};
}

// ---------------------------------------------------------------- controls

HeadlessToolkit::Control& HeadlessToolkit::AddInternal(Form& f, const ControlSpec& desc) {
  auto c = std::make_unique<Control>();
  c->desc = desc;
  c->text = desc.caption;
  Control& ref = *c;
  f.byId[desc.id] = c.get();
  f.controls.push_back(std::move(c));
  return ref;
}

void HeadlessToolkit::AddControl(const std::string& form, const ControlSpec& desc) {
  Form* f = LiveForm(form);
  if (!f) {
    Fail("AddControl " + std::to_string(desc.id) + " on form \"" + form + "\", which is not open");
    return;
  }
  if (Find(f, desc.id)) {
    Fail("AddControl: " + Where(form, desc.id) + " exists already");
    return;
  }
  AddInternal(*f, desc);
  Send(form, desc.id, Event::Creating);
}

bool HeadlessToolkit::HasControl(const std::string& form, int id) const {
  return Find(AnyForm(form), id) != nullptr;
}

std::vector<int> HeadlessToolkit::ControlIds(const std::string& form) const {
  std::vector<int> out;
  if (const Form* f = AnyForm(form))
    for (const auto& c : f->controls)
      if (c->role == Control::Role::Control) out.push_back(c->desc.id);
  return out;
}

void HeadlessToolkit::MoveControl(const std::string& form, int id, const CellRect& rect) {
  if (Control* c = Target(form, id, "MoveControl")) c->desc.rect = rect;
}

CellRect HeadlessToolkit::ControlRect(const std::string& form, int id) const {
  const Control* c = Source(form, id, "ControlRect");
  return c ? c->desc.rect : CellRect{};
}

void HeadlessToolkit::SetControlLayer(const std::string& form, int id, int layer) {
  if (Control* c = Target(form, id, "SetControlLayer")) c->desc.layer = layer;
}

int HeadlessToolkit::Layer(const std::string& form, int id) const {
  const Control* c = Source(form, id, "Layer");
  return c ? c->desc.layer : 0;
}

void HeadlessToolkit::SetText(const std::string& form, int id, const std::string& text) {
  Control* c = Target(form, id, "SetText");
  if (!c) return;
  if (c->role == Control::Role::Control &&
      (c->desc.kind == Ctl::DropDown || c->desc.kind == Ctl::ListBox)) {
    for (size_t i = 0; i < c->rows.size(); ++i)
      if (!LessNoCase(c->rows[i].cells[0], text) && !LessNoCase(text, c->rows[i].cells[0])) {
        c->current = static_cast<int>(i);
        if (c->desc.kind == Ctl::ListBox) SelectOnly(*c, c->current);
        return;
      }
    c->text = text;
    return;
  }
  const bool changed = c->text != text;
  c->text = text;
  if (changed && c->role == Control::Role::Control &&
      (c->desc.kind == Ctl::TextBox || c->desc.kind == Ctl::RichText))
    Send(form, id, Event::Change);
}

std::string HeadlessToolkit::Text(const std::string& form, int id) const {
  const Control* c = Source(form, id, "Text");
  if (!c) return "";
  if (c->role == Control::Role::Control) {
    switch (c->desc.kind) {
      case Ctl::DropDown:
      case Ctl::ListBox:
        if (c->current >= 0 && c->current < static_cast<int>(c->rows.size()))
          return c->rows[c->current].cells[0];
        return c->desc.kind == Ctl::DropDown ? c->text : "";
      case Ctl::DatePicker: {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", c->year, c->month, c->day);
        return buf;
      }
      default: break;
    }
  }
  return c->text;
}

void HeadlessToolkit::CheckOption(Form& f, Control& c) {
  // The smallest frame on the same layer that encloses the option button is its group.
  auto enclosing = [&](const Control& x) -> const Control* {
    const Control* best = nullptr;
    for (const auto& fr : f.controls) {
      if (fr->role != Control::Role::Control || fr->desc.kind != Ctl::Frame) continue;
      if (fr->desc.layer != x.desc.layer || !Inside(fr->desc.rect, x.desc.rect)) continue;
      if (!best || fr->desc.rect.width * fr->desc.rect.height <
                       best->desc.rect.width * best->desc.rect.height)
        best = fr.get();
    }
    return best;
  };
  const Control* group = enclosing(c);
  for (auto& other : f.controls) {
    if (other.get() == &c || other->role != Control::Role::Control ||
        other->desc.kind != Ctl::OptionButton || other->desc.layer != c.desc.layer)
      continue;
    if (enclosing(*other) == group) other->checked = false;
  }
  c.checked = true;
}

void HeadlessToolkit::SetCheck(const std::string& form, int id, bool checked) {
  Control* c = Target(form, id, "SetCheck");
  if (!c) return;
  if (checked && c->desc.kind == Ctl::OptionButton && c->role == Control::Role::Control)
    CheckOption(*LiveForm(form), *c);
  else
    c->checked = checked;
}

bool HeadlessToolkit::Check(const std::string& form, int id) const {
  const Control* c = Source(form, id, "Check");
  return c && c->checked;
}

void HeadlessToolkit::SetEnabled(const std::string& form, int id, bool enabled) {
  Control* c = Target(form, id, "SetEnabled");
  if (!c) return;
  c->enabled = enabled;
  Form* f = LiveForm(form);
  if (!enabled && f->focus == id && f->shown) FocusNext(*f, id);
}

bool HeadlessToolkit::Enabled(const std::string& form, int id) const {
  const Control* c = Source(form, id, "Enabled");
  return c && c->enabled;
}

void HeadlessToolkit::SetVisible(const std::string& form, int id, bool visible) {
  Control* c = Target(form, id, "SetVisible");
  if (!c) return;
  c->visible = visible;
  Form* f = LiveForm(form);
  if (!visible && f->focus == id && f->shown) FocusNext(*f, id);
}

bool HeadlessToolkit::Visible(const std::string& form, int id) const {
  const Control* c = Source(form, id, "Visible");
  return c && c->visible;
}

bool HeadlessToolkit::Showing(const std::string& form, int id) const {
  const Form* f = AnyForm(form);
  const Control* c = Source(form, id, "Showing");
  return f && c && IsShowing(*f, *c);
}

void HeadlessToolkit::SetFocus(const std::string& form, int id) {
  Control* c = Target(form, id, "SetFocus");
  if (!c) return;
  Form& f = *LiveForm(form);
  if (!f.shown) {
    f.focus = id;  // taken when the form shows
    return;
  }
  if (!Focusable(f, *c)) {
    Warn("SetFocus: " + Where(form, id) + " cannot take the focus");
    return;
  }
  MoveFocusTo(f, id);
}

int HeadlessToolkit::Focus(const std::string& form) const {
  const Form* f = AnyForm(form);
  return f ? f->focus : 0;
}

void HeadlessToolkit::SetColors(const std::string& form, int id, int textColor, int backColor) {
  if (Control* c = Target(form, id, "SetColors")) {
    c->desc.textColor = textColor < 0 ? 0 : textColor;
    c->desc.backColor = backColor;
  }
}

void HeadlessToolkit::SetFont(const std::string& form, int id, int fontSlot) {
  if (Control* c = Target(form, id, "SetFont")) c->desc.font = fontSlot;
}

void HeadlessToolkit::SetTooltip(const std::string& form, int id, const std::string& text) {
  if (Control* c = Target(form, id, "SetTooltip")) c->tooltip = text;
}

void HeadlessToolkit::AddAccelerator(const std::string& form, const std::string& definition) {
  Form* f = LiveForm(form);
  if (!f) {
    Warn("AddAccelerator on form \"" + form + "\", which is not open");
    return;
  }
  // "F1,911" or several pairs "F1,911,DEL,4004".
  std::vector<std::string> parts;
  std::stringstream in(definition);
  for (std::string piece; std::getline(in, piece, ',');) parts.push_back(TrimBlanks(piece));
  if (parts.size() < 2 || parts.size() % 2 != 0) {
    Fail("AddAccelerator: malformed definition \"" + definition + "\"");
    return;
  }
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    int command = 0;
    try {
      command = std::stoi(parts[i + 1]);
    } catch (const std::exception&) {
      Fail("AddAccelerator: malformed definition \"" + definition + "\"");
      return;
    }
    f->accelerators[Upper(parts[i])] = command;
  }
}

Ctl HeadlessToolkit::Kind(const std::string& form, int id) const {
  const Control* c = Source(form, id, "Kind");
  return c ? c->desc.kind : Ctl::Label;
}
unsigned HeadlessToolkit::Style(const std::string& form, int id) const {
  const Control* c = Source(form, id, "Style");
  return c ? c->desc.style : 0;
}
int HeadlessToolkit::TextColor(const std::string& form, int id) const {
  const Control* c = Source(form, id, "TextColor");
  return c ? c->desc.textColor : 0;
}
int HeadlessToolkit::BackColor(const std::string& form, int id) const {
  const Control* c = Source(form, id, "BackColor");
  return c ? c->desc.backColor : -1;
}
int HeadlessToolkit::FontOf(const std::string& form, int id) const {
  const Control* c = Source(form, id, "FontOf");
  return c ? c->desc.font : 0;
}
ButtonLook HeadlessToolkit::Look(const std::string& form, int id) const {
  const Control* c = Source(form, id, "Look");
  return c ? c->desc.look : ButtonLook::Flat;
}
std::string HeadlessToolkit::Tooltip(const std::string& form, int id) const {
  const Control* c = Source(form, id, "Tooltip");
  return c ? c->tooltip : "";
}

// ---------------------------------------------------------------- dates

void HeadlessToolkit::SetDate(const std::string& form, int id, int month, int day, int year) {
  if (Control* c = Target(form, id, "SetDate")) {
    c->month = month;
    c->day = day;
    c->year = year;
  }
}

void HeadlessToolkit::GetDate(const std::string& form, int id, int& month, int& day,
                              int& year) const {
  const Control* c = Source(form, id, "GetDate");
  month = c ? c->month : 0;
  day = c ? c->day : 0;
  year = c ? c->year : 0;
}

// ---------------------------------------------------------------- lists

void HeadlessToolkit::SetColumns(const std::string& form, int id, const std::vector<Column>& cols) {
  if (Control* c = Target(form, id, "SetColumns")) {
    c->columns = cols;
    for (Row& r : c->rows) r.cells.resize(std::max<size_t>(1, cols.size()));
  }
}

std::string HeadlessToolkit::ColumnCaption(const std::string& form, int id, int column) const {
  const Control* c = Source(form, id, "ColumnCaption");
  if (!c || column < 0 || column >= static_cast<int>(c->columns.size())) return "";
  return c->columns[column].caption;
}

std::vector<Column> HeadlessToolkit::Columns(const std::string& form, int id) const {
  const Control* c = Source(form, id, "Columns");
  return c ? c->columns : std::vector<Column>{};
}

void HeadlessToolkit::ClearRows(const std::string& form, int id) {
  if (Control* c = Target(form, id, "ClearRows")) {
    c->rows.clear();
    c->current = -1;
  }
}

int HeadlessToolkit::AddRow(const std::string& form, int id, const std::string& text,
                            int32_t value) {
  Control* c = Target(form, id, "AddRow");
  if (!c) return -1;
  Row r;
  r.cells.assign(std::max<size_t>(1, c->columns.size()), "");
  r.cells[0] = text;
  r.value = value;
  c->rows.push_back(std::move(r));
  return static_cast<int>(c->rows.size()) - 1;
}

void HeadlessToolkit::InsertRow(const std::string& form, int id, int row, const std::string& text,
                                int32_t value) {
  Control* c = Target(form, id, "InsertRow");
  if (!c) return;
  row = std::clamp(row, 0, static_cast<int>(c->rows.size()));
  Row r;
  r.cells.assign(std::max<size_t>(1, c->columns.size()), "");
  r.cells[0] = text;
  r.value = value;
  c->rows.insert(c->rows.begin() + row, std::move(r));
  if (c->current >= row) ++c->current;
}

void HeadlessToolkit::RemoveRow(const std::string& form, int id, int row) {
  Control* c = Target(form, id, "RemoveRow");
  if (!c) return;
  if (row < 0 || row >= static_cast<int>(c->rows.size())) {
    Warn("RemoveRow: " + Where(form, id) + " has no row " + std::to_string(row));
    return;
  }
  c->rows.erase(c->rows.begin() + row);
  if (c->current == row)
    c->current = -1;
  else if (c->current > row)
    --c->current;
}

int HeadlessToolkit::RowCount(const std::string& form, int id) const {
  const Control* c = Source(form, id, "RowCount");
  return c ? static_cast<int>(c->rows.size()) : 0;
}

void HeadlessToolkit::SetCell(const std::string& form, int id, int row, int column,
                              const std::string& text) {
  Control* c = Target(form, id, "SetCell");
  if (!c) return;
  if (row < 0 || row >= static_cast<int>(c->rows.size()) || column < 0) {
    Warn("SetCell: " + Where(form, id) + " has no cell " + std::to_string(row) + "," +
         std::to_string(column));
    return;
  }
  auto& cells = c->rows[row].cells;
  if (column >= static_cast<int>(cells.size())) cells.resize(column + 1);
  cells[column] = text;
}

std::string HeadlessToolkit::Cell(const std::string& form, int id, int row, int column) const {
  const Control* c = Source(form, id, "Cell");
  if (!c || row < 0 || row >= static_cast<int>(c->rows.size()) || column < 0 ||
      column >= static_cast<int>(c->rows[row].cells.size()))
    return "";
  return c->rows[row].cells[column];
}

void HeadlessToolkit::SetRowValue(const std::string& form, int id, int row, int32_t value) {
  Control* c = Target(form, id, "SetRowValue");
  if (c && row >= 0 && row < static_cast<int>(c->rows.size())) c->rows[row].value = value;
}

int32_t HeadlessToolkit::RowValue(const std::string& form, int id, int row) const {
  const Control* c = Source(form, id, "RowValue");
  if (!c || row < 0 || row >= static_cast<int>(c->rows.size())) return 0;
  return c->rows[row].value;
}

int HeadlessToolkit::SelectedCount(const std::string& form, int id) const {
  const Control* c = Source(form, id, "SelectedCount");
  if (!c) return 0;
  return static_cast<int>(
      std::count_if(c->rows.begin(), c->rows.end(), [](const Row& r) { return r.selected; }));
}

int HeadlessToolkit::NextSelected(const std::string& form, int id, int after) const {
  const Control* c = Source(form, id, "NextSelected");
  if (!c) return -1;
  for (int i = std::max(0, after + 1); i < static_cast<int>(c->rows.size()); ++i)
    if (c->rows[i].selected) return i;
  return -1;
}

void HeadlessToolkit::SelectOnly(Control& c, int row) {
  for (size_t i = 0; i < c.rows.size(); ++i) c.rows[i].selected = static_cast<int>(i) == row;
}

void HeadlessToolkit::SelectRow(const std::string& form, int id, int row, bool selected) {
  Control* c = Target(form, id, "SelectRow");
  if (!c || row < 0 || row >= static_cast<int>(c->rows.size())) return;
  if (selected && !(c->desc.style & style::kMultiSelect)) {
    SelectOnly(*c, row);
    c->current = row;
  } else {
    c->rows[row].selected = selected;
  }
}

void HeadlessToolkit::SelectAll(const std::string& form, int id, bool selected) {
  Control* c = Target(form, id, "SelectAll");
  if (!c) return;
  if (selected && !(c->desc.style & style::kMultiSelect)) {
    Warn("SelectAll on single-selection list " + Where(form, id));
    return;
  }
  for (Row& r : c->rows) r.selected = selected;
}

std::vector<int> HeadlessToolkit::Selection(const std::string& form, int id) const {
  std::vector<int> out;
  if (const Control* c = Source(form, id, "Selection"))
    for (size_t i = 0; i < c->rows.size(); ++i)
      if (c->rows[i].selected) out.push_back(static_cast<int>(i));
  return out;
}

int HeadlessToolkit::CurrentRow(const std::string& form, int id) const {
  const Control* c = Source(form, id, "CurrentRow");
  return c ? c->current : -1;
}

void HeadlessToolkit::SetCurrentRow(const std::string& form, int id, int row) {
  Control* c = Target(form, id, "SetCurrentRow");
  if (!c) return;
  if (row < -1 || row >= static_cast<int>(c->rows.size())) {
    Warn("SetCurrentRow: " + Where(form, id) + " has no row " + std::to_string(row));
    return;
  }
  c->current = row;
  if (c->desc.kind != Ctl::DropDown && !(c->desc.style & style::kMultiSelect)) SelectOnly(*c, row);
}

void HeadlessToolkit::SortRows(const std::string& form, int id, int column, bool descending) {
  Control* c = Target(form, id, "SortRows");
  if (!c) return;
  auto key = [column](const Row& r) -> const std::string& {
    static const std::string empty;
    return column >= 0 && column < static_cast<int>(r.cells.size()) ? r.cells[column] : empty;
  };
  std::vector<size_t> order(c->rows.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return descending ? LessNoCase(key(c->rows[b]), key(c->rows[a]))
                      : LessNoCase(key(c->rows[a]), key(c->rows[b]));
  });
  std::vector<Row> sorted;
  sorted.reserve(order.size());
  int current = -1;
  for (size_t i = 0; i < order.size(); ++i) {
    if (static_cast<int>(order[i]) == c->current) current = static_cast<int>(i);
    sorted.push_back(std::move(c->rows[order[i]]));
  }
  c->rows = std::move(sorted);
  c->current = current;
}

void HeadlessToolkit::SetRedraw(const std::string& form, int id, bool redraw) {
  if (Control* c = Target(form, id, "SetRedraw")) c->redraw = redraw;
}

bool HeadlessToolkit::Redraw(const std::string& form, int id) const {
  const Control* c = Source(form, id, "Redraw");
  return c && c->redraw;
}

CellRect HeadlessToolkit::CellBounds(const std::string& form, int id, int row, int column) const {
  const Control* c = Source(form, id, "CellBounds");
  if (!c) return {};
  CellRect r;
  const double header = (c->desc.style & style::kNoHeader) ? 0 : 1;
  r.col = c->desc.rect.col;
  for (int i = 0; i < column && i < static_cast<int>(c->columns.size()); ++i)
    r.col += c->columns[i].width;
  r.row = c->desc.rect.row + header + row;
  r.width = column >= 0 && column < static_cast<int>(c->columns.size()) ? c->columns[column].width
                                                                        : c->desc.rect.width;
  r.height = 1;
  return r;
}

int HeadlessToolkit::ClickedColumn(const std::string& form, int id) const {
  const Control* c = Source(form, id, "ClickedColumn");
  return c ? c->clickedColumn : -1;
}

int HeadlessToolkit::PressedRow(const std::string& form, int id) const {
  const Control* c = Source(form, id, "PressedRow");
  return c ? c->pressedRow : -1;
}

std::vector<std::string> HeadlessToolkit::RowTexts(const std::string& form, int id) const {
  std::vector<std::string> out;
  if (const Control* c = Source(form, id, "RowTexts"))
    for (const Row& r : c->rows) out.push_back(r.cells[0]);
  return out;
}

std::vector<std::vector<std::string>> HeadlessToolkit::Rows(const std::string& form, int id) const {
  std::vector<std::vector<std::string>> out;
  if (const Control* c = Source(form, id, "Rows"))
    for (const Row& r : c->rows) out.push_back(r.cells);
  return out;
}

std::vector<int32_t> HeadlessToolkit::RowValues(const std::string& form, int id) const {
  std::vector<int32_t> out;
  if (const Control* c = Source(form, id, "RowValues"))
    for (const Row& r : c->rows) out.push_back(r.value);
  return out;
}

// ---------------------------------------------------------------- drawing

DrawTarget HeadlessToolkit::CurrentDraw() const { return drawing_ ? draw_ : DrawTarget{}; }

void HeadlessToolkit::SetDrawColors(int textColor, int backColor) {
  if (!drawing_) {
    Warn("SetDrawColors outside a draw event");
    return;
  }
  drawPaint_ = Paint{textColor, backColor};
}

void HeadlessToolkit::DrawRows(const std::string& form, int id) {
  Control* c = Target(form, id, "DrawRows");
  if (!c) return;
  for (int row = 0; row < static_cast<int>(c->rows.size()); ++row) {
    draw_ = DrawTarget{form, id, row, -1};
    drawPaint_ = Paint{};
    {
      Restore<bool> drawing(drawing_, true);
      Send(form, id, Event::DrawRow, row);
    }
    // The handler may have changed the list while drawing.
    c = Find(LiveForm(form), id);
    if (!c || row >= static_cast<int>(c->rows.size())) return;
    c->rows[row].paint = drawPaint_;
  }
}

void HeadlessToolkit::DrawCells(const std::string& form, int id) {
  Control* c = Target(form, id, "DrawCells");
  if (!c) return;
  for (int row = 0; row < static_cast<int>(c->rows.size()); ++row) {
    const int columns = std::max<int>(1, static_cast<int>(c->columns.size()));
    for (int col = 0; col < columns; ++col) {
      draw_ = DrawTarget{form, id, row, col};
      drawPaint_ = Paint{};
      {
        Restore<bool> drawing(drawing_, true);
        Send(form, id, Event::DrawRow, row);
      }
      c = Find(LiveForm(form), id);
      if (!c || row >= static_cast<int>(c->rows.size())) return;
      c->rows[row].cellPaint[col] = drawPaint_;
    }
  }
}

HeadlessToolkit::Paint HeadlessToolkit::RowColors(const std::string& form, int id, int row) const {
  const Control* c = Source(form, id, "RowColors");
  if (!c || row < 0 || row >= static_cast<int>(c->rows.size())) return {};
  return c->rows[row].paint;
}

HeadlessToolkit::Paint HeadlessToolkit::CellColors(const std::string& form, int id, int row,
                                                   int column) const {
  const Control* c = Source(form, id, "CellColors");
  if (!c || row < 0 || row >= static_cast<int>(c->rows.size())) return {};
  auto it = c->rows[row].cellPaint.find(column);
  return it == c->rows[row].cellPaint.end() ? Paint{} : it->second;
}

// ---------------------------------------------------------------- progress, bars, pictures

void HeadlessToolkit::SetRange(const std::string& form, int id, int minimum, int maximum) {
  if (Control* c = Target(form, id, "SetRange")) {
    c->minimum = minimum;
    c->maximum = maximum;
    c->position = std::clamp(c->position, minimum, std::max(minimum, maximum));
  }
}

void HeadlessToolkit::SetPosition(const std::string& form, int id, int position) {
  if (Control* c = Target(form, id, "SetPosition"))
    c->position = std::clamp(position, c->minimum, std::max(c->minimum, c->maximum));
}

int HeadlessToolkit::Position(const std::string& form, int id) const {
  const Control* c = Source(form, id, "Position");
  return c ? c->position : 0;
}

void HeadlessToolkit::Range(const std::string& form, int id, int& minimum, int& maximum) const {
  const Control* c = Source(form, id, "Range");
  minimum = c ? c->minimum : 0;
  maximum = c ? c->maximum : 0;
}

void HeadlessToolkit::SetToolbar(const std::string& form, int id, int normalList, int hotList,
                                 int disabledList, const std::vector<ToolButton>& buttons) {
  Control* bar = Target(form, id, "SetToolbar");
  if (!bar) return;
  Form& f = *LiveForm(form);
  bar->imageLists = {normalList, hotList, disabledList};
  for (size_t k = 1; k <= buttons.size(); ++k) {
    const int bid = id + static_cast<int>(k);
    Control* b = Find(&f, bid);
    if (b && b->role != Control::Role::ToolButton) {
      Fail("SetToolbar: tool button " + Where(form, bid) + " clashes with a control");
      return;
    }
    if (!b) {
      ControlSpec s;
      s.kind = Ctl::Button;
      s.id = bid;
      s.layer = bar->desc.layer;
      b = &AddInternal(f, s);
      b->role = Control::Role::ToolButton;
      b->owner = id;
    }
    b->text = buttons[k - 1].caption;
    b->image = buttons[k - 1].image;
    b->separatorBefore = buttons[k - 1].separatorBefore;
  }
}

void HeadlessToolkit::SetStatusParts(const std::string& form, int id,
                                     const std::vector<int>& percents) {
  if (Control* c = Target(form, id, "SetStatusParts")) c->statusParts = percents;
}

std::vector<int> HeadlessToolkit::StatusParts(const std::string& form, int id) const {
  const Control* c = Source(form, id, "StatusParts");
  return c ? c->statusParts : std::vector<int>{};
}

void HeadlessToolkit::SetStatusText(const std::string& form, int id, int part,
                                    const std::string& text) {
  if (Control* c = Target(form, id, "SetStatusText")) c->statusTexts[part] = text;
}

std::string HeadlessToolkit::StatusText(const std::string& form, int id, int part) const {
  const Control* c = Source(form, id, "StatusText");
  if (!c) return "";
  auto it = c->statusTexts.find(part);
  return it == c->statusTexts.end() ? "" : it->second;
}

bool HeadlessToolkit::SetPicture(const std::string& form, int id, const std::string& path) {
  Control* c = Target(form, id, "SetPicture");
  if (!c) return false;
  int w = 0, h = 0;
  PictureSize(path, w, h);
  std::error_code ec;
  const bool ok = pictureSizes_.count(path) || std::filesystem::is_regular_file(path, ec);
  c->picture = ok ? path : "";
  return ok;
}

std::string HeadlessToolkit::Picture(const std::string& form, int id) const {
  const Control* c = Source(form, id, "Picture");
  return c ? c->picture : "";
}

void HeadlessToolkit::PictureSize(const std::string& path, int& width, int& height) const {
  width = height = 0;
  if (auto it = pictureSizes_.find(path); it != pictureSizes_.end()) {
    width = it->second.first;
    height = it->second.second;
    return;
  }
  // PNG and BMP tell their size in the first bytes.
  std::ifstream in(path, std::ios::binary);
  unsigned char head[26] = {};
  if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return;
  static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (std::equal(std::begin(kPng), std::end(kPng), head)) {
    width = static_cast<int>(Be32(head + 16));
    height = static_cast<int>(Be32(head + 20));
  } else if (head[0] == 'B' && head[1] == 'M') {
    width = std::abs(Le32(head + 18));
    height = std::abs(Le32(head + 22));
  }
}

bool HeadlessToolkit::LoadRichText(const std::string& form, int id, const std::string& path) {
  Control* c = Target(form, id, "LoadRichText");
  if (!c) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  c->text = text.str();
  return true;
}

// ---------------------------------------------------------------- pop-ups and dialogs

int HeadlessToolkit::PopupMenu(const std::string& form, const std::vector<MenuItem>& items) {
  popups_.push_back(items);
  if (popupAnswers_.empty()) {
    Fail("pop-up menu on form \"" + form + "\" with no answer queued");
    return 0;
  }
  const int answer = popupAnswers_.front();
  popupAnswers_.pop_front();
  if (answer == 0) return 0;
  for (const MenuItem& item : items) {
    if (item.id != answer || item.caption == "-") continue;
    if (!item.enabled) {
      Fail("pop-up menu item " + std::to_string(answer) + " (\"" + item.caption +
           "\") is disabled");
      return 0;
    }
    return answer;
  }
  Fail("pop-up menu on form \"" + form + "\" has no item " + std::to_string(answer));
  return 0;
}

std::string HeadlessToolkit::ChooseFile(bool save, const FileDialogSpec& desc) {
  fileDialogs_.push_back({save, desc});
  if (fileAnswers_.empty()) {
    Fail(std::string(save ? "save" : "open") + " file dialog \"" + desc.title +
         "\" with no answer queued");
    return "";
  }
  std::string answer = std::move(fileAnswers_.front());
  fileAnswers_.pop_front();
  return answer;
}

std::string HeadlessToolkit::OpenFileDialog(const FileDialogSpec& desc) {
  return ChooseFile(false, desc);
}

std::string HeadlessToolkit::SaveFileDialog(const FileDialogSpec& desc) {
  return ChooseFile(true, desc);
}

void HeadlessToolkit::MessageBox(const std::string& parent, const std::string& text,
                                 const std::string& title) {
  messages_.push_back({parent, text, title});
}

// ---------------------------------------------------------------- the event pump

void HeadlessToolkit::DoEvents() {
  ++doEvents_;
  if (doEventsHook_) doEventsHook_();
  std::deque<std::function<void()>> tasks;
  {
    std::lock_guard<std::mutex> lock(postedMutex_);
    tasks.swap(posted_);
  }
  for (auto& task : tasks) task();
}

void HeadlessToolkit::Post(std::function<void()> task) {
  std::lock_guard<std::mutex> lock(postedMutex_);
  posted_.push_back(std::move(task));
}

void HeadlessToolkit::Sleep(double seconds) {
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
    c = Find(LiveForm(form), id);  // focus events may have changed the form
    if (!c) return;
    if (c->desc.kind == Ctl::CheckBox)
      c->checked = !c->checked;
    else if (c->desc.kind == Ctl::OptionButton)
      CheckOption(f, *c);
  }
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
  c->text = (c->desc.style & style::kUpperCase) ? Upper(text) : text;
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
  const int value = Send(form, id, Event::Key, keyCode);
  f = LiveForm(form);
  if (!f || !f->open) return value;
  switch (value) {
    case key::kTab: FocusNext(*f, f->focus != 0 ? f->focus : id); break;
    case key::kEscape: RequestClose(*f); break;
    case key::kEnter:
      if (Control* c = Find(f, id);
          c && c->role == Control::Role::Control && c->desc.kind == Ctl::TextBox &&
          (c->desc.style & style::kMultiLine) && !(c->desc.style & style::kReadOnly)) {
        c->text += "\n";
        Send(form, id, Event::Change);
      }
      break;
    default: break;
  }
  return value;
}

void HeadlessToolkit::SelectRows(const std::string& form, int id, const std::vector<int>& rows) {
  Control* c = ListTarget(form, id, "SelectRows");
  if (!c) return;
  if (rows.size() > 1 && !(c->desc.style & style::kMultiSelect)) {
    Fail("SelectRows: " + Where(form, id) + " allows one selected row only");
    return;
  }
  for (int r : rows)
    if (!CheckRow(*c, r, "SelectRows")) return;
  TakeFocus(*LiveForm(form), *c);
  c = Find(LiveForm(form), id);
  if (!c) return;
  for (Row& r : c->rows) r.selected = false;
  for (int r : rows) c->rows[r].selected = true;
  c->current = rows.empty() ? -1 : rows.back();
  Send(form, id, Event::SelectionChanged, c->current);
}

void HeadlessToolkit::ClickRow(const std::string& form, int id, int row, int column) {
  Control* c = ListTarget(form, id, "ClickRow");
  if (!c || !CheckRow(*c, row, "ClickRow")) return;
  TakeFocus(*LiveForm(form), *c);
  c = Find(LiveForm(form), id);
  if (!c) return;
  const bool changed = c->current != row || Selection(form, id) != std::vector<int>{row};
  SelectOnly(*c, row);
  c->current = row;
  c->clickedColumn = column;
  if (changed) Send(form, id, Event::SelectionChanged, row);
  if (FormExists(form)) Send(form, id, Event::Click, row);
}

void HeadlessToolkit::DoubleClickRow(const std::string& form, int id, int row, int column) {
  ClickRow(form, id, row, column);
  if (!FormExists(form) || ActiveForm() != form) return;
  if (Control* c = ListTarget(form, id, "DoubleClickRow"); c && CheckRow(*c, row, "DoubleClickRow"))
    Send(form, id, Event::DoubleClick, row);
}

void HeadlessToolkit::ClickHeader(const std::string& form, int id, int column) {
  Control* c = ListTarget(form, id, "ClickHeader");
  if (!c) return;
  if (c->desc.kind != Ctl::ReportList || (c->desc.style & style::kNoHeader) || column < 0 ||
      column >= static_cast<int>(c->columns.size())) {
    Fail("ClickHeader: " + Where(form, id) + " has no header " + std::to_string(column));
    return;
  }
  Send(form, id, Event::Change, column);
}

void HeadlessToolkit::RightClick(const std::string& form, int id, int row) {
  Control* c = UserTarget(form, id, "RightClick");
  if (!c) return;
  if (c->desc.kind == Ctl::ReportList || c->desc.kind == Ctl::ListBox) {
    if (row != -1 && !CheckRow(*c, row, "RightClick")) return;
    c->pressedRow = row;
  }
  Send(form, id, Event::RawMessage, kRightButtonDown);
}

void HeadlessToolkit::ChooseItem(const std::string& form, int id, int index) {
  Control* c = ListTarget(form, id, "ChooseItem");
  if (!c || !CheckRow(*c, index, "ChooseItem")) return;
  TakeFocus(*LiveForm(form), *c);
  c = Find(LiveForm(form), id);
  if (!c) return;
  c->current = index;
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
  if (f->desc.flags & form::kNoCloseBox) {
    Fail("Close: form \"" + form + "\" has no close box");
    return false;
  }
  return RequestClose(*f);
}

void HeadlessToolkit::PressAccelerator(const std::string& form, const std::string& keyName) {
  Form* f = LiveForm(form);
  if (!f || !f->open || ActiveForm() != form) {
    Fail("PressAccelerator: form \"" + form + "\" is not open in front");
    return;
  }
  auto it = f->accelerators.find(Upper(keyName));
  if (it == f->accelerators.end()) {
    Fail("PressAccelerator: form \"" + form + "\" binds nothing to " + keyName);
    return;
  }
  Send(form, it->second, Event::Click);
}

}  // namespace vt
