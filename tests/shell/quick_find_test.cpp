// Quick find on the main window, played through the headless toolkit: words, accents,
// clearing, the commands acting on the rows shown, and the find surviving a save and a delete.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contact/contact_form.h"
#include "shell/main_window.h"
#include "support/program_fixture.h"

namespace vt::test {
namespace {

// Form names that go with every toolkit call: main window controls are addressed under VT, contact
// form controls under CD.
constexpr const char* VT = "VT";
constexpr const char* CD = "CD";
using MW = MainWindow;
using CF = ContactForm;

// tk and program come from ProgramFixture; tk records message boxes and status texts across the
// test.
class QuickFindTest : public ::testing::Test, public ProgramFixture {
 protected:
  // Five clients, each reachable through a different field. Müller has an accented name and city,
  // Acme's notes spell Zurich plainly, and Brenner has an e-mail and an action naming Söhne.
  // Delta's contact is Muller without marks, and Echo has only an extension. Brenner's follow-up
  // two days back is the single past due one.
  void SeedClients() {
    ClientRecord mueller = MakeClient("Müller & Söhne", "Anna Berg", "555-0101");
    mueller[Field::City] = "Zürich";
    ClientRecord acme = MakeClient("Acme", "Bob Stone", "555-0102");
    acme[Field::Notes] = "Met at the fair in Zurich";
    ClientRecord brenner = MakeClient("Brenner", "Carla Ruiz", "555-0103", Today() - 2, "1");
    brenner[Field::Email] = "carla@brenner.example";
    brenner[Field::Action] = "Send the Söhne quote";
    ClientRecord delta = MakeClient("Delta", "Dan Muller", "555-0104");
    ClientRecord echo = MakeClient("Echo", "Eve", "555-0105");
    echo[Field::Ext] = "314";
    Seed({mueller, acme, brenner, delta, echo});
  }
  // Part 0 is the client count, 1 the selection count and 2 the past due count; each text starts
  // with a tab.
  std::string Status(int part) { return tk.StatusText(VT, MW::kStatus, part); }
  // First column texts in list order; the expectations are sorted by client name.
  std::vector<std::string> Shown() { return tk.RowTexts(VT, MW::kList); }
};

// "ștefan" matches both Ștefan Pop and Stefanie, since marks fold away and a word only has to
// occur. "STEFAN POP" needs both words, and Stefanie's fields hold no "pop", so only Pop Transport
// is left.
TEST_F(QuickFindTest, LettersOfEveryScriptIgnoringCaseAndMarks) {
  ClientRecord pop = MakeClient("Pop Transport", "Ștefan Pop", "");
  pop[Field::City] = "Timișoara";
  ClientRecord nguyen = MakeClient("Nguyen Trading", "Lan", "");
  nguyen[Field::Notes] = "Branch in Hồ Chí Minh";
  Seed({pop, nguyen, MakeClient("Stefanie", "Sten", "")});
  RunMain([&](HeadlessToolkit& h) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"timisoara", {"Pop Transport"}},
        {"ștefan", {"Pop Transport", "Stefanie"}},
        {"STEFAN POP", {"Pop Transport"}},
        {"ho chi minh", {"Nguyen Trading"}},
    };
    // Each Type replaces the whole box text, so every case is a find of its own.
    for (const auto& [typed, shown] : cases) {
      h.Type(VT, MW::kFind, typed);
      EXPECT_EQ(Shown(), shown) << typed;
    }
    h.Close(VT);
  });
}

// Spacing and punctuation in stored numbers are ignored: "2175550142" occurs in the digits
// 12175550142. Other's 5550199 never contains "217555".
TEST_F(QuickFindTest, PhoneNumberByItsDigits) {
  ClientRecord lincoln = MakeClient("Lincoln Supply", "Ann", "+1 (217) 555-0142");
  ClientRecord bayern = MakeClient("Bayern Print", "Sepp", "");
  bayern[Field::Mobile] = "089 1234567";
  Seed({lincoln, bayern, MakeClient("Other", "Olga", "555-0199")});
  RunMain([&](HeadlessToolkit& h) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"2175550142", {"Lincoln Supply"}},
        {"891234567", {"Bayern Print"}},
        {"0891234567", {"Bayern Print"}},
        {"21755501", {"Lincoln Supply"}},  // typed on from "217555": found afresh
        {"217555", {"Lincoln Supply"}},
        {"2175550142", {"Lincoln Supply"}},
    };
    // The cases shorten and lengthen the text in turn, so each result must match a fresh find, not
    // a narrowing of the rows shown before.
    for (const auto& [typed, shown] : cases) {
      h.Type(VT, MW::kFind, typed);
      EXPECT_EQ(Shown(), shown) << typed;
    }
    h.Close(VT);
  });
}

