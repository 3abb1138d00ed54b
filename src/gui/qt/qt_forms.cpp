// QtToolkit: forms (windows and dialogs), their size, place and layers.
#include "gui/qt/qt_toolkit.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QEventLoop>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QScreen>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

#include "gui/qt/qt_toolkit_parts.h"

namespace vt {

// ============================================================================ forms

void QtToolkit::RunForm(const FormSpec& desc) {
  // A form whose name is already registered is not built a second time. It is raised instead, and
  // RunForm returns at once without waiting for it.
  if (FindForm(desc.name)) {
    BringToFront(desc.name);
    return;
  }
  auto owned = std::make_unique<Form>();
  Form& form = *owned;
  form.desc = desc;
  const bool isMain = (desc.flags & form::kMainWindow) != 0;
  const bool topLevel = (desc.flags & form::kTopLevel) != 0;
  // Main and top-level forms get no parent. Any other form uses its named parent, or else the form
  // most recently pushed on stack_. Only these other forms are modal.
  QWidget* parentWindow = topLevel || isMain ? nullptr : Window(desc.parent);
  if (!parentWindow && !isMain && !topLevel && !stack_.empty())
    parentWindow = Window(stack_.back());
  form.modal = !isMain && !topLevel;

  form.client = new QWidget;
  // The client carries the same form-name property that DressWindow puts on the window.
  form.client->setProperty(kFormProperty, Q(desc.name));
  if (isMain)
    BuildMainWindow(form);
  else
    BuildDialog(form, parentWindow);
  DressWindow(form);

  const std::string name = desc.name;
  // The form moves into forms_ before DesignForm so that handlers reached through Send can find it
  // by name. The reference `form` stays valid because the unique_ptr keeps the Form at the same
  // address.
  forms_[name] = std::move(owned);
  stack_.push_back(name);

  DesignForm(form);
  // A handler may close the form while it is being designed, and then it is never shown. RunForm
  // returns only after the form has closed and been discarded.
  if (!form.closed && form.window) ShowAndWait(form);
  Discard(form);
}

// The main window: a QMainWindow with the form's menus on its menu bar.
void QtToolkit::BuildMainWindow(Form& form) {
  const FormSpec& desc = form.desc;
  form.main = new qtk::FormMainWindow;
  form.window = form.main;
  form.main->setCentralWidget(form.client);
  // A main window has a fixed size unless the form is resizable.
  form.main->layout()->setSizeConstraint(
      (desc.flags & form::kResizable) ? QLayout::SetDefaultConstraint : QLayout::SetFixedSize);
  for (const Menu& menu : desc.menus) {
    QMenu* m = form.main->menuBar()->addMenu(Q(menu.caption));
    // Each menu title is registered as a control under the menu's id, so it can be addressed like
    // any other control. Dialog menus at 144 add their items but register no title entries.
    auto title = std::make_unique<Control>();
    title->desc.id = menu.id;
    title->sub = Control::Sub::MenuTitle;
    title->action = m->menuAction();
    title->text = menu.caption;
    form.controls[menu.id] = std::move(title);
    AddMenuItems(form, m, menu);
  }
}

// Any other form: a QDialog, with a menu bar of its own when the form has menus.
void QtToolkit::BuildDialog(Form& form, QWidget* parentWindow) {
  const FormSpec& desc = form.desc;
  const bool topLevel = (desc.flags & form::kTopLevel) != 0;
  form.dialog = new qtk::FormDialog(parentWindow);
  form.window = form.dialog;
  // With CustomizeWindowHint, only the hints listed here appear. The close box is shown unless
  // kNoCloseBox is set, minimise appears only for top-level forms, and maximise only for resizable
  // ones.
  Qt::WindowFlags flags =
      Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::CustomizeWindowHint;
  if (!(desc.flags & form::kNoCloseBox)) flags |= Qt::WindowCloseButtonHint;
  if (topLevel) flags |= Qt::WindowMinimizeButtonHint;
  if (desc.flags & form::kResizable) flags |= Qt::WindowMaximizeButtonHint;
  form.dialog->setWindowFlags(flags);
  form.dialog->setModal(form.modal);
  auto* layout = new QVBoxLayout(form.dialog);
  // Zero margins and spacing let the client fill the dialog, apart from its menu bar.
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (!desc.menus.empty()) {
    // Dialogs rarely have menus, but they work the same way as the main window's.
    auto* bar = new QMenuBar(form.dialog);
    layout->setMenuBar(bar);
    for (const Menu& menu : desc.menus) AddMenuItems(form, bar->addMenu(Q(menu.caption)), menu);
  }
  layout->addWidget(form.client);
  layout->setSizeConstraint((desc.flags & form::kResizable) ? QLayout::SetDefaultConstraint
                                                            : QLayout::SetFixedSize);
}

// What every form's window gets: its name, title, font, background, size, place and hooks.
void QtToolkit::DressWindow(Form& form) {
  const FormSpec& desc = form.desc;
  form.window->setProperty(kFormProperty, Q(desc.name));
  form.window->setWindowTitle(Q(desc.title));
  form.window->setFont(FontFor(0));
  if (desc.backColor >= 0) {
    QPalette p = form.client->palette();
    p.setColor(QPalette::Window, SlotColor(desc.backColor));
    form.client->setPalette(p);
    form.client->setAutoFillBackground(true);
  }
  // The design size is kept at 1x1 pixel or more. SetClientSize uses it as the smallest size a
  // resizable form may take.
  form.design =
      QSize(std::max(ToPixelsX(desc.rect.width), 1), std::max(ToPixelsY(desc.rect.height), 1));
  SetClientSize(form, ToPixelsX(desc.rect.width), ToPixelsY(desc.rect.height));
  // An uncentred form is placed at its rect's col and row. Setting moved keeps ShowAndWait from
  // centring it.
  if (!(desc.flags & form::kCentred)) {
    form.window->move(ToPixelsX(desc.rect.col), ToPixelsY(desc.rect.row));
    form.moved = true;
  }

  const std::string name = desc.name;
  qtk::FormHooks& hooks = form.dialog ? form.dialog->hooks : form.main->hooks;
  // The hooks capture the form's name, not a pointer, and RequestClose looks the form up again
  // each time it is called.
  hooks.closeRequested = [this, name] { RequestClose(name); };
  hooks.firstShown = [this, name] { Send(name, 0, Event::Shown); };
}

// Creating, the handler's design, then Loaded once the form has settled.
void QtToolkit::DesignForm(Form& form) {
  const std::string name = form.desc.name;
  Send(name, 0, Event::Creating);
  // After each call out to a handler, the form is looked up again. The remaining steps run only
  // while it is still registered.
  if (handler_ && FindForm(name)) handler_->Design(name);
  if (FindForm(name)) {
    form.designed = true;
    // Once the form is designed, it is restacked, its option buttons are grouped, layer visibility
    // is applied and docked controls are laid out. Only then is Loaded sent.
    Restack(form);
    RegroupOptions(form);
    ApplyVisibility(form);
    LayoutDocked(form);
    Send(name, 0, Event::Loaded);
  }
}

// Shows the form and returns once it has closed: a modal dialog through exec(), the main
// window and top-level forms through an event loop of their own.
void QtToolkit::ShowAndWait(Form& form) {
  // The form is centred only when nothing has given it an explicit place.
  if (!form.moved) Centre(form);
  if (form.dialog && form.modal) {
    form.dialog->exec();
  } else {
    QEventLoop loop;
    if (form.main) {
      connect(form.main, &qtk::FormMainWindow::closed, &loop, &QEventLoop::quit);
    } else {
      connect(form.dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    }
    form.window->show();
    // If a close was already granted while the window was being shown, the loop is not entered,
    // since its quit signal may already have passed.
    if (!form.closed) loop.exec();
  }
}

// Gone: nothing of the form answers any more, then its widgets go.
void QtToolkit::Discard(Form& form) {
  // The name is copied because the Form that holds desc may be destroyed during this call.
  const std::string name = form.desc.name;
  auto it = forms_.find(name);
  std::unique_ptr<Form> finished;
  // The entry is removed only when it is this very form. `finished` keeps the Form alive until the
  // end of the function, after its window has been deleted.
  if (it != forms_.end() && it->second.get() == &form) {
    finished = std::move(it->second);
    forms_.erase(it);
  }
  stack_.erase(std::remove(stack_.begin(), stack_.end(), name), stack_.end());
  form.dead = true;
  if (QToolTip::isVisible()) QToolTip::hideText();
  // The client and the controls are the window's children, so deleting the window deletes them
  // too.
  delete form.window.data();
}

void QtToolkit::RequestClose(const std::string& name) {
  Form* form = FindForm(name);
  if (!form || form->closed) return;
  // A Close handler can veto the close by setting cancel to a nonzero value.
  int cancel = 0;
  Send(name, 0, Event::Close, 0, &cancel);
  // The handler may have discarded or closed the form, so it is looked up again.
  form = FindForm(name);
  if (!form || form->closed || cancel != 0) return;
  form->closed = true;
  qtk::FormHooks& hooks = form->dialog ? form->dialog->hooks : form->main->hooks;
  // allowClose is set before the window is asked to close. A window that is not visible is only
  // marked closed, which keeps ShowAndWait from waiting on it.
  hooks.allowClose = true;
  if (form->dialog) {
    if (form->dialog->isVisible()) form->dialog->done(QDialog::Rejected);
  } else if (form->main) {
    if (form->main->isVisible()) form->main->close();
  }
}

void QtToolkit::CloseForm(const std::string& form) { RequestClose(form); }

// A form whose close request was granted is no longer open, though its window is still on its
// way out of the event loop.
bool QtToolkit::FormExists(const std::string& form) const {
  const Form* f = FindForm(form);
  return f && !f->closed;
}

std::string QtToolkit::ActiveForm() const {
  std::string form;
  int id = 0;
  // The form owning the application's active window takes priority. Otherwise the answer is the
  // newest form on stack_ that is still registered.
  if (QWidget* active = QApplication::activeWindow(); active && Owner(active, form, id))
    return form;
  for (auto it = stack_.rbegin(); it != stack_.rend(); ++it)
    if (FindForm(*it)) return *it;
  return "";
}

void QtToolkit::SetTitle(const std::string& form, const std::string& title) {
  if (Form* f = FindForm(form)) {
    f->desc.title = title;
    f->window->setWindowTitle(Q(title));
  }
}

std::string QtToolkit::Title(const std::string& form) const {
  Form* f = FindForm(form);
  return f ? S(f->window->windowTitle()) : "";
}

void QtToolkit::SetClientSize(Form& form, int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  // For a resizable form, the design size is a floor. For example, with a design of 300x200, a
  // request of 250x400 becomes 300x400.
  if (form.desc.flags & form::kResizable) {
    form.client->setMinimumSize(form.design);
    width = std::max(width, form.design.width());
    height = std::max(height, form.design.height());
    // The window is the inside plus what the window adds around it (menu bar, tool bar,
    // status bar): the inside gets the size asked for, so a size saved from it comes back the
    // same.
    if (form.window->layout()) form.window->layout()->activate();
    // around is what the window adds outside the client. With a window of 320x260 and a client of
    // 300x200, around is 20x60, so a 300x400 client gives a window of at least 320x460.
    const QSize around = (form.window->size() - form.client->size()).expandedTo(QSize(0, 0));
    form.client->resize(width, height);
    form.window->resize(
        form.window->sizeHint().expandedTo(QSize(width, height) + around).expandedTo(around));
  } else {
    // For a fixed-size form, the client takes exactly the size asked for, and the SetFixedSize
    // layout makes the window follow it.
    form.client->setFixedSize(width, height);
  }
  if (form.window->layout()) form.window->layout()->activate();
  LayoutDocked(form);
}

void QtToolkit::ResizeForm(const std::string& form, double width, double height) {
  if (Form* f = FindForm(form)) {
    f->desc.rect.width = width;
    f->desc.rect.height = height;
    SetClientSize(*f, ToPixelsX(width), ToPixelsY(height));
  }
}

void QtToolkit::Centre(Form& form) {
  QWidget* w = form.window;
  if (!w) return;
  if (w->layout()) w->layout()->activate();
  w->adjustSize();
  // A visible window is measured by its frame geometry, which includes the decorations.
  QSize size = w->isVisible() ? w->frameGeometry().size() : w->size();
  QRect area;
  // The window is centred over its parent window when that parent is visible, and otherwise over
  // the available area of its screen.
  QWidget* parent = w->parentWidget() ? w->parentWidget()->window() : nullptr;
  if (parent && parent->isVisible()) {
    area = parent->frameGeometry();
  } else {
    QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (screen) area = screen->availableGeometry();
  }
  if (!area.isValid()) return;
  // For example, with an area of 0,0 1920x1080 and a window of 400x300, the top-left corner is
  // 760,390.
  QPoint topLeft(area.x() + (area.width() - size.width()) / 2,
                 area.y() + (area.height() - size.height()) / 2);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect avail = screen->availableGeometry();
    // The position is then kept inside the primary screen's available area. The max() stops the
    // upper bound from falling below the lower one, so a window larger than the screen is pinned
    // to the left and top edges.
    topLeft.setX(std::clamp(topLeft.x(), avail.left(),
                            std::max(avail.left(), avail.right() - size.width())));
    topLeft.setY(std::clamp(topLeft.y(), avail.top(),
                            std::max(avail.top(), avail.bottom() - size.height())));
  }
  w->move(topLeft);
}

void QtToolkit::CentreForm(const std::string& form) {
  if (Form* f = FindForm(form)) {
    Centre(*f);
    f->moved = true;
  }
}

void QtToolkit::MoveForm(const std::string& form, double col, double row) {
  if (Form* f = FindForm(form)) {
    f->window->move(ToPixelsX(col), ToPixelsY(row));
    f->moved = true;
  }
}

CellRect QtToolkit::FormRect(const std::string& form) const {
  Form* f = FindForm(form);
  if (!f) return {};
  return ToCells(f->window->frameGeometry());
}

void QtToolkit::FormPixels(const std::string& form, int& x, int& y, int& width, int& height) const {
  x = y = width = height = 0;
  Form* f = FindForm(form);
  if (!f) return;
  QRect r = f->window->frameGeometry();
  // For a maximised window, the normal geometry is returned with the current frame margins added
  // around it. This matches what FormPixels gives for an unmaximised window.
  if (f->window->isMaximized()) {
    // The frame of the normal place: the normal inside with the frame's margins around it.
    const QRect inside = f->window->geometry();
    const QRect normal = f->window->normalGeometry();
    if (normal.isValid())
      r = normal.adjusted(r.left() - inside.left(), r.top() - inside.top(),
                          r.right() - inside.right(), r.bottom() - inside.bottom());
  }
  x = r.x();
  y = r.y();
  width = r.width();
  height = r.height();
}

void QtToolkit::ScreenPixels(int& width, int& height) const {
  width = height = 0;
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    width = screen->geometry().width();
    height = screen->geometry().height();
  }
}

