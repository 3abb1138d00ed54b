#include "gui/qt/qt_toolkit.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QDateEdit>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QTableView>
#include <QTextBrowser>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValidator>

#include <algorithm>
#include <cmath>

#include "core/text_util.h"
#include "gui/qt/qt_report_model.h"
#include "gui/qt/qt_util.h"
#include "gui/qt/qt_widgets.h"
#include "gui/rich_text.h"

namespace vt {

using qtk::kCellHeight;
using qtk::kCellWidth;

namespace {

constexpr const char* kFormProperty = "vtForm";
constexpr const char* kIdProperty = "vtId";

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

int ToPixelsX(double cells) { return static_cast<int>(std::lround(cells * kCellWidth)); }
int ToPixelsY(double cells) { return static_cast<int>(std::lround(cells * kCellHeight)); }

// A control never comes out smaller than its cells: the left and top edges round down and the
// right and bottom edges round up, so a text measured to fit a label still fits it.
QRect ToPixels(const CellRect& r) {
  const int left = static_cast<int>(std::floor(r.col * kCellWidth + 1e-6));
  const int top = static_cast<int>(std::floor(r.row * kCellHeight + 1e-6));
  const int right = static_cast<int>(std::ceil((r.col + r.width) * kCellWidth - 1e-6));
  const int bottom = static_cast<int>(std::ceil((r.row + r.height) * kCellHeight - 1e-6));
  return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

CellRect ToCells(const QRect& r) {
  return {static_cast<double>(r.x()) / kCellWidth, static_cast<double>(r.y()) / kCellHeight,
          static_cast<double>(r.width()) / kCellWidth,
          static_cast<double>(r.height()) / kCellHeight};
}

Rgb ToRgb(const QColor& c) {
  return {static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
          static_cast<uint8_t>(c.blue())};
}

// Letters typed into an upper-case text box become capitals as they are typed.
class UpperCaseValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int&) const override {
    input = input.toUpper();
    return Acceptable;
  }
};

// Program-side changes of selections and check marks raise no events.
class ProgramChange {
 public:
  explicit ProgramChange(int& counter) : counter_(counter) { ++counter_; }
  ~ProgramChange() { --counter_; }
  ProgramChange(const ProgramChange&) = delete;
  ProgramChange& operator=(const ProgramChange&) = delete;

 private:
  int& counter_;
};

// The rows of a selection, merged into ascending, disjoint intervals.
std::vector<std::pair<int, int>> SelectedIntervals(const QItemSelectionModel* model) {
  std::vector<std::pair<int, int>> spans;
  if (!model) return spans;
  for (const QItemSelectionRange& range : model->selection())
    if (range.isValid()) spans.emplace_back(range.top(), range.bottom());
  std::sort(spans.begin(), spans.end());
  std::vector<std::pair<int, int>> merged;
  for (const auto& s : spans) {
    if (!merged.empty() && s.first <= merged.back().second + 1)
      merged.back().second = std::max(merged.back().second, s.second);
    else
      merged.push_back(s);
  }
  return merged;
}

}  // namespace

struct QtToolkit::FontEntry {
  QFont font;
  bool symbol = false;
};

struct QtToolkit::Control {
  enum class Sub { Widget, MenuTitle, MenuItem, ToolButton };
  ControlSpec desc;
  Sub sub = Sub::Widget;
  QWidget* widget = nullptr;
  QAction* action = nullptr;  // menu items, menu titles and tool buttons
  int toolbarId = 0;          // tool buttons: their toolbar
  std::string text;           // caption as the program set it
  std::string tooltip;
  std::string picture;
  bool visible = true;
  bool enabled = true;
  int textColor = -1;
  int backColor = -1;
  int clickedColumn = -1;
  int pressedRow = -1;
  int changeDepth = 0;
  qtk::ReportModel* model = nullptr;
  std::vector<int> toolButtons;  // toolbars: ids of their buttons

  bool Docked() const {
    return (desc.kind == Ctl::Toolbar || desc.kind == Ctl::StatusBar) && desc.rect.width <= 0;
  }
};

struct QtToolkit::Form {
  FormSpec desc;
  QPointer<QWidget> window;
  qtk::FormDialog* dialog = nullptr;
  qtk::FormMainWindow* main = nullptr;
  QWidget* client = nullptr;
  std::map<int, std::unique_ptr<Control>> controls;
  std::vector<int> order;  // creation order
  std::map<std::string, QShortcut*> shortcuts;
  std::vector<QButtonGroup*> groups;
  int shownLayer = 1;
  bool designed = false;
  bool moved = false;
  bool closed = false;
  bool dead = false;
  bool modal = true;
};

// ============================================================================ basics

QtToolkit::QtToolkit() {
  if (!qApp) qFatal("QtToolkit needs a QApplication made before it");
  pictureFolder_ = S(QCoreApplication::applicationDirPath()) + "/Images/";
  qApp->installEventFilter(this);
  connect(qApp, &QApplication::focusChanged, this, &QtToolkit::OnFocusChanged);
}

QtToolkit::~QtToolkit() {
  if (qApp) qApp->removeEventFilter(this);
  for (auto& [name, form] : forms_) {
    form->dead = true;
    delete form->window.data();
  }
}

void QtToolkit::SetPictureFolder(const std::string& folder) {
  pictureFolder_ = folder;
  if (!pictureFolder_.empty() && pictureFolder_.back() != '/') pictureFolder_ += '/';
}

void QtToolkit::SetHandler(Handler* handler) { handler_ = handler; }

QtToolkit::Form* QtToolkit::FindForm(const std::string& name) const {
  auto it = forms_.find(name);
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
  for (const QObject* o = object; o; o = o->parent()) {
    if (found < 0) {
      QVariant v = o->property(kIdProperty);
      if (v.isValid()) found = v.toInt();
    }
    QVariant f = o->property(kFormProperty);
    if (f.isValid()) {
      form = S(f.toString());
      id = found < 0 ? 0 : found;
      return FindForm(form) != nullptr;
    }
    if (o->isWidgetType() && static_cast<const QWidget*>(o)->isWindow()) break;
  }
  return false;
}

int QtToolkit::Send(const std::string& form, int id, Event code, int value, int* cancel) {
  if (!handler_ || !FindForm(form)) return value;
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
    f.setFamilies({Q(desc.face), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
  }
  f.setPixelSize(qtk::PointsToPixels(desc.points));
  f.setBold(desc.bold);
  f.setItalic(desc.italic);
  entry->font = f;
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
  return qtk::StandardColor(slot);
}

QColor QtToolkit::SlotColor(int slot) const {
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
    default: return ToRgb(p.color(QPalette::Window));
  }
}

