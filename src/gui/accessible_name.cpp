#include "gui/accessible_name.h"

#include "core/text_util.h"

namespace vt {

std::string SpokenCaption(const std::string& caption) {
  std::string out;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&') {
      if (i + 1 < caption.size() && caption[i + 1] == '&') out += '&', ++i;
      continue;
    }
    out += caption[i];
  }
  out = Trim(out);
  while (!out.empty() && out.back() == ':') out.pop_back();
  return Trim(out);
}

std::string DerivedAccessibleName(const ControlSpec& control, const std::string& labelBefore) {
  switch (control.kind) {
    case Ctl::Label:
    case Ctl::Button:
    case Ctl::OwnerButton:
    case Ctl::CheckBox:
    case Ctl::OptionButton:
    case Ctl::Frame: return "";
    default: break;
  }
  if (std::string label = SpokenCaption(labelBefore); !label.empty()) return label;
  if (!control.placeholder.empty()) return control.placeholder;
  switch (control.kind) {
    case Ctl::ReportList:
    case Ctl::ListBox: return "List";
    case Ctl::DropDown: return "Choice";
    case Ctl::DatePicker: return "Date";
    case Ctl::ProgressBar: return "Progress";
    case Ctl::Toolbar: return "Toolbar";
    case Ctl::StatusBar: return "Status";
    case Ctl::Picture: return "Picture";
    case Ctl::RichText: return "Text";
    default: return "Text box";
  }
}

}  // namespace vt
