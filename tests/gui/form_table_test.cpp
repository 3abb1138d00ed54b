#include "gui/form_table.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

// The check every form's table carries, on a table that repeats an id and on one that does not.
constexpr ControlRow kDistinct[] = {{.id = 1}, {.id = 2}, {.id = 3}};
constexpr ControlRow kRepeated[] = {{.id = 1}, {.id = 2}, {.id = 1}};
static_assert(DistinctIds(kDistinct));
static_assert(!DistinctIds(kRepeated));
static_assert(HasId(kDistinct, 2) && !HasId(kDistinct, 4));

TEST(FormTable, RowsBecomeControlDescriptionsInTableOrderWithEveryField) {
  constexpr ControlRow rows[] = {
      {.kind = Ctl::Frame, .id = 7, .rect = {1, 0.5, 50, 12.75}},
      {.kind = Ctl::Label,
       .id = 9,
       .caption = "&Name",
       .rect = {2, 3, 4, 5},
       .style = style::kMultiLine,
       .font = 2,
       .layer = 2,
       .textColor = 1,
       .placeholder = "Find",
       .toolbar = 7},
  };
  std::vector<ControlSpec> controls = ControlsOf(rows);
  ASSERT_EQ(controls.size(), 2u);
  EXPECT_EQ(controls[0].kind, Ctl::Frame);
  EXPECT_EQ(controls[0].id, 7);
  EXPECT_EQ(controls[0].caption, "");
  const ControlSpec& label = controls[1];
  EXPECT_EQ(label.kind, Ctl::Label);
  EXPECT_EQ(label.caption, "&Name");
  EXPECT_EQ(label.rect.col, 2);
  EXPECT_EQ(label.rect.height, 5);
  EXPECT_EQ(label.style, style::kMultiLine);
  EXPECT_EQ(label.font, 2);
  EXPECT_EQ(label.layer, 2);
  EXPECT_EQ(label.textColor, 1);
  EXPECT_EQ(label.placeholder, "Find");
  EXPECT_EQ(label.toolbar, 7);
  EXPECT_EQ(label.backColor, -1);  // what the table does not set keeps ControlSpec's default

  ControlOf(controls, 9).caption = "set when designed";
  EXPECT_EQ(controls[1].caption, "set when designed");

  const FormSpec form = FormRow{.title = "About", .rect = {0, 0, 52, 16.25}}.Spec("AB");
  EXPECT_EQ(form.name, "AB");
  EXPECT_EQ(form.title, "About");
  EXPECT_EQ(form.rect.width, 52);
  EXPECT_EQ(form.flags, form::kCentred);
}

// A form that adds controls computed at run time splits its table at the rows of named ids.
TEST(FormTable, PartsOfATableSplitAtTheRowOfAnId) {
  constexpr ControlRow rows[] = {{.id = 10}, {.id = 20}, {.id = 30}, {.id = 40}};
  auto ids = [](std::span<const ControlRow> part) {
    std::vector<int> out;
    for (const ControlRow& row : part) out.push_back(row.id);
    return out;
  };
  EXPECT_EQ(ids(RowsBefore(rows, 30)), (std::vector<int>{10, 20}));
  EXPECT_EQ(ids(RowsBefore(rows, 10)), std::vector<int>{});
  EXPECT_EQ(ids(RowsFrom(rows, 30)), (std::vector<int>{30, 40}));
  EXPECT_EQ(ids(RowsBetween(rows, 20, 40)), (std::vector<int>{20, 30}));
  EXPECT_DEATH((void)RowsFrom(rows, 99), "no control 99");
}

}  // namespace
}  // namespace vt
