/*
 * Checks the three-way merge of contact cards. Each case gives local and remote sides against a
 * shared base, and the test checks which value each field takes, which sides must be written back,
 * and the history line a clash leaves. The second test covers tags, merged as a set against the
 * base, and a follow-up date that the remote side has dropped.
 */
#include "sync/card_merge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vt::sync {
namespace {

// Every side is the same client with the given phone, notes and tags, so a side differs from
// another only where its arguments do.
CardSide Side(const std::string& phone, const std::string& notes,
              const std::vector<std::string>& tags = {}) {
  CardSide s;
  s.rec[Field::Client] = "Acme";
  s.rec[Field::Phone] = phone;
  s.rec[Field::Notes] = notes;
  s.card.tags = tags;
  return s;
}

TEST(CardMerge, EachFieldComesFromTheSideThatChangedItAndAClashKeepsTheLater) {
  struct Case {
    const char* what;
    CardSide local, remote;
    bool remoteLater;
    std::string phone, notes;
    bool here, there;
    std::vector<std::string> history;
  };
  // The base has phone "1" and notes "n"; every case's changes are measured against it.
  const CardSide base = Side("1", "n");
  // here and there mean the result differs from the local or the remote side. In "changed there"
  // the remote phone 2 wins, so only the local side must change. In a clash remoteLater picks the
  // winner, and history records the losing value under the side it came from.
  const Case cases[] = {
      {"nothing changed", Side("1", "n"), Side("1", "n"), true, "1", "n", false, false, {}},
      {"changed there", Side("1", "n"), Side("2", "n"), true, "2", "n", true, false, {}},
      {"changed here", Side("2", "n"), Side("1", "n"), true, "2", "n", false, true, {}},
      {"different fields", Side("2", "n"), Side("1", "m"), false, "2", "m", true, true, {}},
      {"same change", Side("2", "n"), Side("2", "n"), false, "2", "n", false, false, {}},
      {"clash, server later",
       Side("1", "here"),
       Side("1", "there"),
       true,
       "1",
       "there",
       true,
       false,
       {"Sync: this computer had Notes: here"}},
      {"clash, here later",
       Side("1", "here"),
       Side("1", "there"),
       false,
       "1",
       "here",
       false,
       true,
       {"Sync: phone had Notes: there"}},
  };
  // SCOPED_TRACE adds the case name to any failure inside this loop.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const MergedCard m = MergeCards(base, c.local, c.remote, c.remoteLater);
    EXPECT_EQ(m.result.rec[Field::Phone], c.phone);
    EXPECT_EQ(m.result.rec[Field::Notes], c.notes);
    EXPECT_EQ(m.changedHere, c.here);
    EXPECT_EQ(m.changedThere, c.there);
    EXPECT_EQ(m.history, c.history);
  }
}

TEST(CardMerge, TagsMergeAsASetAndTheFollowUpIsNeverTakenFromACard) {
  CardSide base = Side("1", "n", {"Gold", "Fair"});
  CardSide local = Side("1", "n", {"Gold", "Fair", "Vip"});  // added here
  CardSide remote = Side("1", "n", {"Gold"});                // removed there
  // The remote side drops the follow-up date, yet the expected result keeps the base and local
  // value.
  base.rec[Field::FollowDate] = local.rec[Field::FollowDate] = "2026-12-20";
  remote.rec[Field::FollowDate] = "";  // a phone that drops what it does not know
  const MergedCard m = MergeCards(base, local, remote, true);
  // Vip added here and Fair removed there are both applied to the base set, so {Gold, Fair}
  // becomes {Gold, Vip}.
  EXPECT_EQ(m.result.card.tags, (std::vector<std::string>{"Gold", "Vip"}));
  EXPECT_EQ(m.result.rec[Field::FollowDate], "2026-12-20");
  // The result differs from both sides, so both must be written, while no single field clashed, so
  // history stays empty.
  EXPECT_TRUE(m.changedHere);
  EXPECT_TRUE(m.changedThere);
  EXPECT_TRUE(m.history.empty());
}

}  // namespace
}  // namespace vt::sync
