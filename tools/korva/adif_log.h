// ADIF logs (the tagged text format), read for what korva adif changes.
//
// A log is an optional header ended by <EOH>, then records, each a run of
// fields ended by <EOR>. A field is <NAME:LENGTH> or <NAME:LENGTH:TYPE>
// followed by exactly LENGTH bytes of data; field and tag names are
// case-insensitive. Anything between tags is free text. The parser keeps
// byte offsets only, so that a rewrite can copy every byte it does not
// change exactly as it was.
#ifndef KORVA_TOOLS_KORVA_ADIF_LOG_H_
#define KORVA_TOOLS_KORVA_ADIF_LOG_H_

#include <cstddef>
#include <string>
#include <vector>

namespace korva {
namespace tool {

struct AdifField {
  std::string name;       // as written
  std::string type;       // the type indicator as written, "" when none
  std::size_t tag_start;  // offset of "<"
  std::size_t data_start; // offset of the first data byte (after ">")
  std::size_t data_length;
};

struct AdifRecord {
  std::vector<AdifField> fields;
  std::size_t end_tag_start = 0;  // offset of "<EOR>"; valid when terminated
  bool terminated = false;        // false for trailing fields with no <EOR>
  std::size_t line = 1;           // line of the record's first tag
};

struct AdifLog {
  std::size_t header_end = 0;  // offset just past <EOH>; 0 with no header
  std::vector<AdifRecord> records;
};

// Parses `bytes`. Fails, with `error` giving the line and the problem,
// only when a field's data runs past the end of the file.
bool ParseAdif(const std::string& bytes, AdifLog& log, std::string& error);

// The first field of `record` named `name` (any letter case), or nullptr.
const AdifField* FindField(const AdifRecord& record, const std::string& name);

// The data of `field`.
std::string FieldData(const std::string& bytes, const AdifField& field);

// `bytes` with QSL_VIA set to via[i] in record i wherever via[i] is not
// empty: an existing QSL_VIA field gets the new data (its name and type
// indicator as written), a record without one gets "<QSL_VIA:n>VIA " in
// front of its <EOR>, in the letter case of the record's CALL tag. Records
// without <EOR>, and every other byte, stay as they are.
std::string SetQslVia(const std::string& bytes, const AdifLog& log,
                      const std::vector<std::string>& via);

}  // namespace tool
}  // namespace korva

#endif  // KORVA_TOOLS_KORVA_ADIF_LOG_H_
