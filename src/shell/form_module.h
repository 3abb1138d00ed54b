#pragma once
// A form module owns the design and the events of one or more forms, routed by FormName.
#include <string>

#include "gui/toolkit.h"

namespace vt {

class FormModule {
 public:
  virtual ~FormModule() = default;
  virtual void Design(const std::string& form) = 0;
  virtual void Events(const std::string& form, int id, Event code, int& value, int& cancel) = 0;
  // Title, size and properties of a form this module owns (Program::OpenForm fills the parent).
  virtual FormSpec Spec(const std::string& form) const {
    FormSpec desc;
    desc.name = form;
    return desc;
  }
};

}  // namespace vt
