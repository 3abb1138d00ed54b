/*
 * GoogleTest cases for the about form, run through a program fixture with a headless toolkit. Each
 * test registers a handler for form AB, then clicks the main form's menu command that opens it,
 * and the handler inspects the form and closes it. The first test writes a history file and checks
 * that the button toggles between the info and history pages; the second checks a blank history
 * page and the help context when there is no file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "about/about_form.h"
#include "support/program_fixture.h"

namespace vt::test {
namespace {

constexpr const char* AB = "AB";
constexpr int kAboutMenu = 9240;

class AboutFormTest : public ::testing::Test, public ProgramFixture {};

TEST_F(AboutFormTest, OpensOnTheInfoPageAndTogglesToTheHistoryAndBack) {
  // Written before RunMain so that the form finds the history file when it opens.
  std::ofstream(folder.File("History.rtf")) << "{\\rtf1\\ansi {\\b Version 3.0.038}\\par Fixed.}";
  RunMain([&](HeadlessToolkit& h) {
    // Registered before the menu click below, because that click opens the form and runs this
    // handler.
    h.OnForm(AB, [&](HeadlessToolkit& a) {
      EXPECT_EQ(a.Title(AB), "About Ventaro");
      EXPECT_EQ(a.Text(AB, AboutForm::kVersionLine),
                "Version 3.0.038 \xE2\x80\x94 Released 02-26-2009");
      EXPECT_EQ(a.ShownLayer(AB), AboutForm::kInfoPage);
      EXPECT_EQ(a.Text(AB, AboutForm::kSwitchPage), "&View Program History");
      EXPECT_TRUE(a.Showing(AB, AboutForm::kName));
      EXPECT_FALSE(a.Showing(AB, AboutForm::kHistory));
      a.Click(AB, AboutForm::kSwitchPage);
      EXPECT_EQ(a.ShownLayer(AB), AboutForm::kHistoryPage);
      EXPECT_EQ(a.Text(AB, AboutForm::kSwitchPage), "&View Program Info");
      EXPECT_TRUE(a.Showing(AB, AboutForm::kHistory));
      EXPECT_NE(a.Text(AB, AboutForm::kHistory), "");
      a.Click(AB, AboutForm::kSwitchPage);
      EXPECT_EQ(a.ShownLayer(AB), AboutForm::kInfoPage);
      EXPECT_EQ(a.Text(AB, AboutForm::kSwitchPage), "&View Program History");
      a.Click(AB, AboutForm::kClose);
    });
    h.Click("VT", kAboutMenu);
    // The handler closed the form, so it is gone once the click returns.
    EXPECT_FALSE(h.IsOpen(AB));
    h.Close("VT");
  });
}

TEST_F(AboutFormTest, WithoutAHistoryFileTheHistoryPageIsBlank) {
  RunMain([&](HeadlessToolkit& h) {
    h.OnForm(AB, [&](HeadlessToolkit& a) {
      a.Click(AB, AboutForm::kSwitchPage);
      EXPECT_EQ(a.Text(AB, AboutForm::kHistory), "");
      EXPECT_TRUE(a.Close(AB));
    });
    h.Click("VT", kAboutMenu);
    // Checked after the about form has closed.
    EXPECT_EQ(program->helpContext, 100);
    h.Close("VT");
  });
}

}  // namespace
}  // namespace vt::test