std::string QtToolkit::ResolvePicture(const std::string& path) const {
  if (path.empty()) return {};
  std::vector<std::string> bases;
  QFileInfo info(Q(path));
  if (info.isAbsolute()) {
    bases.push_back(path);
  } else {
    bases.push_back(pictureFolder_ + path);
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
  for (int x = 0; x + imageSize <= strip.width(); x += imageSize)
    images.push_back(QPixmap::fromImage(strip.copy(x, 0, imageSize, imageSize)));
  imageLists_[list] = std::move(images);
  return true;
}

// ============================================================================ forms

void QtToolkit::RunForm(const FormSpec& desc) {
  if (FindForm(desc.name)) {
    BringToFront(desc.name);
    return;
  }
  auto owned = std::make_unique<Form>();
  Form& form = *owned;
  form.desc = desc;
  const bool isMain = (desc.flags & form::kMainWindow) != 0;
  const bool topLevel = (desc.flags & form::kTopLevel) != 0;
  QWidget* parentWindow = topLevel || isMain ? nullptr : Window(desc.parent);
  if (!parentWindow && !isMain && !topLevel && !stack_.empty())
    parentWindow = Window(stack_.back());
  form.modal = !isMain && !topLevel;

  form.client = new QWidget;
  form.client->setProperty(kFormProperty, Q(desc.name));
  if (isMain) {
    form.main = new qtk::FormMainWindow;
    form.window = form.main;
    form.main->setCentralWidget(form.client);
    form.main->layout()->setSizeConstraint(
        (desc.flags & form::kResizable) ? QLayout::SetDefaultConstraint : QLayout::SetFixedSize);
    for (const Menu& menu : desc.menus) {
      QMenu* m = form.main->menuBar()->addMenu(Q(menu.caption));
      auto title = std::make_unique<Control>();
      title->desc.id = menu.id;
      title->sub = Control::Sub::MenuTitle;
      title->action = m->menuAction();
      title->text = menu.caption;
      form.controls[menu.id] = std::move(title);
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
  } else {
    form.dialog = new qtk::FormDialog(parentWindow);
    form.window = form.dialog;
    Qt::WindowFlags flags =
        Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::CustomizeWindowHint;
    if (!(desc.flags & form::kNoCloseBox)) flags |= Qt::WindowCloseButtonHint;
    if (topLevel) flags |= Qt::WindowMinimizeButtonHint;
    if (desc.flags & form::kResizable) flags |= Qt::WindowMaximizeButtonHint;
    form.dialog->setWindowFlags(flags);
    form.dialog->setModal(form.modal);
    auto* layout = new QVBoxLayout(form.dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (!desc.menus.empty()) {
      // Dialogs rarely have menus, but they work the same way as the main window's.
      auto* bar = new QMenuBar(form.dialog);
      layout->setMenuBar(bar);
      for (const Menu& menu : desc.menus) {
        QMenu* m = bar->addMenu(Q(menu.caption));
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
    }
    layout->addWidget(form.client);
    layout->setSizeConstraint((desc.flags & form::kResizable) ? QLayout::SetDefaultConstraint
                                                              : QLayout::SetFixedSize);
  }
  form.window->setProperty(kFormProperty, Q(desc.name));
  form.window->setWindowTitle(Q(desc.title));
  form.window->setFont(FontFor(0));
  if (desc.backColor >= 0) {
    QPalette p = form.client->palette();
    p.setColor(QPalette::Window, SlotColor(desc.backColor));
    form.client->setPalette(p);
    form.client->setAutoFillBackground(true);
  }
  SetClientSize(form, ToPixelsX(desc.rect.width), ToPixelsY(desc.rect.height));
  if (!(desc.flags & form::kCentred)) {
    form.window->move(ToPixelsX(desc.rect.col), ToPixelsY(desc.rect.row));
    form.moved = true;
  }

  const std::string name = desc.name;
  qtk::FormHooks& hooks = form.dialog ? form.dialog->hooks : form.main->hooks;
  hooks.closeRequested = [this, name] { RequestClose(name); };
  hooks.firstShown = [this, name] { Send(name, 0, Event::Shown); };

  forms_[name] = std::move(owned);
  stack_.push_back(name);

  Send(name, 0, Event::Creating);
  if (handler_ && FindForm(name)) handler_->Design(name);
  if (FindForm(name)) {
    form.designed = true;
    Restack(form);
    RegroupOptions(form);
    ApplyVisibility(form);
    LayoutDocked(form);
    Send(name, 0, Event::Loaded);
  }

  if (!form.closed && form.window) {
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
      if (!form.closed) loop.exec();
    }
  }

  // Gone: nothing of the form answers any more, then its widgets go.
  auto it = forms_.find(name);
  std::unique_ptr<Form> finished;
  if (it != forms_.end() && it->second.get() == &form) {
    finished = std::move(it->second);
    forms_.erase(it);
  }
  stack_.erase(std::remove(stack_.begin(), stack_.end(), name), stack_.end());
  form.dead = true;
  if (QToolTip::isVisible()) QToolTip::hideText();
  delete form.window.data();
}

void QtToolkit::RequestClose(const std::string& name) {
  Form* form = FindForm(name);
  if (!form || form->closed) return;
  int cancel = 0;
  Send(name, 0, Event::Close, 0, &cancel);
  form = FindForm(name);
  if (!form || form->closed || cancel != 0) return;
  form->closed = true;
  qtk::FormHooks& hooks = form->dialog ? form->dialog->hooks : form->main->hooks;
  hooks.allowClose = true;
  if (form->dialog) {
    if (form->dialog->isVisible()) form->dialog->done(QDialog::Rejected);
  } else if (form->main) {
    if (form->main->isVisible()) form->main->close();
  }
}

void QtToolkit::CloseForm(const std::string& form) { RequestClose(form); }

bool QtToolkit::FormExists(const std::string& form) const { return FindForm(form) != nullptr; }

std::string QtToolkit::ActiveForm() const {
  std::string form;
  int id = 0;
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
  if (form.desc.flags & form::kResizable) {
    form.client->setMinimumSize(0, 0);
    form.client->resize(width, height);
    form.window->resize(form.window->sizeHint().expandedTo(QSize(width, height)));
  } else {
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
  QSize size = w->isVisible() ? w->frameGeometry().size() : w->size();
  QRect area;
  QWidget* parent = w->parentWidget() ? w->parentWidget()->window() : nullptr;
  if (parent && parent->isVisible()) {
    area = parent->frameGeometry();
  } else {
    QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (screen) area = screen->availableGeometry();
  }
  if (!area.isValid()) return;
  QPoint topLeft(area.x() + (area.width() - size.width()) / 2,
                 area.y() + (area.height() - size.height()) / 2);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect avail = screen->availableGeometry();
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
    c.widget->setVisible(c.visible && (c.desc.layer == 0 || c.desc.layer == form.shownLayer));
  }
}

// Frames lie behind everything, pictures behind the other controls, the rest in the order
// they were added.
void QtToolkit::Restack(Form& form) {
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
  for (QButtonGroup* g : form.groups) delete g;
  form.groups.clear();
  std::map<std::pair<int, int>, QButtonGroup*> groups;
  for (int id : form.order) {
    Control& c = *form.controls.at(id);
    auto* radio = qobject_cast<QRadioButton*>(c.widget);
    if (!radio) continue;
    const QRect r = ToPixels(c.desc.rect);
    const QPoint centre = r.center();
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
    QButtonGroup*& group = groups[{c.desc.layer, frame}];
    if (!group) {
      group = new QButtonGroup(form.client);
      group->setExclusive(true);
      form.groups.push_back(group);
    }
    group->addButton(radio);
  }
}

// ============================================================================ controls

void QtToolkit::AddControl(const std::string& formName, const ControlSpec& desc) {
  Form* form = FindForm(formName);
  if (!form) return;
  if (form->controls.count(desc.id)) {
    qWarning("Ventaro: form %s already has a control %d", formName.c_str(), desc.id);
    return;
  }
  auto owned = std::make_unique<Control>();
  Control& c = *owned;
  c.desc = desc;
  c.text = desc.caption;
  c.textColor = desc.kind == Ctl::OwnerButton ? desc.textColor : -1;
  c.backColor = desc.kind == Ctl::OwnerButton ? desc.backColor : -1;
  form->controls[desc.id] = std::move(owned);
  form->order.push_back(desc.id);

  c.widget = CreateWidget(*form, c);
  c.widget->setProperty(kIdProperty, desc.id);
  ApplyFont(c);
  ApplyCaption(c);
  ApplyColors(c);
  PlaceControl(*form, c);
  ConnectSignals(*form, c);
  if (desc.kind == Ctl::Picture && !desc.caption.empty())
    SetPicture(formName, desc.id, desc.caption);

  if (form->designed) {
    Restack(*form);
    if (desc.kind == Ctl::OptionButton || desc.kind == Ctl::Frame) RegroupOptions(*form);
    ApplyVisibility(*form);
  }
  Send(formName, desc.id, Event::Creating);
}

QWidget* QtToolkit::CreateWidget(Form& form, Control& c) {
  QWidget* parent = form.client;
  const unsigned st = c.desc.style;
  Qt::Alignment horizontal = (st & style::kCentered)       ? Qt::AlignHCenter
                             : (st & style::kRightAligned) ? Qt::AlignRight
                                                           : Qt::AlignLeft;
  switch (c.desc.kind) {
    case Ctl::Label: {
      QLabel* label = (st & style::kLinkLabel) ? new qtk::LinkLabel(parent) : new QLabel(parent);
      label->setTextFormat(Qt::PlainText);
      label->setAlignment(horizontal |
                          ((st & style::kMultiLine) ? Qt::AlignTop : Qt::AlignVCenter));
      label->setWordWrap((st & style::kMultiLine) != 0);
      if (st & style::kBorder) label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      return label;
    }
    case Ctl::TextBox: {
      if (st & style::kMultiLine) {
        auto* edit = new QPlainTextEdit(parent);
        edit->setTabChangesFocus(true);
        edit->setReadOnly((st & style::kReadOnly) != 0);
        edit->setVerticalScrollBarPolicy((st & style::kVScroll) ? Qt::ScrollBarAlwaysOn
                                                                : Qt::ScrollBarAsNeeded);
        edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        return edit;
      }
      auto* edit = new QLineEdit(parent);
      edit->setReadOnly((st & style::kReadOnly) != 0);
      edit->setAlignment(horizontal | Qt::AlignVCenter);
      if (st & style::kUpperCase) edit->setValidator(new UpperCaseValidator(edit));
      return edit;
    }
    case Ctl::Button: {
      auto* button = new QPushButton(parent);
      button->setAutoDefault(false);
      button->setDefault(false);
      return button;
    }
    case Ctl::OwnerButton: {
      auto* button = new qtk::OwnerButton(parent);
      button->setAutoDefault(false);
      button->setDefault(false);
      button->SetLook(c.desc.look);
      return button;
    }
    case Ctl::CheckBox: return new QCheckBox(parent);
    case Ctl::OptionButton: {
      auto* radio = new QRadioButton(parent);
      radio->setAutoExclusive(false);  // grouped by frame and layer instead
      return radio;
    }
    case Ctl::DropDown: {
      auto* combo = new QComboBox(parent);
      combo->setEditable(false);
      return combo;
    }
    case Ctl::ListBox: {
      QListWidget* list;
      if (st & style::kDragReorder) {
        list = new qtk::ReorderList(parent);
        list->setDragDropMode(QAbstractItemView::InternalMove);
        list->setDefaultDropAction(Qt::MoveAction);
        list->setDragEnabled(true);
      } else {
        list = new QListWidget(parent);
      }
      list->setSelectionMode((st & style::kMultiSelect) ? QAbstractItemView::ExtendedSelection
                                                        : QAbstractItemView::SingleSelection);
      list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
      list->setUniformItemSizes(true);
      return list;
    }
    case Ctl::ReportList: {
      auto* view = new QTableView(parent);
      c.model = new qtk::ReportModel(view);
      view->setModel(c.model);
      view->setSelectionBehavior(QAbstractItemView::SelectRows);
      view->setSelectionMode((st & style::kMultiSelect) ? QAbstractItemView::ExtendedSelection
                                                        : QAbstractItemView::SingleSelection);
      view->setEditTriggers(QAbstractItemView::NoEditTriggers);
      view->setShowGrid((st & style::kGridLines) != 0);
      view->setWordWrap(false);
      view->setTabKeyNavigation(false);
      view->setCornerButtonEnabled(false);
      view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
      view->verticalHeader()->hide();
      view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
      QHeaderView* header = view->horizontalHeader();
      header->setSectionsClickable(true);
      header->setHighlightSections(false);
      header->setStretchLastSection(false);
      header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      header->setSectionResizeMode(QHeaderView::Interactive);
      if (st & style::kNoHeader) header->hide();
      Form* formPtr = &form;
      Control* control = &c;
      c.model->SetColorQuery(
          [this, formPtr, control](int row, int column, QColor& text, QColor& back) {
            AskCellColors(formPtr, control, row, column, text, back);
          });
      return view;
    }
    case Ctl::DatePicker: {
      auto* date = new QDateEdit(QDate::currentDate(), parent);
      date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
      date->setCalendarPopup(true);
      date->setMinimumDate(QDate(1601, 1, 1));
      date->setMaximumDate(QDate(9999, 12, 31));
      return date;
    }
    case Ctl::RichText: {
      auto* browser = new QTextBrowser(parent);
      browser->setOpenLinks(false);
      browser->setReadOnly(true);
      return browser;
    }
    case Ctl::Picture: {
      auto* picture = new QLabel(parent);
      picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      picture->setScaledContents((st & style::kStretch) != 0);
      if (st & style::kBorder) picture->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      return picture;
    }
    case Ctl::Frame: {
      auto* frame = new QGroupBox(parent);
      frame->setFocusPolicy(Qt::NoFocus);
      // The caption sits on the top edge, so the frame's rectangle is where the form put it.
      frame->setStyleSheet(QStringLiteral(
          "QGroupBox { border: 1px solid palette(mid); border-radius: 2px;"
          " margin-top: 0.5em; padding-top: 0.5em; }"
          "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
          " left: 6px; padding: 0 2px; background-color: palette(window); }"));
      return frame;
    }
    case Ctl::ProgressBar: {
      auto* bar = new QProgressBar(parent);
      bar->setRange(0, 100);
      bar->setValue(0);
      bar->setTextVisible(false);
      return bar;
    }
    case Ctl::Toolbar: {
      auto* bar = new QToolBar(parent);
      bar->setMovable(false);
      bar->setFloatable(false);
      bar->setIconSize(QSize(24, 24));
      bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
      return bar;
    }
    case Ctl::StatusBar: return new qtk::StatusBarWidget(parent);
  }
  return new QWidget(parent);
}

void QtToolkit::ConnectSignals(Form& form, Control& c) {
  Form* f = &form;
  Control* ctl = &c;
  const std::string name = form.desc.name;
  const int id = c.desc.id;
  auto click = [this, f, name, id](int value) {
    if (!f->dead) Send(name, id, Event::Click, value);
  };
  QWidget* w = c.widget;
  switch (c.desc.kind) {
    case Ctl::Label:
      if (auto* link = qobject_cast<qtk::LinkLabel*>(w))
        connect(link, &qtk::LinkLabel::clicked, this, [click] { click(0); });
      break;
    case Ctl::TextBox:
      if (auto* line = qobject_cast<QLineEdit*>(w))
        connect(line, &QLineEdit::textChanged, this, [this, f, ctl] { SendChange(f, ctl, 0); });
      else if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        connect(plain, &QPlainTextEdit::textChanged, this,
                [this, f, ctl] { SendChange(f, ctl, 0); });
      break;
    case Ctl::Button:
    case Ctl::OwnerButton:
      connect(static_cast<QAbstractButton*>(w), &QAbstractButton::clicked, this,
              [click] { click(0); });
      break;
    case Ctl::CheckBox:
    case Ctl::OptionButton:
      connect(static_cast<QAbstractButton*>(w), &QAbstractButton::clicked, this,
              [click](bool checked) { click(checked ? 1 : 0); });
      break;
    case Ctl::DropDown:
      connect(static_cast<QComboBox*>(w), &QComboBox::currentIndexChanged, this,
              [this, f, ctl](int index) {
                if (programmatic_ == 0) SendChange(f, ctl, index);
              });
      break;
    case Ctl::ListBox: {
      auto* list = static_cast<QListWidget*>(w);
      connect(list, &QListWidget::itemSelectionChanged, this, [this, f, ctl] {
        if (programmatic_ == 0) SendSelection(f, ctl);
      });
      connect(list, &QListWidget::itemDoubleClicked, this,
              [this, f, name, id, list](QListWidgetItem* item) {
                if (!f->dead) Send(name, id, Event::DoubleClick, list->row(item));
              });
      if (auto* reorder = qobject_cast<qtk::ReorderList*>(w))
        connect(reorder, &qtk::ReorderList::reordered, this,
                [this, f, ctl] { SendSelection(f, ctl); });
      break;
    }
    case Ctl::ReportList: {
      auto* view = static_cast<QTableView*>(w);
      connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this, f, ctl] {
        if (programmatic_ == 0) SendSelection(f, ctl);
      });
      connect(view->horizontalHeader(), &QHeaderView::sectionClicked, this,
              [this, f, name, id](int column) {
                if (!f->dead) Send(name, id, Event::Change, column);
              });
      connect(view, &QAbstractItemView::clicked, this, [this, f, ctl, click](const QModelIndex& i) {
        if (f->dead) return;
        ctl->clickedColumn = i.column();
        click(i.row());
      });
      connect(view, &QAbstractItemView::doubleClicked, this,
              [this, f, name, id, ctl](const QModelIndex& i) {
                if (f->dead) return;
                ctl->clickedColumn = i.column();
                Send(name, id, Event::DoubleClick, i.row());
              });
      break;
    }
    case Ctl::DatePicker:
      connect(static_cast<QDateEdit*>(w), &QDateEdit::dateChanged, this, [this, f, ctl] {
        if (programmatic_ == 0) SendChange(f, ctl, 0);
      });
      break;
    default: break;
  }
}

void QtToolkit::SendChange(Form* form, Control* c, int value) {
  if (form->dead || c->changeDepth > 0) return;
  ++c->changeDepth;
  Send(form->desc.name, c->desc.id, Event::Change, value);
  --c->changeDepth;
}

void QtToolkit::SendSelection(Form* form, Control* c) {
  if (form->dead) return;
  int value = -1;
  if (auto* view = qobject_cast<QTableView*>(c->widget)) {
    QModelIndex current = view->selectionModel()->currentIndex();
    if (current.isValid() && view->selectionModel()->isRowSelected(current.row(), QModelIndex()))
      value = current.row();
    else {
      auto spans = SelectedIntervals(view->selectionModel());
      value = spans.empty() ? -1 : spans.front().first;
    }
  } else if (auto* list = qobject_cast<QListWidget*>(c->widget)) {
    value = list->currentRow();
    if (value >= 0 && !list->item(value)->isSelected()) {
      value = -1;
      for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected()) {
          value = i;
          break;
        }
    }
  }
  Send(form->desc.name, c->desc.id, Event::SelectionChanged, value);
}

