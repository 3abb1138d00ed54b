/*
 * Shows one markup message box modally and returns the chosen button. Run trims the arguments,
 * resolves the picture path and computes the layout with the toolkit's metrics, then hands over to
 * RunForm. The toolkit calls Spec and Design back to build the form and sends its events to
 * Events. result_ carries the state: the preset until the form is shown, kOpen while waiting, then
 * the answer. open_ refuses a second box while one is open.
 */
#include "msgbox/msgbox_form.h"

#include <cstdlib>
#include <utility>

namespace vt {

namespace {

constexpr int kSystemButtonFace = 15;
// Converts picture sizes from pixels to cells: 160 x 32 pixels becomes 20 x 2 cells.
constexpr double kPixelsPerColumn = 8;
constexpr double kPixelsPerRow = 16;

ButtonLook LookOf(MsgButtonKind kind) {
  switch (kind) {
    case MsgButtonKind::Raised: return ButtonLook::Raised;
    case MsgButtonKind::Rounded: return ButtonLook::Rounded;
    case MsgButtonKind::Elliptic: return ButtonLook::Elliptic;
    // Flat and Standard both fall through to the flat look, but Design sets a look only for
    // owner-drawn buttons.
    default: return ButtonLook::Flat;
  }
}

CellRect ToCells(const MsgRect& r) { return CellRect{r.col, r.row, r.width, r.height}; }

}  // namespace

MsgBox::MsgBox(Toolkit& tk, std::string pictureFolder)
    : tk_(tk), pictureFolder_(std::move(pictureFolder)) {}

int MsgBox::Run(const MarkupArgs& args) {
  if (open_) return msgbox::kEscape;  // one box at a time; a second one is answered as closed
  args_ = TrimmedArgs(args);
  // Only a relative name is prefixed with the folder; a name starting with "/" is kept as given.
  if (!args_.picture.empty() && !pictureFolder_.empty() && args_.picture.front() != '/')
    args_.picture = pictureFolder_ + "/" + args_.picture;

  MsgMeasure measure;
  measure.width = [this](int font, const std::string& s) { return tk_.TextWidth(font, s); };
  measure.height = [this](int font, const std::string& s) { return tk_.TextHeight(font, s); };
  measure.picture = [this](const std::string& path) {
    int w = 0, h = 0;
    tk_.PictureSize(path, w, h);
    return std::pair<double, double>{w / kPixelsPerColumn, h / kPixelsPerRow};
  };
  layout_ = LayoutMsgBox(args_, measure);

  // The face colour slot is set to the system's button face before the form is built, so every
  // control that uses kFaceColor follows the system colour.
  tk_.DefineColor(msgbox::kFaceColor, tk_.SystemColor(kSystemButtonFace));
  result_ = args_.preset;
  focusButton_ = std::abs(args_.preset);
  shown_ = false;
  open_ = true;
  // The destructor clears open_ however Run is left, including when an exception comes out of
  // RunForm.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{open_};
  tk_.RunForm(Spec(kForm));

  // A box that never came up answers as closed, never as the preset button.
  if (!shown_ || result_ == msgbox::kOpen) result_ = msgbox::kEscape;
  return result_;
}

FormSpec MsgBox::Spec(const std::string& form) const {
  FormSpec desc;
  desc.name = form;
  desc.parent = args_.parent;
  desc.title = layout_.caption;
  desc.rect = CellRect{0, 0, layout_.width, layout_.height};
  desc.flags = form::kCentred;
  desc.backColor = layout_.formBack;
  return desc;
}

void MsgBox::Design(const std::string& form) {
  // Other forms that send their callbacks here are left alone.
  if (form != kForm) return;
  tk_.ResizeForm(form, layout_.width, layout_.height);

  if (layout_.hasPicture) {
    ControlSpec p;
    p.kind = Ctl::Picture;
    p.id = msgbox::kPicture;
    p.rect = ToCells(layout_.pictureRect);
    // Only F and S change the control's style; R has no effect here.
    for (char flag : layout_.pictureFlags) {
      if (flag == 'F') p.style |= style::kBorder;
      if (flag == 'S') p.style |= style::kStretch;
    }
    tk_.AddControl(form, p);
    tk_.SetPicture(form, msgbox::kPicture, layout_.picture);
  }

  const std::pair<int, const MsgText*> texts[] = {{msgbox::kMessage, &layout_.message},
                                                  {msgbox::kDetail, &layout_.detail}};
  for (const auto& [id, text] : texts) {
    if (!text->present) continue;
    ControlSpec l;
    l.kind = Ctl::Label;
    l.id = id;
    l.caption = text->Joined();
    l.rect = ToCells(text->rect);
    l.style = style::kMultiLine | (text->centred ? style::kCentered : 0u);
    l.font = text->font;
    l.textColor = text->textColor;
    l.backColor = text->backColor;
    tk_.AddControl(form, l);
  }

  if (layout_.check.present) {
    ControlSpec c;
    c.kind = Ctl::CheckBox;
    c.id = msgbox::kCheckBox;
    c.caption = layout_.check.Joined();
    c.rect = ToCells(layout_.check.rect);
    c.font = layout_.check.font;
    c.textColor = layout_.check.textColor;
    c.backColor = layout_.check.backColor;
    tk_.AddControl(form, c);
    // The tick comes from the layout, which sets it for a negative preset.
    tk_.SetCheck(form, msgbox::kCheckBox, layout_.checked);
  }

  for (const MsgPlacedButton& placed : layout_.buttons) {
    const MsgButton& b = placed.button;
    ControlSpec s;
    s.id = placed.id;
    s.caption = b.caption;
    s.rect = ToCells(placed.rect);
    s.font = b.font;
    if (b.kind == MsgButtonKind::Standard) {
      s.kind = Ctl::Button;
    } else {
      s.kind = Ctl::OwnerButton;
      s.look = LookOf(b.kind);
      s.textColor = b.text;
      s.backColor = b.back;
    }
    tk_.AddControl(form, s);
  }
}

// Reads the tick only when the layout has a check box and the form has the control.
bool MsgBox::Checked() const {
  return layout_.check.present && tk_.HasControl(kForm, msgbox::kCheckBox) &&
         tk_.Check(kForm, msgbox::kCheckBox);
}

bool MsgBox::IsButton(int id) const {
  // Valid button ids run from kButtonBase + 1 to kButtonBase plus the number of buttons.
  const int k = id - msgbox::kButtonBase;
  return k >= 1 && k <= static_cast<int>(layout_.buttons.size());
}

// Signed reads the check box before CloseForm, while the control still exists.
void MsgBox::Choose(int n) {
  result_ = Signed(n);
  tk_.CloseForm(kForm);
}

void MsgBox::Events(const std::string& form, int id, Event code, int& value, int& /*cancel*/) {
  if (form != kForm || !open_) return;  // the toolkit's own dialogs and stray events
  switch (code) {
    case Event::Shown: {
      shown_ = true;
      // The preset's magnitude chooses the initially focused button; 0 or a number beyond the
      // buttons leaves the focus where it is. After this, kOpen marks that no choice has been made
      // yet.
      const int preset = std::abs(result_);
      if (preset > 0 && preset <= msgbox::kMaxEntries && IsButton(msgbox::kButtonBase + preset))
        tk_.SetFocus(form, msgbox::kButtonBase + preset);
      result_ = msgbox::kOpen;
      break;
    }
    case Event::GotFocus:
      // Remembers the last focused button so that a click on the check box can return the focus to
      // it.
      if (IsButton(id)) focusButton_ = id - msgbox::kButtonBase;
      break;
    case Event::Click:
      if (id == msgbox::kCheckBox) {
        if (focusButton_ != 0 && IsButton(msgbox::kButtonBase + focusButton_))
          tk_.SetFocus(form, msgbox::kButtonBase + focusButton_);
      } else if (IsButton(id) && result_ == msgbox::kOpen) {
        Choose(id - msgbox::kButtonBase);
      }
      break;
    case Event::Key:
      if (result_ != msgbox::kOpen) break;
      if (value == key::kEnter) {
        // Enter chooses only when the focus is on a control with an id above kButtonBase;
        // otherwise the key is left as it is.
        const int n = tk_.Focus(form) - msgbox::kButtonBase;
        if (n > 0) {
          value = key::kNone;
          Choose(n);
        }
      } else if (value == key::kEscape) {
        value = key::kNone;
        Choose(msgbox::kEscape);
      }
      break;
    case Event::Close:
      // The close box, or any closing without a choice, answers Escape, negated when the box is
      // ticked.
      if (result_ == msgbox::kOpen) result_ = Signed(msgbox::kEscape);
      break;
    default: break;
  }
}

}  // namespace vt
