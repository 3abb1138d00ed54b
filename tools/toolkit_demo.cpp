// A look at the Qt toolkit with every kind of control, and a check of the single-instance
// guard between two processes.
//
//   toolkit_demo [--dialog] [--quit-after MS] [--guard]
//     --dialog          opens the dialog of all controls as soon as the main window shows
//     --quit-after MS   closes every form after MS milliseconds
//     --guard           holds the single-instance lock "VentaroDemo"; a second copy started
//                       with --guard asks the first to come forward and ends with code 3
#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gui/qt/qt_instance_guard.h"
#include "gui/qt/qt_toolkit.h"

namespace {

using namespace vt;

// Font ids that main registers with DefineFont before any form is run; the controls pick a font by
// passing one of these ids.
constexpr int kRegular = 6, kBold = 7, kLarge = 8, kSymbol = 9, kHeading = 10;

// Builds and drives the main window "VT" and the dialog "DM" through the toolkit's Design and
// Events callbacks, and keeps the sort state of the main report list between events.
class Demo : public Handler {
 public:
  explicit Demo(QtToolkit& tk) : tk_(tk) {}
  // Set by main from --dialog before the main form runs; it is read when the main window reports
  // Event::Shown.
  bool openDialog = false;

  // Only the names "VT" and "DM" are handled; any other form name gets no controls from here.
  void Design(const std::string& form) override {
    if (form == "VT") DesignMain();
    if (form == "DM") DesignDialog();
  }

  // DrawRow is handled first and returns without printing. A row whose value is negative gets draw
  // colors -1 and 45, where 45 is a color main defines. In DesignMain the rows with i % 3 == 0 (i
  // = 0, 3 and 6) get the values -1, -4 and -7, which gives the three rows the status bar counts
  // as past due.
  void Events(const std::string& form, int id, Event code, int& value, int& cancel) override {
    (void)cancel;
    if (code == Event::DrawRow) {
      if (tk_.RowValue(form, id, value) < 0) tk_.SetDrawColors(-1, 45);
      return;
    }
    // Key and focus events are skipped so that the printed log shows only the events the demo
    // reacts to.
    if (code == Event::Key || code == Event::GotFocus || code == Event::LostFocus) return;
    // Flushing after each line lets a process reading this output see every event as soon as it
    // happens.
    std::printf("event %s id=%d code=%d value=%d\n", form.c_str(), id, static_cast<int>(code),
                value);
    std::fflush(stdout);
    if (form == "VT") MainEvents(id, code, value);
    if (form == "DM") DialogEvents(id, code, value);
  }

 private:
  void DesignMain() {
    // The toolbar gets an all-zero rect. SetToolbar uses the image lists 5, 6 and 7 that main
    // defines. MainEvents treats ids 51 to 58 as its eight buttons.
    ControlSpec bar{Ctl::Toolbar, 50, "", {0, 0, 0, 0}};
    tk_.AddControl("VT", bar);
    tk_.SetToolbar("VT", 50, 5, 6, 7,
                   {{"New", 0},
                    {"Edit", 1},
                    {"Delete", 2},
                    {"Print", 3, true},
                    {"Email", 4},
                    {"Options", 5, true},
                    {"Help", 6},
                    {"Exit", 7}});
    ControlSpec list{Ctl::ReportList,     100,     "", {1.75, 3.375, 67.875, 17.375},
                     style::kMultiSelect, kRegular};
    tk_.AddControl("VT", list);
    tk_.SetColumns(
        "VT", 100,
        {{"Client", 20}, {"Contact", 17}, {"Phone", 10}, {"Ext", 6}, {"Gatekeeper", 12}});
    const char* names[] = {"Acme Tools",   "Bayside Marine", "Cedar Bakery", "delta Freight",
                           "Ember Studio", "Fox & Sons",     "Granite Works"};
    for (int i = 0; i < 7; ++i) {
      // The row value is the one the DrawRow event reads back. For example, i = 3 gives -4 and i =
      // 4 gives 5.
      int row = tk_.AddRow("VT", 100, names[i], i % 3 == 0 ? -(i + 1) : i + 1);
      tk_.SetCell("VT", 100, row, 1, "Pat Smith");
      // This gives the phone numbers 555-0110 through 555-0116.
      tk_.SetCell("VT", 100, row, 2, "555-01" + std::to_string(10 + i));
      tk_.SetCell("VT", 100, row, 3, std::to_string(i));
      tk_.SetCell("VT", 100, row, 4, "Lee");
    }
    ControlSpec status{Ctl::StatusBar, 110, "", {0, 0, 0, 0}, 0, kRegular};
    tk_.AddControl("VT", status);
    // The five status parts have widths 18, 18, 19, 20 and 25, which add up to 100.
    tk_.SetStatusParts("VT", 110, {18, 18, 19, 20, 25});
    tk_.SetStatusText("VT", 110, 0, "\tClients: 7");
    tk_.SetStatusText("VT", 110, 1, "\tSelected: 0");
    tk_.SetStatusText("VT", 110, 2, "\tPast Due: 3");
    tk_.SetStatusText("VT", 110, 3, "\tSort: Client");
    tk_.SetStatusText("VT", 110, 4, "\t3.0.038 - 2009-02-26");
  }