std::vector<ScreenArea> QtToolkit::Screens() const {
  std::vector<ScreenArea> out;
  QList<QScreen*> screens = QGuiApplication::screens();
  QScreen* primary = QGuiApplication::primaryScreen();
  // The primary screen is moved to the front of the list, and the other screens keep Qt's order.
  if (primary) screens.removeAll(primary), screens.prepend(primary);
  for (QScreen* s : screens) {
    const QRect g = s->geometry();
    out.push_back({g.x(), g.y(), g.width(), g.height()});
  }
  return out;
}

void QtToolkit::ClientSize(const std::string& form, double& width, double& height) const {
  width = height = 0;
  Form* f = FindForm(form);
  if (!f || !f->client) return;
  int w = f->client->width(), h = f->client->height();
  // While the window is maximised, the client size is reduced by as much as the window has grown
  // beyond its normal size.
  if (f->window && f->window->isMaximized()) {
    // What the client area has when the window is back at its normal size.
    const QRect normal = f->window->normalGeometry();
    if (normal.isValid()) {
      w -= f->window->width() - normal.width();
      h -= f->window->height() - normal.height();
    }
  }
  width = static_cast<double>(w) / kCellWidth;
  height = static_cast<double>(h) / kCellHeight;
}

bool QtToolkit::Maximized(const std::string& form) const {
  Form* f = FindForm(form);
  return f != nullptr && f->window != nullptr &&
         (f->window->windowState() & Qt::WindowMaximized) != 0;
}

