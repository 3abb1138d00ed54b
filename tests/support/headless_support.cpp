/*
 * Lets tests answer the markup message box on the headless toolkit and route forms to modules.
 * AnswerMsgBox queues a script that runs once the box opens: it first copies what the box shows
 * into the caller's ShownMsgBox, then sets the check box and ends the box. ExpectAllAnswersUsed
 * reports scripts and answers the toolkit never used. FormRouter passes design and event calls to
 * the FormModule added for each form name.
 */
#include "support/headless_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "msgbox/markup.h"
#include "msgbox/msgbox_form.h"

namespace vt::test {

namespace {
constexpr const char* kMsgBoxForm = MsgBox::kForm;
constexpr int kMsgMessage = msgbox::kMessage;
constexpr int kMsgDetail = msgbox::kDetail;
constexpr int kMsgCheck = msgbox::kCheckBox;
constexpr int kMsgButtonBase = msgbox::kButtonBase;
constexpr int kMsgEscape = msgbox::kEscape;
constexpr int kMsgMaxButtons = msgbox::kMaxEntries;
}  // namespace

// The lambda runs when the box opens, not at this call, so `shown` is filled then. The sign of
// `answer` sets the check box and its absolute value chooses the button.
void AnswerMsgBox(HeadlessToolkit& tk, int answer, ShownMsgBox* shown) {
  tk.OnForm(kMsgBoxForm, [answer, shown](HeadlessToolkit& h) {
    const std::string form = kMsgBoxForm;
    if (shown) {
      *shown = ShownMsgBox{};
      // The parent comes from the latest entry in Opened() and stays empty when nothing has been
      // opened.
      if (!h.Opened().empty()) shown->parent = h.Opened().back().parent;
      shown->title = h.Title(form);
      if (h.HasControl(form, kMsgMessage)) shown->message = h.Text(form, kMsgMessage);
      if (h.HasControl(form, kMsgDetail)) shown->detail = h.Text(form, kMsgDetail);
      if (h.HasControl(form, kMsgCheck)) {
        shown->checkText = h.Text(form, kMsgCheck);
        shown->checked = h.Check(form, kMsgCheck);
      }
      // Buttons are read from id kMsgButtonBase + 1 upward and stop at the first id that is
      // missing, so a gap ends the list; at most kMsgMaxButtons are read.
      for (int k = 1; k <= kMsgMaxButtons && h.HasControl(form, kMsgButtonBase + k); ++k)
        shown->buttons.push_back(h.Text(form, kMsgButtonBase + k));
      // Focus on kMsgButtonBase + 2 gives button 2; a focused id at or below kMsgButtonBase gives
      // 0.
      const int focus = h.Focus(form) - kMsgButtonBase;
      shown->focus = focus > 0 ? focus : 0;
    }
    // The check box ends up ticked exactly when the answer is negative.
    const bool hasCheck = h.HasControl(form, kMsgCheck);
    // A click toggles the box, so it is clicked only when its state differs from the one wanted.
    // Answer -2 with the box clear clicks it, as does +2 with it ticked; 0 never clicks it.
    if ((answer < 0 && (!hasCheck || !h.Check(form, kMsgCheck))) ||
        (answer > 0 && hasCheck && h.Check(form, kMsgCheck)))
      h.Click(form, kMsgCheck);
    // Only the magnitude is left to pick the action: -3 has already ticked the box and now clicks
    // button 3, while kMsgEscape presses Escape on the focused control.
    const int n = std::abs(answer);
    if (n == kMsgEscape)
      h.PressKey(form, h.Focus(form), key::kEscape);
    else
      h.Click(form, kMsgButtonBase + n);
  });
}

// Each unused entry becomes its own non-fatal failure, so the test goes on and lists all of them.
void ExpectAllAnswersUsed(const HeadlessToolkit& tk) {
  for (const std::string& left : tk.Unused()) ADD_FAILURE() << "never used: " << left;
}

// A form with no module added is ignored, for both design and events.
void FormRouter::Design(const std::string& form) {
  if (auto it = modules_.find(form); it != modules_.end()) it->second->Design(form);
}

void FormRouter::Events(const std::string& form, int id, Event code, int& value, int& cancel) {
  if (auto it = modules_.find(form); it != modules_.end())
    it->second->Events(form, id, code, value, cancel);
}

}  // namespace vt::test
