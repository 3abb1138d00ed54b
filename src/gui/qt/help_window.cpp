/*
 * Implements the help viewer as a separate Qt main window: Contents, Index and Search tabs on the
 * left, and a text browser on the right showing one topic at a time. Each public request first
 * calls Load, which reuses the parsed file only when the path, modification time and size match an
 * earlier successful load, and otherwise rereads it and refills all three panes. Topics are shown
 * through ShowTopicAt, which keeps a back/forward history of topic ids. ShowMessage replaces the
 * page with an explanation without touching that history, and showingMessage_ makes Back return to
 * the recorded topic. BringToFront places the window once and ties it to any open modal dialog so
 * it stays usable.
 */
#include "gui/qt/help_window.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace vt::qt {
namespace {

// Stored as a qlonglong so that -1 fits beside std::size_t positions in the same role.
constexpr int kTopicRole = Qt::UserRole;  // position of the topic, or -1 for a book / a term
constexpr const char* kDefaultTitle = "Ventaro Help";

QString Q(const std::string& s) { return QString::fromStdString(s); }

QString Esc(const QString& s) { return s.toHtmlEscaped(); }

// Page style for the window's own messages, when the help file's sheet is not at hand.
constexpr const char* kMessageStyle =
    "body { font-family: 'Liberation Sans', 'DejaVu Sans', sans-serif; font-size: 10pt; }"
    "h1 { font-size: 15pt; color: #8b1a1a; }"
    "p { margin-top: 4px; margin-bottom: 6px; }"
    ".path { font-family: 'DejaVu Sans Mono', monospace; }";

// Widens the position to qlonglong so that the same role can also hold -1 for items without a
// page.
QVariant TopicData(std::size_t topic) {
  return QVariant::fromValue<qlonglong>(static_cast<qlonglong>(topic));
}

// Reads back what TopicData stored. A null item or a negative value gives HelpFile::npos, which
// callers use to tell books and multi-topic terms from real topics.
std::size_t TopicOf(const QTreeWidgetItem* item) {
  if (!item) return HelpFile::npos;
  const qlonglong v = item->data(0, kTopicRole).toLongLong();
  return v < 0 ? HelpFile::npos : static_cast<std::size_t>(v);
}

}  // namespace

