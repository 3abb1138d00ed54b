// The people of a client on the contact form, and its tags, played through the headless
// toolkit: what the user does there reaches the store, and quick find sees it.
#include <gtest/gtest.h>

#include "contact/contact_form.h"
#include "contact/person_form.h"
#include "core/card_store.h"
#include "shell/main_window.h"
#include "support/headless_support.h"
#include "support/program_fixture.h"
#include "support/recording_messages.h"

namespace vt::test {
namespace {

constexpr const char* VT = "VT";
constexpr const char* CD = "CD";
constexpr const char* PE = "PE";
using CF = ContactForm;
using PF = PersonForm;

class PeopleTest : public ::testing::Test, public ProgramFixture {
 protected:
  // The client and its card as stored, read through a connection of its own.
  std::pair<ClientRecord, ClientCard> Stored(int recNum) {
    RecordingMessages messages;
    ClientStore store;
    EXPECT_TRUE(store.Open(folder.Str() + "Data/Clients.db3"));
    ClientRecord rec;
    EXPECT_TRUE(store.ReadClient(recNum, rec).ok());
    CardStore cards(store);
    ClientCard card;
    EXPECT_TRUE(cards.Load(recNum, card).ok());
    return {rec, card};
  }
};

TEST_F(PeopleTest, PeopleAreAddedMadeMainAndRemovedAndTagsAreSavedWithTheClient) {
  const int acme = Seed({MakeClient("Acme", "Ann Lee")})[0];
  RunMain([&](HeadlessToolkit& h) {
    h.OnForm(CD, [&](HeadlessToolkit& c) {
      c.Click(CD, CF::kPeopleSwitch);
      EXPECT_EQ(c.ShownLayer(CD), CF::kPeoplePage);
      EXPECT_EQ(c.Text(CD, CF::kPeopleSwitch), "N&otes");
      ASSERT_EQ(c.RowCount(CD, CF::kPeopleList), 1);
      EXPECT_EQ(c.Cell(CD, CF::kPeopleList, 0, 0), "Ann Lee (main contact)");
      EXPECT_FALSE(c.Enabled(CD, CF::kEditPerson));  // nothing chosen yet

      c.OnForm(PE, [&](HeadlessToolkit& d) {
        EXPECT_FALSE(d.Enabled(PE, PF::kSave));  // a person needs a name or an address
        d.Type(PE, PF::kGiven, "Bob");
        d.Type(PE, PF::kFamily, "Roe");
        d.Type(PE, PF::kTitleBox, "Owner");
        d.Type(PE, PF::kPhones, "mobile: 555 7777\nhome: 555 6666");
        d.Type(PE, PF::kEmails, "bob@acme.test");
        d.Type(PE, PF::kBirthday, "April 1");
        d.Click(PE, PF::kSave);  // refused: the birthday is no date, and the dialog stays
        ASSERT_FALSE(d.MessageBoxes().empty());
        EXPECT_NE(d.MessageBoxes().back().text.find("not a date"), std::string::npos);
        EXPECT_EQ(d.Text(PE, PF::kPhones), "mobile: 555 7777\nhome: 555 6666");
        d.Type(PE, PF::kBirthday, "--04-01");
        d.Click(PE, PF::kSave);
      });
      c.Click(CD, CF::kAddPerson);
      ASSERT_EQ(c.RowCount(CD, CF::kPeopleList), 2);
      EXPECT_EQ(c.Cell(CD, CF::kPeopleList, 1, 0), "Bob Roe");
      EXPECT_EQ(c.Cell(CD, CF::kPeopleList, 1, 1), "Owner");
      EXPECT_EQ(c.Cell(CD, CF::kPeopleList, 1, 2), "555 7777");

      // Bob becomes the main contact: the form shows him, Ann stays among the people.
      c.ClickRow(CD, CF::kPeopleList, 1);
      c.Click(CD, CF::kMakeMain);
      EXPECT_EQ(c.Text(CD, CF::kContactBox), "Bob Roe");
      EXPECT_EQ(c.Text(CD, CF::kMobileBox), "555 7777");
      EXPECT_EQ(c.Text(CD, CF::kEmailBox), "bob@acme.test");
      ASSERT_EQ(c.RowCount(CD, CF::kPeopleList), 2);
      EXPECT_EQ(c.Cell(CD, CF::kPeopleList, 0, 0), "Bob Roe (main contact)");
      EXPECT_EQ(c.Cell(CD, CF::kPeopleList, 1, 0), "Ann Lee");

      // Tags and the country are saved with the client.
      c.Type(CD, CF::kTagsBox, "Gold, trade show, gold");
      c.Type(CD, CF::kCountryBox, "Japan");
      EXPECT_TRUE(c.Enabled(CD, CF::kToolSave));
      c.Click(CD, CF::kToolSave);
      EXPECT_EQ(c.Text(CD, CF::kTagsBox), "Gold, trade show");

      // Ann is removed after the question.
      c.ClickRow(CD, CF::kPeopleList, 1);
      AnswerMsgBox(c, 1);
      c.Click(CD, CF::kRemovePerson);
      EXPECT_EQ(c.RowCount(CD, CF::kPeopleList), 1);
      c.Click(CD, CF::kToolDone);
    });
    h.DoubleClickRow(VT, MainWindow::kList, 0);
    // Quick find looks through the people and tags too.
    h.Type(VT, MainWindow::kFind, "trade show");
    EXPECT_EQ(h.RowCount(VT, MainWindow::kList), 1);
    h.Type(VT, MainWindow::kFind, "nobody");
    EXPECT_EQ(h.RowCount(VT, MainWindow::kList), 0);
    h.Close(VT);
  });
  const auto [rec, card] = Stored(acme);
  EXPECT_EQ(rec[Field::Contact], "Bob Roe");
  EXPECT_EQ(rec[Field::Phone], "555 6666");  // no work number: the home one takes the column
  EXPECT_EQ(card.tags, (std::vector<std::string>{"Gold", "trade show"}));
  EXPECT_EQ(card.country, "Japan");
  ASSERT_EQ(card.people.size(), 1u);
  EXPECT_TRUE(card.people[0].main);
  EXPECT_EQ(card.people[0].title, "Owner");
  EXPECT_EQ(card.people[0].birthday, "--04-01");
  EXPECT_EQ(card.people[0].given, "Bob");
}

// The tag filter beside the find box shows the clients of one tag, together with the find;
// a tag given in the contact form is offered at once.
TEST_F(PeopleTest, TheTagFilterShowsTheClientsOfOneTag) {
  const std::vector<int> nums =
      Seed({MakeClient("Acme", "Ann"), MakeClient("Beta", "Bo"), MakeClient("Gamma", "Gil")});
  {
    RecordingMessages messages;
    ClientStore store;
    ASSERT_TRUE(store.Open(folder.Str() + "Data/Clients.db3"));
    CardStore cards(store);
    ClientCard gold;
    gold.tags = {"Gold"};
    ASSERT_TRUE(cards.Save(nums[0], gold).ok());
    ASSERT_TRUE(cards.Save(nums[2], gold).ok());
  }
  RunMain([&](HeadlessToolkit& h) {
    EXPECT_EQ(h.RowTexts(VT, MainWindow::kTagFilter),
              (std::vector<std::string>{"All clients", "Gold"}));
    h.ChooseItem(VT, MainWindow::kTagFilter, 1);
    EXPECT_EQ(h.RowCount(VT, MainWindow::kList), 2);
    h.Type(VT, MainWindow::kFind, "gil");
    ASSERT_EQ(h.RowCount(VT, MainWindow::kList), 1);
    EXPECT_EQ(h.Cell(VT, MainWindow::kList, 0, 0), "Gamma");
    h.Type(VT, MainWindow::kFind, "");
    // Beta gets a tag of its own in the contact form: the filter offers it at once.
    h.OnForm(CD, [&](HeadlessToolkit& c) {
      c.Type(CD, CF::kTagsBox, "Silver");
      c.Click(CD, CF::kToolSave);
      c.Click(CD, CF::kToolDone);
    });
    h.ChooseItem(VT, MainWindow::kTagFilter, 0);
    EXPECT_EQ(h.RowCount(VT, MainWindow::kList), 3);
    h.DoubleClickRow(VT, MainWindow::kList, 1);
    EXPECT_EQ(h.RowTexts(VT, MainWindow::kTagFilter),
              (std::vector<std::string>{"All clients", "Gold", "Silver"}));
    h.ChooseItem(VT, MainWindow::kTagFilter, 2);
    ASSERT_EQ(h.RowCount(VT, MainWindow::kList), 1);
    EXPECT_EQ(h.Cell(VT, MainWindow::kList, 0, 0), "Beta");
    h.Close(VT);
  });
}

}  // namespace
}  // namespace vt::test