void QtToolkit::AskCellColors(Form* form, Control* c, int row, int column, QColor& text,
                              QColor& back) {
  if (form->dead || !handler_) return;
  const DrawTarget saved = currentDraw_;
  const int savedText = drawText_, savedBack = drawBack_;
  currentDraw_ = DrawTarget{form->desc.name, c->desc.id, row, column};
  drawText_ = drawBack_ = -1;
  int value = row, cancel = 0;
  handler_->Events(form->desc.name, c->desc.id, Event::DrawRow, value, cancel);
  if (drawText_ >= 0) text = SlotColor(drawText_);
  if (drawBack_ >= 0) back = SlotColor(drawBack_);
  currentDraw_ = saved;
  drawText_ = savedText;
  drawBack_ = savedBack;
}

DrawTarget QtToolkit::CurrentDraw() const { return currentDraw_; }

void QtToolkit::SetDrawColors(int textColor, int backColor) {
  drawText_ = textColor;
  drawBack_ = backColor;
}

void QtToolkit::PlaceControl(Form& form, Control& c) {
  if (!c.widget) return;
  if (c.Docked()) {
    LayoutDocked(form);
    return;
  }
  QRect r = ToPixels(c.desc.rect);
  if (c.desc.kind == Ctl::DropDown) r.setHeight(c.widget->sizeHint().height());
  c.widget->setGeometry(r);
}