// Qt::Window makes this a separate top-level window even when it has a parent. The closing
// UpdateNavigation call sets the toolbar from the initial history and load state before any file
// is read.
HelpWindow::HelpWindow(QWidget* parent) : QMainWindow(parent, Qt::Window) {
  setObjectName(QStringLiteral("helpWindow"));
  setWindowTitle(QString::fromUtf8(kDefaultTitle));
  // A window of its own: never modal, and closing it never ends the program.
  setWindowModality(Qt::NonModal);
  setAttribute(Qt::WA_QuitOnClose, false);

  auto* bar = addToolBar(QStringLiteral("Navigation"));
  bar->setObjectName(QStringLiteral("helpToolBar"));
  bar->setMovable(false);
  bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  back_ = bar->addAction(style()->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("Back"));
  back_->setShortcut(QKeySequence::Back);
  back_->setToolTip(QStringLiteral("Go back to the topic shown before (Alt+Left)"));
  forward_ =
      bar->addAction(style()->standardIcon(QStyle::SP_ArrowForward), QStringLiteral("Forward"));
  forward_->setShortcut(QKeySequence::Forward);
  forward_->setToolTip(QStringLiteral("Go forward again (Alt+Right)"));
  home_ = bar->addAction(style()->standardIcon(QStyle::SP_DirHomeIcon), QStringLiteral("Home"));
  home_->setToolTip(QStringLiteral("Show the first topic of the help"));
  connect(back_, &QAction::triggered, this, &HelpWindow::GoBack);
  connect(forward_, &QAction::triggered, this, &HelpWindow::GoForward);
  connect(home_, &QAction::triggered, this, &HelpWindow::GoHome);

  tabs_ = new QTabWidget;
  tabs_->setObjectName(QStringLiteral("helpTabs"));

  contents_ = new QTreeWidget;
  contents_->setObjectName(QStringLiteral("helpContents"));
  contents_->setHeaderHidden(true);
  contents_->setRootIsDecorated(true);
  // A click opens a topic. On a book, which has no page, the click toggles the book open or closed
  // instead.
  connect(contents_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
    const std::size_t topic = TopicOf(item);
    if (topic != HelpFile::npos) {
      ShowTopicAt(topic, true);
    } else if (item) {
      item->setExpanded(!item->isExpanded());
    }
  });
  // Activation only opens topics and leaves books to the tree's own handling.
  connect(contents_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
    const std::size_t topic = TopicOf(item);
    if (topic != HelpFile::npos) ShowTopicAt(topic, true);
  });
  tabs_->addTab(contents_, QStringLiteral("Contents"));

  auto* indexPage = new QWidget;
  auto* indexLayout = new QVBoxLayout(indexPage);
  indexLayout->setContentsMargins(4, 4, 4, 4);
  auto* indexLabel = new QLabel(QStringLiteral("Type in the word to find:"));
  indexFilter_ = new QLineEdit;
  indexFilter_->setObjectName(QStringLiteral("helpIndexFilter"));
  indexFilter_->setClearButtonEnabled(true);
  indexFilter_->setPlaceholderText(QStringLiteral("e.g. follow-up, backup, print"));
  // Watched by eventFilter so that arrow and page keys typed here move through the index list.
  indexFilter_->installEventFilter(this);
  indexLabel->setBuddy(indexFilter_);
  index_ = new QTreeWidget;
  index_->setObjectName(QStringLiteral("helpIndex"));
  index_->setHeaderHidden(true);
  index_->setRootIsDecorated(false);
  index_->setIndentation(16);
  // Each keystroke refills the index and makes the best match current, so Enter then opens that
  // match.
  connect(indexFilter_, &QLineEdit::textChanged, this, &HelpWindow::FillIndex);
  connect(indexFilter_, &QLineEdit::returnPressed, this,
          [this] { OpenIndexItem(index_->currentItem()); });
  connect(index_, &QTreeWidget::itemClicked, this, &HelpWindow::OpenIndexItem);
  connect(index_, &QTreeWidget::itemActivated, this, &HelpWindow::OpenIndexItem);
  indexLayout->addWidget(indexLabel);
  indexLayout->addWidget(indexFilter_);
  indexLayout->addWidget(index_);
  tabs_->addTab(indexPage, QStringLiteral("Index"));

  auto* searchPage = new QWidget;
  auto* searchLayout = new QVBoxLayout(searchPage);
  searchLayout->setContentsMargins(4, 4, 4, 4);
  auto* searchLabel = new QLabel(QStringLiteral("Find topics that contain these words:"));
  searchLabel->setWordWrap(true);
  searchBox_ = new QLineEdit;
  searchBox_->setObjectName(QStringLiteral("helpSearchBox"));
  searchBox_->setClearButtonEnabled(true);
  searchBox_->installEventFilter(this);
  searchLabel->setBuddy(searchBox_);
  searchResults_ = new QListWidget;
  searchResults_->setObjectName(QStringLiteral("helpSearchResults"));
  connect(searchBox_, &QLineEdit::textChanged, this, &HelpWindow::FillSearch);
  // Shared by Enter, click and activation. Results store their topic position, so a negative value
  // opens nothing.
  auto openResult = [this](QListWidgetItem* item) {
    if (!item) return;
    const qlonglong topic = item->data(kTopicRole).toLongLong();
    if (topic >= 0) ShowTopicAt(static_cast<std::size_t>(topic), true);
  };
  // Enter opens the selected result, or the first result when none is selected.
  connect(searchBox_, &QLineEdit::returnPressed, this, [this, openResult] {
    openResult(searchResults_->currentItem() ? searchResults_->currentItem()
                                             : searchResults_->item(0));
  });
  connect(searchResults_, &QListWidget::itemClicked, this, openResult);
  connect(searchResults_, &QListWidget::itemActivated, this, openResult);
  searchLayout->addWidget(searchLabel);
  searchLayout->addWidget(searchBox_);
  searchLayout->addWidget(searchResults_);
  tabs_->addTab(searchPage, QStringLiteral("Search"));

  browser_ = new QTextBrowser;
  browser_->setObjectName(QStringLiteral("helpBrowser"));
  browser_->setOpenLinks(false);  // every link comes to OnLink
  browser_->setFrameShape(QFrame::NoFrame);
  // OnLink sorts links into external ones, links to other topics and anchors within the page.
  connect(browser_, &QTextBrowser::anchorClicked, this, &HelpWindow::OnLink);

  auto* splitter = new QSplitter(Qt::Horizontal);
  splitter->setObjectName(QStringLiteral("helpSplitter"));
  splitter->addWidget(tabs_);
  splitter->addWidget(browser_);
  splitter->setStretchFactor(0, 0);
  splitter->setStretchFactor(1, 1);
  // Keeps either pane from being dragged down to zero width. The stretch factors give any extra
  // width to the browser.
  splitter->setChildrenCollapsible(false);
  splitter->setSizes({290, 650});
  setCentralWidget(splitter);

  resize(940, 680);
  UpdateNavigation();
}