  void MainEvents(int id, Event code, int value) {
    // On load the list is sorted by column 0 ascending, which matches the starting values of
    // sortColumn_ and sortDescending_. The DEL accelerator carries 4004, the same id as the Delete
    // Clients menu entry.
    if (id == 0 && code == Event::Loaded) {
      tk_.SetFormIcon("VT", "Ventaro.png");
      tk_.AddAccelerator("VT", "F1,911");
      tk_.AddAccelerator("VT", "DEL,4004");
      tk_.SetEnabled("VT", 52, false);
      tk_.SortRows("VT", 100, 0, false);
    }
    if (id == 0 && code == Event::Shown && openDialog) OpenDialog();
    if (id == 100 && code == Event::Change) {
      // Picking the current column again flips the order, and picking a new column starts
      // ascending. From the start state, column 0 gives descending, then column 2 gives ascending,
      // then column 2 again gives descending.
      sortDescending_ = value == sortColumn_ ? !sortDescending_ : false;
      sortColumn_ = value;
      tk_.SortRows("VT", 100, value, sortDescending_);
    }
    if (id == 100 && code == Event::SelectionChanged)
      tk_.SetStatusText("VT", 110, 1,
                        "\tSelected: " + std::to_string(tk_.SelectedCount("VT", 100)));
    if (id == 100 && code == Event::RawMessage) {
      // Only the choices 4000 and 4001 are acted on; any other return value is ignored.
      int chosen = tk_.PopupMenu("VT", {{4000, "&Select All"},
                                        {4001, "&Unselect All"},
                                        {0, "-"},
                                        {4003, "&Print Clients"},
                                        {4004, "&Delete Clients", false}});
      if (chosen == 4000) tk_.SelectAll("VT", 100, true);
      if (chosen == 4001) tk_.SelectAll("VT", 100, false);
    }
    if (id == 100 && code == Event::Tooltip) tk_.SetTooltip("VT", 100, "Right-click for options");
    // Tooltips for the toolbar buttons 51 to 58 are set on the toolbar control 50 and numbered 1
    // to 8.
    if (id > 50 && id <= 58 && code == Event::Tooltip)
      tk_.SetTooltip("VT", 50, "Tool button " + std::to_string(id - 50));
    // The ids 9005 and 9045 are the New and Exit entries of the menus that main builds.
    if ((id == 51 || id == 9005) && code == Event::Click) OpenDialog();
    if ((id == 58 || id == 9045) && code == Event::Click) tk_.CloseForm("VT");
  }

  // The dialog form is given "VT" as its parent.
  void OpenDialog() {
    FormSpec desc;
    desc.name = "DM";
    desc.parent = "VT";
    desc.title = "Every Control";
    desc.rect = {0, 0, 75.5, 30};
    tk_.RunForm(desc);
  }

