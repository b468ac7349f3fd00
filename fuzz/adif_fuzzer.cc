// SPDX-License-Identifier: MIT
// The ADIF reader and rewrite on any bytes. Besides what the sanitizers
// catch, every input must hold to these:
// - the reader's walk is what a plain reading of the tag rules finds (for
//   inputs of up to 4 KB, so the plain reading stays quick);
// - a rewrite that gives no record a route gives back the input itself;
// - a rewrite that gives every record a route reads back as the same
//   records, with the same CALL, and with every QSL_VIA of a terminated
//   record, or the one added, holding the route; unterminated records keep
//   theirs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/adif_plain_reading.h"
#include "tools/korva/support/adif_log.h"

namespace {

using korva::tool::AdifIndex;
using korva::tool::AdifField;
using korva::tool::IndexedRecord;

void Require(bool holds) {
  if (!holds) std::abort();
}

std::string Rewritten(const std::string& bytes, const AdifIndex& index, const std::string& via) {
  std::string out;
  korva::tool::ByteSink sink = [&out](const char* data, std::size_t size) {
    out.append(data, size);
    return true;
  };
  const std::vector<std::string> texts{std::string(), via};
  const std::vector<std::uint32_t> text_of_record(index.records.size(), 1);
  Require(korva::tool::WriteWithQslVia(bytes, index, texts, text_of_record, sink));
  return out;
}

// The QSL_VIA fields of record `number`.
std::vector<AdifField> QslViaOf(const AdifIndex& index, std::size_t number) {
  const std::size_t end = number + 1 < index.records.size()
                              ? index.records[number + 1].first_qsl_via
                              : index.qsl_via.size();
  return std::vector<AdifField>(index.qsl_via.begin() + index.records[number].first_qsl_via,
                                index.qsl_via.begin() + end);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (size <= 4096)
    Require(korva::tool::PlainWalk(bytes) == korva::tool::ReaderWalk(bytes));

  AdifIndex index;
  std::vector<std::size_t> unterminated;
  std::string error;
  if (!korva::tool::IndexAdif(bytes, index, unterminated, error)) {
    Require(!error.empty() && index.records.empty());
    return 0;
  }
  Require(Rewritten(bytes, index, "") == bytes);

  const std::string via = "VIA W1<X>";
  const std::string out = Rewritten(bytes, index, via);
  AdifIndex again;
  std::vector<std::size_t> unterminated_again;
  Require(korva::tool::IndexAdif(out, again, unterminated_again, error));
  Require(again.records.size() == index.records.size());
  Require(unterminated_again.size() == unterminated.size());
  for (std::size_t i = 0; i < index.records.size(); ++i) {
    const IndexedRecord& before = index.records[i];
    const IndexedRecord& after = again.records[i];
    Require(before.terminated == after.terminated && before.has_call == after.has_call);
    Require(korva::tool::CallOf(bytes, before) == korva::tool::CallOf(out, after));
    const std::vector<AdifField> old_fields = QslViaOf(index, i);
    const std::vector<AdifField> new_fields = QslViaOf(again, i);
    if (!before.terminated) {
      Require(old_fields.size() == new_fields.size());
      for (std::size_t k = 0; k < old_fields.size(); ++k)
        Require(korva::tool::FieldData(bytes, old_fields[k]) ==
                korva::tool::FieldData(out, new_fields[k]));
      continue;
    }
    Require(new_fields.size() == (old_fields.empty() ? 1 : old_fields.size()));
    for (const AdifField& field : new_fields) Require(korva::tool::FieldData(out, field) == via);
  }
  return 0;
}
