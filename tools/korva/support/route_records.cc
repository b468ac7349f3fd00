// SPDX-License-Identifier: MIT
#include "tools/korva/support/route_records.h"

#include <string>
#include <vector>

#include "api/korva_list.h"
#include "tools/korva/support/json_output.h"

namespace korva {
namespace tool {
namespace {

// korva_routes into a room made as large as it asks for.
int RoutesInto(korva_list* list, const std::string& callsign, const std::string& date,
               bool base_call, RouteRecords& records) {
  // An empty date goes to korva_routes as a null pointer, not as an empty string.
  const unsigned flags = base_call ? KORVA_BASE_CALL : 0u;
  const char* day = date.empty() ? nullptr : date.c_str();
  // A room kept from an earlier lookup is used again at the size it reached; 1024 bytes is only
  // the first guess.
  if (records.room.empty()) records.room.resize(1024);
  for (;;) {
    const int status = korva_routes(list, callsign.c_str(), day, flags, records.room.data(),
                                    records.room.size(), &records.answer);
    if (status != KORVA_TOOSMALL) return status;
    // The failed call left the size it needs in answer.size: if that is 3000, the room grows from
    // 1024 to 3000 and the same question is asked again. Growing may move the storage, so data()
    // and size() are taken afresh on each turn. For the same reason the room must not be resized
    // while answer is still in use.
    records.room.resize(records.answer.size);
  }
}

const char* KindName(int kind) {
  switch (kind) {
    case KORVA_ROUTE_VIA: return "via";
    case KORVA_ROUTE_HOME: return "home";
    case KORVA_ROUTE_NOT_VIA: return "not-via";
    case KORVA_ROUTE_ADDRESS: return "address";
    case KORVA_ROUTE_PIRATE: return "pirate";
    default: return "text";
  }
}

std::string MethodsJson(unsigned methods) {
  static const struct {
    unsigned bit;
    const char* name;
  } kNames[] = {{KORVA_METHOD_DIRECT, "direct"},
                {KORVA_METHOD_BUREAU, "bureau"},
                {KORVA_METHOD_OQRS, "oqrs"},
                {KORVA_METHOD_LOTW, "lotw"},
                {KORVA_METHOD_EQSL, "eqsl"}};
  std::vector<std::string> names;
  // Names come out in the table's order, whatever the bits' values. Bits without an entry are
  // dropped, and 0 gives an empty array.
  for (const auto& method : kNames)
    if (methods & method.bit) names.push_back(method.name);
  return JsonStringArray(names);
}

std::string TextOrNull(const char* text) {
  return text[0] == '\0' ? "null" : JsonString(text);
}

}  // namespace

void RoutesOf(AnswerSource& source, const std::string& callsign, const std::string& date,
              bool base_call, RouteRecords& records) {
  if (source.list) {
    records.status = RoutesInto(source.list, callsign, date, base_call, records);
    return;
  }
  // This status stands when the source has neither an open list nor the exports.
  records.status = KORVA_NOCATALOGUE;
  if (!source.exports) return;
  korva_list* list = nullptr;
  records.status = korva_open(source.directory.c_str(), &list);
  if (records.status != KORVA_OK) return;
  records.status = RoutesInto(list, callsign, date, base_call, records);
  // The list can be closed before the records are read, because they lie in records.room, which
  // the caller owns.
  korva_close(list);
}

std::string RoutesJson(const RouteRecords& records, bool with_valid) {
  std::string json = "[";
  // After a failure answer may still hold an earlier lookup's routes, so status is tested first.
  // The "[]" looks the same as a lookup without routes; only status tells them apart.
  if (records.status != KORVA_OK) return json + "]";
  for (size_t i = 0; i < records.answer.count; ++i) {
    const korva_route& r = records.answer.routes[i];
    if (i > 0) json += ',';
    json += "{\"kind\":" + JsonString(KindName(r.kind)) +
            ",\"manager\":" + TextOrNull(r.manager) +
            ",\"methods\":" + MethodsJson(r.methods) +
            ",\"since\":" + (r.since ? std::to_string(r.since) : std::string("null")) +
            ",\"from\":" + TextOrNull(r.from) + ",\"until\":" + TextOrNull(r.until) +
            ",\"text\":" + JsonString(r.text);
    if (with_valid) json += std::string(",\"valid\":") + (r.valid ? "true" : "false");
    json += '}';
  }
  return json + "]";
}

}  // namespace tool
}  // namespace korva
