/*
 * Builds and runs the About dialog from a constant control table. Design copies the table and
 * fills in the version line at run time. The Loaded event sets the title and the link colour,
 * shows the info page and loads the history file if it exists. Clicks switch between the info and
 * history layers, close the form, or open the product page taken from the settings file. page_ is
 * shared between ShowPage and Events so that each click toggles from the page currently shown.
 */
#include "about/about_form.h"

#include <filesystem>

#include "core/ini_file.h"
#include "core/launch.h"
#include "gui/form_table.h"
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
// Captions of the switch button: it names the page it leads to, and '&' marks the access key.
constexpr const char* kShowHistory = "&View Program History";
constexpr const char* kShowInfo = "&View Program Info";
// Colour slot used both by the link label's textColor and by the SetColors call on Loaded; the two
// must match.
constexpr int kLinkColor = 1;

using F = AboutForm;
constexpr FormRow kAbout{.title = "About", .rect = {0, 0, 52, 16.25}};
// The info page's texts are centred labels across the frame; the version line's caption is
// set when the form is designed.
constexpr unsigned kInfoText = style::kCentered;
// Controls with a layer belong to one of the two pages ShowPage switches between; the frame and
// both buttons set no layer.
constexpr ControlRow kControls[] = {
    {.kind = Ctl::Frame, .id = F::kFrame, .rect = {1, 0.5, 50, 12.75}},
    {.kind = Ctl::Label,
     .id = F::kName,
     .caption = kProgramName,
     .rect = {2, 1.5, 48, 1.75},
     .style = kInfoText,
     .font = font::kLarge,
     .layer = F::kInfoPage},
    {.kind = Ctl::Label,
     .id = F::kVersionLine,
     .rect = {2, 3.5, 48, 1.25},
     .style = kInfoText,
     .font = font::kBold,
     .layer = F::kInfoPage},
    {.kind = Ctl::Label,
     .id = F::kNotice,
     .caption = kNoticeText,
     .rect = {2, 5.25, 48, 2.25},
     .style = kInfoText | style::kMultiLine,
     .font = font::kRegular,
     .layer = F::kInfoPage},
    {.kind = Ctl::Label,
     .id = F::kLink,
     .caption = kLinkText,
     .rect = {16, 7.75, 20, 1.25},
     .style = kInfoText | style::kLinkLabel,
     .font = font::kBold,
     .layer = F::kInfoPage,
     .textColor = kLinkColor},
    {.kind = Ctl::Label,
     .id = F::kThanks,
     .caption = kThanksText,
     .rect = {2, 9.25, 48, 3.25},
     .style = kInfoText | style::kMultiLine,
     .font = font::kRegular,
     .layer = F::kInfoPage},
    {.kind = Ctl::RichText,
     .id = F::kHistory,
     .rect = {1.75, 1.25, 48.5, 11.5},
     .style = style::kReadOnly | style::kVScroll,
     .font = font::kRegular,
     .layer = F::kHistoryPage},
    {.kind = Ctl::Button,
     .id = F::kSwitchPage,
     .caption = kShowHistory,
     .rect = {1, 14, 22, 1.75},
     .font = font::kRegular},
    {.kind = Ctl::Button,
     .id = F::kClose,
     .caption = "&Close",
     .rect = {39, 14, 12, 1.75},
     .font = font::kRegular},
};
// Checked at compile time: adding a control that reuses an id stops the build.
static_assert(DistinctIds(kControls));

}  // namespace

AboutForm::AboutForm(Program& program) : p_(program) {}

FormSpec AboutForm::Spec(const std::string& form) const { return kAbout.Spec(form); }

void AboutForm::Design(const std::string& form) {
  // The table is constexpr, so it is copied before the caption built at run time can be set.
  std::vector<ControlSpec> controls = ControlsOf(kControls);
  ControlOf(controls, kVersionLine).caption =
      std::string("Version ") + kVersion + " \xE2\x80\x94 Released " + kBuildDate;
  AddControls(p_.tk, form, controls);
}

void AboutForm::ShowPage(int page) {
  // Recorded first so the next kSwitchPage click toggles away from this page.
  page_ = page;
  p_.tk.ShowLayer(kForm, page);
  p_.tk.SetText(kForm, kSwitchPage, page == kInfoPage ? kShowHistory : kShowInfo);
}

void AboutForm::Events(const std::string& form, int id, Event code, int& /*value*/,
                       int& /*cancel*/) {
  Toolkit& tk = p_.tk;
  // Id 0 with Loaded is the form itself.
  if (id == 0 && code == Event::Loaded) {
    tk.SetTitle(form, std::string("About ") + kProgramName);
    tk.SetColors(form, kLink, kLinkColor, -1);
    ShowPage(kInfoPage);
    const std::string path = p_.paths.HistoryPath;
    std::error_code ec;
    // The error_code overload does not throw. A missing history file just leaves the rich text
    // empty.
    if (std::filesystem::is_regular_file(path, ec)) tk.LoadRichText(form, kHistory, path);
    return;
  }
  if (code != Event::Click) return;
  switch (id) {
    // Clicks are the only events handled past this point.
    case kSwitchPage: ShowPage(page_ == kInfoPage ? kHistoryPage : kInfoPage); break;
    case kClose: tk.CloseForm(form); break;
    case kLink:
      // The settings file's Support/ProductPage overrides the built-in address when present.
      OpenWebAddress(p_.launcher,
                     IniGet(p_.paths.IniPath, "Support", "ProductPage", kDefaultProductPage));
      break;
    default: break;
  }
}

}  // namespace vt