// Drops the visibleChanged connection to a followed dialog's window, whose lambda captures this.
HelpWindow::~HelpWindow() { disconnect(modalWatch_); }

// ============================================================================ HelpViewer

void HelpWindow::ShowTopic(const std::string& helpFile, int context) {
  // Load returns false for a missing or empty file and has then already shown a message, so only a
  // loaded file is searched for the context. The window is raised in every case, so the user sees
  // either the topic or the explanation.
  if (Load(helpFile)) {
    const std::size_t topic = file_.FindContext(context);
    if (topic != HelpFile::npos) {
      ShowTopicAt(topic, true);
    } else {
      // Gives a readable name for the screen when one is known. An empty result falls back to the
      // bare context number.
      const std::string_view screen = HelpContextScreen(context);
      QStringList text;
      text << QStringLiteral(
          "The help file has no topic for this screen. The Contents, Index "
          "and Search tabs on the left still lead to every topic there is.");
      text << (screen.empty() ? QStringLiteral("Help context: %1").arg(context)
                              : QStringLiteral("Screen: %1 (help context %2)")
                                    .arg(Esc(QString::fromUtf8(screen.data(), int(screen.size()))))
                                    .arg(context));
      // The path is escaped because ShowMessage inserts paragraphs as raw HTML and escapes only
      // the heading.
      text << QStringLiteral("Help file: <span class=\"path\">%1</span>").arg(Esc(Q(path_)));
      ShowMessage(QStringLiteral("Help topic not found"), text);
    }
  }
  BringToFront();
}

void HelpWindow::ShowContents(const std::string& helpFile) {
  // Goes to the first topic only when nothing is on show or a message is on show, so reopening
  // Contents keeps the topic being read.
  if (Load(helpFile) && (CurrentTopic().empty() || showingMessage_)) GoHome();
  tabs_->setCurrentWidget(contents_);
  BringToFront();
  contents_->setFocus();
}

void HelpWindow::ShowIndex(const std::string& helpFile) {
  if (Load(helpFile) && (CurrentTopic().empty() || showingMessage_)) GoHome();
  // The Index tab's page is the filter box's parent widget, so the tab's position is looked up
  // through it.
  tabs_->setCurrentIndex(tabs_->indexOf(indexFilter_->parentWidget()));
  BringToFront();
  indexFilter_->setFocus();
  // Selecting the old filter text lets new typing replace it.
  indexFilter_->selectAll();
}

// ============================================================================ the file

