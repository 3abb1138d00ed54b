// QtToolkit: controls, their widgets, signals, captions, states, fonts and colours; date pickers,
// progress bars and pictures.
#include "gui/qt/qt_toolkit.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QShortcut>
#include <QTableView>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <QValidator>

#include <algorithm>

#include "core/text_util.h"
#include "gui/accessible_name.h"
#include "gui/qt/qt_charts.h"
#include "gui/qt/qt_report_model.h"
#include "gui/qt/qt_toolkit_parts.h"
#include "gui/qt/qt_widgets.h"
#include "gui/rich_text.h"

namespace vt {

namespace {

// Letters typed into an upper-case text box become capitals as they are typed.
class UpperCaseValidator : public QValidator {
 public:
  using QValidator::QValidator;
  // Upper-cases the whole input in place and always accepts it, so typing is never refused; only
  // the case changes.
  State validate(QString& input, int&) const override {
    input = input.toUpper();
    return Acceptable;
  }
};

// The widgets of the controls, as each kind is set up.
Qt::Alignment Horizontal(unsigned st) {
  // Centred wins when both centred and right-aligned are set; otherwise text is left-aligned.
  return (st & style::kCentered)       ? Qt::AlignHCenter
         : (st & style::kRightAligned) ? Qt::AlignRight
                                       : Qt::AlignLeft;
}

// The link style makes a clickable LinkLabel; plain text format keeps captions containing markup
// characters from being read as rich text.
QWidget* NewLabel(QWidget* parent, unsigned st) {
  QLabel* label = (st & style::kLinkLabel) ? new qtk::LinkLabel(parent) : new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Horizontal(st) |
                      ((st & style::kMultiLine) ? Qt::AlignTop : Qt::AlignVCenter));
  label->setWordWrap((st & style::kMultiLine) != 0);
  if (st & style::kBorder) label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  return label;
}

QWidget* NewTextBox(QWidget* parent, unsigned st) {
  // Multi-line boxes become QPlainTextEdit and others QLineEdit; the rest of the code tells them
  // apart by casting.
  if (st & style::kMultiLine) {
    auto* edit = new QPlainTextEdit(parent);
    // Tab moves focus on to the next control instead of inserting a tab character.
    edit->setTabChangesFocus(true);
    edit->setReadOnly((st & style::kReadOnly) != 0);
    edit->setVerticalScrollBarPolicy((st & style::kVScroll) ? Qt::ScrollBarAlwaysOn
                                                            : Qt::ScrollBarAsNeeded);
    edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    return edit;
  }
  auto* edit = new QLineEdit(parent);
  edit->setReadOnly((st & style::kReadOnly) != 0);
  edit->setAlignment(Horizontal(st) | Qt::AlignVCenter);
  // The validator is a child of the edit and is deleted with it.
  if (st & style::kUpperCase) edit->setValidator(new UpperCaseValidator(edit));
  if (st & style::kPassword) edit->setEchoMode(QLineEdit::Password);
  return edit;
}

// Buttons are made neither default nor auto-default, so Enter in a form presses no button on its
// own.
template <class Button>
Button* NewButton(Button* button) {
  button->setAutoDefault(false);
  button->setDefault(false);
  return button;
}

QWidget* NewListBox(QWidget* parent, unsigned st) {
  QListWidget* list;
  // Drag-reorder lists move items only within themselves.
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
  // List items are drawn through ListTextDelegate.
  list->setItemDelegate(new qtk::ListTextDelegate(list));
  return list;
}

QWidget* NewDatePicker(QWidget* parent) { return new qtk::DateBox(parent); }

QWidget* NewPicture(QWidget* parent, unsigned st) {
  auto* picture = new QLabel(parent);
  picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // With kStretch the picture is scaled to the control's size; otherwise it is drawn at its own
  // size from the top-left corner.
  picture->setScaledContents((st & style::kStretch) != 0);
  if (st & style::kBorder) picture->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  return picture;
}

QWidget* NewFrame(QWidget* parent) {
  auto* frame = new QGroupBox(parent);
  // A frame only groups other controls and never takes keyboard focus.
  frame->setFocusPolicy(Qt::NoFocus);
  // The caption sits on the top edge, so the frame's rectangle is where the form put it.
  frame->setStyleSheet(
      QStringLiteral("QGroupBox { border: 1px solid palette(mid); border-radius: 2px;"
                     " margin-top: 0.5em; padding-top: 0.5em; }"
                     "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
                     " left: 6px; padding: 0 2px; background-color: palette(window); }"));
  return frame;
}

QWidget* NewProgressBar(QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  // Progress runs from 0 to 100 until SetRange changes the range; the value is not shown as text.
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setTextVisible(false);
  return bar;
}

QWidget* NewToolbar(QWidget* parent) {
  auto* bar = new QToolBar(parent);
  // Toolbars stay where the form puts them; they can be neither moved nor floated.
  bar->setMovable(false);
  bar->setFloatable(false);
  bar->setIconSize(QSize(24, 24));
  bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  // The button Qt adds for the commands a narrow window cannot show has no name of its own.
  if (auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
    more->setAccessibleName(QStringLiteral("More commands"));
  return bar;
}

}  // namespace

// ============================================================================ controls

void QtToolkit::AddControl(const std::string& formName, const ControlSpec& desc) {
  // Controls for unknown forms are ignored.
  Form* form = FindForm(formName);
  if (!form) return;
  // A duplicate id is refused with a warning, and the first control stays.
  if (form->controls.count(desc.id)) {
    qWarning("Ventaro: form %s already has a control %d", formName.c_str(), desc.id);
    return;
  }
  auto owned = std::make_unique<Control>();
  Control& c = *owned;
  c.desc = desc;
  c.text = desc.caption;
  // Only owner-drawn buttons take their colours from the spec; other controls start at -1, meaning
  // no colour, until SetColors is called.
  c.textColor = desc.kind == Ctl::OwnerButton ? desc.textColor : -1;
  c.backColor = desc.kind == Ctl::OwnerButton ? desc.backColor : -1;
  // The form owns the control; order keeps creation order, which the naming scan and LayoutDocked
  // rely on.
  form->controls[desc.id] = std::move(owned);
  form->order.push_back(desc.id);

  std::vector<NamingControl> naming;
  // The scan stops before the last entry, the new control itself, so only earlier naming controls
  // are offered to CaptionBeside as captions beside the new one.
  for (auto it = form->order.begin(); it + 1 < form->order.end(); ++it)
    if (const Control* other = form->controls[*it].get(); IsNaming(other->desc.kind))
      naming.push_back({other->desc.kind, other->text, other->desc.rect});
  const std::string beside = CaptionBeside(desc.rect, naming);

  // The widget is tagged with the control's id so that it can be traced back to its control.
  c.widget = CreateWidget(*form, c);
  c.widget->setProperty(kIdProperty, desc.id);
  // A name derived from the spec and the caption beside it; an empty result leaves Qt's default
  // name.
  if (const std::string name = DerivedAccessibleName(desc, beside); !name.empty())
    c.widget->setAccessibleName(Q(name));
  if (auto* line = qobject_cast<QLineEdit*>(c.widget); line && !desc.placeholder.empty())
    line->setPlaceholderText(Q(desc.placeholder));
  // Font comes before the caption, then colours and geometry. Signals are connected only after the
  // caption is set, so the initial text sends no Change.
  ApplyFont(c);
  ApplyCaption(c);
  ApplyColors(c);
  PlaceControl(*form, c);
  ConnectSignals(*form, c);
  // A picture's caption is its file path.
  if (desc.kind == Ctl::Picture && !desc.caption.empty())
    SetPicture(formName, desc.id, desc.caption);

  // On a form that is already designed, the new control is fitted at once into the stacking order,
  // the option grouping (for option buttons and frames) and the visibility.
  if (form->designed) {
    Restack(*form);
    if (desc.kind == Ctl::OptionButton || desc.kind == Ctl::Frame) RegroupOptions(*form);
    ApplyVisibility(*form);
  }
  // Creating is sent last, once the widget is fully set up.
  Send(formName, desc.id, Event::Creating);
}

// The toolbar a control is placed in, at its right end: the first such control gets a spring
// before it that takes the room between it and the buttons. nullptr for a control of the form.
QToolBar* QtToolkit::HostToolbar(Form& form, const Control& c) {
  // A toolbar id of 0 means the control belongs to the form, not to a toolbar.
  Control* bar = c.desc.toolbar != 0 ? Find(form.desc.name, c.desc.toolbar) : nullptr;
  auto* toolbar = bar ? qobject_cast<QToolBar*>(bar->widget) : nullptr;
  if (toolbar == nullptr) return nullptr;
  // The spring is found by its object name, so each toolbar gets only one. Controls added later go
  // after it, at the toolbar's right end.
  if (toolbar->findChild<QWidget*>(QStringLiteral("vt_toolbar_spring")) == nullptr) {
    auto* spring = new QWidget(toolbar);
    spring->setObjectName(QStringLiteral("vt_toolbar_spring"));
    spring->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(spring);
  }
  return toolbar;
}

// The parent is the form's client area, except for text boxes and drop-downs hosted in a toolbar.
QWidget* QtToolkit::CreateWidget(Form& form, Control& c) {
  QWidget* parent = form.client;
  const unsigned st = c.desc.style;
  switch (c.desc.kind) {
    case Ctl::Label: return NewLabel(parent, st);
    case Ctl::TextBox: {
      QToolBar* toolbar = HostToolbar(form, c);
      if (!toolbar) return NewTextBox(parent, st);
      // A toolbar text box is forced to a single line, so NewTextBox returns a QLineEdit and the
      // cast holds.
      auto* edit = static_cast<QLineEdit*>(NewTextBox(toolbar, st & ~style::kMultiLine));
      // The width comes from the spec's width in cells.
      edit->setFixedWidth(ToPixelsX(c.desc.rect.width));
      edit->setClearButtonEnabled(true);
      // The clear button Qt puts in the box is read out by its name.
      for (QToolButton* clear : edit->findChildren<QToolButton*>())
        clear->setAccessibleName(QStringLiteral("Clear"));
      // inToolbar keeps the action the toolbar made for the widget. PlaceControl skips such
      // controls, and SetVisible shows or hides them through this action.
      c.inToolbar = toolbar->addWidget(edit);
      // Docked controls are laid out again now that the toolbar holds a new widget.
      LayoutDocked(form);
      return edit;
    }
    case Ctl::Button: return NewButton(new QPushButton(parent));
    case Ctl::OwnerButton: {
      auto* button = NewButton(new qtk::OwnerButton(parent));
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
      QToolBar* toolbar = HostToolbar(form, c);
      auto* combo = new QComboBox(toolbar ? static_cast<QWidget*>(toolbar) : parent);
      combo->setEditable(false);
      if (toolbar) {
        combo->setFixedWidth(ToPixelsX(c.desc.rect.width));
        // The box's width stays fixed while its minimum size follows its content length setting.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c.inToolbar = toolbar->addWidget(combo);
        LayoutDocked(form);
      }
      return combo;
    }
    case Ctl::ListBox: return NewListBox(parent, st);
    case Ctl::ReportList: return CreateReportList(form, c);
    case Ctl::DatePicker: return NewDatePicker(parent);
    case Ctl::RichText: {
      auto* browser = new QTextBrowser(parent);
      browser->setOpenLinks(false);
      browser->setReadOnly(true);
      return browser;
    }
    case Ctl::Picture: return NewPicture(parent, st);
    case Ctl::Frame: return NewFrame(parent);
    case Ctl::ProgressBar: return NewProgressBar(parent);
    case Ctl::Toolbar: return NewToolbar(parent);
    case Ctl::StatusBar: return new qtk::StatusBarWidget(parent);
    case Ctl::DayGrid:
      // Chart and grid colours come from this toolkit's colour slots.
      return new qtk::DayGridWidget(parent, [this](int slot) { return SlotColor(slot); });
    case Ctl::BarChart:
      return new qtk::BarChartWidget(parent, [this](int slot) { return SlotColor(slot); });
  }
  // Kinds with no case above get a plain empty widget.
  return new QWidget(parent);
}

QWidget* QtToolkit::CreateReportList(Form& form, Control& c) {
  const unsigned st = c.desc.style;
  auto* view = new QTableView(form.client);
  // The model is a child of the view and is deleted with it.
  c.model = new qtk::ReportModel(view);
  view->setModel(c.model);
  view->setItemDelegate(new qtk::ListTextDelegate(view));
  c.model->WatchSelection(view->selectionModel());
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode((st & style::kMultiSelect) ? QAbstractItemView::ExtendedSelection
                                                    : QAbstractItemView::SingleSelection);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setShowGrid((st & style::kGridLines) != 0);
  view->setWordWrap(false);
  // Tab leaves the table instead of moving between its cells.
  view->setTabKeyNavigation(false);
  view->setCornerButtonEnabled(false);
  view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  view->verticalHeader()->hide();
  // Row heights are fixed here; ApplyFont sets them from the font.
  view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  QHeaderView* header = view->horizontalHeader();
  header->setSectionsClickable(true);
  header->setHighlightSections(false);
  // Lists whose columns the user arranges fill their width: the last column takes what is left.
  header->setStretchLastSection((st & style::kUserColumns) != 0);
  header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setSectionsMovable((st & style::kUserColumns) != 0);
  // kNoHeader hides the header, leaving its click signal unused.
  if (st & style::kNoHeader) header->hide();
  Form* formPtr = &form;
  Control* control = &c;
  // Each cell's colours are asked of the program through AskCellColors, using the form and control
  // pointers captured here.
  c.model->SetColorQuery([this, formPtr, control](int row, int column, QColor& text, QColor& back) {
    AskCellColors(formPtr, control, row, column, text, back);
  });
  return view;
}

void QtToolkit::ConnectSignals(Form& form, Control& c) {
  // The lambdas keep raw pointers to the form and control along with the form's name and id. Each
  // path checks dead before sending, so a form marked dead produces no events.
  Form* f = &form;
  Control* ctl = &c;
  const std::string name = form.desc.name;
  const int id = c.desc.id;
  // Shared Click sender; value is the event's argument: 0 for buttons, 1 or 0 for check state, the
  // row for a report click, the cell for the grid and the bar index for charts.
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
    case Ctl::OptionButton: {
      // Whatever ticks it (a click, a key, a screen reader's toggle action, which clicks
      // nothing): the program hears of it once, an option button only when it is chosen.
      const bool option = c.desc.kind == Ctl::OptionButton;
      connect(static_cast<QAbstractButton*>(w), &QAbstractButton::toggled, this,
              [this, click, option](bool checked) {
                // Sends 1 when checked and 0 when cleared; option buttons report only being
                // checked. Changes made while programmatic_ is raised are not reported.
                if (programmatic_ == 0 && (checked || !option)) click(checked ? 1 : 0);
              });
      break;
    }
    case Ctl::DropDown:
      connect(static_cast<QComboBox*>(w), &QComboBox::currentIndexChanged, this,
              [this, f, ctl](int index) {
                // The index of the newly current item, or -1 when the box is emptied.
                if (programmatic_ == 0) SendChange(f, ctl, index);
              });
      break;
    case Ctl::ListBox: {
      auto* list = static_cast<QListWidget*>(w);
      connect(list, &QListWidget::itemSelectionChanged, this, [this, f, ctl] {
        // Selection changes made by the program are not reported.
        if (programmatic_ == 0) SendSelection(f, ctl);
      });
      connect(list, &QListWidget::itemDoubleClicked, this,
              [this, f, name, id, list](QListWidgetItem* item) {
                // Sends the row of the double-clicked item.
                if (!f->dead) Send(name, id, Event::DoubleClick, list->row(item));
              });
      // A drag reorder is reported as a selection change, whatever programmatic_ holds.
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
                // A header click sends Change with the column index.
                if (!f->dead) Send(name, id, Event::Change, column);
              });
      connect(view, &QAbstractItemView::clicked, this, [this, f, ctl, click](const QModelIndex& i) {
        if (f->dead) return;
        // The clicked column is stored before Click is sent, so the handler can read it.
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
    case Ctl::DayGrid: {
      auto* grid = static_cast<qtk::DayGridWidget*>(w);
      grid->clicked = click;
      // Drop carries the target cell; the source item stays in the grid's hit().
      grid->dropped = [this, f, name, id](int to) {
        if (!f->dead) Send(name, id, Event::Drop, to);
      };
      grid->rightPressed = [this, f, name, id] {
        // A right press goes out as a raw message with kRightButtonDown as its value.
        if (!f->dead) Send(name, id, Event::RawMessage, kRightButtonDown);
      };
      break;
    }
    case Ctl::BarChart: static_cast<qtk::BarChartWidget*>(w)->clicked = click; break;
    default: break;
  }
}

// changeDepth is 1 while the program handles the Change. A nested textChanged, for example from
// the handler writing the text back, returns without sending, and ApplyCaption keeps the cursor
// where it was.
void QtToolkit::SendChange(Form* form, Control* c, int value) {
  if (form->dead || c->changeDepth > 0) return;
  ++c->changeDepth;
  Send(form->desc.name, c->desc.id, Event::Change, value);
  --c->changeDepth;
}

// Reports the current row when it is selected, otherwise the first selected row, and -1 when
// nothing is selected. With rows 2 to 4 selected and an unselected current row 7, it sends 2.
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
    // currentRow is valid here, so item(value) exists.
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

// The handler learns which cell is being drawn from CurrentDraw during DrawRow, and answers
// through SetDrawColors. The previous state is saved and restored so a nested request leaves the
// outer one intact.
void QtToolkit::AskCellColors(Form* form, Control* c, int row, int column, QColor& text,
                              QColor& back) {
  if (form->dead || !handler_) return;
  const DrawTarget saved = currentDraw_;
  const int savedText = drawText_, savedBack = drawBack_;
  currentDraw_ = DrawTarget{form->desc.name, c->desc.id, row, column};
  drawText_ = drawBack_ = -1;
  int value = row, cancel = 0;
  // value and cancel are passed because Events takes them by reference; what the handler leaves in
  // them is not used here.
  handler_->Events(form->desc.name, c->desc.id, Event::DrawRow, value, cancel);
  // A slot left at -1 keeps the colour the model passed in.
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
  // Toolbar-hosted controls are laid out by their toolbar.
  if (!c.widget || c.inToolbar) return;
  // Docked controls are placed by LayoutDocked instead.
  if (c.Docked()) {
    LayoutDocked(form);
    return;
  }
  QRect r = ToPixels(c.desc.rect);
  // A drop-down takes its height from its size hint, not from the spec.
  if (c.desc.kind == Ctl::DropDown) r.setHeight(c.widget->sizeHint().height());
  // Anchors apply only to resizable forms with a known design size. The client's growth over the
  // design size is added: with a design width of 400 and a client 520 wide, a 100-wide kGrowWidth
  // control becomes 220, and kKeepRight shifts a control 120 right.
  if ((form.desc.flags & form::kResizable) && form.design.isValid()) {
    if (c.desc.style & style::kGrowWidth)
      r.setWidth(std::max(0, r.width() + form.client->width() - form.design.width()));
    if (c.desc.style & style::kGrowHeight)
      r.setHeight(std::max(0, r.height() + form.client->height() - form.design.height()));
    if (c.desc.style & style::kKeepRight)
      r.moveLeft(r.left() + std::max(0, form.client->width() - form.design.width()));
    if (c.desc.style & style::kKeepBottom)
      r.moveTop(r.top() + std::max(0, form.client->height() - form.design.height()));
  }
  c.widget->setGeometry(r);
}

void QtToolkit::LayoutDocked(Form& form) {
  const int width = form.client->width();
  const int height = form.client->height();
  // Runs in creation order, so later docked controls are placed after earlier ones.
  for (int id : form.order) {
    Control& c = *form.controls.at(id);
    // Anchored controls are placed again because the client size may have changed.
    if (c.widget && !c.Docked() &&
        (c.desc.style &
         (style::kGrowWidth | style::kGrowHeight | style::kKeepRight | style::kKeepBottom))) {
      PlaceControl(form, c);
      continue;
    }
    if (!c.widget || !c.Docked()) continue;
    const int h = c.widget->sizeHint().height();
    // A docked toolbar spans the full width at its spec row; any other docked control spans the
    // width along the bottom edge, at its size hint's height.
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
  // Frames and pictures are not raised, so they stay beneath the controls they hold.
  if (c->desc.kind != Ctl::Frame && c->desc.kind != Ctl::Picture) c->widget->raise();
  // Option grouping depends on position and layer, so it is recomputed.
  if (c->desc.kind == Ctl::OptionButton || c->desc.kind == Ctl::Frame) RegroupOptions(*form);
}

CellRect QtToolkit::ControlRect(const std::string& form, int id) const {
  Control* c = Find(form, id);
  if (!c) return {};
  // The widget's actual geometry is converted back to cells, so anchored growth shows in the
  // result; the spec rectangle is used only for controls without a widget.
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
  // The new layer can change what is shown, so visibility is recomputed for the whole form.
  ApplyVisibility(*form);
}

void QtToolkit::ApplyCaption(Control& c) {
  // A symbol font maps the caption through SymbolText. Text boxes take the raw text instead.
  const QString shown = Q(SymbolFont(c.desc.font) ? qtk::SymbolText(c.text) : c.text);
  QWidget* w = c.widget;
  switch (c.desc.kind) {
    case Ctl::Label: static_cast<QLabel*>(w)->setText(shown); break;
    case Ctl::TextBox:
      if (auto* line = qobject_cast<QLineEdit*>(w)) {
        QString t = Q(c.text);
        // Upper-case boxes also upper-case text set by the program, to match the validator.
        if (c.desc.style & style::kUpperCase) t = t.toUpper();
        // The text is set only when it differs, so unchanged text fires no textChanged and leaves
        // the cursor alone.
        if (line->text() != t) {
          line->setText(t);
          // A text the program puts in shows its start, not its end (unless the user is typing
          // in the box and the program writes back what was typed).
          if (c.changeDepth == 0) line->setCursorPosition(0);
        }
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
      // Text starting with "{\rtf" is converted from RTF to HTML; anything else is shown as plain
      // text.
      if (StartsWith(c.text, "{\\rtf"))
        browser->setHtml(Q(RtfToHtml(c.text)));
      else
        browser->setPlainText(Q(c.text));
      break;
    }
    case Ctl::DropDown: {
      auto* combo = static_cast<QComboBox*>(w);
      // The caption selects the item with matching text, without a Change; with no match the
      // selection stays as it was.
      int index = combo->findText(Q(c.text));
      if (index >= 0) {
        ProgramChange guard(programmatic_);
        combo->setCurrentIndex(index);
      }
      break;
    }
    case Ctl::StatusBar:
      // Empty text leaves the status bar's first part as it was.
      if (!c.text.empty()) static_cast<qtk::StatusBarWidget*>(w)->SetPartText(0, Q(c.text));
      break;
    default: break;
  }
}

void QtToolkit::SetText(const std::string& form, int id, const std::string& text) {
  Control* c = Find(form, id);
  if (!c) return;
  // Menu and tool items are actions: their stored text and the action's text are updated together.
  if (c->action) {
    c->text = text;
    c->action->setText(Q(text));
    return;
  }
  if (!c->widget) return;
  switch (c->desc.kind) {
    case Ctl::ListBox: {
      auto* list = static_cast<QListWidget*>(c->widget);
      // MatchFixedString ignores case, so "apple" selects "Apple"; the list's stored text is not
      // changed, and no match selects nothing new.
      auto found = list->findItems(Q(text), Qt::MatchFixedString);
      if (!found.isEmpty()) {
        ProgramChange guard(programmatic_);
        list->setCurrentItem(found.front());
      }
      return;
    }
    case Ctl::DatePicker: {
      // Only text in the form yyyy-MM-dd is accepted; anything else gives an invalid date and
      // leaves the picker alone.
      QDate d = QDate::fromString(Q(text), QStringLiteral("yyyy-MM-dd"));
      ProgramChange guard(programmatic_);
      if (d.isValid()) static_cast<QDateEdit*>(c->widget)->setDate(d);
      return;
    }
    case Ctl::Picture: SetPicture(form, id, text); return;
    // Other kinds store the text and show it through ApplyCaption.
    default: c->text = text; ApplyCaption(*c);
  }
}

// Editable kinds report the widget's live content rather than the stored text. A list with no
// current item gives "".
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
    // A picture reports the last path set, even when that file could not be loaded.
    case Ctl::Picture: return c->picture;
    default: return c->text;
  }
}