void QtToolkit::LayoutDocked(Form& form) {
  const int width = form.client->width();
  const int height = form.client->height();
  for (int id : form.order) {
    Control& c = *form.controls.at(id);
    if (!c.widget || !c.Docked()) continue;
    const int h = c.widget->sizeHint().height();
    if (c.desc.kind == Ctl::Toolbar)
      c.widget->setGeometry(0, ToPixelsY(c.desc.rect.row), width, h);
    else
      c.widget->setGeometry(0, height - h, width, h);
  }
}

bool QtToolkit::HasControl(const std::string& form, int id) const {
  return Find(form, id) != nullptr;
}

void QtToolkit::MoveControl(const std::string& formName, int id, const CellRect& rect) {
  Form* form = FindForm(formName);
  Control* c = Find(formName, id);
  if (!form || !c || !c->widget) return;
  c->desc.rect = rect;
  PlaceControl(*form, *c);
  if (c->desc.kind != Ctl::Frame && c->desc.kind != Ctl::Picture) c->widget->raise();
  if (c->desc.kind == Ctl::OptionButton || c->desc.kind == Ctl::Frame) RegroupOptions(*form);
}

CellRect QtToolkit::ControlRect(const std::string& form, int id) const {
  Control* c = Find(form, id);
  if (!c) return {};
  if (c->widget) return ToCells(c->widget->geometry());
  return c->desc.rect;
}

void QtToolkit::SetControlLayer(const std::string& formName, int id, int layer) {
  Form* form = FindForm(formName);
  Control* c = Find(formName, id);
  if (!form || !c || !c->widget) return;
  c->desc.layer = layer;
  if (c->desc.kind != Ctl::Frame && c->desc.kind != Ctl::Picture) c->widget->raise();
  if (c->desc.kind == Ctl::OptionButton || c->desc.kind == Ctl::Frame) RegroupOptions(*form);
  ApplyVisibility(*form);
}

void QtToolkit::ApplyCaption(Control& c) {
  const QString shown = Q(SymbolFont(c.desc.font) ? qtk::SymbolText(c.text) : c.text);
  QWidget* w = c.widget;
  switch (c.desc.kind) {
    case Ctl::Label: static_cast<QLabel*>(w)->setText(shown); break;
    case Ctl::TextBox:
      if (auto* line = qobject_cast<QLineEdit*>(w)) {
        QString t = Q(c.text);
        if (c.desc.style & style::kUpperCase) t = t.toUpper();
        if (line->text() != t) line->setText(t);
      } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
        if (plain->toPlainText() != Q(c.text)) plain->setPlainText(Q(c.text));
      }
      break;
    case Ctl::Button:
    case Ctl::OwnerButton:
    case Ctl::CheckBox:
    case Ctl::OptionButton: static_cast<QAbstractButton*>(w)->setText(shown); break;
    case Ctl::Frame: static_cast<QGroupBox*>(w)->setTitle(shown); break;
    case Ctl::RichText: {
      auto* browser = static_cast<QTextBrowser*>(w);
      if (StartsWith(c.text, "{\\rtf"))
        browser->setHtml(Q(RtfToHtml(c.text)));
      else
        browser->setPlainText(Q(c.text));
      break;
    }
    case Ctl::DropDown: {
      auto* combo = static_cast<QComboBox*>(w);
      int index = combo->findText(Q(c.text));
      if (index >= 0) {
        ProgramChange guard(programmatic_);
        combo->setCurrentIndex(index);
      }
      break;
    }
    case Ctl::StatusBar:
      if (!c.text.empty()) static_cast<qtk::StatusBarWidget*>(w)->SetPartText(0, Q(c.text));
      break;
    default: break;
  }
}

