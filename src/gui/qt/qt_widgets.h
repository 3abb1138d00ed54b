#pragma once
// The widgets the Qt toolkit builds forms from where Qt's own do not behave as the forms
// expect: form windows whose close requests go to the program first, owner-drawn buttons,
// link labels, a status bar with parts by percentage, a list box that reports drags and a date
// box that reads what is typed as a whole.
#include <QColor>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>
#include <vector>

#include "gui/toolkit.h"

namespace vt::qtk {

// What a form window asks of the toolkit.
struct FormHooks {
  std::function<void()> closeRequested;  // close box or a dialog's own reject: ask the program
  std::function<void()> firstShown;      // queued after the first show
  bool allowClose = false;               // set once the program has agreed to the close
  bool shownOnce = false;
};

class FormDialog : public QDialog {
  Q_OBJECT

 public:
  explicit FormDialog(QWidget* parent) : QDialog(parent) {}
  FormHooks hooks;

 public slots:
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
};

class FormMainWindow : public QMainWindow {
  Q_OBJECT

 public:
  FormMainWindow() = default;
  FormHooks hooks;

 signals:
  void closed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
};

// A push button painted in one of the owner-drawn looks.
class OwnerButton : public QPushButton {
  Q_OBJECT

 public:
  explicit OwnerButton(QWidget* parent) : QPushButton(parent) {}
  void SetLook(ButtonLook look) {
    look_ = look;
    update();
  }
  // Invalid colours fall back to the palette's button face and button text.
  void SetColors(QColor text, QColor back);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ButtonLook look_ = ButtonLook::Flat;
  QColor text_, back_;
};

// A label shown as a link: pointing-hand cursor, underlined, clicked() on a left click.
class LinkLabel : public QLabel {
  Q_OBJECT

 public:
  explicit LinkLabel(QWidget* parent);

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// A row of sunken parts whose widths are percentages of the bar, where a part whose text needs
// more room takes it from the room the others do not need; a text that starts with a tab is
// centred in its part.
class StatusBarWidget : public QWidget {
  Q_OBJECT

 public:
  explicit StatusBarWidget(QWidget* parent);
  void SetParts(const std::vector<int>& percents);
  void SetPartText(int part, const QString& text);
  QString PartText(int part) const;
  int Parts() const { return static_cast<int>(parts_.size()); }
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void Layout();
  std::vector<int> percents_;
  std::vector<QLabel*> parts_;
  std::vector<QString> texts_;
};

// Draws the texts of a list as outside text must be shown beside other text: each on one line
// (a line break or another control character shows as a blank, CR LF as one), and text that
// holds right-to-left letters or direction controls as an isolate (U+2068 ... U+2069). The
// isolate keeps the text as written, with its own direction, and ends every embedding or
// override it leaves open, so a name can never turn the text after it around; an isolate end
// of its own that would close it early is left out. The list's data stays as the program gave
// it (sorting, finding and the program's reads see the text itself).
class ListTextDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QString displayText(const QVariant& value, const QLocale& locale) const override;
  // The text as a list shows it.
  static QString Shown(const QString& text);
};

// A list box whose items can be dragged to a new place; reordered() follows each drop.
class ReorderList : public QListWidget {
  Q_OBJECT

 public:
  explicit ReorderList(QWidget* parent) : QListWidget(parent) {}

 signals:
  void reordered();

 protected:
  void dropEvent(QDropEvent* event) override;
};

// A date box that reads the typed text as a whole once the user is done with it (Enter, or
// leaving the box): the ISO form ("2027-01-15"), the locale's short form ("15/01/2027") or
// eight digits ("20270115"). Typing is plain text, not the section-by-section editing of
// QDateEdit that turned "2027-01-15" into another day. Text it cannot read brings a message
// beside the box and leaves the date as it was. The arrow keys and the calendar pop-up work
// as in QDateEdit.
class DateBox : public QDateEdit {
 public:
  explicit DateBox(QWidget* parent);
  // The message of the last refused text, "" after a text that was read.
  const QString& refusal() const { return refusal_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  QValidator::State validate(QString& input, int& pos) const override;
  void fixup(QString& input) const override;
  QDateTime dateTimeFromText(const QString& text) const override;

 private:
  QDate Read(const QString& text) const;  // invalid when the text names no day

  mutable QString refusal_;
};

}  // namespace vt::qtk