  // Fills a ControlSpec for the dialog "DM" only. Unless the caller says otherwise, a control gets
  // style 0, the regular font, layer 0 and the flat look.
  void Add(Ctl kind, int id, const std::string& caption, CellRect r, unsigned st = 0,
           int font = kRegular, int layer = 0, ButtonLook look = ButtonLook::Flat) {
    ControlSpec c;
    c.kind = kind;
    c.id = id;
    c.caption = caption;
    c.rect = r;
    c.style = st;
    c.font = font;
    c.layer = layer;
    c.look = look;
    tk_.AddControl("DM", c);
  }

  void DesignDialog() {
    // The positions use the same units as the dialog's rect of 75.5 by 30 set in OpenDialog.
    Add(Ctl::Picture, 305, "ExportBanner.png", {0, 0, 75.5, 5.5});
    Add(Ctl::Label, 235, "Export Template:", {1, 0.2, 16, 1}, 0, kBold);
    Add(Ctl::Label, 240, "Fields Selected:", {1, 1.2, 16, 1}, 0, kBold);
    Add(Ctl::Label, 245, "Rename Fields:", {1, 2.2, 16, 1}, 0, kBold);
    Add(Ctl::Label, 260, "Create New Template", {17, 0.2, 30, 1}, 0, kBold);
    Add(Ctl::Frame, 115, "Labels and text", {1, 6, 36, 12});
    Add(Ctl::Label, 100, "Left label:", {2, 7.2, 10, 1});
    Add(Ctl::TextBox, 105, "upper case", {12, 7, 23, 1.375}, style::kUpperCase);
    Add(Ctl::Label, 110, "Centred label", {2, 8.7, 33, 1}, style::kCentered, kHeading);
    Add(Ctl::Label, 111, "Right label", {2, 9.7, 33, 1}, style::kRightAligned);
    Add(Ctl::Label, 112, "A label over two lines\nwith a real line break", {2, 10.7, 20, 2},
        style::kMultiLine);
    Add(Ctl::Label, 113, "www.example.com", {23, 10.7, 12, 1}, style::kLinkLabel, kBold);
    tk_.SetColors("DM", 113, 1, -1);
    Add(Ctl::TextBox, 120, "Notes over\nseveral lines", {2, 13, 33, 4.5},
        style::kMultiLine | style::kVScroll);

    Add(Ctl::Frame, 150, "Buttons", {38, 6, 36.5, 12});
    Add(Ctl::Button, 155, "&Standard", {39, 7.2, 10, 1.5});
    Add(Ctl::OwnerButton, 156, "Flat", {50, 7.2, 10, 1.5}, 0, kBold);
    Add(Ctl::OwnerButton, 157, "Raised", {61, 7.2, 12, 1.5}, 0, kBold, 0, ButtonLook::Raised);
    Add(Ctl::OwnerButton, 158, "Rounded", {39, 9.2, 10, 1.75}, 0, kBold, 0, ButtonLook::Rounded);
    Add(Ctl::OwnerButton, 159, "Elliptic", {50, 9.2, 10, 1.75}, 0, kBold, 0, ButtonLook::Elliptic);
    // Color 750 is the system color 15 that main copies with DefineColor.
    tk_.SetColors("DM", 156, 0, 750);
    tk_.SetColors("DM", 157, 15, 41);
    tk_.SetColors("DM", 158, 0, 40);
    tk_.SetColors("DM", 159, 15, 42);
    // These captions are shown in the kSymbol font defined in main.
    Add(Ctl::Button, 125, "8", {61, 9.2, 3, 1.75}, 0, kSymbol);
    Add(Ctl::Button, 130, "4", {64.5, 9.2, 3, 1.75}, 0, kSymbol);
    Add(Ctl::Button, 135, "3", {68, 9.2, 3, 1.75}, 0, kSymbol);
    Add(Ctl::Button, 140, "7", {71.5, 9.2, 2.75, 1.75}, 0, kSymbol);
    Add(Ctl::CheckBox, 160, "&Follow up", {39, 11.5, 12, 1.25});
    Add(Ctl::DatePicker, 165, "", {52, 11.5, 14, 1.375});
    // Each frame holds two option buttons. On load one button in each frame is checked: 171 in
    // Daily and 177 in Weekly.
    Add(Ctl::Frame, 170, "Daily", {39, 13, 16, 4.5});
    Add(Ctl::OptionButton, 171, "Morning", {40, 14.2, 12, 1.25});
    Add(Ctl::OptionButton, 172, "Evening", {40, 15.7, 12, 1.25});
    Add(Ctl::Frame, 175, "Weekly", {56, 13, 17.5, 4.5});
    Add(Ctl::OptionButton, 176, "Monday", {57, 14.2, 12, 1.25});
    Add(Ctl::OptionButton, 177, "Friday", {57, 15.7, 12, 1.25});

    Add(Ctl::DropDown, 180, "", {1, 18.75, 20, 10});
    Add(Ctl::ListBox, 185, "", {1, 20.5, 20, 6}, style::kDragReorder);
    Add(Ctl::ReportList, 190, "", {22, 18.75, 30, 8}, style::kGridLines);
    Add(Ctl::RichText, 195, "", {53, 18.75, 21.5, 5.5});
    Add(Ctl::Picture, 200, "Backup.png", {53, 24.5, 6, 3});
    Add(Ctl::Picture, 201, "Restore.png", {59.5, 24.5, 6, 3});
    Add(Ctl::ProgressBar, 205, "", {66, 25, 8.5, 1});
    Add(Ctl::Button, 210, "&Open...", {1, 27.5, 10, 1.75});
    Add(Ctl::Button, 215, "&Message", {12, 27.5, 10, 1.75});
    Add(Ctl::Button, 295, "&Close", {64.5, 27.5, 10, 1.75});
  }