void QtToolkit::SetText(const std::string& form, int id, const std::string& text) {
  Control* c = Find(form, id);
  if (!c) return;
  if (c->action) {
    c->text = text;
    c->action->setText(Q(text));
    return;
  }
  if (!c->widget) return;
  switch (c->desc.kind) {
    case Ctl::ListBox: {
      auto* list = static_cast<QListWidget*>(c->widget);
      auto found = list->findItems(Q(text), Qt::MatchFixedString);
      if (!found.isEmpty()) {
        ProgramChange guard(programmatic_);
        list->setCurrentItem(found.front());
      }
      return;
    }
    case Ctl::DatePicker: {
      QDate d = QDate::fromString(Q(text), QStringLiteral("yyyy-MM-dd"));
      ProgramChange guard(programmatic_);
      if (d.isValid()) static_cast<QDateEdit*>(c->widget)->setDate(d);
      return;
    }
    case Ctl::Picture: SetPicture(form, id, text); return;
    default: c->text = text; ApplyCaption(*c);
  }
}

std::string QtToolkit::Text(const std::string& form, int id) const {
  Control* c = Find(form, id);
  if (!c) return "";
  if (c->action) return c->text;
  QWidget* w = c->widget;
  switch (c->desc.kind) {
    case Ctl::TextBox:
      if (auto* line = qobject_cast<QLineEdit*>(w)) return S(line->text());
      return S(static_cast<QPlainTextEdit*>(w)->toPlainText());
    case Ctl::DropDown: return S(static_cast<QComboBox*>(w)->currentText());
    case Ctl::ListBox: {
      auto* list = static_cast<QListWidget*>(w);
      return list->currentItem() ? S(list->currentItem()->text()) : "";
    }
    case Ctl::DatePicker:
      return S(static_cast<QDateEdit*>(w)->date().toString(QStringLiteral("yyyy-MM-dd")));
    case Ctl::RichText: return S(static_cast<QTextBrowser*>(w)->toPlainText());
    case Ctl::StatusBar: return S(static_cast<qtk::StatusBarWidget*>(w)->PartText(0));
    case Ctl::Picture: return c->picture;
    default: return c->text;
  }
}

void QtToolkit::SetCheck(const std::string& form, int id, bool checked) {
  Control* c = Find(form, id);
  if (!c) return;
  ProgramChange guard(programmatic_);
  if (c->action) {
    c->action->setCheckable(true);
    c->action->setChecked(checked);
    return;
  }
  auto* button = qobject_cast<QAbstractButton*>(c->widget);
  if (!button) return;
  QButtonGroup* group = button->group();
  if (!checked && group && group->exclusive()) {
    // An exclusive group will not let its checked button go by itself.
    group->setExclusive(false);
    button->setChecked(false);
    group->setExclusive(true);
  } else {
    button->setChecked(checked);
  }
}

bool QtToolkit::Check(const std::string& form, int id) const {
  Control* c = Find(form, id);
  if (!c) return false;
  if (c->action) return c->action->isChecked();
  auto* button = qobject_cast<QAbstractButton*>(c->widget);
  return button && button->isChecked();
}

void QtToolkit::SetEnabled(const std::string& form, int id, bool enabled) {
  Control* c = Find(form, id);
  if (!c) return;
  c->enabled = enabled;
  if (c->action)
    c->action->setEnabled(enabled);
  else if (c->widget)
    c->widget->setEnabled(enabled);
}

bool QtToolkit::Enabled(const std::string& form, int id) const {
  Control* c = Find(form, id);
  return c && c->enabled;
}

void QtToolkit::SetVisible(const std::string& formName, int id, bool visible) {
  Form* form = FindForm(formName);
  Control* c = Find(formName, id);
  if (!form || !c) return;
  c->visible = visible;
  if (c->action) {
    c->action->setVisible(visible);
    return;
  }
  ApplyVisibility(*form);
}

bool QtToolkit::Visible(const std::string& formName, int id) const {
  Form* form = FindForm(formName);
  Control* c = Find(formName, id);
  if (!form || !c) return false;
  return c->visible;
}

void QtToolkit::SetFocus(const std::string& form, int id) {
  Control* c = Find(form, id);
  if (c && c->widget) c->widget->setFocus(Qt::OtherFocusReason);
}

int QtToolkit::Focus(const std::string& formName) const {
  Form* form = FindForm(formName);
  if (!form || !form->window) return 0;
  QWidget* w = QApplication::focusWidget();
  if (!w || w->window() != form->window) w = form->window->focusWidget();
  if (!w) return 0;
  std::string owner;
  int id = 0;
  if (!Owner(w, owner, id) || owner != formName) return 0;
  return id;
}

void QtToolkit::ApplyFont(Control& c) {
  if (c.widget) c.widget->setFont(FontFor(c.desc.font));
  if (c.desc.kind == Ctl::ReportList) {
    auto* view = static_cast<QTableView*>(c.widget);
    QFontMetrics fm(view->font());
    view->verticalHeader()->setDefaultSectionSize(fm.height() + 4);
    view->verticalHeader()->setMinimumSectionSize(fm.height() + 2);
  }
}

void QtToolkit::SetFont(const std::string& formName, int id, int fontSlot) {
  Form* form = FindForm(formName);
  Control* c = Find(formName, id);
  if (!form || !c) return;
  c->desc.font = fontSlot;
  if (c->action) {
    c->action->setFont(FontFor(fontSlot));
    return;
  }
  ApplyFont(*c);
  ApplyCaption(*c);
  if (c->Docked()) LayoutDocked(*form);
}

void QtToolkit::ApplyColors(Control& c) {
  QWidget* w = c.widget;
  if (!w) return;
  const QColor text = SlotColor(c.textColor);
  const QColor back = SlotColor(c.backColor);
  if (auto* owner = qobject_cast<qtk::OwnerButton*>(w)) {
    owner->SetColors(text, back);
    return;
  }
  QPalette p = QApplication::palette(w);
  QPalette::ColorRole textRole = QPalette::WindowText, backRole = QPalette::Window;
  bool fill = false;
  switch (c.desc.kind) {
    case Ctl::TextBox:
    case Ctl::ListBox:
    case Ctl::ReportList:
    case Ctl::DropDown:
    case Ctl::DatePicker:
    case Ctl::RichText:
      textRole = QPalette::Text;
      backRole = QPalette::Base;
      break;
    case Ctl::Button:
      textRole = QPalette::ButtonText;
      backRole = QPalette::Button;
      break;
    default: fill = back.isValid(); break;
  }
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    if (text.isValid()) p.setColor(group, textRole, text);
    if (back.isValid()) p.setColor(group, backRole, back);
  }
  if (back.isValid() && backRole == QPalette::Base) p.setColor(QPalette::Disabled, backRole, back);
  w->setPalette(p);
  w->setAutoFillBackground(fill);
  if (auto* status = qobject_cast<qtk::StatusBarWidget*>(w)) {
    for (QObject* child : status->children())
      if (auto* label = qobject_cast<QLabel*>(child)) label->setPalette(p);
  }
}

void QtToolkit::SetColors(const std::string& form, int id, int textColor, int backColor) {
  Control* c = Find(form, id);
  if (!c) return;
  c->textColor = textColor;
  c->backColor = backColor;
  ApplyColors(*c);
}

