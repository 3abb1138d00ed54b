// The message box dialog played through the headless toolkit.
#include "msgbox/msgbox_form.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gui/headless/headless_toolkit.h"
#include "support/headless_support.h"

namespace vt {
namespace {

// Form name under which the router and the toolkit address the box; every toolkit call and query
// below passes it.
constexpr const char* kBox = MsgBox::kForm;

class MsgBoxTest : public ::testing::Test {
 protected:
  // The router must hold the box before the toolkit gets it as handler, so the first event for
  // kBox already reaches MsgBox. Fonts 6, 7 and 10 are the numbers the markup below selects with
  // f6, f7 and f10.
  MsgBoxTest() : box(tk) {
    router.Add(kBox, box);
    tk.SetHandler(&router);
    tk.DefineFont(6, {"Tahoma", 8, false});
    tk.DefineFont(7, {"Tahoma", 8, true});
    tk.DefineFont(10, {"Arial", 10, true});
  }
  // Fails the test if an answer queued for a box, such as one set by AnswerMsgBox, was never
  // consumed.
  void TearDown() override { test::ExpectAllAnswersUsed(tk); }

  // The {..} suffixes carry formatting that the box strips from the shown texts. The leading
  // "*{G,f7}" field adds no button but gives all three buttons the standard kind and font 7, as
  // ShowsTheChangesNotSavedQuestion checks. A non-empty checkText adds the tick box as control 10.
  static MarkupArgs YesNoCancel(int preset, std::string checkText = "") {
    MarkupArgs a;
    a.parent = "CD";
    a.title = "Changes Not Saved";
    a.message = "Do you want to save this client before continuing?{f10}";
    a.detail = "(Unsaved changes will be permanently lost.){f6}";
    a.checkText = std::move(checkText);
    a.buttons = "*{G,f7}|&Yes, Save It|&No, Don't Save|&Continue Editing";
    a.preset = preset;
    a.style = "C";
    return a;
  }

