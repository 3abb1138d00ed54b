#pragma once
// The print form "PC": the report style, preview or straight to the printer, and whether
// all rows or only the selected rows of the list in use are printed.
#include <string>

#include "core/form_names.h"
#include "shell/form_module.h"

namespace vt {

class Program;

class PrintForm : public FormModule {
 public:
  static constexpr const char* kForm = form_name::kPrint;
  static constexpr const char* kTitle = "Print Clients";
  static constexpr double kFormWidth = 34.75;
  static constexpr double kFormHeight = 19.875;
  static constexpr int kHelpContext = 390;

  // Controls. The option buttons of the styles step by 5 from kFirstStyle (style 0).
  static constexpr int kFirstStyle = 100;
  static constexpr int kStyleFollowUp = 100, kStylePhones = 105, kStyleWithHistory = 110,
                       kStyleNoHistory = 115, kStyleByFollowUpDate = 120;
  static constexpr int kPreview = 125;
  static constexpr int kPrintAll = 130;
  static constexpr int kPrintSelected = 135;
  static constexpr int kHelp = 140;
  static constexpr int kCancel = 145;
  static constexpr int kOptionsFrame = 150;

  // Shown when the program was started without a report measurer or output.
  static constexpr const char* kNoPrinting =
      "Printing is not available in this copy of the program: it was started without a print "
      "output.";

  explicit PrintForm(Program& program);

  FormSpec Spec(const std::string& form) const override;
  void Design(const std::string& form) override;
  void Events(const std::string& form, int id, Event code, int& value, int& cancel) override;

  // Prints the rows of the list in use (all, or only the selected ones, in list order) in
  // the style chosen on the form. Failures have been shown when it returns.
  void PrintClients(bool selectedOnly);

  // The style the form prints in (the "PrintStyle" setting until an option is clicked).
  int style() const { return style_; }

 private:
  void OnLoaded();
  void OnPreviewClicked();

  Program& p_;
  int style_ = 0;
};

}  // namespace vt