void QtToolkit::SetTooltip(const std::string& form, int id, const std::string& text) {
  Control* c = Find(form, id);
  if (!c) return;
  c->tooltip = text;
  if (inTooltip_ && form == tooltipForm_ &&
      (id == tooltipId_ || (tooltipToolbar_ && id == tooltipToolbar_)))
    tooltipAnswer_ = text;
}

void QtToolkit::AddAccelerator(const std::string& formName, const std::string& definition) {
  Form* form = FindForm(formName);
  if (!form) return;
  std::optional<qtk::Accelerator> acc = qtk::ParseAccelerator(definition);
  if (!acc) {
    qWarning("Ventaro: accelerator \"%s\" not understood", definition.c_str());
    return;
  }
  QShortcut*& shortcut = form->shortcuts[acc->keys];
  delete shortcut;
  shortcut = new QShortcut(QKeySequence(Q(acc->keys)), form->window);
  shortcut->setContext(Qt::WindowShortcut);
  shortcut->setAutoRepeat(false);
  Form* f = form;
  const int id = acc->id;
  connect(shortcut, &QShortcut::activated, this, [this, f, formName, id] {
    if (!f->dead) Send(formName, id, Event::Click);
  });
}

// ============================================================================ dates

void QtToolkit::SetDate(const std::string& form, int id, int month, int day, int year) {
  Control* c = Find(form, id);
  auto* date = c ? qobject_cast<QDateEdit*>(c->widget) : nullptr;
  QDate d(year, month, day);
  ProgramChange guard(programmatic_);
  if (date && d.isValid()) date->setDate(d);
}

void QtToolkit::GetDate(const std::string& form, int id, int& month, int& day, int& year) const {
  month = day = year = 0;
  Control* c = Find(form, id);
  auto* date = c ? qobject_cast<QDateEdit*>(c->widget) : nullptr;
  if (!date) return;
  QDate d = date->date();
  month = d.month();
  day = d.day();
  year = d.year();
}

// ============================================================================ lists

namespace {

QTableView* TableOf(QWidget* w) { return qobject_cast<QTableView*>(w); }
QListWidget* ListOf(QWidget* w) { return qobject_cast<QListWidget*>(w); }
QComboBox* ComboOf(QWidget* w) { return qobject_cast<QComboBox*>(w); }

constexpr int kValueRole = Qt::UserRole + 1;

}  // namespace

void QtToolkit::SetColumns(const std::string& form, int id, const std::vector<Column>& cols) {
  Control* c = Find(form, id);
  if (!c || !c->model) return;
  QStringList captions;
  for (const Column& col : cols) captions << Q(col.caption);
  c->model->SetColumns(captions);
  auto* view = TableOf(c->widget);
  for (size_t i = 0; i < cols.size(); ++i)
    view->setColumnWidth(static_cast<int>(i), ToPixelsX(cols[i].width));
}

std::string QtToolkit::ColumnCaption(const std::string& form, int id, int column) const {
  Control* c = Find(form, id);
  return c && c->model ? S(c->model->Caption(column)) : "";
}

void QtToolkit::ClearRows(const std::string& form, int id) {
  Control* c = Find(form, id);
  if (!c) return;
  ProgramChange guard(programmatic_);
  if (c->model)
    c->model->Clear();
  else if (auto* list = ListOf(c->widget))
    list->clear();
  else if (auto* combo = ComboOf(c->widget))
    combo->clear();
}

int QtToolkit::AddRow(const std::string& form, int id, const std::string& text, int32_t value) {
  Control* c = Find(form, id);
  if (!c) return -1;
  ProgramChange guard(programmatic_);
  if (c->model) return c->model->Append(Q(text), value);
  if (auto* list = ListOf(c->widget)) {
    auto* item = new QListWidgetItem(Q(text));
    item->setData(kValueRole, value);
    list->addItem(item);
    return list->count() - 1;
  }
  if (auto* combo = ComboOf(c->widget)) {
    combo->addItem(Q(text), value);
    return combo->count() - 1;
  }
  return -1;
}

void QtToolkit::InsertRow(const std::string& form, int id, int row, const std::string& text,
                          int32_t value) {
  Control* c = Find(form, id);
  if (!c) return;
  ProgramChange guard(programmatic_);
  if (c->model) {
    c->model->Insert(row, Q(text), value);
  } else if (auto* list = ListOf(c->widget)) {
    auto* item = new QListWidgetItem(Q(text));
    item->setData(kValueRole, value);
    list->insertItem(std::clamp(row, 0, list->count()), item);
  } else if (auto* combo = ComboOf(c->widget)) {
    combo->insertItem(std::clamp(row, 0, combo->count()), Q(text), value);
  }
}

void QtToolkit::RemoveRow(const std::string& form, int id, int row) {
  Control* c = Find(form, id);
  if (!c) return;
  ProgramChange guard(programmatic_);
  if (c->model) {
    c->model->Remove(row);
  } else if (auto* list = ListOf(c->widget)) {
    if (row >= 0 && row < list->count()) delete list->takeItem(row);
  } else if (auto* combo = ComboOf(c->widget)) {
    if (row >= 0 && row < combo->count()) combo->removeItem(row);
  }
}

int QtToolkit::RowCount(const std::string& form, int id) const {
  Control* c = Find(form, id);
  if (!c) return 0;
  if (c->model) return c->model->Rows();
  if (auto* list = ListOf(c->widget)) return list->count();
  if (auto* combo = ComboOf(c->widget)) return combo->count();
  return 0;
}

void QtToolkit::SetCell(const std::string& form, int id, int row, int column,
                        const std::string& text) {
  Control* c = Find(form, id);
  if (!c) return;
  if (c->model) {
    c->model->SetCell(row, column, Q(text));
  } else if (column == 0) {
    if (auto* list = ListOf(c->widget)) {
      if (auto* item = list->item(row)) item->setText(Q(text));
    } else if (auto* combo = ComboOf(c->widget)) {
      if (row >= 0 && row < combo->count()) combo->setItemText(row, Q(text));
    }
  }
}

std::string QtToolkit::Cell(const std::string& form, int id, int row, int column) const {
  Control* c = Find(form, id);
  if (!c) return "";
  if (c->model) return S(c->model->Cell(row, column));
  if (column != 0) return "";
  if (auto* list = ListOf(c->widget)) {
    auto* item = list->item(row);
    return item ? S(item->text()) : "";
  }
  if (auto* combo = ComboOf(c->widget))
    return row >= 0 && row < combo->count() ? S(combo->itemText(row)) : "";
  return "";
}

void QtToolkit::SetRowValue(const std::string& form, int id, int row, int32_t value) {
  Control* c = Find(form, id);
  if (!c) return;
  if (c->model) {
    c->model->SetValue(row, value);
  } else if (auto* list = ListOf(c->widget)) {
    if (auto* item = list->item(row)) item->setData(kValueRole, value);
  } else if (auto* combo = ComboOf(c->widget)) {
    if (row >= 0 && row < combo->count()) combo->setItemData(row, value);
  }
}

int32_t QtToolkit::RowValue(const std::string& form, int id, int row) const {
  Control* c = Find(form, id);
  if (!c) return 0;
  if (c->model) return c->model->Value(row);
  if (auto* list = ListOf(c->widget)) {
    auto* item = list->item(row);
    return item ? item->data(kValueRole).toInt() : 0;
  }
  if (auto* combo = ComboOf(c->widget))
    return row >= 0 && row < combo->count() ? combo->itemData(row).toInt() : 0;
  return 0;
}

int QtToolkit::SelectedCount(const std::string& form, int id) const {
  Control* c = Find(form, id);
  if (!c) return 0;
  if (c->model) {
    c->model->Sync();
    int n = 0;
    for (const auto& [top, bottom] : SelectedIntervals(TableOf(c->widget)->selectionModel()))
      n += bottom - top + 1;
    return n;
  }
  if (auto* list = ListOf(c->widget)) return static_cast<int>(list->selectedItems().size());
  if (auto* combo = ComboOf(c->widget)) return combo->currentIndex() >= 0 ? 1 : 0;
  return 0;
}

