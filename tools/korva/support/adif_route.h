// SPDX-License-Identifier: MIT
// What korva adif writes into QSL_VIA.
//
// The brief answer (KvFindMgr) of the QSO's callsign: its first route
// line, blanks trimmed. A brief answer already shortens a single route line
// of the form "VIA - comment - comment" to its first part. Lines of the form
// " CALL is NOT via X." warn against a route and are passed over; when
// every line is such a warning, or the route line is empty, the QSO has no
// route and keeps its record unchanged.
#ifndef KORVA_TOOLS_KORVA_SUPPORT_ADIF_ROUTE_H_
#define KORVA_TOOLS_KORVA_SUPPORT_ADIF_ROUTE_H_

#include <string>

namespace korva {
namespace tool {

// `answer_text` is a found callsign's brief answer, title line first.
// Returns false when it holds no usable route.
bool QslViaFromAnswer(const std::string& answer_text, std::string& via);

// The manager's callsign a route line names, upper-cased: the whole line
// ("W3HNK") or the line after a leading "via " in any letter case
// ("via w3hnk" gives "W3HNK"). A callsign here is one word of letters,
// digits and inner "/", 3 to 20 bytes, with at least one letter and one
// digit. False for a text route ("LoTW only", "Home Call", "VIA BUREAU").
bool ManagerCallsignOfRoute(const std::string& route, std::string& callsign);

}  // namespace tool
}  // namespace korva

#endif  // KORVA_TOOLS_KORVA_SUPPORT_ADIF_ROUTE_H_