TEST_F(QuickFindTest, EveryWordInAnyFieldIgnoringCaseAndAccents) {
  SeedClients();
  RunMain([&](HeadlessToolkit& h) {
    EXPECT_EQ(h.Kind(VT, MW::kFind), Ctl::TextBox);
    EXPECT_EQ(h.ToolbarOf(VT, MW::kFind), MW::kToolbar);
    EXPECT_EQ(h.Placeholder(VT, MW::kFind), "Find clients");
    struct Case {
      const char* typed;
      std::vector<std::string> shown;
    };
    // A client matches only when every typed word is found in some field: "SÖHNE anna" leaves out
    // Brenner, whose fields hold no "anna".
    const Case cases[] = {
        {"sohne", {"Brenner", "Müller & Söhne"}},  // the client's name, and an action
        {"SÖHNE anna", {"Müller & Söhne"}},
        {"zurich", {"Acme", "Müller & Söhne"}},  // a city, and the notes
        {"muller", {"Delta", "Müller & Söhne"}},
        {"brenner.example", {"Brenner"}},  // e-mail
        {"314", {"Echo"}},                 // extension
        {"nobody here", {}},
    };
    for (const Case& c : cases) {
      h.Type(VT, MW::kFind, c.typed);
      EXPECT_EQ(Shown(), c.shown) << c.typed;
      // While a find is on, the count reads shown "of" total, for example 2 of 5 for "sohne".
      EXPECT_EQ(Status(0), "\tClients: " + std::to_string(c.shown.size()) + " of 5") << c.typed;
    }
    // Typing on narrows; rubbing out widens again.
    h.Type(VT, MW::kFind, "m");
    // Every client but Echo holds an m: Müller and Muller, Acme's "Met", Brenner's "example".
    EXPECT_EQ(Shown().size(), 4u);
    h.Type(VT, MW::kFind, "mu");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Delta", "Müller & Söhne"}));
    h.Type(VT, MW::kFind, "m");
    EXPECT_EQ(Shown().size(), 4u);

    // Escape clears the find: every client, and the plain count.
    EXPECT_EQ(h.PressKey(VT, MW::kFind, key::kEscape), key::kNone);
    EXPECT_EQ(h.Text(VT, MW::kFind), "");
    EXPECT_EQ(Shown().size(), 5u);
    // With the find empty the count drops its "of" part.
    EXPECT_EQ(Status(0), "\tClients: 5");
    EXPECT_EQ(Status(2), "\tPast Due: 1");
    EXPECT_TRUE(h.IsOpen(VT)) << "Escape never closes the main window";

    // Ctrl+F comes back to the box from the list; Enter there goes down to the first row.
    h.Focus(VT, MW::kList);
    h.PressAccelerator(VT, "CTRL+F");
    EXPECT_EQ(h.Focus(VT), MW::kFind);
    h.Type(VT, MW::kFind, "zurich");
    // With "zurich" the rows are Acme and Müller, so Enter selects Acme in row 0.
    h.PressKey(VT, MW::kFind, key::kEnter);
    EXPECT_EQ(h.Focus(VT), MW::kList);
    EXPECT_EQ(h.Selection(VT, MW::kList), std::vector<int>{0});
    h.Close(VT);
  });
}