int QtToolkit::NextSelected(const std::string& form, int id, int after) const {
  Control* c = Find(form, id);
  if (!c) return -1;
  if (c->model) {
    c->model->Sync();
    for (const auto& [top, bottom] : SelectedIntervals(TableOf(c->widget)->selectionModel())) {
      if (bottom <= after) continue;
      return std::max(top, after + 1);
    }
    return -1;
  }
  if (auto* list = ListOf(c->widget)) {
    for (int i = std::max(0, after + 1); i < list->count(); ++i)
      if (list->item(i)->isSelected()) return i;
    return -1;
  }
  if (auto* combo = ComboOf(c->widget))
    return combo->currentIndex() > after ? combo->currentIndex() : -1;
  return -1;
}

void QtToolkit::SelectRow(const std::string& form, int id, int row, bool selected) {
  Control* c = Find(form, id);
  if (!c) return;
  ProgramChange guard(programmatic_);
  if (c->model) {
    c->model->Sync();
    auto* view = TableOf(c->widget);
    QModelIndex index = c->model->index(row, 0);
    if (!index.isValid()) return;
    const bool single = view->selectionMode() == QAbstractItemView::SingleSelection;
    QItemSelectionModel::SelectionFlags flags =
        selected ? (single ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select)
                 : QItemSelectionModel::Deselect;
    view->selectionModel()->select(index, flags | QItemSelectionModel::Rows);
    if (selected && (single || !view->selectionModel()->currentIndex().isValid()))
      view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
  } else if (auto* list = ListOf(c->widget)) {
    auto* item = list->item(row);
    if (!item) return;
    if (selected && list->selectionMode() == QAbstractItemView::SingleSelection)
      list->setCurrentItem(item);
    else
      item->setSelected(selected);
  } else if (auto* combo = ComboOf(c->widget)) {
    if (selected)
      combo->setCurrentIndex(row);
    else if (combo->currentIndex() == row)
      combo->setCurrentIndex(-1);
  }
}

void QtToolkit::SelectAll(const std::string& form, int id, bool selected) {
  Control* c = Find(form, id);
  if (!c) return;
  ProgramChange guard(programmatic_);
  if (c->model) {
    c->model->Sync();
    auto* view = TableOf(c->widget);
    if (!selected) {
      view->selectionModel()->clearSelection();
    } else if (view->selectionMode() != QAbstractItemView::SingleSelection &&
               c->model->Rows() > 0) {
      QItemSelection all(
          c->model->index(0, 0),
          c->model->index(c->model->Rows() - 1, std::max(0, c->model->ColumnCount() - 1)));
      view->selectionModel()->select(all, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
  } else if (auto* list = ListOf(c->widget)) {
    if (!selected)
      list->clearSelection();
    else if (list->selectionMode() != QAbstractItemView::SingleSelection)
      list->selectAll();
  } else if (auto* combo = ComboOf(c->widget)) {
    if (!selected) combo->setCurrentIndex(-1);
  }
}

int QtToolkit::CurrentRow(const std::string& form, int id) const {
  Control* c = Find(form, id);
  if (!c) return -1;
  if (auto* combo = ComboOf(c->widget)) return combo->currentIndex();
  if (c->model) {
    c->model->Sync();
    auto* view = TableOf(c->widget);
    if (view->selectionMode() == QAbstractItemView::SingleSelection) {
      auto spans = SelectedIntervals(view->selectionModel());
      return spans.empty() ? -1 : spans.front().first;
    }
    QModelIndex current = view->selectionModel()->currentIndex();
    return current.isValid() ? current.row() : -1;
  }
  if (auto* list = ListOf(c->widget)) {
    if (list->selectionMode() == QAbstractItemView::SingleSelection) {
      for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected()) return i;
      return -1;
    }
    return list->currentRow();
  }
  return -1;
}

void QtToolkit::SetCurrentRow(const std::string& form, int id, int row) {
  Control* c = Find(form, id);
  if (!c) return;
  ProgramChange guard(programmatic_);
  if (auto* combo = ComboOf(c->widget)) {
    combo->setCurrentIndex(row >= 0 && row < combo->count() ? row : -1);
  } else if (c->model) {
    c->model->Sync();
    auto* view = TableOf(c->widget);
    QModelIndex index = c->model->index(row, 0);
    if (!index.isValid()) {
      view->selectionModel()->clear();
      return;
    }
    view->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->scrollTo(index);
  } else if (auto* list = ListOf(c->widget)) {
    if (row < 0 || row >= list->count()) {
      list->clearSelection();
      list->setCurrentRow(-1);
    } else {
      list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
      list->scrollToItem(list->item(row));
    }
  }
}

void QtToolkit::SortRows(const std::string& form, int id, int column, bool descending) {
  Control* c = Find(form, id);
  if (!c) return;
  ProgramChange guard(programmatic_);
  if (c->model) {
    c->model->Sort(column, descending);
    return;
  }
  if (column != 0) return;
  auto sortItems = [descending](std::vector<std::pair<QString, QVariant>>& items) {
    std::stable_sort(items.begin(), items.end(), [descending](const auto& a, const auto& b) {
      int r = QString::compare(a.first.toCaseFolded(), b.first.toCaseFolded());
      return descending ? r > 0 : r < 0;
    });
  };
  if (auto* list = ListOf(c->widget)) {
    std::vector<std::pair<QString, QVariant>> items;
    for (int i = 0; i < list->count(); ++i)
      items.emplace_back(list->item(i)->text(), list->item(i)->data(kValueRole));
    sortItems(items);
    for (int i = 0; i < list->count(); ++i) {
      list->item(i)->setText(items[static_cast<size_t>(i)].first);
      list->item(i)->setData(kValueRole, items[static_cast<size_t>(i)].second);
    }
  } else if (auto* combo = ComboOf(c->widget)) {
    std::vector<std::pair<QString, QVariant>> items;
    for (int i = 0; i < combo->count(); ++i)
      items.emplace_back(combo->itemText(i), combo->itemData(i));
    sortItems(items);
    for (int i = 0; i < combo->count(); ++i) {
      combo->setItemText(i, items[static_cast<size_t>(i)].first);
      combo->setItemData(i, items[static_cast<size_t>(i)].second);
    }
  }
}

void QtToolkit::SetRedraw(const std::string& form, int id, bool redraw) {
  Control* c = Find(form, id);
  if (!c || !c->widget) return;
  ProgramChange guard(programmatic_);
  if (c->model) {
    if (redraw)
      c->model->Resume();
    else
      c->model->Suspend();
  }
  c->widget->setUpdatesEnabled(redraw);
  if (redraw) c->widget->update();
}

CellRect QtToolkit::CellBounds(const std::string& formName, int id, int row, int column) const {
  Form* form = FindForm(formName);
  Control* c = Find(formName, id);
  if (!form || !c || !c->model) return {};
  c->model->Sync();
  auto* view = TableOf(c->widget);
  QModelIndex index = c->model->index(row, column);
  if (!index.isValid()) return {};
  QRect r = view->visualRect(index);
  QPoint topLeft = view->viewport()->mapTo(form->client, r.topLeft());
  return ToCells(QRect(topLeft, r.size()));
}

int QtToolkit::ClickedColumn(const std::string& form, int id) const {
  Control* c = Find(form, id);
  return c ? c->clickedColumn : -1;
}

int QtToolkit::PressedRow(const std::string& form, int id) const {
  Control* c = Find(form, id);
  return c ? c->pressedRow : -1;
}

// ============================================================================ progress

void QtToolkit::SetRange(const std::string& form, int id, int minimum, int maximum) {
  Control* c = Find(form, id);
  if (auto* bar = c ? qobject_cast<QProgressBar*>(c->widget) : nullptr)
    bar->setRange(minimum, std::max(minimum, maximum));
}

void QtToolkit::SetPosition(const std::string& form, int id, int position) {
  Control* c = Find(form, id);
  if (auto* bar = c ? qobject_cast<QProgressBar*>(c->widget) : nullptr)
    bar->setValue(std::clamp(position, bar->minimum(), bar->maximum()));
}

int QtToolkit::Position(const std::string& form, int id) const {
  Control* c = Find(form, id);
  auto* bar = c ? qobject_cast<QProgressBar*>(c->widget) : nullptr;
  return bar ? bar->value() : 0;
}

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

// ============================================================================ pictures

bool QtToolkit::SetPicture(const std::string& form, int id, const std::string& path) {
  Control* c = Find(form, id);
  auto* label = c ? qobject_cast<QLabel*>(c->widget) : nullptr;
  if (!label) return false;
  QPixmap pixmap(Q(ResolvePicture(path)));
  c->picture = path;
  if (pixmap.isNull()) {
    label->clear();
    return false;
  }
  label->setPixmap(pixmap);
  return true;
}

void QtToolkit::PictureSize(const std::string& path, int& width, int& height) const {
  QImageReader reader(Q(ResolvePicture(path)));
  QSize size = reader.size();
  if (!size.isValid()) {
    QImage image = reader.read();
    size = image.isNull() ? QSize(0, 0) : image.size();
  }
  width = size.width();
  height = size.height();
}

bool QtToolkit::LoadRichText(const std::string& form, int id, const std::string& path) {
  Control* c = Find(form, id);
  auto* browser = c ? qobject_cast<QTextBrowser*>(c->widget) : nullptr;
  if (!browser) return false;
  QFile file(Q(path));
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = file.readAll();
  browser->setHtml(
      Q(RtfToHtml(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())))));
  return true;
}

