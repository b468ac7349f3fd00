// SPDX-License-Identifier: MIT
// korva harvest's readers on any bytes. Besides what the sanitizers
// catch, every input must hold to these:
// - the piecewise ADIF reader, given the input in pieces of any size
//   (taken from the first byte), finds the records the whole-log reader
//   finds, with the same first CALL and QSL_VIA (inputs of up to 4 KB, so
//   that no tag reaches the piecewise reader's bound on a tag's length);
// - each line, read as a spot, gives a manager only that is a manager's
//   callsign, and so does each line read as a QSL_VIA.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/korva/support/adif_log.h"
#include "tools/korva/support/adif_stream.h"
#include "tools/korva/support/input_pieces.h"
#include "tools/korva/support/manager_phrases.h"
#include "tools/korva/support/spot_line.h"

namespace {

void Require(bool holds) {
  if (!holds) std::abort();
}

void CheckStreamAgainstWholeLog(const std::string& bytes, std::size_t piece) {
  korva::tool::AdifIndex index;
  std::vector<std::size_t> unterminated;
  std::string error;
  const bool whole = korva::tool::IndexAdif(bytes, index, unterminated, error);
  korva::tool::AdifStream stream(korva::tool::TextPieces(bytes, piece), piece);
  korva::tool::AdifQso qso;
  std::size_t number = 0;
  while (stream.Next(qso)) {
    if (whole) {
      Require(number < index.records.size());
      const korva::tool::IndexedRecord& record = index.records[number];
      Require(qso.terminated == record.terminated);
      Require(qso.has_call == record.has_call);
      if (qso.long_field.empty() && qso.has_call)
        Require(qso.call == korva::tool::CallOf(bytes, record));
      const std::size_t end = number + 1 < index.records.size()
                                  ? index.records[number + 1].first_qsl_via
                                  : index.qsl_via.size();
      Require(qso.has_via == (record.first_qsl_via < end));
      if (qso.long_field.empty() && qso.has_via)
        Require(qso.qsl_via == korva::tool::FieldData(bytes, index.qsl_via[record.first_qsl_via]));
    }
    ++number;
  }
  Require(stream.error().empty());
  if (whole) Require(number == index.records.size());
  if (!whole) Require(number > 0);  // the record that runs past the end is given
}

void CheckManagers(const std::string& line) {
  std::string manager;
  if (korva::tool::ManagerInQslVia(line, manager) == korva::tool::ManagerFound::kManager)
    Require(korva::tool::IsManagerCallsign(manager));
  korva::tool::Spot spot;
  std::string problem;
  if (korva::tool::ReadSpotLine(line, spot, problem) != korva::tool::SpotRead::kSpot) return;
  Require(!spot.spotted.empty());
  if (korva::tool::ManagerInComment(spot.comment, manager) == korva::tool::ManagerFound::kManager)
    Require(korva::tool::IsManagerCallsign(manager));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 64;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (bytes.size() <= 4096) CheckStreamAgainstWholeLog(bytes, piece);
  std::size_t at = 0;
  while (at <= bytes.size()) {
    std::size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    CheckManagers(bytes.substr(at, end - at));
    at = end + 1;
  }
  return 0;
}
