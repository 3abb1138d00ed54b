#pragma once
// One client: the 16 text fields of a row of the Clients table, in table order.
#include <array>
#include <string>
#include <string_view>

namespace vt {

enum class Field : int {
  Client = 1,
  Address,
  City,
  State,
  Zip,
  Contact,
  Phone,
  Ext,
  Fax,
  Mobile,
  Gatekeeper,
  Email,
  FollowFlag,
  FollowDate,
  Action,
  Notes
};
constexpr int kFieldCount = 16;

// The follow-up flag as it is stored: on or off.
inline constexpr std::string_view kFollowUpOn = "1";
inline constexpr std::string_view kFollowUpOff = "0";

// Column names in table order (index 0 is field 1, "Client").
extern const std::array<const char*, kFieldCount> kFieldColumns;

struct ClientRecord {
  std::array<std::string, kFieldCount> values;

  std::string& operator[](Field f) { return values[static_cast<int>(f) - 1]; }
  const std::string& operator[](Field f) const { return values[static_cast<int>(f) - 1]; }
  // Field by its number 1..16.
  std::string& at(int number) { return values.at(number - 1); }
  const std::string& at(int number) const { return values.at(number - 1); }
  void Clear() { values.fill(std::string()); }
  bool FollowUpOn() const { return (*this)[Field::FollowFlag] == kFollowUpOn; }
  bool operator==(const ClientRecord&) const = default;
};

}  // namespace vt