// ============================================================================ menus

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
  }
  QAction* chosen = menu.exec(QCursor::pos());
  return chosen ? chosen->data().toInt() : 0;
}

// ============================================================================ dialogs

std::string QtToolkit::RunFileDialog(const FileDialogSpec& desc, bool save) {
  QFileDialog dialog(Window(desc.parent), Q(desc.title), Q(desc.folder));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  // The program asks its own question before it overwrites a file.
  if (save) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  const std::string filter = qtk::QtFileFilter(desc.filter);
  if (!filter.empty()) dialog.setNameFilter(Q(filter));
  std::string ext = desc.defaultExt;
  while (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
  if (!ext.empty()) dialog.setDefaultSuffix(Q(ext));
  if (!desc.file.empty()) dialog.selectFile(Q(desc.file));
  if (dialog.exec() != QDialog::Accepted) return "";
  const QStringList files = dialog.selectedFiles();
  return files.isEmpty() ? "" : S(QDir::fromNativeSeparators(files.front()));
}

std::string QtToolkit::OpenFileDialog(const FileDialogSpec& desc) {
  return RunFileDialog(desc, false);
}

std::string QtToolkit::SaveFileDialog(const FileDialogSpec& desc) {
  return RunFileDialog(desc, true);
}

void QtToolkit::MessageBox(const std::string& parent, const std::string& text,
                           const std::string& title) {
  QMessageBox box(QMessageBox::NoIcon, Q(title), Q(text), QMessageBox::Ok, Window(parent));
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

// ============================================================================ measuring

double QtToolkit::TextWidth(int fontSlot, const std::string& text) const {
  QFontMetricsF fm(FontFor(fontSlot));
  const std::string shown = SymbolFont(fontSlot) ? qtk::SymbolText(text) : text;
  return fm.horizontalAdvance(Q(shown)) / kCellWidth;
}

double QtToolkit::TextHeight(int fontSlot, const std::string&) const {
  QFontMetricsF fm(FontFor(fontSlot));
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
  QDeadlineTimer deadline(static_cast<qint64>(seconds * 1000));
  while (!deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QThread::msleep(static_cast<unsigned long>(std::min<qint64>(10, deadline.remainingTime())));
  }
}

void QtToolkit::Beep() { QApplication::beep(); }

// ============================================================================ event routing

bool QtToolkit::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
      if (watched->isWidgetType())
        return HandleKey(static_cast<QWidget*>(watched), static_cast<QKeyEvent*>(event));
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
  if (synthesizing_) return false;
  QWidget* window = receiver->window();
  std::string formName;
  int id = 0;
  if (!Owner(window, formName, id)) return false;
  // Only the first delivery counts, not the same event passed on to the parents.
  QWidget* target = QApplication::focusWidget();
  if (!target || target->window() != window) target = window->focusWidget();
  if (!target) target = window;
  if (receiver != target) return false;
  const int code = qtk::KeyCodeFromQt(event->key());
  if (code == 0 || code == 16 || code == 17 || code == 18) return false;
  Owner(receiver, formName, id);

  const int value = Send(formName, id, Event::Key, code);
  Form* form = FindForm(formName);
  if (!form || form->closed) return true;  // the key closed the form: it goes no further
  if (value == key::kNone) return true;
  if (value == key::kTab && code != key::kTab) {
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
  if (value != code) {
    const int qtKey = qtk::QtKeyFromKeyCode(value);
    if (qtKey == 0) return true;
    QKeyEvent replaced(QEvent::KeyPress, qtKey, event->modifiers());
    synthesizing_ = true;
    QCoreApplication::sendEvent(receiver, &replaced);
    synthesizing_ = false;
    return true;
  }
  return false;
}

bool QtToolkit::HandleTooltip(QWidget* receiver, QEvent* event) {
  std::string formName;
  int id = 0;
  if (!Owner(receiver, formName, id) || id == 0) return false;
  Control* c = Find(formName, id);
  if (!c) return false;
  inTooltip_ = true;
  tooltipForm_ = formName;
  tooltipId_ = id;
  tooltipToolbar_ = c->toolbarId;
  tooltipAnswer_.reset();
  Send(formName, id, Event::Tooltip);
  inTooltip_ = false;
  c = Find(formName, id);
  if (!c) return true;
  const std::string text = tooltipAnswer_ ? *tooltipAnswer_ : c->tooltip;
  tooltipAnswer_.reset();
  auto* help = static_cast<QHelpEvent*>(event);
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
  if (!c || (c->desc.kind != Ctl::ReportList && c->desc.kind != Ctl::ListBox) || c->action)
    return false;
  // Only presses on the rows, not on the header or the scroll bars.
  auto* view = qobject_cast<QAbstractItemView*>(c->widget);
  if (!view || receiver != view->viewport()) return false;
  // The press is consumed before the view selects anything; the form learns the row under
  // the mouse and decides what the press selects.
  const QModelIndex under = view->indexAt(pos);
  c->pressedRow = under.isValid() ? under.row() : -1;
  Send(formName, id, Event::RawMessage, kRightButtonDown);
  return true;
}

void QtToolkit::OnFocusChanged(QWidget* old, QWidget* now) {
  std::string oldForm, newForm;
  int oldId = 0, newId = 0;
  const bool hadOld = old && Owner(old, oldForm, oldId) && oldId != 0;
  const bool hasNew = now && Owner(now, newForm, newId) && newId != 0;
  if (hadOld && hasNew && oldForm == newForm && oldId == newId) return;
  if (hadOld) Send(oldForm, oldId, Event::LostFocus);
  if (hasNew && FindForm(newForm)) Send(newForm, newId, Event::GotFocus);
}

}  // namespace vt
