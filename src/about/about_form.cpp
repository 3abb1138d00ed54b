#include "about/about_form.h"

#include <filesystem>

#include "core/ini_file.h"
#include "core/launch.h"
#include "shell/program.h"

namespace vt {

namespace {

constexpr const char* kNoticeText =
    "Copyright \xC2\xA9 2009 Kestrion Software.\nAll rights reserved.";
constexpr const char* kLinkText = "www.kestrion.example";
constexpr const char* kDefaultProductPage = "https://www.kestrion.example/ventaro/";
constexpr const char* kThanksText =
    "Our thanks to the sales teams who tested this release,\n"
    "sent us their ideas and reported every problem they met.\n"
    "Ventaro is better for it.";
constexpr const char* kShowHistory = "&View Program History";
constexpr const char* kShowInfo = "&View Program Info";
constexpr int kLinkColor = 1;

ControlSpec Label(int id, double row, double height, int fontSlot, const std::string& text,
                  unsigned extra = 0) {
  ControlSpec c;
  c.kind = Ctl::Label;
  c.id = id;
  c.caption = text;
  c.rect = {2, row, 48, height};
  c.style = style::kCentered | extra;
  c.font = fontSlot;
  c.layer = AboutForm::kInfoPage;
  return c;
}

}  // namespace

AboutForm::AboutForm(Program& program) : p_(program) {}

FormSpec AboutForm::Spec(const std::string& form) const {
  FormSpec desc;
  desc.name = form;
  desc.title = "About";
  desc.rect = {0, 0, 52, 16.25};
  desc.flags = form::kCentred;
  return desc;
}

void AboutForm::Design(const std::string& form) {
  Toolkit& tk = p_.tk;
  ControlSpec frame;
  frame.kind = Ctl::Frame;
  frame.id = kFrame;
  frame.rect = {1, 0.5, 50, 12.75};
  tk.AddControl(form, frame);

  tk.AddControl(form, Label(kName, 1.5, 1.75, font::kLarge, kProgramName));
  tk.AddControl(form,
                Label(kVersionLine, 3.5, 1.25, font::kBold,
                      std::string("Version ") + kVersion + " \xE2\x80\x94 Released " + kBuildDate));
  tk.AddControl(form, Label(kNotice, 5.25, 2.25, font::kRegular, kNoticeText, style::kMultiLine));
  ControlSpec link = Label(kLink, 7.75, 1.25, font::kBold, kLinkText, style::kLinkLabel);
  link.rect = {16, 7.75, 20, 1.25};
  link.textColor = kLinkColor;
  tk.AddControl(form, link);
  tk.AddControl(form, Label(kThanks, 9.25, 3.25, font::kRegular, kThanksText, style::kMultiLine));

  ControlSpec history;
  history.kind = Ctl::RichText;
  history.id = kHistory;
  history.rect = {1.75, 1.25, 48.5, 11.5};
  history.style = style::kReadOnly | style::kVScroll;
  history.font = font::kRegular;
  history.layer = kHistoryPage;
  tk.AddControl(form, history);

  ControlSpec button;
  button.kind = Ctl::Button;
  button.font = font::kRegular;
  button.id = kSwitchPage;
  button.caption = kShowHistory;
  button.rect = {1, 14, 22, 1.75};
  tk.AddControl(form, button);
  button.id = kClose;
  button.caption = "&Close";
  button.rect = {39, 14, 12, 1.75};
  tk.AddControl(form, button);
}

void AboutForm::ShowPage(int page) {
  page_ = page;
  p_.tk.ShowLayer(kForm, page);
  p_.tk.SetText(kForm, kSwitchPage, page == kInfoPage ? kShowHistory : kShowInfo);
}

void AboutForm::Events(const std::string& form, int id, Event code, int& value, int& cancel) {
  (void)value;
  (void)cancel;
  Toolkit& tk = p_.tk;
  if (id == 0 && code == Event::Loaded) {
    tk.SetTitle(form, std::string("About ") + kProgramName);
    tk.SetColors(form, kLink, kLinkColor, -1);
    ShowPage(kInfoPage);
    const std::string path = p_.paths.HistoryPath;
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) tk.LoadRichText(form, kHistory, path);
    return;
  }
  if (code != Event::Click) return;
  switch (id) {
    case kSwitchPage: ShowPage(page_ == kInfoPage ? kHistoryPage : kInfoPage); break;
    case kClose: tk.CloseForm(form); break;
    case kLink:
      OpenWebAddress(p_.launcher,
                     IniGet(p_.paths.IniPath, "Support", "ProductPage", kDefaultProductPage));
      break;
    default: break;
  }
}

}  // namespace vt
