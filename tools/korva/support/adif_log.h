// SPDX-License-Identifier: MIT
// ADIF logs (the tagged text format), read for what korva adif changes.
//
// A log is an optional header ended by <EOH>, then records, each a run of
// fields ended by <EOR>. A field is <NAME:LENGTH> or <NAME:LENGTH:TYPE>
// followed by exactly LENGTH bytes of data (bytes, whatever the character
// set); field and tag names are case-insensitive. Anything between tags is
// free text, and a tag without a length that is neither <EOH> nor <EOR>
// (an application's <APP_..._EOF>, say) is passed over. The reader keeps
// byte offsets only, so that a rewrite can copy every byte it does not
// change exactly as it was, and it walks the log once, front to back: every
// byte is looked at a bounded number of times, whatever the log holds.
// Line numbers are counted only for the records and faults reported, from
// the last line counted on.
#ifndef KORVA_TOOLS_KORVA_SUPPORT_ADIF_LOG_H_
#define KORVA_TOOLS_KORVA_SUPPORT_ADIF_LOG_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/korva/support/byte_sink.h"

namespace korva {
namespace tool {

// One field, as offsets into the log.
struct AdifField {
  std::size_t tag_start = 0;    // offset of "<"
  std::size_t name_start = 0;   // the name as written
  std::size_t name_length = 0;
  std::size_t type_start = 0;   // the type indicator as written
  std::size_t type_length = 0;  // 0 when the tag has none
  std::size_t data_start = 0;   // the first data byte (just past ">")
  std::size_t data_length = 0;
};

// One record: only the fields korva adif reads or writes are kept, so that
// the memory a record takes does not grow with its other fields.
struct AdifRecord {
  bool has_call = false;
  AdifField call;                  // the record's first CALL field
  std::vector<AdifField> qsl_via;  // every QSL_VIA field, in order
  std::vector<AdifField> sent_via;  // every QSL_SENT_VIA field, in order
  std::vector<AdifField> qslmsg;    // every QSLMSG field, in order
  bool has_qso_date = false;
  AdifField qso_date;              // the record's first QSO_DATE field
  std::size_t end_tag_start = 0;   // offset of "<EOR>"; valid when terminated
  bool terminated = false;         // false for trailing fields with no <EOR>
  std::size_t start = 0;           // offset of the record's first tag
};

// Walks a log record by record. The log's bytes must outlive the reader.
class AdifReader {
 public:
  explicit AdifReader(const std::string& bytes);

  // The next record. False at the end of the log, and when a field's data
  // runs past the end of the file: error() then gives the line and the
  // problem ("line 7: field <CALL:9> runs past the end of the file").
  bool Next(AdifRecord& record);

  const std::string& error() const { return error_; }
  // Offset just past <EOH>; 0 for a log without a header.
  std::size_t header_end() const { return header_end_; }

  // The line `offset` lies on, from 1: LF, CR LF and a lone CR each end a
  // line. Counted on from the offset asked for last, so asking in the
  // order of the log costs one look per byte in all.
  std::size_t LineOf(std::size_t offset);

 private:
  struct Tag;
  bool NextTag(Tag& tag);
  void FindHeaderEnd();

