/*
 * Implements the Qt widget subclasses the forms are built from. The form windows send every close
 * attempt through FormHooks: until allowClose is set, a close or reject is ignored and
 * closeRequested is queued on the event loop; firstShown is queued once, after the first
 * showEvent. OwnerButton paints itself entirely from its look and colours. StatusBarWidget owns
 * its part labels and reruns Layout whenever parts, texts, size or font change. ListTextDelegate
 * changes only how string data is drawn, and DateBox replaces QDateEdit's section editing with
 * plain typing, checked by validate, fixup and dateTimeFromText.
 */
#include "gui/qt/qt_widgets.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QStyleOptionFocusRect>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

#include "core/day_serial.h"
#include "core/typed_date.h"

namespace vt::qtk {

namespace {

// shownOnce makes later shows, after hiding and reopening, skip the hook. singleShot with the
// window as context runs the hook after the current show has been handled, and drops it if the
// window is destroyed first.
void QueueFirstShown(QWidget* window, FormHooks& hooks) {
  if (hooks.shownOnce) return;
  hooks.shownOnce = true;
  if (hooks.firstShown) QTimer::singleShot(0, window, hooks.firstShown);
}

}  // namespace

// ---- form windows

void FormDialog::reject() {
  // Escape and reject() close the dialog only once the program has agreed. Otherwise the dialog
  // stays open, and the request is queued so its handler runs outside this call.
  if (hooks.allowClose) {
    QDialog::reject();
    return;
  }
  if (hooks.closeRequested) QTimer::singleShot(0, this, hooks.closeRequested);
}

void FormDialog::closeEvent(QCloseEvent* event) {
  if (hooks.allowClose) {
    QDialog::closeEvent(event);
    return;
  }
  // Ignoring the event keeps the window open; only a later close that finds allowClose set goes
  // through.
  event->ignore();
  if (hooks.closeRequested) QTimer::singleShot(0, this, hooks.closeRequested);
}

void FormDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  QueueFirstShown(this, hooks);
}

void FormMainWindow::closeEvent(QCloseEvent* event) {
  if (hooks.allowClose) {
    QMainWindow::closeEvent(event);
    // closed() is emitted only when the base class actually accepted the close.
    if (event->isAccepted()) emit closed();
    return;
  }
  event->ignore();
  if (hooks.closeRequested) QTimer::singleShot(0, this, hooks.closeRequested);
}

void FormMainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  QueueFirstShown(this, hooks);
}

// ---- owner-drawn buttons

void OwnerButton::SetColors(QColor text, QColor back) {
  text_ = text;
  back_ = back;
  update();
}

void OwnerButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Antialiasing is on only for the curved looks, so the one-pixel straight lines of Flat and
  // Raised stay sharp.
  p.setRenderHint(QPainter::Antialiasing,
                  look_ == ButtonLook::Rounded || look_ == ButtonLook::Elliptic);
  // A checked button is drawn sunken like a pressed one. Hovering lightens only a face that is not
  // pressed.
  const bool down = isDown() || isChecked();
  const bool hot = underMouse() && isEnabled();
  QColor face = back_.isValid() ? back_ : palette().color(QPalette::Button);
  if (!isEnabled()) face = face.lighter(104);
  if (hot && !down) face = face.lighter(106);
  QColor ink = text_.isValid() ? text_ : palette().color(QPalette::ButtonText);
  if (!isEnabled()) ink = palette().color(QPalette::Disabled, QPalette::ButtonText);
  // The bevel tones are derived from the face, so a custom back colour gets matching edges.
  const QColor light = face.lighter(150);
  const QColor shade = face.darker(135);
  const QColor dark = face.darker(220);
  // The half-pixel inset puts one-pixel pens on pixel centres, so outlines do not blur across two
  // pixels.
  QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);

  switch (look_) {
    case ButtonLook::Flat: {
      p.fillRect(rect(), down ? face.darker(112) : face);
      p.setPen(shade);
      p.drawRect(r);
      break;
    }
    case ButtonLook::Raised: {
      p.fillRect(rect(), face);
      const int w = width() - 1, h = height() - 1;
      // The outer and inner edge colours swap when the button is pressed, turning the raised bevel
      // into a sunken one. w and h are the last pixel column and row.
      QColor outerTL = down ? dark : light, outerBR = down ? light : dark;
      QColor innerTL = down ? shade : face.lighter(120), innerBR = down ? face : shade;
      p.setPen(outerTL);
      p.drawLine(0, 0, w, 0);
      p.drawLine(0, 0, 0, h);
      p.setPen(outerBR);
      p.drawLine(0, h, w, h);
      p.drawLine(w, 0, w, h);
      p.setPen(innerTL);
      p.drawLine(1, 1, w - 1, 1);
      p.drawLine(1, 1, 1, h - 1);
      p.setPen(innerBR);
      p.drawLine(1, h - 1, w - 1, h - 1);
      p.drawLine(w - 1, 1, w - 1, h - 1);
      break;
    }
    case ButtonLook::Rounded: {
      // The radius is a third of the shorter side: a 75 x 24 button has r of 74 x 23 and a radius
      // of about 7.7. The inner highlight sits 1.5 pixels inside, with a radius one smaller.
      qreal radius = std::min(r.width(), r.height()) / 3.0;
      QPainterPath path;
      path.addRoundedRect(r, radius, radius);
      QLinearGradient g(r.topLeft(), r.bottomLeft());
      g.setColorAt(0, down ? face.darker(115) : face.lighter(125));
      g.setColorAt(1, down ? face.lighter(110) : face.darker(115));
      p.fillPath(path, g);
      p.setPen(QPen(dark, 1));
      p.drawPath(path);
      QPainterPath inner;
      QRectF ir = r.adjusted(1.5, 1.5, -1.5, -1.5);
      inner.addRoundedRect(ir, radius - 1, radius - 1);
      p.setPen(QPen(down ? shade : light, 1));
      p.drawPath(inner);
      break;
    }
    case ButtonLook::Elliptic: {
      // The gradient centre sits above and left of the middle, which gives the face a highlight.
      // The gradient's radius, three quarters of the longer side, reaches past the edge, so the
      // rim shades darker.
      QRadialGradient g(r.center().x() - r.width() / 6, r.center().y() - r.height() / 4,
                        std::max(r.width(), r.height()) * 0.75);
      g.setColorAt(0, down ? face.darker(110) : face.lighter(135));
      g.setColorAt(1, down ? face.lighter(105) : face.darker(120));
      p.setBrush(g);
      p.setPen(QPen(dark, 1));
      p.drawEllipse(r);
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(down ? shade : light, 1));
      p.drawEllipse(r.adjusted(1.5, 1.5, -1.5, -1.5));
      break;
    }
  }

  QRect textRect = rect().adjusted(3, 2, -3, -2);
  // Pressed text moves one pixel right and down to match the sunken face. Flat buttons only darken
  // when pressed.
  if (down && look_ != ButtonLook::Flat) textRect.translate(1, 1);
  p.setPen(ink);
  p.setFont(font());
  p.drawText(textRect, Qt::AlignCenter | Qt::TextShowMnemonic, text());

  if (hasFocus()) {
    QStyleOptionFocusRect option;
    option.initFrom(this);
    // For an ellipse the focus frame is inset by a fifth of each side so it stays inside the
    // curve. The other looks use a fixed 4-pixel inset.
    option.rect = look_ == ButtonLook::Elliptic
                      ? rect().adjusted(width() / 5, height() / 5, -width() / 5, -height() / 5)
                      : rect().adjusted(4, 4, -4, -4);
    option.backgroundColor = face;
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
  }
}

// ---- link labels