  void DialogEvents(int id, Event code, int value) {
    (void)value;
    if (id == 0 && code == Event::Loaded) {
      // The dialog's lists are filled on Event::Loaded, not while the controls are designed.
      for (const char* s : {"Client", "Contact", "Phone"}) tk_.AddRow("DM", 180, s);
      tk_.SetCurrentRow("DM", 180, 0);
      for (const char* s : {"Client", "Address", "City", "State", "Zip"}) tk_.AddRow("DM", 185, s);
      tk_.SetColumns("DM", 190, {{"VT3 Fields", 12}, {"Renamed Fields", 14}});
      for (const char* s : {"Client", "Address", "City"}) {
        int row = tk_.AddRow("DM", 190, s);
        tk_.SetCell("DM", 190, row, 1, std::string("My ") + s);
      }
      // Rich text in RTF form, with bold, italic and underlined runs and escaped characters.
      tk_.SetText("DM", 195,
                  "{\\rtf1\\ansi{\\fonttbl{\\f0 Tahoma;}}\\pard\\b Version 3.0.038\\b0\\par "
                  "\\tab Faster lists, \\i backups\\i0  and the \\ul export wizard\\ulnone .\\par "
                  "Caf\\'e9 \\'97 \\u8364? done.\\par}");
      // The progress bar starts at position 6 within the range 0 to 10.
      tk_.SetRange("DM", 205, 0, 10);
      tk_.SetPosition("DM", 205, 6);
      tk_.SetDate("DM", 165, 2, 26, 2009);
      tk_.SetCheck("DM", 171, true);
      tk_.SetCheck("DM", 177, true);
      tk_.AddAccelerator("DM", "F1,911");
      tk_.SetFocus("DM", 105);
    }
    if (id == 210 && code == Event::Click) {
      FileDialogSpec desc;
      desc.parent = "DM";
      desc.title = "Export To";
      // The filter alternates descriptions and patterns, with each part separated by "|".
      desc.filter = "CSV files (*.csv)|*.csv|Text files (*.txt)|*.txt|All files (*.*)|*.*";
      desc.defaultExt = "csv";
      // The chosen path is printed inside quotes, so an empty result shows up as "".
      std::printf("chosen: \"%s\"\n", tk_.SaveFileDialog(desc).c_str());
    }
    if (id == 215 && code == Event::Click) tk_.MessageBox("DM", "A plain message.", "");
    if (id == 295 && code == Event::Click) tk_.CloseForm("DM");
    if (id == 190 && code == Event::Click) {
      // For this list the Click value is used as the row. It is paired with the clicked column to
      // print the bounds of that cell.
      CellRect r = tk_.CellBounds("DM", 190, value, tk_.ClickedColumn("DM", 190));
      std::printf("cell %d,%d at %.2f %.2f %.2f %.2f\n", value, tk_.ClickedColumn("DM", 190), r.col,
                  r.row, r.width, r.height);
    }
  }

