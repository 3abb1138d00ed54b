// The help window, offscreen: topics by context number, links with Back and Forward, the
// index filter, pages for a missing file or topic, and that a modal dialog does not freeze it.
#include "gui/qt/help_window.h"
#include "support/qt_application.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QWindow>

#include <cstdlib>
#include <fstream>

namespace vt::qt {
namespace {

// Three sections make up the help file: "home" has no data-context, "main" is context 100 and
// "contact" is 140. Keywords are separated by semicolons, and "follow-up" belongs to both numbered
// sections, which the index test relies on. The title element is the expected window title, and
// the link from main to #contact is the one the link test follows.
constexpr const char* kHelp = R"(<html><head><title>Test Help</title></head><body>
<section id="home" data-title="Home page" data-keywords="welcome"><h1>Home page</h1></section>
<section id="main" data-context="100" data-title="Main window" data-group="Screens"
         data-keywords="follow-up; past due; client list">
  <h1>Main window</h1><p>See <a href="#contact">the contact form</a>.</p></section>
<section id="contact" data-context="140" data-title="Contact form" data-group="Screens"
         data-keywords="follow-up; Notes"><h1>Contact form</h1><p>Pink rows.</p></section>
</body></html>)";

// Records whether the window's input is blocked by a modal dialog, as Qt reports it.
class BlockWatch : public QObject {
 public:
  // Set only by the last WindowBlocked or WindowUnblocked event the window received, so it tells
  // whether a modal dialog currently holds the window's input.
  bool blocked = false;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::WindowBlocked) blocked = true;
    if (e->type() == QEvent::WindowUnblocked) blocked = false;
    // Returning false passes every event on to the window, so watching does not change how it
    // behaves.
    return false;
  }
};

// Each test gets a fresh temporary folder, help file and window. Members are destroyed in reverse
// order, so the window goes before the folder it reads from.
class HelpWindowTest : public ::testing::Test {
 protected:
  // Runs before any fixture is constructed, so the application exists before the HelpWindow member
  // is created.
  static void SetUpTestSuite() { vt::test::EnsureQtApplication(); }
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    path = dir.filePath("VT3Help.html").toStdString();
    // The temporary stream flushes and closes at the end of the statement, so the file is complete
    // before any test opens it.
    std::ofstream(path) << kHelp;
  }
  std::string Text() const { return window.Browser()->toPlainText().toStdString(); }
  // Only top-level items are index terms; the topics that carry a term are its children.
  QStringList IndexTerms() const {
    QStringList out;
    for (int i = 0; i < window.IndexTree()->topLevelItemCount(); ++i)
      out << window.IndexTree()->topLevelItem(i)->text(0);
    return out;
  }

  QTemporaryDir dir;
  std::string path;
  HelpWindow window;
};

TEST_F(HelpWindowTest, OpensTheTopicOfAContextNumber) {
  // 140 is the data-context of the contact section, so that topic is expected, with its title
  // selected in the contents tree.
  window.ShowTopic(path, 140);
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(window.isWindow());
  EXPECT_EQ(window.parentWidget(), nullptr);
  EXPECT_EQ(window.windowModality(), Qt::NonModal);
  EXPECT_EQ(window.windowTitle(), "Test Help");
  EXPECT_EQ(window.CurrentTopic(), "contact");
  EXPECT_NE(Text().find("Pink rows."), std::string::npos);
  ASSERT_NE(window.ContentsTree()->currentItem(), nullptr);
  EXPECT_EQ(window.ContentsTree()->currentItem()->text(0), "Contact form");

  // Already open and minimised: the next request brings it back.
  window.showMinimized();
  // A request to an already open but minimised window must restore it as well as switch topic.
  window.ShowTopic(path, 100);
  EXPECT_FALSE(window.isMinimized());
  EXPECT_EQ(window.CurrentTopic(), "main");
}