void QtToolkit::SetMaximized(const std::string& form, bool maximized) {
  Form* f = FindForm(form);
  if (f == nullptr || f->window == nullptr) return;
  const Qt::WindowStates state = f->window->windowState();
  // Before the window is shown, the state takes effect when it is.
  f->window->setWindowState(maximized ? (state | Qt::WindowMaximized)
                                      : (state & ~Qt::WindowMaximized));
}

void QtToolkit::SetFormIcon(const std::string& form, const std::string& path) {
  if (QWidget* w = Window(form)) {
    QIcon icon(Q(ResolvePicture(path)));
    if (!icon.isNull()) w->setWindowIcon(icon);
  }
}

void QtToolkit::BringToFront(const std::string& form) {
  QWidget* w = Window(form);
  if (!w) return;
  if (w->isMinimized()) w->showNormal();
  // The minimised state is cleared and the active state set before the window is shown and raised.
  w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  w->show();
  w->raise();
  w->activateWindow();
}

void QtToolkit::ShowLayer(const std::string& form, int layer) {
  if (Form* f = FindForm(form)) {
    f->shownLayer = layer;
    ApplyVisibility(*f);
  }
}

int QtToolkit::ShownLayer(const std::string& form) const {
  Form* f = FindForm(form);
  return f ? f->shownLayer : 0;
}

