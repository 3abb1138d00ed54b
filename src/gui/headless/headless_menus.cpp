// HeadlessToolkit: menus, toolbars, status bars and pop-up menus.
#include "gui/headless/headless_toolkit.h"

#include "gui/headless/headless_parts.h"

namespace vt {

// ---------------------------------------------------------------- menus

// The form's menus and their items become controls (separators are left out).
void HeadlessToolkit::AddMenus(Form& f) {
  // Each menu becomes a control with role Menu, added through AddInternal so it can be found by
  // id. Its items are added right after it, so in creation order every menu is directly followed
  // by its own items.
  for (const Menu& menu : f.desc.menus) {
    ControlSpec ms;
    ms.id = menu.id;
    ms.caption = menu.caption;
    Control& m = AddInternal(f, ms);
    m.role = Control::Role::Menu;
    for (const MenuItem& item : menu.items) {
      // An id of 0 marks a separator. Separators get no control, so they can never be found,
      // clicked or shown by id.
      if (item.id == 0) continue;  // separators
      ControlSpec is;
      is.id = item.id;
      is.caption = item.caption;
      Control& c = AddInternal(f, is);
      c.role = Control::Role::MenuItem;
      // The owner link lets IsShowing and IsEnabled treat a hidden or disabled menu as hiding or
      // disabling all of its items.
      c.owner = menu.id;
      c.enabled = item.enabled;
    }
  }
}

// ---------------------------------------------------------------- toolbars and status bars

void HeadlessToolkit::SetToolbar(const std::string& form, int id, int normalList, int hotList,
                                 int disabledList, const std::vector<ToolButton>& buttons) {
  // Target returns null, after a warning or failure, when the form is not open or the id is
  // unknown. Past this check LiveForm cannot return null.
  Control* bar = Target(form, id, "SetToolbar");
  if (!bar) return;
  Form& f = *LiveForm(form);
  bar->imageLists = {normalList, hotList, disabledList};
  // Buttons take consecutive ids after the bar's own: toolbar 100 with three buttons gets 101, 102
  // and 103. A later call reuses buttons that already exist under those ids and updates them.
  // Buttons beyond a shorter new list are left as they are.
  for (size_t k = 1; k <= buttons.size(); ++k) {
    const int bid = id + static_cast<int>(k);
    Control* b = Find(&f, bid);
    // Stopping here leaves the buttons before the clash already updated.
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
  Control* c = Target(form, id, "SetStatusParts");
  if (!c) return;
  c->statusParts = percents;
  // As on the screen: a part that is gone takes its text with it.
  std::erase_if(c->statusTexts, [&](const auto& kv) {
    // Texts are kept only for parts below max(count, 1). Going from 3 parts to 2 drops the text of
    // part 2. An empty list still keeps the text of part 0.
    return kv.first >= static_cast<int>(std::max<std::size_t>(percents.size(), 1));
  });
}

std::vector<int> HeadlessToolkit::StatusParts(const std::string& form, int id) const {
  const Control* c = Source(form, id, "StatusParts");
  return c ? c->statusParts : std::vector<int>{};
}

void HeadlessToolkit::SetStatusText(const std::string& form, int id, int part,
                                    const std::string& text) {
  Control* c = Target(form, id, "SetStatusText");
  // As on the screen: a part the bar does not have shows nothing.
  const std::size_t parts = c ? std::max<std::size_t>(c->statusParts.size(), 1) : 0;
  // A part outside 0 to max(count, 1) - 1 is dropped without a failure or warning. Part 0 is
  // always accepted, even on a bar with no parts.
  if (c && part >= 0 && static_cast<std::size_t>(part) < parts) c->statusTexts[part] = text;
}

std::string HeadlessToolkit::StatusText(const std::string& form, int id, int part) const {
  const Control* c = Source(form, id, "StatusText");
  if (!c) return "";
  // A part that was never given text reads as empty.
  auto it = c->statusTexts.find(part);
  return it == c->statusTexts.end() ? "" : it->second;
}

// ---------------------------------------------------------------- pop-up menus

int HeadlessToolkit::PopupMenu(const std::string& form, const std::vector<MenuItem>& items) {
  // Every pop-up is recorded before the answer is checked, so PopupsShown also lists menus whose
  // answer failed.
  popups_.push_back(items);
  if (popupAnswers_.empty()) {
    Fail("pop-up menu on form \"" + form + "\" with no answer queued");
    return 0;
  }
  // Answers are used in the order AnswerPopup queued them.
  const int answer = popupAnswers_.front();
  popupAnswers_.pop_front();
  // An answer of 0 dismisses the menu without being checked against the items.
  if (answer == 0) return 0;
  for (const MenuItem& item : items) {
    // Items captioned "-" count as separators and never match. The first other item with the
    // answered id decides the result.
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

}  // namespace vt
