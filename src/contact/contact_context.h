#pragma once
// Which client the contact form shows and what lies around it in the list it was opened from.
// The openers fill it before they open the form; saving reads IsExisting and RecNum.

namespace vt {

struct ContactContext {
  bool IsExisting = false;  // false: a new client (save inserts); true: row RecNum (save updates)
  int RecNum = 0;           // the client shown; 0 for a new client
  int PrevRecNum = 0;       // the row above in the current list, 0 when there is none
  int NextRecNum = 0;       // the row below, 0 when there is none
  int ListIndex = 0;        // 0-based row of the client shown in the current list
};

}  // namespace vt
