/*
 * Turns the constant rows of a form table into toolkit descriptions and adds them. Spans of a
 * table can be cut out by control id, and a single description can be looked up by id. Every
 * lookup by id goes through a linear search that prints the missing id and aborts, rather than
 * returning an empty result.
 */
#include "gui/form_table.h"

#include <cstdio>
#include <cstdlib>

namespace vt {

// Only the fields a table row holds are copied; the rest of FormSpec keeps its defaults.
FormSpec FormRow::Spec(const std::string& name) const {
  FormSpec desc;
  desc.name = name;
  desc.title = title;
  desc.rect = rect;
  desc.flags = flags;
  return desc;
}

ControlSpec ControlRow::Spec() const {
  ControlSpec c;
  c.kind = kind;
  c.id = id;
  c.caption = caption;
  c.rect = rect;
  c.style = style;
  c.font = font;
  c.layer = layer;
  c.textColor = textColor;
  c.placeholder = placeholder;
  c.toolbar = toolbar;
  return c;
}

namespace {

[[noreturn]] void NoControl(int id) {
  std::fprintf(stderr, "form table: no control %d\n", id);
  std::abort();
}

// The first row with id wins; the search is linear in the table's size.
std::size_t IndexOf(std::span<const ControlRow> rows, int id) {
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].id == id) return i;
  NoControl(id);
}

}  // namespace

std::span<const ControlRow> RowsBefore(std::span<const ControlRow> rows, int id) {
  // The row of id itself is not included.
  return rows.first(IndexOf(rows, id));
}

std::span<const ControlRow> RowsFrom(std::span<const ControlRow> rows, int id) {
  return rows.subspan(IndexOf(rows, id));
}

// first must come before last. When last lies before first it is not in the sliced span, and the
// program aborts. When first equals last, the result is empty.
std::span<const ControlRow> RowsBetween(std::span<const ControlRow> rows, int first, int last) {
  return RowsBefore(RowsFrom(rows, first), last);
}

std::vector<ControlSpec> ControlsOf(std::span<const ControlRow> rows) {
  std::vector<ControlSpec> controls;
  controls.reserve(rows.size());
  for (const ControlRow& row : rows) controls.push_back(row.Spec());
  return controls;
}

// The reference points into controls, so it holds only while that vector is not resized.
ControlSpec& ControlOf(std::vector<ControlSpec>& controls, int id) {
  for (ControlSpec& control : controls)
    if (control.id == id) return control;
  NoControl(id);
}

void AddControls(Toolkit& tk, const std::string& form, std::span<const ControlSpec> controls) {
  for (const ControlSpec& control : controls) tk.AddControl(form, control);
}

void AddControls(Toolkit& tk, const std::string& form, std::span<const ControlRow> rows) {
  for (const ControlRow& row : rows) tk.AddControl(form, row.Spec());
}

}  // namespace vt
