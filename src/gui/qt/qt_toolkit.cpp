// QtToolkit: lookups, event sending, fonts, colours and pictures, measuring, the event pump and
// the routing of keys, tooltips, right presses and focus. The other parts are qt_forms.cpp,
// qt_controls.cpp, qt_lists.cpp, qt_menus.cpp and qt_dialogs.cpp.
#include "gui/qt/qt_toolkit.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QThread>
#include <QToolTip>

#include <algorithm>

#include "gui/qt/qt_toolkit_parts.h"

namespace vt {

// ============================================================================ basics

QtToolkit::QtToolkit() {
  // qFatal ends the program; the event filter and the focus signal both need the application
  // object.
  if (!qApp) qFatal("QtToolkit needs a QApplication made before it");
  // By default, pictures are looked up in an Images folder beside the executable.
  pictureFolder_ = S(QCoreApplication::applicationDirPath()) + "/Images/";
  qApp->installEventFilter(this);
  connect(qApp, &QApplication::focusChanged, this, &QtToolkit::OnFocusChanged);
}

QtToolkit::~QtToolkit() {
  if (qApp) qApp->removeEventFilter(this);
  for (auto& [name, form] : forms_) {
    // Every form is marked dead before its window is deleted, so tool-button clicks and lookups
    // during the teardown find nothing.
    form->dead = true;
    delete form->window.data();
  }
}

void QtToolkit::SetPictureFolder(const std::string& folder) {
  pictureFolder_ = folder;
  // A slash is added where missing; an empty folder stays empty, so relative paths are then tried
  // as given.
  if (!pictureFolder_.empty() && pictureFolder_.back() != '/') pictureFolder_ += '/';
}

void QtToolkit::SetHandler(Handler* handler) { handler_ = handler; }

QtToolkit::Form* QtToolkit::FindForm(const std::string& name) const {
  auto it = forms_.find(name);
  // A form marked dead counts as absent for every lookup built on this one.
  return it == forms_.end() || it->second->dead ? nullptr : it->second.get();
}

QtToolkit::Control* QtToolkit::Find(const std::string& form, int id) const {
  Form* f = FindForm(form);
  if (!f) return nullptr;
  auto it = f->controls.find(id);
  return it == f->controls.end() ? nullptr : it->second.get();
}

QWidget* QtToolkit::Window(const std::string& form) const {
  Form* f = FindForm(form);
  return f ? f->window.data() : nullptr;
}

QWidget* QtToolkit::FormWindow(const std::string& form) const { return Window(form); }

QWidget* QtToolkit::ControlWidget(const std::string& form, int id) const {
  Control* c = Find(form, id);
  return c ? c->widget : nullptr;
}

bool QtToolkit::Owner(const QObject* object, std::string& form, int& id) const {
  int found = -1;
  // The walk goes from the object up through its parents. The first id property met is kept. The
  // first form property ends the walk, and the id is 0 when no id was seen on the way.
  for (const QObject* o = object; o; o = o->parent()) {
    if (found < 0) {
      QVariant v = o->property(kIdProperty);
      if (v.isValid()) found = v.toInt();
    }
    QVariant f = o->property(kFormProperty);
    if (f.isValid()) {
      form = S(f.toString());
      id = found < 0 ? 0 : found;
      // True only while the named form is still alive.
      return FindForm(form) != nullptr;
    }
    // The walk stops at a top-level window, so a widget in another window is never credited to a
    // form.
    if (o->isWidgetType() && static_cast<const QWidget*>(o)->isWindow()) break;
  }
  return false;
}

int QtToolkit::Send(const std::string& form, int id, Event code, int value, int* cancel) {
  // Without a handler, or for a dead form, nothing is sent and value comes back as given.
  if (!handler_ || !FindForm(form)) return value;
  // cancel is copied in and out, so a caller that passes none still gives the handler a 0.
  int c = cancel ? *cancel : 0;
  handler_->Events(form, id, code, value, c);
  if (cancel) *cancel = c;
  return value;
}

// ============================================================================ tables

void QtToolkit::DefineFont(int slot, const FontSpec& desc) {
  auto entry = std::make_unique<FontEntry>();
  entry->symbol = desc.symbol;
  QFont f;
  if (desc.symbol) {
    // The symbols are drawn from an ordinary face that has them.
    f.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
  } else {
    // The requested face comes first, and the two fallbacks cover systems where it is not
    // installed.
    f.setFamilies({Q(desc.face), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
  }
  f.setPixelSize(qtk::PointsToPixels(desc.points));
  f.setBold(desc.bold);
  f.setItalic(desc.italic);
  entry->font = f;
  // Defining a slot again replaces its font.
  fonts_[slot] = std::move(entry);
}

QFont QtToolkit::FontFor(int slot) const {
  auto it = fonts_.find(slot);
  if (it != fonts_.end()) return it->second->font;
  // The default font: Tahoma 8 where it is installed, its nearest metric match elsewhere.
  QFont f;
  f.setFamilies(
      {QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
  f.setPixelSize(qtk::PointsToPixels(8));
  return f;
}

bool QtToolkit::SymbolFont(int slot) const {
  auto it = fonts_.find(slot);
  return it != fonts_.end() && it->second->symbol;
}

void QtToolkit::DefineColor(int slot, Rgb color) { colors_[slot] = color; }

Rgb QtToolkit::Color(int slot) const {
  auto it = colors_.find(slot);
  if (it != colors_.end()) return it->second;
  // A slot without its own colour gets the standard colour for that number.
  return qtk::StandardColor(slot);
}

QColor QtToolkit::SlotColor(int slot) const {
  // A negative slot yields an invalid QColor and never reaches Color.
  if (slot < 0) return {};
  Rgb c = Color(slot);
  return QColor(c.r, c.g, c.b);
}

Rgb QtToolkit::SystemColor(int index) const {
  const QPalette p = QApplication::palette();
  switch (index) {
    case 4: return ToRgb(p.color(QPalette::Window));      // menu
    case 5: return ToRgb(p.color(QPalette::Base));        // window background
    case 6: return ToRgb(p.color(QPalette::Shadow));      // window frame
    case 7: return ToRgb(p.color(QPalette::WindowText));  // menu text
    case 8: return ToRgb(p.color(QPalette::Text));        // window text
    case 13: return ToRgb(p.color(QPalette::Highlight));
    case 14: return ToRgb(p.color(QPalette::HighlightedText));
    case 15: return ToRgb(p.color(QPalette::Button));  // button face
    case 16: return ToRgb(p.color(QPalette::Mid));     // button shadow
    case 17: return ToRgb(p.color(QPalette::Disabled, QPalette::Text));
    case 18: return ToRgb(p.color(QPalette::ButtonText));
    case 20: return ToRgb(p.color(QPalette::Light));  // button highlight
    case 23: return ToRgb(p.color(QPalette::ToolTipText));
    case 24: return ToRgb(p.color(QPalette::ToolTipBase));
    // An index without its own case gets the window colour.
    default: return ToRgb(p.color(QPalette::Window));
  }
}

// Example: a relative "open" with the folder "/app/Images/" tries "/app/Images/open", then the
// same with ".png" and ".bmp", then "open", "open.png" and "open.bmp". If none exists, the first
// candidate is returned.
std::string QtToolkit::ResolvePicture(const std::string& path) const {
  if (path.empty()) return {};
  std::vector<std::string> bases;
  QFileInfo info(Q(path));
  if (info.isAbsolute()) {
    bases.push_back(path);
  } else {
    bases.push_back(pictureFolder_ + path);
    // An absolute path is tried only as given.
    bases.push_back(path);
  }
  for (const std::string& base : bases) {
    if (QFileInfo(Q(base)).isFile()) return base;
    if (QFileInfo(Q(base)).suffix().isEmpty()) {
      for (const char* ext : {".png", ".bmp"})
        if (QFileInfo(Q(base + ext)).isFile()) return base + ext;
    }
  }
  return bases.front();
}

bool QtToolkit::DefineImageList(int list, const std::string& stripPath, int imageSize,
                                Rgb transparent) {
  QImage strip(Q(ResolvePicture(stripPath)));
  // A strip that is missing, unreadable or smaller than one image defines nothing and returns
  // false.
  if (strip.isNull() || imageSize <= 0 || strip.width() < imageSize || strip.height() < imageSize)
    return false;
  strip = strip.convertToFormat(QImage::Format_ARGB32);
  const QRgb key = qRgb(transparent.r, transparent.g, transparent.b);
  for (int y = 0; y < strip.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(strip.scanLine(y));
    for (int x = 0; x < strip.width(); ++x)
      if ((line[x] & 0x00FFFFFF) == (key & 0x00FFFFFF) && qAlpha(line[x]) == 255)
        line[x] = qRgba(0, 0, 0, 0);
  }
  std::vector<QPixmap> images;
  // Images are cut left to right from the top of the strip, and a remainder narrower than one
  // image is dropped. Example: a strip 50 wide with size 16 gives 3 images and drops 2 columns.
  for (int x = 0; x + imageSize <= strip.width(); x += imageSize)
    images.push_back(QPixmap::fromImage(strip.copy(x, 0, imageSize, imageSize)));
  // Defining a list again replaces all its images.
  imageLists_[list] = std::move(images);
  return true;
}

// ============================================================================ measuring

double QtToolkit::TextWidth(int fontSlot, const std::string& text) const {
  QFontMetricsF fm(FontFor(fontSlot));
  // A symbol font is measured on the text as it will be drawn.
  const std::string shown = SymbolFont(fontSlot) ? qtk::SymbolText(text) : text;
  // The width is in layout cells, not pixels.
  return fm.horizontalAdvance(Q(shown)) / kCellWidth;
}

double QtToolkit::TextHeight(int fontSlot, const std::string&) const {
  QFontMetricsF fm(FontFor(fontSlot));
  // The height depends only on the font, not on the text.
  return fm.height() / kCellHeight;
}

// ============================================================================ event pump

void QtToolkit::DoEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void QtToolkit::Post(std::function<void()> task) {
  // A queued call on this object runs in the GUI thread, which it lives in.
  QMetaObject::invokeMethod(
      this, [task = std::move(task)] { task(); }, Qt::QueuedConnection);
}

void QtToolkit::Sleep(double seconds) {
  if (seconds <= 0) return;
  // The seconds are converted to whole milliseconds, truncated.
  QDeadlineTimer deadline(static_cast<qint64>(seconds * 1000));
  while (!deadline.hasExpired()) {
    // Input events are held back while sleeping; other events keep running, in slices of at most
    // 10 ms.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QThread::msleep(static_cast<unsigned long>(std::min<qint64>(10, deadline.remainingTime())));
  }
}

void QtToolkit::Beep() { QApplication::beep(); }

// ============================================================================ event routing

bool QtToolkit::eventFilter(QObject* watched, QEvent* event) {
  // This filter sees the events of every object in the application; returning true swallows the
  // event.
  switch (event->type()) {
    case QEvent::KeyPress:
      if (watched->isWidgetType())
        return HandleKey(static_cast<QWidget*>(watched), static_cast<QKeyEvent*>(event));
      break;
    case QEvent::ShortcutOverride:
      if (watched->isWidgetType())
        return MenuKeysWin(static_cast<QWidget*>(watched), static_cast<QKeyEvent*>(event));
      break;
    case QEvent::ToolTip:
      if (watched->isWidgetType()) return HandleTooltip(static_cast<QWidget*>(watched), event);
      break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      if (watched->isWidgetType() && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
        return HandleRightPress(static_cast<QWidget*>(watched),
                                static_cast<QMouseEvent*>(event)->position().toPoint());
      break;
    case QEvent::Resize:
      // Only a non-window widget that carries the form property, the form's client area, lays out
      // the docked bars again when it is resized.
      if (watched->isWidgetType() && watched->property(kFormProperty).isValid() &&
          !static_cast<QWidget*>(watched)->isWindow()) {
        std::string form;
        int id = 0;
        if (Owner(watched, form, id))
          if (Form* f = FindForm(form); f && f->client == watched) LayoutDocked(*f);
      }
      break;
    default: break;
  }
  return false;
}

bool QtToolkit::HandleKey(QWidget* receiver, QKeyEvent* event) {
  // Key events that this code sends itself pass straight to Qt, which keeps the replayed key from
  // being handled a second time.
  if (synthesizing_) return false;
  QWidget* window = receiver->window();
  std::string formName;
  int id = 0;
  // The first Owner call only checks that the window belongs to a live form.
  if (!Owner(window, formName, id)) return false;
  // Only the first delivery counts, not the same event passed on to the parents.
  QWidget* target = QApplication::focusWidget();
  if (!target || target->window() != window) target = window->focusWidget();
  if (!target) target = window;
  if (receiver != target) return false;
  const int code = qtk::KeyCodeFromQt(event->key());
  // Unmapped keys (code 0) and these three codes go on to Qt without the form seeing them.
  if (code == 0 || code == 16 || code == 17 || code == 18) return false;
  // The second Owner call sets id to the control that has the focus.
  Owner(receiver, formName, id);

  // The returned value is the key the form wants in its place.
  const int value = Send(formName, id, Event::Key, code);
  Form* form = FindForm(formName);
  if (!form || form->closed) return true;  // the key closed the form: it goes no further
  // The form swallowed the key.
  if (value == key::kNone) return true;
  if (value == key::kTab && code != key::kTab) {
    // A key the form turned into Tab is replayed as a real Tab, so the focus moves.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    synthesizing_ = true;
    QCoreApplication::sendEvent(receiver, &tab);
    synthesizing_ = false;
    return true;
  }
  if (value == key::kEscape) {
    RequestClose(formName);
    return true;
  }
  // Enter presses the focused push button, as Space does.
  if (value == key::kEnter && code == key::kEnter) {
    // A disabled button, or a receiver that is not a push button, lets Enter go on as usual.
    if (auto* button = qobject_cast<QPushButton*>(receiver); button && button->isEnabled()) {
      button->click();
      return true;
    }
  }
  // Any other replacement is replayed with the original modifiers; a key code with no Qt key is
  // swallowed.
  if (value != code) {
    const int qtKey = qtk::QtKeyFromKeyCode(value);
    if (qtKey == 0) return true;
    QKeyEvent replaced(QEvent::KeyPress, qtKey, event->modifiers());
    synthesizing_ = true;
    QCoreApplication::sendEvent(receiver, &replaced);
    synthesizing_ = false;
    return true;
  }
  // An unchanged key goes on to Qt.
  return false;
}

// A text field claims the keys it edits with (Ctrl+Z, Delete...) before any shortcut sees them.
// The keys of an enabled menu item win over it instead: the field lets them pass on to the
// window's shortcut. While the item is disabled the field keeps its own use of them.
bool QtToolkit::MenuKeysWin(QWidget* receiver, QKeyEvent* event) {
  std::string formName;
  int id = 0;
  if (!Owner(receiver->window(), formName, id)) return false;
  const Form* form = FindForm(formName);
  if (!form || form->shortcuts.empty()) return false;
  const QKeySequence pressed(event->keyCombination());
  for (const auto& [keys, shortcut] : form->shortcuts) {
    // Only the first shortcut whose keys match is considered.
    if (!shortcut || shortcut->key() != pressed) continue;
    const Control* item = Find(formName, shortcut->property(kCommandProperty).toInt());
    if (!item || item->sub != Control::Sub::MenuItem || !item->action->isEnabled()) return false;
    // Ignoring the override lets the shortcut fire; returning true keeps the field from claiming
    // the key.
    event->ignore();
    return true;
  }
  return false;
}

bool QtToolkit::HandleTooltip(QWidget* receiver, QEvent* event) {
  std::string formName;
  int id = 0;
  // The window itself, id 0, has no tooltip of its own.
  if (!Owner(receiver, formName, id) || id == 0) return false;
  Control* c = Find(formName, id);
  if (!c) return false;
  // Over a cell too narrow for its text, the whole text instead of the list's own tooltip.
  if (c->model && receiver != c->widget) {
    auto* view = qobject_cast<QAbstractItemView*>(c->widget);
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex under =
        view && receiver == view->viewport() ? view->indexAt(help->pos()) : QModelIndex();
    if (under.isValid()) {
      const std::string whole = CellTooltip(formName, id, under.row(), under.column());
      if (!whole.empty()) {
        QToolTip::showText(help->globalPos(), Q(whole), receiver, view->visualRect(under));
        return true;
      }
    }
  }
  // The handler runs inside Send with this state set. An answer stored in tooltipAnswer_ during
  // that call takes the place of the control's stored tooltip.
  inTooltip_ = true;
  tooltipForm_ = formName;
  tooltipId_ = id;
  tooltipToolbar_ = c->toolbarId;
  tooltipAnswer_.reset();
  Send(formName, id, Event::Tooltip);
  inTooltip_ = false;
  // The handler may have removed the control, and then no tooltip is shown.
  c = Find(formName, id);
  if (!c) return true;
  const std::string text = tooltipAnswer_ ? *tooltipAnswer_ : c->tooltip;
  tooltipAnswer_.reset();
  auto* help = static_cast<QHelpEvent*>(event);
  // An empty text hides any tooltip on screen.
  if (text.empty())
    QToolTip::hideText();
  else
    QToolTip::showText(help->globalPos(), Q(text), receiver);
  return true;
}

bool QtToolkit::HandleRightPress(QWidget* receiver, const QPoint& pos) {
  std::string formName;
  int id = 0;
  if (!Owner(receiver, formName, id) || id == 0) return false;
  Control* c = Find(formName, id);
  // Only report lists and list boxes are handled; a control with an action, a menu item or a tool
  // button, never is.
  if (!c || (c->desc.kind != Ctl::ReportList && c->desc.kind != Ctl::ListBox) || c->action)
    return false;
  // Only presses on the rows, not on the scroll bars; on the header only where the user
  // arranges the columns.
  auto* view = qobject_cast<QAbstractItemView*>(c->widget);
  if (!view) return false;
  if (auto* table = qobject_cast<QTableView*>(view);
      table && (c->desc.style & style::kUserColumns) &&
      receiver == table->horizontalHeader()->viewport()) {
    Send(formName, id, Event::RawMessage, kHeaderRightButtonDown);
    return true;
  }
  if (receiver != view->viewport()) return false;
  // The press is consumed before the view selects anything; the form learns the row under
  // the mouse and decides what the press selects.
  const QModelIndex under = view->indexAt(pos);
  // -1 stands for a press below the last row.
  c->pressedRow = under.isValid() ? under.row() : -1;
  Send(formName, id, Event::RawMessage, kRightButtonDown);
  return true;
}

void QtToolkit::OnFocusChanged(QWidget* old, QWidget* now) {
  std::string oldForm, newForm;
  int oldId = 0, newId = 0;
  const bool hadOld = old && Owner(old, oldForm, oldId) && oldId != 0;
  const bool hasNew = now && Owner(now, newForm, newId) && newId != 0;
  // Focus moving within one control, for example into a child of it, sends nothing.
  if (hadOld && hasNew && oldForm == newForm && oldId == newId) return;
  if (hadOld) Send(oldForm, oldId, Event::LostFocus);
  // The form is looked up again, because the LostFocus handler may have closed it.
  if (hasNew && FindForm(newForm)) Send(newForm, newId, Event::GotFocus);
}

}  // namespace vt