  const std::string& bytes_;
  std::size_t header_end_ = 0;
  std::size_t at_ = 0;            // where the next "<" is looked for
  std::size_t line_ = 1;          // the line of offset counted_to_
  std::size_t counted_to_ = 0;
  bool failed_ = false;
  std::string error_;
};

// A record as the index keeps it: what the lookups and the rewrite need,
// in the same small room whatever fields the record has.
struct IndexedRecord {
  std::size_t call_start = 0;      // the data of the record's first CALL
  std::size_t call_length = 0;
  std::size_t end_tag_start = 0;   // offset of "<EOR>"; valid when terminated
  std::size_t first_qsl_via = 0;   // its QSL_VIA fields in AdifIndex::qsl_via run
                                   // from here to the next record's first
  std::size_t first_sent_via = 0;  // the same for QSL_SENT_VIA and QSLMSG
  std::size_t first_qslmsg = 0;
  std::size_t qso_date_start = 0;  // the data of the first QSO_DATE
  std::size_t qso_date_length = 0;
  std::size_t line = 0;            // the line of its first tag, from 1
  bool has_call = false;
  bool lower_case_call = false;    // its CALL tag reads "call"
  bool terminated = false;         // false for trailing fields with no <EOR>
};

// The records of a log as one walk finds them, so that the passes that
// follow (the lookups, the rewrite) use them without reading a tag again.
struct AdifIndex {
  std::size_t header_end = 0;
  std::vector<IndexedRecord> records;
  std::vector<AdifField> qsl_via;  // every record's QSL_VIA fields, in order
  std::vector<AdifField> sent_via;  // every record's QSL_SENT_VIA fields
  std::vector<AdifField> qslmsg;    // every record's QSLMSG fields
};

// The fields korva adif sets, in the order it adds them to a record.
enum class SetField { kQslVia, kQslSentVia, kQslMsg };
const int kSetFieldCount = 3;

// The fields of record `number` of `index` with the name `which`, as a
// range [first, last) of the index's list of them.
struct FieldRun {
  const AdifField* first = nullptr;
  const AdifField* last = nullptr;
  bool empty() const { return first == last; }
};
FieldRun FieldsOf(const AdifIndex& index, std::size_t number, SetField which);

// The first of `fields` whose data is not blank, blanks trimmed; "" when
// none is.
std::string EnteredValue(const std::string& bytes, FieldRun fields);

// What korva adif writes into one record: for each field it sets, the
// number of the new data among the texts given (0: leave that field as it
// is).
struct RecordChange {
  std::uint32_t text[kSetFieldCount] = {0, 0, 0};
};

// The data of the record's CALL field ("" when it has none).
std::string CallOf(const std::string& bytes, const IndexedRecord& record);

// Walks the whole log once, for its records and its faults: false with
// `error` set when a field runs past the end. `unterminated_lines` gets
// the lines of records with no <EOR>, which are left unchanged.
bool IndexAdif(const std::string& bytes, AdifIndex& index,
               std::vector<std::size_t>& unterminated_lines, std::string& error);

// The data of `field`, and its name as written.
std::string FieldData(const std::string& bytes, const AdifField& field);
std::string FieldName(const std::string& bytes, const AdifField& field);

// Writes `bytes`, whose records `index` holds, to `sink` with QSL_VIA
// set in every record n whose text `texts[text_of_record[n]]` is not empty
// (none for a record past the end of `text_of_record`): every QSL_VIA
// field of the record gets the new data (its name and type indicator as
// written); a record without one gets "<QSL_VIA:n>VIA " in front of its
// <EOR>, in the letter case of the record's CALL tag. Records without
// <EOR>, and every other byte, stay as they are. False when the sink
// refused a piece.
bool WriteWithQslVia(const std::string& bytes, const AdifIndex& index,
                     const std::vector<std::string>& texts,
                     const std::vector<std::uint32_t>& text_of_record, const ByteSink& sink);

// The same for any of the fields korva adif sets: record n gets, for each
// field whose number `changes[n].text[field]` is not 0, that text in every
// field of that name (its name and type indicator as written), or, when
// it has none, a new field in front of its <EOR> (QSL_VIA, then
// QSL_SENT_VIA, then QSLMSG), in the letter case of the record's CALL tag.
// A number whose text is empty leaves the fields as they are, as 0 does.
bool WriteWithChanges(const std::string& bytes, const AdifIndex& index,
                      const std::vector<std::string>& texts,
                      const std::vector<RecordChange>& changes, const ByteSink& sink);

}  // namespace tool
}  // namespace korva

#endif  // KORVA_TOOLS_KORVA_SUPPORT_ADIF_LOG_H_