TEST_F(HelpWindowTest, FollowsLinksWithBackAndForward) {
  window.ShowTopic(path, 100);
  EXPECT_FALSE(window.BackAction()->isEnabled());
  // Emitting the signal directly stands in for a mouse click; the fragment names a section id.
  emit window.Browser()->anchorClicked(QUrl("#contact"));
  EXPECT_EQ(window.CurrentTopic(), "contact");
  EXPECT_TRUE(window.BackAction()->isEnabled());
  EXPECT_FALSE(window.ForwardAction()->isEnabled());

  window.GoBack();
  EXPECT_EQ(window.CurrentTopic(), "main");
  EXPECT_TRUE(window.ForwardAction()->isEnabled());
  window.GoForward();
  EXPECT_EQ(window.CurrentTopic(), "contact");

  emit window.Browser()->anchorClicked(QUrl("#nowhere"));  // not a topic: stays put
  EXPECT_EQ(window.CurrentTopic(), "contact");
  // Home is the section without a context number.
  window.GoHome();
  EXPECT_EQ(window.CurrentTopic(), "home");
}

TEST_F(HelpWindowTest, IndexNarrowsAsTheUserTypes) {
  window.ShowIndex(path);
  // The index tab is the page that holds the filter's parent widget.
  EXPECT_EQ(window.Tabs()->currentWidget(), window.IndexFilter()->parentWidget());
  EXPECT_EQ(window.CurrentTopic(), "home");  // something to read beside the index
  // Each keyword is listed once even when several topics share it, and the order ignores case, so
  // "Notes" sorts between "follow-up" and "past due".
  EXPECT_EQ(IndexTerms(),
            (QStringList{"client list", "follow-up", "Notes", "past due", "welcome"}));

  // Expected to match "follow-up", so matching ignores both case and the hyphen.
  window.IndexFilter()->setText("FOLLOWUP");
  ASSERT_EQ(IndexTerms(), QStringList{"follow-up"});
  QTreeWidgetItem* entry = window.IndexTree()->topLevelItem(0);
  ASSERT_EQ(entry->childCount(), 2);  // in two topics, both listed under the term
  EXPECT_EQ(entry->child(1)->text(0), "Contact form");

  window.IndexFilter()->setText("past");
  ASSERT_EQ(IndexTerms(), QStringList{"past due"});
  // With one term left, Enter opens its topic.
  emit window.IndexFilter()->returnPressed();
  EXPECT_EQ(window.CurrentTopic(), "main");

  // "p" occurs inside "follow-up" but starts "past due", so the term that starts with the text is
  // the one preferred as current.
  window.IndexFilter()->setText("p");  // several: the one that starts with it is current
  EXPECT_EQ(IndexTerms(), (QStringList{"follow-up", "past due"}));
  ASSERT_NE(window.IndexTree()->currentItem(), nullptr);
  EXPECT_EQ(window.IndexTree()->currentItem()->text(0), "past due");
  window.IndexFilter()->setText("zebra");
  EXPECT_TRUE(IndexTerms().isEmpty());
  emit window.IndexFilter()->returnPressed();  // nothing to open
  EXPECT_EQ(window.CurrentTopic(), "main");
}

TEST_F(HelpWindowTest, UnknownTopicAndMissingFileShowAMessagePage) {
  // 390 is in no section of the file; the page is expected to name a screen for it and also to
  // show the file's path.
  window.ShowTopic(path, 390);
  EXPECT_EQ(window.CurrentTopic(), "");
  EXPECT_NE(Text().find("Help topic not found"), std::string::npos);
  EXPECT_NE(Text().find("Print Clients (help context 390)"), std::string::npos);
  EXPECT_NE(Text().find(path), std::string::npos);
  EXPECT_TRUE(window.Tabs()->isEnabled());  // the rest of the help is still there

  // The Help subfolder does not exist yet.
  const std::string missing = dir.filePath("Help/VT3Help.html").toStdString();
  window.ShowTopic(missing, 100);
  EXPECT_TRUE(window.isVisible());
  EXPECT_NE(Text().find("Help file not found"), std::string::npos);
  EXPECT_NE(Text().find(missing), std::string::npos);
  EXPECT_NE(Text().find("No such file or directory"), std::string::npos);
  // Without a file there is nothing to browse, so the tabs are disabled; the contents and index
  // requests that follow keep showing the message page.
  EXPECT_FALSE(window.Tabs()->isEnabled());
  window.ShowContents(missing);
  window.ShowIndex(missing);
  EXPECT_NE(Text().find("Help file not found"), std::string::npos);

  // Once the file is there, the next request reads it.
  ASSERT_TRUE(QDir().mkpath(dir.filePath("Help")));
  // The file appears after the failure, and the next request is expected to read it rather than
  // remember that it was missing.
  std::ofstream(missing) << kHelp;
  window.ShowTopic(missing, 100);
  EXPECT_EQ(window.CurrentTopic(), "main");
  EXPECT_TRUE(window.Tabs()->isEnabled());
}