  HeadlessToolkit tk;
  MsgBox box;
  test::FormRouter router;
};

TEST_F(MsgBoxTest, AnswersFollowTheUsersAction) {
  using Act = std::function<void(HeadlessToolkit&)>;
  // Control 10 is the tick box and buttons start at 11, so button k is control 10 + k.
  const Act tick = [](HeadlessToolkit& h) { h.Click(kBox, 10); };
  const Act escape = [](HeadlessToolkit& h) { h.PressKey(kBox, h.Focus(kBox), key::kEscape); };
  const Act closeBox = [](HeadlessToolkit& h) { h.Close(kBox); };
  const Act enter = [](HeadlessToolkit& h) { h.PressKey(kBox, h.Focus(kBox), key::kEnter); };
  auto click = [](int k) { return Act([k](HeadlessToolkit& h) { h.Click(kBox, 10 + k); }); };
  struct Case {
    const char* what;
    int preset;
    std::vector<Act> acts;
    int expected;
  };
  // The expected value is the chosen button number, or 99 for Escape or the close box, and it is
  // negated when the box is ticked. For example, tick then Escape gives -99, and tick then button
  // 3 gives -3.
  const std::vector<Case> cases = {
      {"first button", 1, {click(1)}, 1},
      {"second button; the closing keeps the answer", 1, {click(2)}, 2},
      {"Escape", 1, {escape}, 99},
      {"Escape with the box ticked", 1, {tick, escape}, -99},
      {"close box", 1, {closeBox}, 99},
      {"close box with the box ticked", 1, {tick, closeBox}, -99},
      {"third button with the box ticked", 1, {tick, click(3)}, -3},
      {"Enter on the preset button", 2, {enter}, 2},
      {"negative preset ticks the box", -2, {enter}, -2},
      {"ticking returns the focus to the last button", 3, {tick, enter}, -3},
      {"ticking twice clears the box", 1, {tick, tick, click(1)}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The script runs once Run opens the form, so it must be set before Run. Each run must leave
    // the form closed, which FormExists checks, so the next case opens a fresh box.
    tk.OnForm(kBox, [&](HeadlessToolkit& h) {
      for (const Act& act : c.acts) act(h);
    });
    EXPECT_EQ(box.Run(YesNoCancel(c.preset, "Do not ask again")), c.expected);
    EXPECT_FALSE(tk.FormExists(kBox));
  }
}

TEST_F(MsgBoxTest, ShowsTheChangesNotSavedQuestion) {
  tk.DefineColor(750, Rgb{1, 2, 3});
  test::ShownMsgBox shown;
  // Queues the answer 3 for the next box and records in shown what that box displayed.
  test::AnswerMsgBox(tk, 3, &shown);
  EXPECT_EQ(box.Run(YesNoCancel(1)), 3);

  EXPECT_EQ(shown.parent, "CD");
  EXPECT_EQ(shown.title, "Changes Not Saved");
  EXPECT_EQ(shown.message, "Do you want to save this client before continuing?");
  EXPECT_EQ(shown.detail, "(Unsaved changes will be permanently lost.)");
  EXPECT_EQ(shown.buttons,
            (std::vector<std::string>{"&Yes, Save It", "&No, Don't Save", "&Continue Editing"}));
  // focus is the preset button number, 1 here.
  EXPECT_EQ(shown.focus, 1);
  EXPECT_EQ(tk.Color(750), tk.SystemColor(15));  // redefined each time a box opens

  // Control 5 is the message, which takes font 10 from its {f10} suffix. Control 6 is the detail,
  // which takes font 6 from {f6}.
  EXPECT_EQ(tk.FontOf(kBox, 5), 10);
  EXPECT_EQ(tk.FontOf(kBox, 6), 6);
  EXPECT_TRUE(tk.Style(kBox, 5) & style::kCentered);
  EXPECT_EQ(tk.BackColor(kBox, 5), 750);
  // No checkText was given, so no tick box is created.
  EXPECT_FALSE(tk.HasControl(kBox, 10));
  for (int id = 11; id <= 13; ++id) {
    EXPECT_EQ(tk.Kind(kBox, id), Ctl::Button);
    EXPECT_EQ(tk.FontOf(kBox, id), 7);
  }
  // -1 is what the form reports when no {B..} background is given; the owner-drawn test gets 12
  // from {B12}.
  EXPECT_EQ(tk.FormBackColor(kBox), -1);
  const CellRect r = tk.FormRect(kBox);
  EXPECT_DOUBLE_EQ(r.width, box.Layout().width);
  EXPECT_DOUBLE_EQ(r.height, box.Layout().height);
}

TEST_F(MsgBoxTest, OverwriteWarningStartsOnNoSoEnterDeclines) {
  MarkupArgs a;
  a.title = "Warning!";
  // A "|" inside the message becomes a line break, and {t4} sets text colour 4.
  a.message = "You are about to overwrite the file|\"x.csv\".{f10,t4}";
  a.detail = "Are you SURE you want to proceed?{f7}";
  a.buttons = "*{G,f7}|&Yes|&No|";
  a.preset = 2;
  test::ShownMsgBox shown;
  tk.OnForm(kBox, [&](HeadlessToolkit& h) {
    EXPECT_EQ(h.Focus(kBox), 12);
    EXPECT_EQ(h.Text(kBox, 5), "You are about to overwrite the file\n\"x.csv\".");
    EXPECT_EQ(h.TextColor(kBox, 5), 4);
    // kNone coming back means the box consumed Enter and ran the focused button 2 instead of
    // passing the key on.
    EXPECT_EQ(h.PressKey(kBox, 12, key::kEnter), key::kNone);  // the box handled the key
  });
  EXPECT_EQ(box.Run(a), 2);
  EXPECT_FALSE(tk.HasControl(kBox, 13));  // the trailing "|" adds nothing
}

TEST_F(MsgBoxTest, OwnerDrawnKindsCarryLookAndColours) {
  MarkupArgs a;
  a.title = "Kinds{B12}";
  a.message = "Pick one";
  // Buttons take ids 11 to 15 in order, and "*{R}" adds no button. Round, the button after it,
  // gets the rounded look. Oval{E} and Plain{G} set their own kinds, elliptic and standard.
  a.buttons = "OK{f7}|Raised{3,b9,t4}|*{R}|Round|Oval{E}|Plain{G}";
  tk.OnForm(kBox, [](HeadlessToolkit& h) { h.Click(kBox, 15); });
  EXPECT_EQ(box.Run(a), 5);
  struct Expect {
    int id;
    Ctl kind;
    ButtonLook look;
    int back, text;
  };
  // Owner-drawn buttons without a b.. suffix take back colour 750, while the standard button
  // reports -1.
  const Expect expected[] = {{11, Ctl::OwnerButton, ButtonLook::Flat, 750, 0},
                             {12, Ctl::OwnerButton, ButtonLook::Raised, 9, 4},
                             {13, Ctl::OwnerButton, ButtonLook::Rounded, 750, 0},
                             {14, Ctl::OwnerButton, ButtonLook::Elliptic, 750, 0},
                             {15, Ctl::Button, ButtonLook::Flat, -1, 0}};
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.id);
    EXPECT_EQ(tk.Kind(kBox, e.id), e.kind);
    EXPECT_EQ(tk.Look(kBox, e.id), e.look);
    EXPECT_EQ(tk.BackColor(kBox, e.id), e.back);
    EXPECT_EQ(tk.TextColor(kBox, e.id), e.text);
  }
  EXPECT_EQ(tk.FontOf(kBox, 11), 7);
  // {B12} in the title sets the form and message background, and it is stripped from the shown
  // title.
  EXPECT_EQ(tk.FormBackColor(kBox), 12);
  EXPECT_EQ(tk.BackColor(kBox, 5), 12);
  EXPECT_EQ(tk.Title(kBox), "Kinds");
}

TEST_F(MsgBoxTest, WithoutButtonsOnlyEscapeOrTheCloseBoxLeave) {
  MarkupArgs a;
  a.title = "Notice";
  a.message = "Working...";
  a.buttons = "";
  // With no buttons Enter leaves the box open, and only Escape or the close box end it; both give
  // 99.
  tk.OnForm(kBox, [](HeadlessToolkit& h) {
    h.PressKey(kBox, 0, key::kEnter);
    EXPECT_TRUE(h.IsOpen(kBox));
    h.PressKey(kBox, 0, key::kEscape);
  });
  EXPECT_EQ(box.Run(a), 99);
  tk.OnForm(kBox, [](HeadlessToolkit& h) { h.Close(kBox); });
  EXPECT_EQ(box.Run(a), 99);
}

TEST_F(MsgBoxTest, AnUnansweredBoxNeverReportsThePresetButton) {
  std::vector<std::string> failures;
  // Collects the toolkit's failure reports instead of failing at once, so the single report for
  // the unscripted form can be counted.
  tk.OnFailure([&](const std::string& m) { failures.push_back(m); });
  EXPECT_EQ(box.Run(YesNoCancel(1)), 99);  // no script: the toolkit fails it, the box says 99
  EXPECT_EQ(failures.size(), 1u);
}

TEST_F(MsgBoxTest, IgnoresTheToolkitsOwnDialogsAndStrayEvents) {
  int value = key::kEscape, cancel = 0;
  // Names of the toolkit's own dialogs must pass through Design and Events untouched. For kBox
  // itself, Design gets a dialog name instead, and the events arrive while no box is running.
  for (const char* name : {"{OPENDLG}", "{SAVEDLG}", "{MSGBOX}", kBox}) {
    box.Design(name == std::string(kBox) ? "{FONTDLG}" : name);
    box.Events(name, 11, Event::Key, value, cancel);
    box.Events(name, 0, Event::Close, value, cancel);
  }
  // value and cancel are in-out arguments. Leaving them unchanged shows that no handler acted, and
  // no form was opened either.
  EXPECT_EQ(value, key::kEscape);
  EXPECT_EQ(cancel, 0);
  EXPECT_TRUE(tk.Opened().empty());
}

}  // namespace
}  // namespace vt