LinkLabel::LinkLabel(QWidget* parent) : QLabel(parent) {
  setCursor(Qt::PointingHandCursor);
  QFont f = font();
  f.setUnderline(true);
  setFont(f);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  // Only a release inside the label counts, so dragging off the label before letting go cancels
  // the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    emit clicked();
}

// ---- status bar

StatusBarWidget::StatusBarWidget(QWidget* parent) : QWidget(parent) { SetParts({100}); }

void StatusBarWidget::SetParts(const std::vector<int>& percents) {
  // An empty list becomes one full-width part. Existing labels are reused and only extras are
  // deleted or new ones added. Every text is then re-applied, so surviving parts keep their text
  // and new parts start blank.
  percents_ = percents.empty() ? std::vector<int>{100} : percents;
  while (parts_.size() > percents_.size()) {
    delete parts_.back();
    parts_.pop_back();
  }
  while (parts_.size() < percents_.size()) {
    auto* label = new QLabel(this);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setLineWidth(1);
    label->setTextFormat(Qt::PlainText);
    label->setContentsMargins(2, 0, 2, 0);
    label->show();
    parts_.push_back(label);
  }
  texts_.resize(parts_.size());
  for (size_t i = 0; i < parts_.size(); ++i) SetPartText(static_cast<int>(i), texts_[i]);
  Layout();
}

void StatusBarWidget::SetPartText(int part, const QString& text) {
  if (part < 0 || part >= Parts()) return;
  texts_[static_cast<size_t>(part)] = text;
  QLabel* label = parts_[static_cast<size_t>(part)];
  // A leading tab centres the text and is not shown, but texts_ keeps it, so PartText returns the
  // text as it was set.
  if (text.startsWith('\t')) {
    label->setAlignment(Qt::AlignCenter);
    label->setText(text.mid(1));
  } else {
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setText(text);
  }
  Layout();
}

QString StatusBarWidget::PartText(int part) const {
  if (part < 0 || part >= Parts()) return {};
  return texts_[static_cast<size_t>(part)];
}

QSize StatusBarWidget::sizeHint() const { return {200, fontMetrics().height() + 8}; }

void StatusBarWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Layout();
}

void StatusBarWidget::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) Layout();
}

void StatusBarWidget::Layout() {
  const int total = width();
  const std::size_t n = parts_.size();
  // Each part gets its share of the bar; a part whose text needs more borrows the room the
  // others leave beside their own texts, the one with the most to spare first. A text that still
  // does not fit shows its whole in a tooltip.
  std::vector<int> widths(n);
  std::vector<int> needs(n);
  int x = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // Each part takes its percentage of the width, and the last part takes whatever remains,
    // including rounding leftovers: width 401 with {50, 25, 25} gives 200, 100 and 101. The clamp
    // keeps the total within the bar when the percentages add up to more than 100.
    widths[i] = i + 1 == n ? total - x : total * percents_[i] / 100;
    widths[i] = std::max(0, std::min(widths[i], total - x));
    x += widths[i];
    const QLabel* label = parts_[i];
    // An empty label needs no room, so its whole width can be lent.
    needs[i] = label->text().isEmpty()
                   ? 0
                   : label->fontMetrics().horizontalAdvance(label->text()) +
                         2 * label->frameWidth() + label->contentsMargins().left() +
                         label->contentsMargins().right() + 2 + 4;  // the gap, a little air
  }
  for (std::size_t i = 0; i < n; ++i) {
    // Each step takes min(spare, shortfall) from the other part with the most spare room. A step
    // either covers the shortfall or uses up that part's spare, and the loop stops when no other
    // part has room to give. Earlier parts borrow first. E.g. widths 200, 100, 100 with needs 50,
    // 180, 0: part 1 is short by 80, part 0 has 150 spare, so the widths become 120, 180, 100.
    while (widths[i] < needs[i]) {
      std::size_t giver = n;
      int spare = 0;
      for (std::size_t j = 0; j < n; ++j) {
        if (j != i && widths[j] - needs[j] > spare) {
          spare = widths[j] - needs[j];
          giver = j;
        }
      }
      if (giver == n) break;
      const int moved = std::min(spare, needs[i] - widths[i]);
      widths[giver] -= moved;
      widths[i] += moved;
    }
  }
  x = 0;
  for (std::size_t i = 0; i < n; ++i) {
    QLabel* label = parts_[i];
    // Each label is inset one pixel on both sides and two from the top, leaving a gap between
    // neighbouring frames.
    label->setGeometry(x + 1, 2, std::max(0, widths[i] - 2), std::max(0, height() - 3));
    // The tooltip is cleared when the text fits, so an old one does not stay after a resize.
    label->setToolTip(widths[i] < needs[i] ? label->text() : QString());
    x += widths[i];
  }
}

