// HeadlessToolkit: controls and their state; date pickers, progress bars and pictures.
#include "gui/headless/headless_toolkit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "gui/accessible_name.h"
#include "gui/headless/headless_parts.h"

namespace vt {

// ---------------------------------------------------------------- controls

HeadlessToolkit::Control& HeadlessToolkit::AddInternal(Form& f, const ControlSpec& desc) {
  // The control starts with its caption as its text; later changes go to text and leave
  // desc.caption as designed.
  auto c = std::make_unique<Control>();
  c->desc = desc;
  c->text = desc.caption;
  Control& ref = *c;
  // byId holds a raw pointer to the object owned by the unique_ptr, which stays at the same
  // address when controls grows.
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
  // Ids are unique within a form; a second control with the same id is refused.
  if (Find(f, desc.id)) {
    Fail("AddControl: " + Where(form, desc.id) + " exists already");
    return;
  }
  // A control placed in a toolbar must name an existing Toolbar control that was added before it,
  // and may only be a text box or drop-down.
  if (desc.toolbar != 0) {
    const Control* bar = Find(f, desc.toolbar);
    if (!bar || bar->desc.kind != Ctl::Toolbar ||
        (desc.kind != Ctl::TextBox && desc.kind != Ctl::DropDown)) {
      Fail("AddControl: " + Where(form, desc.id) + " is not a text box or drop-down in toolbar " +
           std::to_string(desc.toolbar));
      return;
    }
  }
  // The naming controls are gathered before the new control is added, so it cannot name itself.
  // Their current text is used, not their designed caption, and only controls added earlier take
  // part.
  std::vector<NamingControl> naming;
  for (const auto& other : f->controls)
    if (other->role == Control::Role::Control && IsNaming(other->desc.kind))
      naming.push_back({other->desc.kind, other->text, other->desc.rect});
  const std::string beside = CaptionBeside(desc.rect, naming);
  Control& added = AddInternal(*f, desc);
  added.accessibleName = DerivedAccessibleName(desc, beside);
  // The Creating event is sent only after the control is stored and named, so its handler can
  // already use it.
  Send(form, desc.id, Event::Creating);
}

void HeadlessToolkit::SetAccessible(const std::string& form, int id, const std::string& name,
                                    const std::string& description) {
  if (Control* c = Target(form, id, "SetAccessible")) {
    c->accessibleName = name;
    c->accessibleDescription = description;
  }
}

std::string HeadlessToolkit::AccessibleName(const std::string& form, int id) const {
  const Control* c = Source(form, id, "AccessibleName");
  if (!c) return "";
  // An empty stored name falls back to the spoken form of the current text. This is how labels,
  // buttons and check boxes, which get "" from DerivedAccessibleName, are named.
  return c->accessibleName.empty() ? SpokenCaption(c->text) : c->accessibleName;
}

std::string HeadlessToolkit::AccessibleDescription(const std::string& form, int id) const {
  const Control* c = Source(form, id, "AccessibleDescription");
  return c ? c->accessibleDescription : "";
}

bool HeadlessToolkit::HasControl(const std::string& form, int id) const {
  return Find(AnyForm(form), id) != nullptr;
}

std::vector<int> HeadlessToolkit::ControlIds(const std::string& form) const {
  std::vector<int> out;
  // Only controls with the Control role are listed; the form's other entries are left out.
  if (const Form* f = AnyForm(form))
    for (const auto& c : f->controls)
      if (c->role == Control::Role::Control) out.push_back(c->desc.id);
  return out;
}

void HeadlessToolkit::MoveControl(const std::string& form, int id, const CellRect& rect) {
  // The new rectangle replaces the design rectangle, which ControlRect then grows from.
  if (Control* c = Target(form, id, "MoveControl")) c->desc.rect = rect;
}

CellRect HeadlessToolkit::ControlRect(const std::string& form, int id) const {
  const Control* c = Source(form, id, "ControlRect");
  if (!c) return CellRect{};
  // Example: a resizable form designed 50 wide and now 60 wide adds 10 to the width of a
  // kGrowWidth control, or 10 to the column of a kKeepRight one.
  CellRect r = c->desc.rect;
  // A control that grows with its form takes what the form has gained on its design.
  if (const Form* f = AnyForm(form); f && (f->desc.flags & form::kResizable)) {
    if (c->desc.style & style::kGrowWidth) r.width += f->rect.width - f->desc.rect.width;
    if (c->desc.style & style::kGrowHeight) r.height += f->rect.height - f->desc.rect.height;
    if (c->desc.style & style::kKeepRight) r.col += f->rect.width - f->desc.rect.width;
    if (c->desc.style & style::kKeepBottom) r.row += f->rect.height - f->desc.rect.height;
  }
  return r;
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
  // For drop-downs and list boxes the text chooses a row: the first row whose first cell equals
  // the text, ignoring case, becomes current.
  if (c->role == Control::Role::Control &&
      (c->desc.kind == Ctl::DropDown || c->desc.kind == Ctl::ListBox)) {
    for (size_t i = 0; i < c->rows.size(); ++i)
      if (!LessNoCase(c->rows[i].cells[0], text) && !LessNoCase(text, c->rows[i].cells[0])) {
        c->current = static_cast<int>(i);
        if (c->desc.kind == Ctl::ListBox) SelectOnly(*c, c->current);
        return;
      }
    // With no matching row the text is kept as it is. Text gives it back for a drop-down, but
    // gives "" for a list box.
    c->text = text;
    return;
  }
  const bool changed = c->text != text;
  c->text = text;
  // Change is sent only for a real change to a text box or rich text, and not while a Change of
  // the same box is still being handled.
  if (changed && c->changeDepth == 0 && c->role == Control::Role::Control &&
      (c->desc.kind == Ctl::TextBox || c->desc.kind == Ctl::RichText)) {
    Restore<int> busy(c->changeDepth, 1);  // a handler writing back into its box cannot loop
    Send(form, id, Event::Change);
  }
}

std::string HeadlessToolkit::Text(const std::string& form, int id) const {
  const Control* c = Source(form, id, "Text");
  if (!c) return "";
  if (c->role == Control::Role::Control) {
    switch (c->desc.kind) {
      case Ctl::DropDown:
      case Ctl::ListBox:
        // A current row in range gives its first cell; otherwise a drop-down gives its typed text
        // and a list box gives "".
        if (c->current >= 0 && c->current < static_cast<int>(c->rows.size()))
          return c->rows[c->current].cells[0];
        return c->desc.kind == Ctl::DropDown ? c->text : "";
      case Ctl::DatePicker: {
        char buf[32];
        // A date picker always reads as year-month-day with zero padding, for example "2024-03-07"
        // from year 2024, month 3 and day 7.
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
      // The strict "<" keeps the first of two frames of equal area.
      if (!best || fr->desc.rect.width * fr->desc.rect.height <
                       best->desc.rect.width * best->desc.rect.height)
        best = fr.get();
    }
    return best;
  };
  // Option buttons with no enclosing frame have a null group, so all such buttons on one layer
  // form a single group.
  const Control* group = enclosing(c);
  for (auto& other : f.controls) {
    if (other.get() == &c || other->role != Control::Role::Control ||
        other->desc.kind != Ctl::OptionButton || other->desc.layer != c.desc.layer)
      continue;
    // Only buttons on the same layer whose enclosing frame is the same as this one's are cleared;
    // buttons in other frames keep their state.
    if (enclosing(*other) == group) other->checked = false;
  }
  c.checked = true;
}

void HeadlessToolkit::SetCheck(const std::string& form, int id, bool checked) {
  Control* c = Target(form, id, "SetCheck");
  if (!c) return;
  // Only checking an option button clears its group; unchecking one, or setting any other control,
  // just stores the value.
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
  // Disabling the control that has the focus on a shown form moves the focus on, so it never rests
  // on a disabled control.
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
  // Hiding the focused control on a shown form moves the focus on, in the same way as disabling
  // it.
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
    // The focus is only recorded here, and it is not checked whether the control can take it.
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
  // With no such form the focus reads as 0.
  return f ? f->focus : 0;
}

void HeadlessToolkit::SetColors(const std::string& form, int id, int textColor, int backColor) {
  if (Control* c = Target(form, id, "SetColors")) {
    // A negative text colour is stored as 0, while a back colour is stored as it comes.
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
  // Each piece is trimmed of blanks, so "F1, 911" parses the same as "F1,911".
  for (std::string piece; std::getline(in, piece, ',');) parts.push_back(TrimBlanks(piece));
  // Pieces must come in key-and-command pairs; an odd count or a single piece is refused.
  if (parts.size() < 2 || parts.size() % 2 != 0) {
    Fail("AddAccelerator: malformed definition \"" + definition + "\"");
    return;
  }
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    int command = 0;
    try {
      // std::stoi reads the leading number and throws when there is none, so "12x" gives 12 but
      // "x" is refused.
      command = std::stoi(parts[i + 1]);
    } catch (const std::exception&) {
      Fail("AddAccelerator: malformed definition \"" + definition + "\"");
      return;
    }
    // Keys are stored in upper case, so "f1" and "F1" are one accelerator, and a later pair for
    // the same key replaces the earlier one.
    f->accelerators[Upper(parts[i])] = command;
  }
}

Ctl HeadlessToolkit::Kind(const std::string& form, int id) const {
  const Control* c = Source(form, id, "Kind");
  // These getters give fixed defaults when the control cannot be found: Label, 0, -1 for the back
  // colour, Flat and "".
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
std::string HeadlessToolkit::Placeholder(const std::string& form, int id) const {
  const Control* c = Source(form, id, "Placeholder");
  return c ? c->desc.placeholder : "";
}

int HeadlessToolkit::ToolbarOf(const std::string& form, int id) const {
  const Control* c = Source(form, id, "ToolbarOf");
  return c ? c->desc.toolbar : 0;
}

std::string HeadlessToolkit::Tooltip(const std::string& form, int id) const {
  const Control* c = Source(form, id, "Tooltip");
  return c ? c->tooltip : "";
}

// ---------------------------------------------------------------- dates

void HeadlessToolkit::SetDate(const std::string& form, int id, int month, int day, int year) {
  // The values are stored as given, with no check that they form a real date.
  if (Control* c = Target(form, id, "SetDate")) {
    c->month = month;
    c->day = day;
    c->year = year;
  }
}

void HeadlessToolkit::GetDate(const std::string& form, int id, int& month, int& day,
                              int& year) const {
  const Control* c = Source(form, id, "GetDate");
  // Each output is 0 when the control cannot be found.
  month = c ? c->month : 0;
  day = c ? c->day : 0;
  year = c ? c->year : 0;
}

// ---------------------------------------------------------------- progress bars

void HeadlessToolkit::SetRange(const std::string& form, int id, int minimum, int maximum) {
  if (Control* c = Target(form, id, "SetRange")) {
    c->minimum = minimum;
    c->maximum = maximum;
    // The upper bound is raised to the minimum, because std::clamp needs lo <= hi. Example: a
    // minimum of 10 and a maximum of 5 clamp the position to exactly 10.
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

// ---------------------------------------------------------------- pictures

bool HeadlessToolkit::SetPicture(const std::string& form, int id, const std::string& path) {
  Control* c = Target(form, id, "SetPicture");
  if (!c) return false;
  int w = 0, h = 0;
  PictureSize(path, w, h);
  std::error_code ec;
  // A path with a size in pictureSizes_ is accepted without touching the disk; any other path must
  // be an existing regular file. On failure the control's picture becomes "".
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
  // Sizes set in pictureSizes_ take precedence over the file.
  if (auto it = pictureSizes_.find(path); it != pictureSizes_.end()) {
    width = it->second.first;
    height = it->second.second;
    return;
  }
  // PNG and BMP tell their size in the first bytes.
  std::ifstream in(path, std::ios::binary);
  unsigned char head[26] = {};
  // A file shorter than 26 bytes, or one that cannot be opened, leaves the size at 0 by 0.
  if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return;
  static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (std::equal(std::begin(kPng), std::end(kPng), head)) {
    // PNG keeps its width and height as big-endian 32-bit values at bytes 16 and 20.
    width = static_cast<int>(Be32(head + 16));
    height = static_cast<int>(Be32(head + 20));
  } else if (head[0] == 'B' && head[1] == 'M') {
    // BMP keeps them as little-endian 32-bit values at bytes 18 and 22. The height is negative for
    // top-down bitmaps, which is why the absolute value is taken.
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
  // The whole file becomes the text unchanged. Unlike SetText, no Change event is sent.
  c->text = text.str();
  return true;
}

}  // namespace vt