bool HelpWindow::Load(const std::string& helpFile) {
  // Filesystem errors go into ec instead of throwing. Any error skips the early return below, so a
  // file that cannot be read is reloaded and reported on every request.
  std::error_code ec;
  const auto stamp = std::filesystem::last_write_time(helpFile, ec);
  // file_size is called only when the time was read, and it reuses ec, so a failure in either call
  // leaves ec set and size at 0.
  const std::uintmax_t size = ec ? 0 : std::filesystem::file_size(helpFile, ec);
  if (loaded_ && helpFile == path_ && !ec && stamp == stamp_ && size == size_) return true;

  const bool samePath = helpFile == path_;
  path_ = helpFile;
  HelpLoad load = LoadHelpFile(helpFile);
  loaded_ = load.ok;
  loadError_ = load.error;
  stamp_ = stamp;
  size_ = size;
  // History survives a reload of the same path, because its ids may still exist. A new path or a
  // failed load empties it.
  if (!samePath || !load.ok) {
    history_.clear();
    historyPos_ = -1;
  }
  // A failed load leaves an empty HelpFile, so the panes below are refilled with nothing.
  file_ = load.ok ? std::move(load.file) : HelpFile();
  setWindowTitle(file_.Title().empty() ? QString::fromUtf8(kDefaultTitle) : Q(file_.Title()));
  // Relative resources in the topic HTML are looked up in the help file's folder.
  browser_->setSearchPaths({QFileInfo(Q(helpFile)).absolutePath()});
  FillContents();
  FillIndex();
  FillSearch();
  // With no file loaded the tabs are greyed out, so their lists cannot be used.
  tabs_->setEnabled(loaded_);
  if (!loaded_) {
    ShowMissingFile();
    return false;
  }
  // Returns false so callers skip GoHome, and the message stays on show.
  if (file_.Topics().empty()) {
    ShowMessage(QStringLiteral("The help file holds no topics"),
                {QStringLiteral("The help file was read, but it contains no help topics."),
                 QStringLiteral("Help file: <span class=\"path\">%1</span>").arg(Esc(Q(path_)))});
    return false;
  }
  // Keep the topic on show when the file was only changed, as long as it is still there.
  if (samePath && !showingMessage_ && historyPos_ >= 0) {
    std::vector<std::string> kept;
    for (const auto& id : history_)
      if (file_.FindId(id) != HelpFile::npos) kept.push_back(id);
    history_ = kept;
    historyPos_ = history_.empty() ? -1 : std::ptrdiff_t(history_.size()) - 1;
    if (historyPos_ >= 0) ShowTopicAt(file_.FindId(history_[historyPos_]), false);
  }
  return true;
}

// Uses the path_ and loadError_ set by the failed Load. Both are escaped because the paragraphs
// are inserted as HTML.
void HelpWindow::ShowMissingFile() {
  ShowMessage(QStringLiteral("Help file not found"),
              {QStringLiteral("The help file could not be opened, so help cannot be shown."),
               QStringLiteral("Help file: <span class=\"path\">%1</span>").arg(Esc(Q(path_))),
               QStringLiteral("Reason: %1").arg(Esc(Q(loadError_))),
               QStringLiteral("The help file belongs in the folder Help beside the Ventaro "
                              "program. Installing Ventaro again puts it back; your clients "
                              "and settings are not affected.")});
}

// ============================================================================ showing

std::string HelpWindow::CurrentTopic() const {
  // Empty while a message is on show or when the position lies outside the history. ShowContents
  // and ShowIndex treat that as nothing on show.
  if (showingMessage_ || historyPos_ < 0 || historyPos_ >= std::ptrdiff_t(history_.size()))
    return "";
  return history_[historyPos_];
}

// Opens and records a topic by id. Returns false, leaving the page unchanged, when the loaded file
// has no such id.
bool HelpWindow::OpenTopic(const std::string& id) {
  const std::size_t topic = file_.FindId(id);
  if (topic == HelpFile::npos) return false;
  ShowTopicAt(topic, true);
  return true;
}

// Every topic display passes through here: the position is checked, history is optionally
// recorded, the page is rendered with the file's sheet, and then the Contents selection and the
// toolbar are brought in line.
void HelpWindow::ShowTopicAt(std::size_t topic, bool record, const QString& anchor) {
  // Out-of-range positions are ignored, including npos from a FindId that failed during Back,
  // Forward or a reload.
  if (topic >= file_.Topics().size()) return;
  const HelpTopic& t = file_.Topics()[topic];
  if (record) {
    // Recording the topic already at the history position is skipped, so opening the current topic
    // again adds no duplicate. While a message is on show, the topic counts as different.
    const bool same = !showingMessage_ && historyPos_ >= 0 && history_[historyPos_] == t.id;
    if (!same) {
      // Forward entries beyond the position are discarded before appending. Example: history a, b,
      // c at position 0, then opening d gives a, d at position 1. With historyPos_ at -1 the
      // resize empties the history first.
      history_.resize(std::size_t(historyPos_ + 1));
      history_.push_back(t.id);
      historyPos_ = std::ptrdiff_t(history_.size()) - 1;
    }
  }
  // Cleared before UpdateNavigation, which reads it.
  showingMessage_ = false;
  // The two-string arg substitutes both placeholders in one pass, so a %1 inside the style sheet
  // is never replaced by the topic's HTML.
  const QString page = QStringLiteral("<html><head><style>%1</style></head><body>%2</body></html>")
                           .arg(Q(file_.StyleSheet()), Q(t.html));
  browser_->setHtml(page);
  // Without an anchor the cursor goes to the start, so each topic opens at its top.
  if (anchor.isEmpty()) {
    browser_->moveCursor(QTextCursor::Start);
    browser_->ensureCursorVisible();
  } else {
    browser_->scrollToAnchor(anchor);
  }
  SelectInContents(topic);
  UpdateNavigation();
}

