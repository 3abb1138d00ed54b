#pragma once
// The FormName of every form of the program, declared once. Form modules name their own forms
// and the forms they talk to through these.
namespace vt::form_name {

inline constexpr const char* kMain = "VT";           // the main window
inline constexpr const char* kContact = "CD";        // contact details
inline constexpr const char* kScan = "SF";           // follow-up scan dates
inline constexpr const char* kScanResults = "SR";    // follow-up scan results
inline constexpr const char* kPrint = "PC";          // print choices
inline constexpr const char* kOptions = "PS";        // program settings
inline constexpr const char* kImport = "IC";         // import from the old version
inline constexpr const char* kExport = "XP";         // export wizard
inline constexpr const char* kTemplateName = "EN";   // export template name
inline constexpr const char* kBackup = "BU";         // backup and restore
inline constexpr const char* kAbout = "AB";          // about
inline constexpr const char* kUpdateCheck = "UC";    // update check
inline constexpr const char* kCalendar = "CX";       // export follow-ups to a calendar
inline constexpr const char* kLogEntry = "LG";       // a contact logged in a client's history
inline constexpr const char* kContactImport = "CI";  // import contacts from vCard or CSV
inline constexpr const char* kVCardExport = "CV";    // export clients as vCards
inline constexpr const char* kTrash = "DT";          // deleted clients
inline constexpr const char* kPerson = "PE";         // one person at a client
inline constexpr const char* kAgenda = "AG";         // the agenda of follow-ups
inline constexpr const char* kAgendaDay = "AD";      // the follow-ups of one day of the agenda
inline constexpr const char* kAgendaDate = "AS";     // the day a follow-up is snoozed to
inline constexpr const char* kSync = "SY";           // the sync account
inline constexpr const char* kMsgBox = "DGMSGBOX1";  // the markup message box

}  // namespace vt::form_name
