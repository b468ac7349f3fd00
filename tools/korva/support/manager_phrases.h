// SPDX-License-Identifier: MIT
// Where a spot comment or a log's QSL_VIA names a QSL manager: the forms
// operators write ("QSL via JN1RVS", "via JN1RVS", "QSL: JN1RVS",
// "mgr JN1RVS", ...; docs/harvest.md has the table), and what counts as a
// manager's callsign. Nothing is guessed: a word that is no callsign, or
// two different managers in one text, give no manager.
#ifndef KORVA_TOOLS_KORVA_SUPPORT_MANAGER_PHRASES_H_
#define KORVA_TOOLS_KORVA_SUPPORT_MANAGER_PHRASES_H_

#include <string>

namespace korva {
namespace tool {

enum class ManagerFound {
  kManager,      // `manager` holds the callsign, upper-cased
  kNone,         // the text names no manager at all
  kNotCallsign,  // a form is there, but what follows is no callsign ("via LoTW")
  kAmbiguous,    // two different managers are named
};

// A manager's callsign: letters, digits and '/' only (upper-cased), 3 to
// 14 characters, at least one letter and one digit, no '/' at either end
// or twice in a row, and its longest part between '/' ends in a letter
// (so "14025.0", "1234Z/5" or "599" are none).
bool IsManagerCallsign(const std::string& upper_word);

// The manager a spot comment names through one of the forms.
ManagerFound ManagerInComment(const std::string& comment, std::string& manager);

// The manager a log's QSL_VIA names: the whole field a callsign
// ("JN1RVS", "jn1rvs"), or one of the comment forms ("via JN1RVS").
ManagerFound ManagerInQslVia(const std::string& qsl_via, std::string& manager);

}  // namespace tool
}  // namespace korva

#endif  // KORVA_TOOLS_KORVA_SUPPORT_MANAGER_PHRASES_H_