  QtToolkit& tk_;
  // This field and sortDescending_ are changed only by the Change event of list 100.
  int sortColumn_ = 0;
  bool sortDescending_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  // The QApplication is created before the toolkit, the guard and the timer, all of which depend
  // on it.
  QApplication app(argc, argv);
  bool dialog = false, guard = false;
  int quitAfter = 0;
  // Unknown arguments are ignored. A --quit-after with no value after it is ignored too, and a
  // value that std::atoi cannot read gives 0, so no timer is started.
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--dialog")
      dialog = true;
    else if (a == "--guard")
      guard = true;
    else if (a == "--quit-after" && i + 1 < argc)
      quitAfter = std::atoi(argv[++i]);
  }

  QtToolkit tk;
  tk.SetPictureFolder(VT_IMAGES_DIR);
  QtInstanceGuard instance("VentaroDemo");
  if (guard) {
    // Exit code 3 means another copy already holds the lock. Exit code 4 means the lock could not
    // be taken.
    if (instance.AlreadyRunning()) {
      std::printf("second copy: asked the first to come forward\n");
      return 3;
    }
    if (!instance.Acquire()) return 4;
    // The callback captures tk by reference. This holds up because tk lives in main until RunForm
    // returns.
    instance.OnRaiseRequest([&tk] {
      std::printf("raise request received\n");
      std::fflush(stdout);
      tk.BringToFront("VT");
    });
  }

  // Fonts, colors and image lists are defined before RunForm, because the Design callbacks refer
  // to them by id.
  tk.DefineFont(kRegular, {"Tahoma", 8});
  tk.DefineFont(kBold, {"Tahoma", 8, true});
  tk.DefineFont(kLarge, {"Arial", 12, true});
  tk.DefineFont(kSymbol, {"Webdings", 16, false, false, true});
  tk.DefineFont(kHeading, {"Arial", 10, true});
  tk.DefineColor(40, {227, 213, 28});
  tk.DefineColor(41, {67, 137, 188});
  tk.DefineColor(42, {183, 106, 108});
  tk.DefineColor(45, {255, 220, 220});
  tk.DefineColor(750, tk.SystemColor(15));
  tk.DefineImageList(5, "BarNormal.png", 24, {255, 255, 255});
  tk.DefineImageList(6, "BarHot.png", 24, {254, 254, 254});
  tk.DefineImageList(7, "BarDisabled.png", 24, {255, 255, 255});

  // The handler is installed before the first form runs, since Design and Events reach the demo
  // only through it.
  Demo demo(tk);
  demo.openDialog = dialog;
  tk.SetHandler(&demo);
  if (quitAfter > 0) {
    // The timer closes "DM" before "VT" and skips any form that no longer exists.
    QTimer::singleShot(quitAfter, &app, [&tk] {
      for (const char* form : {"DM", "VT"})
        if (tk.FormExists(form)) tk.CloseForm(form);
    });
  }
  FormSpec desc;
  desc.name = "VT";
  desc.title = "Ventaro";
  desc.rect = {0, 0, 71.5, 23};
  desc.flags = form::kMainWindow | form::kCentred;
  // The menu ids 9005 and 9045 are the ones MainEvents handles; the other entries only print their
  // events.
  desc.menus = {
      {9000, "&Contact", {{9005, "&New"}, {9010, "&Edit", false}, {9015, "-"}, {9045, "E&xit"}}},
      {9200, "&Help", {{9205, "Help &Topics"}, {9240, "&About Ventaro"}}}};
  // main returns 0 once RunForm returns.
  tk.RunForm(desc);
  return 0;
}