// Beta's words sit in two separate history entries, and "brochure pump" still finds it. Acme has
// "brochure" but no "pump".
TEST_F(QuickFindTest, HistoryTextsAreFoundWordsMayComeFromDifferentEntries) {
  const std::vector<int> recNums = Seed({MakeClient("Acme"), MakeClient("Beta")});
  {
    // A separate program instance writes the history and closes the store before RunMain opens it
    // again.
    Program& p = NewProgram();
    ASSERT_TRUE(p.store.Open(p.paths.ClientsPath()));
    ASSERT_TRUE(
        p.history.Add(recNums[1], ActivityKind::Call, "Promised the Kestrel brochure").ok());
    ASSERT_TRUE(p.history.Add(recNums[1], ActivityKind::Note, "pump").ok());
    ASSERT_TRUE(p.history.Add(recNums[0], ActivityKind::Note, "brochure").ok());
    p.store.Close();
  }
  RunMain([&](HeadlessToolkit& h) {
    h.Type(VT, MW::kFind, "kestrel");
    EXPECT_EQ(Shown(), std::vector<std::string>{"Beta"});
    h.Type(VT, MW::kFind, "brochure");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Acme", "Beta"}));
    h.Type(VT, MW::kFind, "brochure pump");  // two entries of the same client
    EXPECT_EQ(Shown(), std::vector<std::string>{"Beta"});
    h.Close(VT);
  });
}

TEST_F(QuickFindTest, CommandsActOnTheRowsShown) {
  SeedClients();
  RunMain([&](HeadlessToolkit& h) {
    h.Type(VT, MW::kFind, "zurich");
    // Select All selects only what is shown; Delete removes only those.
    h.AnswerPopup(MW::kPopupSelectAll);
    h.RightClick(VT, MW::kList);
    EXPECT_EQ(h.Selection(VT, MW::kList), (std::vector<int>{0, 1}));
    EXPECT_EQ(Status(1), "\tSelected: 2");
    // ListRecNums(true) returns only the selected rows; false returns every client, hidden ones
    // too.
    MainWindow& main = program->Module<MainWindow>();
    EXPECT_EQ(main.ListRecNums(true).size(), 2u);
    EXPECT_EQ(main.ListRecNums(false).size(), 5u) << "exporting all exports every client";
    // Queued before the click: the delete confirmation is answered with its first button.
    AnswerMsgBox(h, 1);
    h.Click(VT, MW::kToolDelete);
    // The find stays on after the delete: nothing is left that matches.
    EXPECT_EQ(h.Text(VT, MW::kFind), "zurich");
    EXPECT_TRUE(Shown().empty());
    // Acme and Müller are gone, leaving three clients, and none of them matches "zurich". Print is
    // disabled with no rows.
    EXPECT_EQ(Status(0), "\tClients: 0 of 3");
    EXPECT_FALSE(h.Enabled(VT, MW::kToolPrint));
    h.Type(VT, MW::kFind, "");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Brenner", "Delta", "Echo"}));
    h.Close(VT);
  });
}

TEST_F(QuickFindTest, TheContactFormStepsThroughTheRowsShownAndASaveKeepsTheFind) {
  SeedClients();
  RunMain([&](HeadlessToolkit& h) {
    h.Type(VT, MW::kFind, "muller");
    ASSERT_EQ(Shown(), (std::vector<std::string>{"Delta", "Müller & Söhne"}));
    // Registered before the Edit click that opens the form; it runs once the contact form appears,
    // starting at Delta in row 0.
    h.OnForm(CD, [&](HeadlessToolkit& c) {
      EXPECT_EQ(c.Text(CD, CF::kClientBox), "Delta");
      c.Click(CD, CF::kToolNext);
      EXPECT_EQ(c.Text(CD, CF::kClientBox), "Müller & Söhne");
      EXPECT_FALSE(c.Enabled(CD, CF::kToolNext)) << "the last row shown is the last step";
      c.Type(CD, CF::kContactBox, "Anna Muller-Berg");
      c.Click(CD, CF::kToolSave);
      c.Click(CD, CF::kToolDone);
    });
    h.SelectRows(VT, MW::kList, {0});
    h.Click(VT, MW::kToolEdit);
    EXPECT_EQ(h.Text(VT, MW::kFind), "muller");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Delta", "Müller & Söhne"}));
    EXPECT_EQ(Status(0), "\tClients: 2 of 5");
    // Row 1, column 1 shows the saved contact, so the list was refreshed while the find was kept.
    EXPECT_EQ(h.Rows(VT, MW::kList)[1][1], "Anna Muller-Berg");
    h.Close(VT);
  });
}

}  // namespace
}  // namespace vt::test