// Shows an explanation page without changing history_. showingMessage_ then sends Back to
// history_[historyPos_], disables Forward and makes CurrentTopic empty. Only the heading is
// escaped here, so callers escape any data inside the paragraphs.
void HelpWindow::ShowMessage(const QString& heading, const QStringList& paragraphs) {
  showingMessage_ = true;
  QString body = QStringLiteral("<h1>%1</h1>").arg(Esc(heading));
  for (const QString& p : paragraphs) body += QStringLiteral("<p>%1</p>").arg(p);
  browser_->setHtml(QStringLiteral("<html><head><style>%1</style></head><body>%2</body></html>")
                        .arg(QString::fromUtf8(kMessageStyle), body));
  // No topic is on show, so nothing stays selected in Contents.
  contents_->clearSelection();
  UpdateNavigation();
}

// From a message, Back returns to the recorded topic without moving the position. From a topic, it
// steps one entry back. Example: history a, b at position 1 with a message on show: Back shows b,
// and a second Back shows a.
void HelpWindow::GoBack() {
  if (showingMessage_ && historyPos_ >= 0) {
    ShowTopicAt(file_.FindId(history_[historyPos_]), false);
  } else if (historyPos_ > 0) {
    --historyPos_;
    ShowTopicAt(file_.FindId(history_[historyPos_]), false);
  }
}

// Steps to the next recorded entry without recording anything new.
void HelpWindow::GoForward() {
  if (historyPos_ + 1 < std::ptrdiff_t(history_.size())) {
    ++historyPos_;
    ShowTopicAt(file_.FindId(history_[historyPos_]), false);
  }
}

// The file's first topic counts as home, and it is recorded like any other opened topic.
void HelpWindow::GoHome() {
  if (!file_.Topics().empty()) ShowTopicAt(0, true);
}

// Back follows GoBack's two cases, Forward is off while a message is on show, and Home needs a
// loaded file with at least one topic.
void HelpWindow::UpdateNavigation() {
  back_->setEnabled((showingMessage_ && historyPos_ >= 0) || (!showingMessage_ && historyPos_ > 0));
  forward_->setEnabled(!showingMessage_ && historyPos_ + 1 < std::ptrdiff_t(history_.size()));
  home_->setEnabled(loaded_ && !file_.Topics().empty());
}

// Web and mail links go to the desktop's default handler. Any other link is read only for its
// fragment, and a link without a fragment does nothing.
void HelpWindow::OnLink(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
      scheme == QLatin1String("mailto")) {
    QDesktopServices::openUrl(url);
    return;
  }
  const QString fragment = url.fragment();
  if (fragment.isEmpty()) return;
  // Topic ids are tried first, so a fragment that matches a topic id opens that topic rather than
  // an anchor of the same name.
  const std::size_t topic = file_.FindId(fragment.toStdString());
  if (topic != HelpFile::npos) {
    ShowTopicAt(topic, true);
  } else {
    browser_->scrollToAnchor(fragment);  // a place inside the topic on show
  }
}

// ============================================================================ the panes

void HelpWindow::FillContents() {
  // Builds at most two levels: a top item with no topic is a book and gets its children as leaves,
  // while a top item with a topic is a leaf itself and its children are not added.
  contents_->clear();
  for (const HelpContentsItem& item : file_.Contents()) {
    auto* top = new QTreeWidgetItem(contents_, {Q(item.title)});
    if (item.topic == HelpFile::npos) {
      // Books store -1 so that TopicOf returns npos and a click toggles them.
      top->setData(0, kTopicRole, -1);
      top->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
      for (const HelpContentsItem& child : item.children) {
        auto* leaf = new QTreeWidgetItem(top, {Q(child.title)});
        leaf->setData(0, kTopicRole, TopicData(child.topic));
        leaf->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
      }
      top->setExpanded(true);
    } else {
      top->setData(0, kTopicRole, TopicData(item.topic));
      top->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
    }
  }
}

