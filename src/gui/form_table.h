#pragma once
// Forms described, not assembled: a form is one FormRow and a table of ControlRows, checked
// when the program is compiled (static_assert(DistinctIds(kControls))) and added to the
// toolkit in table order by AddControls.
//
//   constexpr FormRow kForm{.title = "About", .rect = {0, 0, 52, 16.25}};
//   constexpr ControlRow kControls[] = {
//       {.kind = Ctl::Frame, .id = kFrame, .rect = {1, 0.5, 50, 12.75}},
//       {.kind = Ctl::Button, .id = kClose, .caption = "&Close", .rect = {39, 14, 12, 1.75}},
//   };
//   static_assert(DistinctIds(kControls));
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "gui/toolkit.h"

namespace vt {

// The form itself; its name is the FormName it is opened under.
struct FormRow {
  const char* title = "";
  CellRect rect{};
  unsigned flags = form::kCentred;
  FormSpec Spec(const std::string& name) const;
};

// One control: the fields of ControlSpec a form's table sets.
struct ControlRow {
  Ctl kind = Ctl::Label;
  int id = 0;
  const char* caption = "";
  CellRect rect{};
  unsigned style = 0;
  int font = 0;
  int layer = 0;
  int textColor = 0;
  const char* placeholder = "";
  int toolbar = 0;
  ControlSpec Spec() const;
};

// True when no two rows share an id; used in a static_assert beside every table.
template <std::size_t N>
constexpr bool DistinctIds(const ControlRow (&rows)[N]) {
  for (std::size_t i = 0; i < N; ++i)
    for (std::size_t j = i + 1; j < N; ++j)
      if (rows[i].id == rows[j].id) return false;
  return true;
}

// True when a row of the table has id: for a form that adds controls computed at run time,
// whose ids must stay clear of the table's.
template <std::size_t N>
constexpr bool HasId(const ControlRow (&rows)[N], int id) {
  for (const ControlRow& row : rows)
    if (row.id == id) return true;
  return false;
}

// Parts of a table, for a form that adds controls computed at run time between them: the rows
// before the row of id, the rows from it on, and the rows from the row of first up to the row of
// last. They abort when an id is not in the table.
std::span<const ControlRow> RowsBefore(std::span<const ControlRow> rows, int id);
std::span<const ControlRow> RowsFrom(std::span<const ControlRow> rows, int id);
std::span<const ControlRow> RowsBetween(std::span<const ControlRow> rows, int first, int last);

// The table as control descriptions, for a form that sets a caption only known at run time
// before adding them.
std::vector<ControlSpec> ControlsOf(std::span<const ControlRow> rows);
// The description of control id in controls; the table's static_assert makes it unique. Aborts when
// id is not in the table (a fault in the form's code, found the first time it is designed).
ControlSpec& ControlOf(std::vector<ControlSpec>& controls, int id);
// Adds every control to form in table order.
void AddControls(Toolkit& tk, const std::string& form, std::span<const ControlSpec> controls);
void AddControls(Toolkit& tk, const std::string& form, std::span<const ControlRow> rows);

}  // namespace vt