// ---- the texts of lists as drawn

namespace {

constexpr char16_t kFirstStrongIsolate = 0x2068;
constexpr char16_t kPopDirectionalIsolate = 0x2069;

bool IsControl(char16_t u) { return u < 0x20 || (u >= 0x7F && u < 0xA0); }

}  // namespace

QString ListTextDelegate::displayText(const QVariant& value, const QLocale& locale) const {
  // Values that are not strings keep Qt's own formatting. Only the drawn text changes, never the
  // model data.
  if (value.userType() == QMetaType::QString) return Shown(value.toString());
  return QStyledItemDelegate::displayText(value, locale);
}

QString ListTextDelegate::Shown(const QString& text) {
  // Most texts need nothing: they are handed back as they are.
  bool bidi = false, control = false;
  // The first pass only detects. A text with no right-to-left letters, no direction controls and
  // no control characters is returned unchanged.
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (IsControl(c.unicode())) {
      control = true;
      continue;
    }
    char32_t cp = c.unicode();
    // A valid surrogate pair is combined so that right-to-left letters outside the basic plane are
    // found. A lone surrogate is judged by itself.
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
      cp = QChar::surrogateToUcs4(c, text[++i]);
    switch (QChar::direction(cp)) {
      case QChar::DirR:
      case QChar::DirAL:
      case QChar::DirLRE:
      case QChar::DirLRO:
      case QChar::DirRLE:
      case QChar::DirRLO:
      case QChar::DirPDF:
      case QChar::DirLRI:
      case QChar::DirRLI:
      case QChar::DirFSI:
      case QChar::DirPDI: bidi = true; break;
      default: break;
    }
  }
  if (!bidi && !control) return text;
  QString out;
  out.reserve(text.size() + 2);
  if (bidi) out += QChar(kFirstStrongIsolate);
  // Counting the isolates the text opens lets its unmatched PDIs be dropped and its unclosed
  // isolates be closed before the outer PDI, so the outer isolate ends exactly where the text
  // ends.
  int isolates = 0;  // isolates the text opened and has not closed
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (IsControl(c.unicode())) {
      // CR LF collapses to one blank, so 'a\r\nb' shows as 'a b'. Control characters are replaced
      // even when no isolate is added.
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      out += u' ';
      continue;
    }
    // Checking single code units is enough here, because the isolate controls all lie in the basic
    // plane.
    const QChar::Direction d = c.direction();
    if (d == QChar::DirLRI || d == QChar::DirRLI || d == QChar::DirFSI) {
      ++isolates;
    } else if (d == QChar::DirPDI) {
      if (isolates == 0) continue;  // it would end the isolate around the whole text
      --isolates;
    }
    out += c;
  }
  if (bidi) {
    for (; isolates > 0; --isolates) out += QChar(kPopDirectionalIsolate);
    out += QChar(kPopDirectionalIsolate);
  }
  return out;
}

// ---- list box with drag-to-reorder

void ReorderList::dropEvent(QDropEvent* event) {
  QListWidget::dropEvent(event);
  emit reordered();
}

