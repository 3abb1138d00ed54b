#pragma once
// The help window: the program's help file shown one topic at a time, with its contents, an
// index that narrows as the user types, a full-text search, links between topics and Back /
// Forward. It is a top-level window of its own with no owner, so it stays open beside the
// program's dialogs and can be read while one of them is open.
#include <QMainWindow>
#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "core/help_topics.h"
#include "gui/platform.h"

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QTabWidget;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;
class QUrl;
class QWindow;

namespace vt::qt {

class HelpWindow : public QMainWindow, public HelpViewer {
  Q_OBJECT

 public:
  explicit HelpWindow(QWidget* parent = nullptr);
  ~HelpWindow() override;

  // HelpViewer: each opens (or re-reads) the help file, shows the window and brings it to
  // the front.
  void ShowTopic(const std::string& helpFile, int context) override;
  void ShowContents(const std::string& helpFile) override;
  void ShowIndex(const std::string& helpFile) override;

  // Opens the topic with that id ("#id" links); false when the file has no such topic.
  bool OpenTopic(const std::string& id);
  void GoBack();
  void GoForward();
  void GoHome();

  // What the window shows, for the tests.
  std::string CurrentTopic() const;  // id of the topic on show; "" while a message shows
  const HelpFile& File() const { return file_; }
  QTextBrowser* Browser() const { return browser_; }
  QTabWidget* Tabs() const { return tabs_; }
  QTreeWidget* ContentsTree() const { return contents_; }
  QLineEdit* IndexFilter() const { return indexFilter_; }
  QTreeWidget* IndexTree() const { return index_; }
  QLineEdit* SearchBox() const { return searchBox_; }
  QListWidget* SearchResults() const { return searchResults_; }
  QAction* BackAction() const { return back_; }
  QAction* ForwardAction() const { return forward_; }

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  // Reads the file when it is another one, has changed, or could not be read last time.
  // false when it cannot be read; the window then shows why.
  bool Load(const std::string& helpFile);
  void ShowTopicAt(std::size_t topic, bool record, const QString& anchor = {});
  void ShowMessage(const QString& heading, const QStringList& paragraphs);
  void ShowMissingFile();
  void BringToFront();
  void PlaceBeside(const QWidget* anchor);
  // Keeps the window usable while an application-modal dialog is open (see the .cpp).
  void FollowModalDialog();
  void OnLink(const QUrl& url);
  void FillContents();
  void FillIndex();
  void FillSearch();
  void OpenIndexItem(QTreeWidgetItem* item);
  void SelectInContents(std::size_t topic);
  void UpdateNavigation();

  QTabWidget* tabs_ = nullptr;
  QTreeWidget* contents_ = nullptr;
  QLineEdit* indexFilter_ = nullptr;
  QTreeWidget* index_ = nullptr;
  QLineEdit* searchBox_ = nullptr;
  QListWidget* searchResults_ = nullptr;
  QTextBrowser* browser_ = nullptr;
  QAction* back_ = nullptr;
  QAction* forward_ = nullptr;
  QAction* home_ = nullptr;

  std::string path_;
  bool loaded_ = false;
  std::string loadError_;
  std::filesystem::file_time_type stamp_{};
  std::uintmax_t size_ = 0;
  HelpFile file_;

  std::vector<std::string> history_;  // topic ids
  std::ptrdiff_t historyPos_ = -1;
  bool showingMessage_ = false;
  bool placed_ = false;

  QPointer<QWindow> modalFollowed_;
  QMetaObject::Connection modalWatch_;
};

}  // namespace vt::qt
