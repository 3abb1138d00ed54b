/*
 * Sixteen column names in table order: kFieldColumns[i] is the column of field number i+1.
 */
#include "core/client_record.h"

namespace vt {

const std::array<const char*, kFieldCount> kFieldColumns = {
    "Client", "Address", "City",       "State", "Zip",        "Contact",    "Phone",  "Ext",
    "Fax",    "Mobile",  "Gatekeeper", "Email", "FollowFlag", "FollowDate", "Action", "Notes"};

}  // namespace vt