// ---------------------------------------------------------------- date box

namespace {

// validate returns Invalid above this length, so typing stops there; any shorter text is allowed
// as work in progress.
constexpr int kMaxTypedDate = 40;  // longer text is not taken at all
// The date shown, in the locale's short form, as the example in the refusal message.
constexpr int kExampleYear = 2027, kExampleMonth = 1, kExampleDay = 15;

// Backspace, Delete and printable characters typed with at most Shift or a keypad modifier count
// as typing. Shortcuts, arrows and Enter still go to QDateEdit.
bool IsTypedText(const QKeyEvent* event) {
  if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) return true;
  const QString text = event->text();
  return !text.isEmpty() && text.at(0).isPrint() &&
         (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == 0;
}

}  // namespace

DateBox::DateBox(QWidget* parent) : QDateEdit(QDate::currentDate(), parent) {
  setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  setCalendarPopup(true);
  setMinimumDate(QDate(1601, 1, 1));
  setMaximumDate(QDate(9999, 12, 31));
  // Text that is not the shown form yet goes through fixup(), which reads it or refuses it.
  setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

void DateBox::keyPressEvent(QKeyEvent* event) {
  if (IsTypedText(event)) {
    // Sending the event straight to the line edit edits the text as a whole, bypassing the spin
    // box's section handling.
    QCoreApplication::sendEvent(lineEdit(), event);  // plain text editing
    return;
  }
  QDateEdit::keyPressEvent(event);
}

QValidator::State DateBox::validate(QString& input, int& pos) const {
  (void)pos;
  const QDate shown = QDate::fromString(input, displayFormat());
  // Only the complete display form within the date range is Acceptable. Any other text up to
  // kMaxTypedDate characters is Intermediate, so partial or other forms can stand until editing
  // ends.
  if (shown.isValid() && shown >= minimumDate() && shown <= maximumDate()) {
    return QValidator::Acceptable;
  }
  return input.size() <= kMaxTypedDate ? QValidator::Intermediate : QValidator::Invalid;
}

QDate DateBox::Read(const QString& text) const {
  // The day order of the locale's short format decides how a form such as 01/02/2027 is read. A
  // serial of 0 means the text names no day.
  const DayOrder order = DayOrderOfFormat(locale().dateFormat(QLocale::ShortFormat).toStdString());
  const int serial = ReadTypedDate(text.toStdString(), order);
  if (serial == 0) return {};
  const CalendarDate d = SerialToDay(serial);
  return {d.year, d.month, d.day};
}

void DateBox::fixup(QString& input) const {
  const QDate typed = Read(input);
  if (typed.isValid()) {
    refusal_.clear();
    // Readable text is rewritten in the display form, which validate then accepts.
    input = typed.toString(displayFormat());
    return;
  }
  const QString example = QDate(kExampleYear, kExampleMonth, kExampleDay)
                              .toString(locale().dateFormat(QLocale::ShortFormat));
  refusal_ = QString::fromStdString(
      UnreadableDateMessage(input.trimmed().toStdString(), example.toStdString()));
  // The tooltip appears at the box's lower left. const_cast is needed because fixup is const,
  // while showText takes a non-const widget.
  QToolTip::showText(mapToGlobal(QPoint(0, height())), refusal_, const_cast<DateBox*>(this));
  // The text is reset to the current date, so a refused entry leaves the value unchanged.
  input = date().toString(displayFormat());
}

QDateTime DateBox::dateTimeFromText(const QString& text) const {
  const QDate shown = QDate::fromString(text, displayFormat());
  // The display form is tried first, then the free reading. Text that matches neither keeps the
  // current date; the time is always midnight.
  const QDate d = shown.isValid() ? shown : Read(text);
  return QDateTime(d.isValid() ? d : date(), QTime(0, 0));
}

}  // namespace vt::qtk