void QtToolkit::ApplyVisibility(Form& form) {
  for (int id : form.order) {
    Control& c = *form.controls.at(id);
    if (!c.widget) continue;
    // Controls on layer 0 are always shown. Other controls are shown only on the layer currently
    // selected. A control placed in a tool bar has its tool-bar entry hidden instead of its
    // widget.
    const bool shown = c.visible && (c.desc.layer == 0 || c.desc.layer == form.shownLayer);
    if (c.inToolbar)
      c.inToolbar->setVisible(shown);
    else
      c.widget->setVisible(shown);
  }
}

// Frames lie behind everything, pictures behind the other controls, the rest in the order
// they were added.
void QtToolkit::Restack(Form& form) {
  // Each pass raises one rank, so frames end up at the bottom and pictures above them. Within a
  // rank, controls keep the order in form.order.
  for (int rank = 0; rank < 3; ++rank) {
    for (int id : form.order) {
      Control& c = *form.controls.at(id);
      if (!c.widget) continue;
      int r = c.desc.kind == Ctl::Frame ? 0 : c.desc.kind == Ctl::Picture ? 1 : 2;
      if (r == rank) c.widget->raise();
    }
  }
}

// Option buttons exclude each other within the smallest frame around them on their layer.
void QtToolkit::RegroupOptions(Form& form) {
  // Groups are rebuilt from scratch each time, so the groups made by an earlier call are deleted
  // first.
  for (QButtonGroup* g : form.groups) delete g;
  form.groups.clear();
  std::map<std::pair<int, int>, QButtonGroup*> groups;
  for (int id : form.order) {
    Control& c = *form.controls.at(id);
    auto* radio = qobject_cast<QRadioButton*>(c.widget);
    if (!radio) continue;
    const QRect r = ToPixels(c.desc.rect);
    const QPoint centre = r.center();
    // A frame counts only if it is on layer 0 or on the button's own layer and contains the
    // button's centre. Of these, the smallest by area wins, and on a tie the first in order is
    // kept. frame stays 0 when no frame qualifies.
    int frame = 0;
    long long best = -1;
    for (int fid : form.order) {
      Control& f = *form.controls.at(fid);
      if (f.desc.kind != Ctl::Frame) continue;
      if (f.desc.layer != 0 && f.desc.layer != c.desc.layer) continue;
      QRect fr = ToPixels(f.desc.rect);
      if (!fr.contains(centre)) continue;
      long long area = static_cast<long long>(fr.width()) * fr.height();
      if (best < 0 || area < best) {
        best = area;
        frame = fid;
      }
    }
    // Buttons with the same layer and the same frame share one group, so all frameless buttons on
    // a layer exclude each other.
    QButtonGroup*& group = groups[{c.desc.layer, frame}];
    if (!group) {
      // Each group is parented to the client and recorded in form.groups so that the next regroup
      // deletes it.
      group = new QButtonGroup(form.client);
      group->setExclusive(true);
      form.groups.push_back(group);
    }
    group->addButton(radio);
  }
}

}  // namespace vt