TEST_F(HelpWindowTest, StaysUsableWhileModalDialogsAreOpen) {
  BlockWatch watch;
  // Installed before the window is first shown, so no block event is missed.
  window.installEventFilter(&watch);
  window.ShowTopic(path, 100);  // open before the dialogs, like help beside the main window

  QWidget owner;
  owner.show();
  // Two modal dialogs, inner on outer on owner, form a nested modal chain.
  QDialog outer(&owner);
  outer.setModal(true);
  QDialog inner(&outer);
  inner.setModal(true);
  bool checkedOuter = false, checkedInner = false, checkedAfterInner = false;

  // Queued with outer as its context, this runs inside outer.exec's event loop once the dialog is
  // up.
  QTimer::singleShot(0, &outer, [&] {
    // Lets the dialog's show and blocking events arrive before the help is asked for.
    QCoreApplication::processEvents();
    // F1 in the dialog: the help comes up and takes input.
    window.ShowTopic(path, 140);
    QCoreApplication::processEvents();
    // The window must take input and must be made transient for the outer dialog, which keeps it
    // above the dialog.
    checkedOuter =
        !watch.blocked && window.windowHandle()->transientParent() == outer.windowHandle();
    // Runs inside inner.exec's own loop, one level deeper.
    QTimer::singleShot(0, &inner, [&] {
      QCoreApplication::processEvents();
      checkedInner = !watch.blocked;
      // Ends inner.exec so the outer lambda can continue.
      inner.accept();
    });
    inner.exec();
    QCoreApplication::processEvents();
    checkedAfterInner = !watch.blocked;
    window.IndexFilter()->setText("notes");  // still working
    // Ends outer.exec so the test body continues.
    outer.accept();
  });
  outer.exec();
  QCoreApplication::processEvents();

  EXPECT_TRUE(checkedOuter);
  EXPECT_TRUE(checkedInner);
  EXPECT_TRUE(checkedAfterInner);
  EXPECT_FALSE(watch.blocked);
  EXPECT_EQ(window.CurrentTopic(), "contact");
  // Only "Notes" matches "notes", which shows that the filter typed into while the dialog was open
  // took effect.
  EXPECT_EQ(IndexTerms(), QStringList{"Notes"});
  // With every dialog gone the window lets go of them again.
  EXPECT_EQ(window.windowHandle()->transientParent(), nullptr);
}

TEST_F(HelpWindowTest, ShowsTheShippedGuide) {
  // The shipped guide is found relative to the test data folder given at build time.
  const std::string guide = std::string(VT_TEST_DATA_DIR) + "/../../assets/Help/VT3Help.html";
  window.ShowTopic(guide, 470);
  EXPECT_EQ(window.CurrentTopic(), "scan-results");
  EXPECT_NE(Text().find("Roll Forward"), std::string::npos);
  window.ShowContents(guide);
  EXPECT_EQ(window.Tabs()->currentWidget(), window.ContentsTree());
  // The shipped contents are expected to have more than five top-level entries.
  EXPECT_GT(window.ContentsTree()->topLevelItemCount(), 5);
}

}  // namespace
}  // namespace vt::qt
