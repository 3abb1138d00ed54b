#include "gui/form_table.h"

#include <cstdio>
#include <cstdlib>

namespace vt {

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
  return c;
}

std::vector<ControlSpec> Specs(std::span<const ControlRow> rows) {
  std::vector<ControlSpec> specs;
  specs.reserve(rows.size());
  for (const ControlRow& row : rows) specs.push_back(row.Spec());
  return specs;
}

ControlSpec& SpecOf(std::vector<ControlSpec>& specs, int id) {
  for (ControlSpec& spec : specs)
    if (spec.id == id) return spec;
  std::fprintf(stderr, "form table: no control %d\n", id);
  std::abort();
}

void AddControls(Toolkit& tk, const std::string& form, std::span<const ControlSpec> specs) {
  for (const ControlSpec& spec : specs) tk.AddControl(form, spec);
}

void AddControls(Toolkit& tk, const std::string& form, std::span<const ControlRow> rows) {
  for (const ControlRow& row : rows) tk.AddControl(form, row.Spec());
}

}  // namespace vt
