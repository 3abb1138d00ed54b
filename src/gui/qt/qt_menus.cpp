// QtToolkit: menus, toolbars and status bars.
#include "gui/qt/qt_toolkit.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "gui/qt/qt_toolkit_parts.h"

namespace vt {

// ============================================================================ bars

void QtToolkit::SetToolbar(const std::string& formName, int id, int normalList, int hotList,
                           int disabledList, const std::vector<ToolButton>& buttons) {
  Form* form = FindForm(formName);
  Control* bar = Find(formName, id);
  auto* toolbar = bar ? qobject_cast<QToolBar*>(bar->widget) : nullptr;
  if (!form || !toolbar) return;
  for (int old : bar->toolButtons) form->controls.erase(old);
  bar->toolButtons.clear();
  toolbar->clear();

  auto image = [this](int list, int index) -> QPixmap {
    auto it = imageLists_.find(list);
    if (it == imageLists_.end() || index < 0 || index >= static_cast<int>(it->second.size()))
      return {};
    return it->second[static_cast<size_t>(index)];
  };
  Form* f = form;
  for (size_t k = 0; k < buttons.size(); ++k) {
    const ToolButton& b = buttons[k];
    if (b.separatorBefore && k > 0) toolbar->addSeparator();
    QIcon icon;
    QPixmap normal = image(normalList, b.image);
    if (!normal.isNull()) {
      icon.addPixmap(normal, QIcon::Normal);
      icon.addPixmap(normal, QIcon::Selected);
    }
    QPixmap hot = image(hotList, b.image);
    if (!hot.isNull()) icon.addPixmap(hot, QIcon::Active);
    QPixmap disabled = image(disabledList, b.image);
    if (!disabled.isNull()) icon.addPixmap(disabled, QIcon::Disabled);
    QAction* action = toolbar->addAction(icon, Q(b.caption));
    const int buttonId = id + static_cast<int>(k) + 1;
    if (QWidget* w = toolbar->widgetForAction(action)) {
      w->setProperty(kIdProperty, buttonId);
      if (auto* tb = qobject_cast<QToolButton*>(w)) tb->setAutoRaise(true);
    }
    auto c = std::make_unique<Control>();
    c->desc.id = buttonId;
    c->desc.kind = Ctl::Button;
    c->sub = Control::Sub::ToolButton;
    c->action = action;
    c->toolbarId = id;
    c->text = b.caption;
    connect(action, &QAction::triggered, this, [this, f, formName, buttonId] {
      if (!f->dead) Send(formName, buttonId, Event::Click);
    });
    form->controls[buttonId] = std::move(c);
    bar->toolButtons.push_back(buttonId);
  }
  LayoutDocked(*form);
}

void QtToolkit::SetStatusParts(const std::string& formName, int id,
                               const std::vector<int>& percents) {
  Form* form = FindForm(formName);
  Control* c = Find(formName, id);
  auto* status = c ? qobject_cast<qtk::StatusBarWidget*>(c->widget) : nullptr;
  if (!form || !status) return;
  status->SetParts(percents);
  ApplyColors(*c);
}

void QtToolkit::SetStatusText(const std::string& form, int id, int part, const std::string& text) {
  Control* c = Find(form, id);
  if (auto* status = c ? qobject_cast<qtk::StatusBarWidget*>(c->widget) : nullptr)
    status->SetPartText(part, Q(text));
}

std::string QtToolkit::StatusText(const std::string& form, int id, int part) const {
  Control* c = Find(form, id);
  auto* status = c ? qobject_cast<qtk::StatusBarWidget*>(c->widget) : nullptr;
  return status ? S(status->PartText(part)) : "";
}

// ============================================================================ menus

// The items of one of the form's menus, each a control that clicks when it is chosen.
void QtToolkit::AddMenuItems(Form& form, QMenu* m, const Menu& menu) {
  const FormSpec& desc = form.desc;
  for (const MenuItem& item : menu.items) {
    if (item.caption == "-") {
      m->addSeparator();
      continue;
    }
    QAction* a = m->addAction(Q(item.caption));
    a->setEnabled(item.enabled);
    auto c = std::make_unique<Control>();
    c->desc.id = item.id;
    c->sub = Control::Sub::MenuItem;
    c->action = a;
    c->text = item.caption;
    c->enabled = item.enabled;
    const std::string name = desc.name;
    const int id = item.id;
    connect(a, &QAction::triggered, this, [this, name, id] { Send(name, id, Event::Click); });
    form.controls[item.id] = std::move(c);
  }
}

int QtToolkit::PopupMenu(const std::string& form, const std::vector<MenuItem>& items) {
  QMenu menu(Window(form));
  for (const MenuItem& item : items) {
    if (item.caption == "-") {
      menu.addSeparator();
      continue;
    }
    QAction* a = menu.addAction(Q(item.caption));
    a->setData(item.id);
    a->setEnabled(item.enabled);
    if (item.checkable) {
      a->setCheckable(true);
      a->setChecked(item.checked);
    }
  }
  QAction* chosen = menu.exec(QCursor::pos());
  return chosen ? chosen->data().toInt() : 0;
}

}  // namespace vt