// Walks every item depth-first and selects the first one whose topic matches. A topic not listed
// in Contents leaves the selection as it was.
void HelpWindow::SelectInContents(std::size_t topic) {
  QTreeWidgetItemIterator it(contents_);
  while (*it) {
    if (TopicOf(*it) == topic) {
      // Blocks the tree's signals while the window changes the selection itself.
      const QSignalBlocker block(contents_);
      // The book holding the item is opened so that the selected leaf is visible.
      if ((*it)->parent()) (*it)->parent()->setExpanded(true);
      contents_->setCurrentItem(*it);
      contents_->scrollToItem(*it);
      return;
    }
    ++it;
  }
}

// Rebuilds the list from the entries FilterIndex gives for the typed text and makes
// BestIndexMatch's entry current, scrolled to the top. Repaints are paused while the tree is
// refilled.
void HelpWindow::FillIndex() {
  const std::string typed = indexFilter_->text().toStdString();
  const std::vector<std::size_t> entries = file_.FilterIndex(typed);
  const std::size_t best = file_.BestIndexMatch(entries, typed);
  index_->setUpdatesEnabled(false);
  index_->clear();
  QTreeWidgetItem* current = nullptr;
  for (std::size_t e : entries) {
    const HelpIndexEntry& entry = file_.Index()[e];
    auto* item = new QTreeWidgetItem(index_, {Q(entry.term)});
    // A term with one topic opens it directly. A term with several topics stores -1 and lists its
    // topics as children.
    if (entry.topics.size() == 1) {
      item->setData(0, kTopicRole, TopicData(entry.topics.front()));
      item->setToolTip(
          0, Q(entry.term) + QStringLiteral(": ") + Q(file_.Topics()[entry.topics.front()].title));
    } else {
      // One term in several topics: the topics are listed under it.
      item->setData(0, kTopicRole, -1);
      item->setToolTip(0, Q(entry.term));
      for (std::size_t t : entry.topics) {
        auto* sub = new QTreeWidgetItem(item, {Q(file_.Topics()[t].title)});
        sub->setData(0, kTopicRole, TopicData(t));
      }
      item->setExpanded(true);
    }
    if (e == best) current = item;
  }
  if (current) {
    index_->setCurrentItem(current);
    index_->scrollToItem(current, QAbstractItemView::PositionAtTop);
  }
  index_->setUpdatesEnabled(true);
}

void HelpWindow::OpenIndexItem(QTreeWidgetItem* item) {
  if (!item) return;
  // Used for clicks, activation and Enter in the filter box, so a null item is possible when
  // nothing is current.
  std::size_t topic = TopicOf(item);
  if (topic == HelpFile::npos && item->childCount() > 0) {
    // A term of several topics: show the first; the others are listed under it.
    topic = TopicOf(item->child(0));
  }
  if (topic != HelpFile::npos) ShowTopicAt(topic, true);
}

// Lists the topics that Search returns for the box's text, in the order given, and makes the first
// one current.
void HelpWindow::FillSearch() {
  searchResults_->clear();
  const std::string query = searchBox_->text().toStdString();
  for (std::size_t t : file_.Search(query)) {
    auto* item = new QListWidgetItem(Q(file_.Topics()[t].title), searchResults_);
    item->setData(kTopicRole, TopicData(t));
  }
  if (searchResults_->count() > 0) searchResults_->setCurrentRow(0);
}

bool HelpWindow::eventFilter(QObject* watched, QEvent* e) {
  // Up and Down in a filter box move through its list, so the keyboard alone is enough.
  if (e->type() == QEvent::KeyPress && (watched == indexFilter_ || watched == searchBox_)) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key == Qt::Key_Down || key == Qt::Key_Up || key == Qt::Key_PageDown ||
        key == Qt::Key_PageUp) {
      QWidget* list = watched == indexFilter_ ? static_cast<QWidget*>(index_)
                                              : static_cast<QWidget*>(searchResults_);
      // The key is sent to the list and swallowed, so the caret in the box does not move and focus
      // stays in the box. Other keys fall through to normal handling.
      QApplication::sendEvent(list, e);
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, e);
}