void QtToolkit::SetCheck(const std::string& form, int id, bool checked) {
  Control* c = Find(form, id);
  if (!c) return;
  // Checks set by the program send no Click, because the toggled handler sees programmatic_
  // raised.
  ProgramChange guard(programmatic_);
  if (c->action) {
    c->action->setCheckable(true);
    c->action->setChecked(checked);
    return;
  }
  auto* button = qobject_cast<QAbstractButton*>(c->widget);
  if (!button) return;
  QButtonGroup* group = button->group();
  // Clearing the chosen option of an exclusive group leaves the group with no option checked.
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
  // Controls that are not buttons report unchecked.
  return button && button->isChecked();
}

void QtToolkit::SetEnabled(const std::string& form, int id, bool enabled) {
  Control* c = Find(form, id);
  if (!c) return;
  // Enabled reports this stored flag, not the widget's state, so a control inside a disabled
  // parent still reports its own setting.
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
  // Visible reports this stored flag, whatever ApplyVisibility shows.
  c->visible = visible;
  // Actions and toolbar-hosted widgets are shown or hidden through their QAction; everything else
  // through ApplyVisibility, which recomputes the whole form.
  if (QAction* a = c->action ? c->action : c->inToolbar) {
    a->setVisible(visible);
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
  // The application's focus widget is used when it lies in the form's window; otherwise the
  // window's own last focus widget is used.
  QWidget* w = QApplication::focusWidget();
  if (!w || w->window() != form->window) w = form->window->focusWidget();
  if (!w) return 0;
  std::string owner;
  int id = 0;
  // 0 when the focused widget belongs to no control or to another form.
  if (!Owner(w, owner, id) || owner != formName) return 0;
  return id;
}

void QtToolkit::ApplyFont(Control& c) {
  if (c.widget) c.widget->setFont(FontFor(c.desc.font));
  // Report list rows follow the font: a font height of 16 gives rows of 20 and a minimum of 18.
  if (c.desc.kind == Ctl::ReportList && c.widget) {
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
  // The caption is applied again because the symbol mapping depends on the font slot.
  ApplyCaption(*c);
  // A docked control's height hint may change with the font.
  if (c->Docked()) LayoutDocked(*form);
}

void QtToolkit::ApplyColors(Control& c) {
  QWidget* w = c.widget;
  if (!w) return;
  const QColor text = SlotColor(c.textColor);
  const QColor back = SlotColor(c.backColor);
  // Owner-drawn buttons paint with their own colours instead of the palette.
  if (auto* owner = qobject_cast<qtk::OwnerButton*>(w)) {
    owner->SetColors(text, back);
    return;
  }
  // Starts from the application palette, so a colour set earlier is dropped once its slot returns
  // to -1.
  QPalette p = QApplication::palette(w);
  QPalette::ColorRole textRole = QPalette::WindowText, backRole = QPalette::Window;
  bool fill = false;
  // Input kinds colour Text and Base, push buttons ButtonText and Button, and the rest WindowText
  // and Window; only the rest fill their own background, and only when a back colour is set.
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
  // Only the active and inactive groups get the colours, so disabled text keeps its disabled look.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    if (text.isValid()) p.setColor(group, textRole, text);
    if (back.isValid()) p.setColor(group, backRole, back);
  }
  // Input kinds keep their back colour when disabled as well.
  if (back.isValid() && backRole == QPalette::Base) p.setColor(QPalette::Disabled, backRole, back);
  w->setPalette(p);
  w->setAutoFillBackground(fill);
  // The status bar's labels get the palette explicitly, so they match the bar.
  if (auto* status = qobject_cast<qtk::StatusBarWidget*>(w)) {
    for (QObject* child : status->children())
      if (auto* label = qobject_cast<QLabel*>(child)) label->setPalette(p);
  }
}

void QtToolkit::SetColors(const std::string& form, int id, int textColor, int backColor) {
  Control* c = Find(form, id);
  if (!c) return;
  // A slot of -1 clears that colour.
  c->textColor = textColor;
  c->backColor = backColor;
  ApplyColors(*c);
}

void QtToolkit::SetTooltip(const std::string& form, int id, const std::string& text) {
  Control* c = Find(form, id);
  if (!c) return;
  c->tooltip = text;
  // While a tooltip for this control, or for its toolbar, is being asked for, the text set here
  // becomes the answer.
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
  // One shortcut per key sequence per form: defining the same keys again deletes the earlier
  // shortcut (a new map entry starts as nullptr, and deleting that does nothing).
  QShortcut*& shortcut = form->shortcuts[acc->keys];
  delete shortcut;
  shortcut = new QShortcut(QKeySequence(Q(acc->keys)), form->window);
  // The keys work anywhere in the form's window.
  shortcut->setContext(Qt::WindowShortcut);
  // Holding the keys down sends a single Click.
  shortcut->setAutoRepeat(false);
  shortcut->setProperty(kCommandProperty, acc->id);
  Form* f = form;
  const int id = acc->id;
  connect(shortcut, &QShortcut::activated, this, [this, f, formName, id] {
    // Sends Click for the command id, as a menu item would.
    if (!f->dead) Send(formName, id, Event::Click);
  });
  // The menu item of the same command shows its keys, as menus do. The item's own shortcut is
  // bound to its menu alone, so the keys never reach two shortcuts (which Qt would refuse as
  // ambiguous); in the window they are the form's shortcut above.
  if (Control* item = Find(formName, id); item && item->sub == Control::Sub::MenuItem) {
    item->action->setShortcut(QKeySequence(Q(acc->keys)));
    item->action->setShortcutContext(Qt::WidgetShortcut);
  }
}

// ============================================================================ accessibility

void QtToolkit::SetAccessible(const std::string& form, int id, const std::string& name,
                              const std::string& description) {
  Control* c = Find(form, id);
  if (!c) return;
  QWidget* w = c->widget;
  // A tool button has an action but no widget of its own, so its name is set on the button the
  // toolbar made for it.
  if (c->action && !w) {
    // A tool button: the button the toolbar made for it.
    if (Control* bar = Find(form, c->toolbarId))
      if (auto* toolbar = qobject_cast<QToolBar*>(bar->widget))
        w = toolbar->widgetForAction(c->action);
  }
  // With no widget found, nothing is set.
  if (!w) return;
  w->setAccessibleName(Q(name));
  w->setAccessibleDescription(Q(description));
}

std::string QtToolkit::AccessibleName(const std::string& form, int id) const {
  Control* c = Find(form, id);
  if (!c) return "";
  // The widget's own name comes first, then the tool button's name, then the caption as it would
  // be spoken.
  if (c->widget && !c->widget->accessibleName().isEmpty()) return S(c->widget->accessibleName());
  if (c->action)
    if (Control* bar = Find(form, c->toolbarId))
      if (auto* toolbar = qobject_cast<QToolBar*>(bar->widget))
        if (QWidget* w = toolbar->widgetForAction(c->action); w && !w->accessibleName().isEmpty())
          return S(w->accessibleName());
  return SpokenCaption(c->text);
}

std::string QtToolkit::AccessibleDescription(const std::string& form, int id) const {
  Control* c = Find(form, id);
  if (!c) return "";
  QWidget* w = c->widget;
  if (c->action && !w)
    if (Control* bar = Find(form, c->toolbarId))
      if (auto* toolbar = qobject_cast<QToolBar*>(bar->widget))
        w = toolbar->widgetForAction(c->action);
  // "" when there is no widget to ask.
  return w ? S(w->accessibleDescription()) : "";
}

// ============================================================================ dates

void QtToolkit::SetDate(const std::string& form, int id, int month, int day, int year) {
  Control* c = Find(form, id);
  auto* date = c ? qobject_cast<QDateEdit*>(c->widget) : nullptr;
  // An invalid date, such as month 13, is ignored; any date that is set sends no Change.
  QDate d(year, month, day);
  ProgramChange guard(programmatic_);
  if (date && d.isValid()) date->setDate(d);
}

void QtToolkit::GetDate(const std::string& form, int id, int& month, int& day, int& year) const {
  // All three are 0 when the control is not a date picker.
  month = day = year = 0;
  Control* c = Find(form, id);
  auto* date = c ? qobject_cast<QDateEdit*>(c->widget) : nullptr;
  if (!date) return;
  QDate d = date->date();
  month = d.month();
  day = d.day();
  year = d.year();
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
  // 0 when the control is not a progress bar.
  return bar ? bar->value() : 0;
}

// ============================================================================ pictures

bool QtToolkit::SetPicture(const std::string& form, int id, const std::string& path) {
  Control* c = Find(form, id);
  auto* label = c ? qobject_cast<QLabel*>(c->widget) : nullptr;
  if (!label) return false;
  // The path goes through ResolvePicture before loading.
  QPixmap pixmap(Q(ResolvePicture(path)));
  // The path is stored even when loading fails, so Text still reports it.
  c->picture = path;
  if (pixmap.isNull()) {
    // A failed load clears the picture, leaving nothing on show.
    label->clear();
    return false;
  }
  label->setPixmap(pixmap);
  return true;
}

void QtToolkit::PictureSize(const std::string& path, int& width, int& height) const {
  QImageReader reader(Q(ResolvePicture(path)));
  // The reader gives the size from the file's header when the format can; otherwise the whole
  // image is decoded, and an unreadable file gives 0 by 0.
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
  // false when the file cannot be opened, with the browser's content left unchanged.
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = file.readAll();
  // The file is always read as RTF and converted to HTML; unlike ApplyCaption, no "{\rtf" prefix
  // is checked.
  browser->setHtml(
      Q(RtfToHtml(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())))));
  return true;
}

}  // namespace vt