// ============================================================================ the window

void HelpWindow::BringToFront() {
  // Following an open modal dialog first keeps the window from being blocked as it appears.
  // Placement runs only on the first call, beside whatever window is active at that moment.
  FollowModalDialog();
  if (!placed_) {
    placed_ = true;
    PlaceBeside(QApplication::activeWindow());
  }
  // Only the minimized flag is cleared, so a maximized window stays maximized.
  if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
}

// The first time it opens, the window goes beside the program's window in front: to its right
// when there is room, else to its left, else at the right edge of the screen over it.
void HelpWindow::PlaceBeside(const QWidget* anchor) {
  QScreen* screen = anchor ? anchor->screen() : QApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  constexpr int kMinWidth = 600, kWidth = 940, kGap = 8;
  // Example: a 1920x1040 area at 0,0 with the anchor frame spanning x 100 to 899: h = min(700,
  // 936) = 700; the room on the right is 1919 - 899 - 16 = 1004, so w = 940 and x = 907. With no
  // anchor, x = 1919 - 940 - 16 = 963 and y = 340 / 3 = 113.
  const int h = std::min(700, area.height() * 9 / 10);
  int w = std::min(kWidth, area.width() * 3 / 4);
  int x = area.right() - w - 2 * kGap;
  int y = area.top() + std::max(0, (area.height() - h) / 3);
  if (anchor) {
    const QRect a = anchor->frameGeometry();
    const int right = area.right() - a.right() - 2 * kGap;
    const int left = a.left() - area.left() - 2 * kGap;
    if (right >= kMinWidth) {
      w = std::min(kWidth, right);
      x = a.right() + kGap;
    } else if (left >= kMinWidth) {
      w = std::min(kWidth, left);
      x = a.left() - kGap - w;
    }
    // The top is aligned with the anchor's top but clamped so that the bottom stays within the
    // screen area.
    y = std::clamp(a.top(), area.top(), std::max(area.top(), area.bottom() - h));
  }
  resize(w, h);
  // x is kept off the left edge of the screen area.
  move(std::max(area.left(), x), y);
}

bool HelpWindow::event(QEvent* e) {
  // A modal dialog has just opened and blocks this window: follow it once Qt has finished
  // showing it.
  if (e->type() == QEvent::WindowBlocked)
    QTimer::singleShot(0, this, &HelpWindow::FollowModalDialog);
  return QMainWindow::event(e);
}

// The program's dialogs are application modal (QDialog::exec). Qt blocks input to every
// window outside such a dialog's family, whatever that window's own modality, so a help
// window with no owner would be frozen while the dialog it explains is open. A window whose
// transient parent is the modal dialog belongs to its family and is not blocked; so while a
// modal dialog is open this window names it as its transient parent, and it lets go again
// once the dialog has gone. It never becomes owned by the dialog: it is not a child widget
// and outlives every dialog.
void HelpWindow::FollowModalDialog() {
  QWidget* modal = QApplication::activeModalWidget();
  // The window never becomes its own transient parent.
  if (modal == this) modal = nullptr;
  QWindow* target = modal ? modal->windowHandle() : nullptr;
  // create() makes the native window, so a transient parent can be set even before the window has
  // first been shown.
  if (!windowHandle()) create();
  QWindow* mine = windowHandle();
  if (!mine) return;
  // A null target lets go of a dialog that has gone.
  if (mine->transientParent() != target) mine->setTransientParent(target);
  // The watch below is renewed only when the followed dialog changes, so repeated calls add no
  // extra connections.
  if (modalFollowed_ == target) return;
  disconnect(modalWatch_);
  modalFollowed_ = target;
  if (target) {
    // When the dialog's window hides, the check runs again after Qt has finished closing it. That
    // drops the transient parent or moves to an outer modal dialog that is still open.
    modalWatch_ = connect(target, &QWindow::visibleChanged, this, [this](bool visible) {
      if (!visible) QTimer::singleShot(0, this, &HelpWindow::FollowModalDialog);
    });
  }
}

}  // namespace vt::qt
