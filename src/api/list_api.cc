// SPDX-License-Identifier: MIT
// The handle interface's C boundary: argument checks, the sized buffer,
// status codes, the per-thread error mode, and no exception crossing into
// the host. The lists themselves are lookup/open_list.
//
// Nothing here is shared between lists, and nothing takes a lock: a list
// belongs to the one thread that uses it at a time, and two lists have
// nothing in common but the read-only platform table.
#include "api/korva_list.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "format/qso_period.h"
#include "format/header_fields.h"
#include "format/made_time.h"
#include "location/data_directory_search.h"
#include "lookup/answer_text.h"
#include "lookup/open_list.h"
#include "lookup/route_answer.h"
#include "platform/platform.h"

struct korva_list {
  korva::OpenList list;
  // The last answer built (its title line stays for the next) and the
  // callsign looked up last; kept so that their storage serves the next
  // lookup.
  korva::AnswerText answer;
  std::string query;
};

namespace {

// Switches the system's error dialogs off for the calling thread only, for
// as long as the object lives.
class QuietThread {
 public:
  QuietThread() : previous_(korva::Os().QuietThreadErrorMode()) {}
  ~QuietThread() { korva::Os().RestoreThreadErrorMode(previous_); }
  QuietThread(const QuietThread&) = delete;
  QuietThread& operator=(const QuietThread&) = delete;

 private:
  std::uint32_t previous_;
};

int StatusOf(korva::ListOpening opened) {
  switch (opened) {
    case korva::ListOpening::kOpened: return KORVA_OK;
    case korva::ListOpening::kNoCatalogue: return KORVA_NOCATALOGUE;
    case korva::ListOpening::kNoOverlay: return KORVA_NOOVERLAY;
    case korva::ListOpening::kBadOverlay: return KORVA_BADOVERLAY;
    case korva::ListOpening::kMixedPair: return KORVA_BADOVERLAY;
    case korva::ListOpening::kNoFiles: return KORVA_NOFILES;
  }
  return KORVA_NOCATALOGUE;
}

// `text` and a NUL into the caller's room, as korva_lookup writes an
// answer: KORVA_TOOSMALL, with a NUL in directory[0] when there is room for
// one, when it does not fit; *length set either way.
int IntoCallerRoom(const std::string& text, char* room, size_t size, size_t* length) {
  if (length) *length = text.size();
  if (text.size() >= size) {
    if (size > 0) room[0] = '\0';
    return KORVA_TOOSMALL;
  }
  std::memcpy(room, text.data(), text.size());
  room[text.size()] = '\0';
  return KORVA_OK;
}

// The directory the search chooses; false when no place holds a catalogue.
bool ChosenDirectory(std::string& directory) {
  QuietThread quiet;
  const std::vector<korva::SearchPlace> places = korva::DataDirectorySearchPlaces();
  const std::size_t chosen = korva::FirstPlaceHoldingCatalogue(places);
  if (chosen == places.size()) return false;
  directory = places[chosen].directory;
  return true;
}

int KindOf(korva::RouteKind kind) {
  switch (kind) {
    case korva::RouteKind::kVia: return KORVA_ROUTE_VIA;
    case korva::RouteKind::kHome: return KORVA_ROUTE_HOME;
    case korva::RouteKind::kNotVia: return KORVA_ROUTE_NOT_VIA;
    case korva::RouteKind::kAddress: return KORVA_ROUTE_ADDRESS;
    case korva::RouteKind::kPirate: return KORVA_ROUTE_PIRATE;
    case korva::RouteKind::kText: return KORVA_ROUTE_TEXT;
  }
  return KORVA_ROUTE_TEXT;
}

// Bytes of the texts of `found`: the callsign, then each route's four
// texts, each with its NUL.
size_t TextBytesOf(const korva::RouteAnswer& found) {
  size_t bytes = found.callsign.size() + 1;
  for (const korva::AnsweredRoute& answered : found.routes) {
    const korva::DecodedRoute& r = answered.route;
    bytes += r.manager.size() + r.from.size() + r.until.size() + r.text.size() + 4;
  }
  return bytes;
}

// Copies `text` and a NUL to `at`, which moves past them; the copy's start.
const char* PutText(const std::string& text, char*& at) {
  char* start = at;
  std::memcpy(at, text.c_str(), text.size() + 1);
  at += text.size() + 1;
  return start;
}

// The records of `found` into the room, as korva_routes lays them out:
// `pad` bytes up to the records' alignment, the records, their texts.
void PutRoutes(const korva::RouteAnswer& found, char* room, size_t pad,
               korva_routes_answer* answer) {
  korva_route* records = reinterpret_cast<korva_route*>(room + pad);
  char* text = room + pad + found.routes.size() * sizeof(korva_route);
  answer->callsign = PutText(found.callsign, text);
  for (size_t i = 0; i < found.routes.size(); ++i) {
    const korva::AnsweredRoute& answered = found.routes[i];
    const korva::DecodedRoute& r = answered.route;
    korva_route record;
    record.kind = KindOf(r.kind);
    record.methods = r.methods;
    record.since = r.since;
    record.valid = answered.valid ? 1 : 0;
    record.number = answered.number;
    record.reserved = 0;
    record.manager = PutText(r.manager, text);
    record.from = PutText(r.from, text);
    record.until = PutText(r.until, text);
    record.text = PutText(r.text, text);
    std::memcpy(&records[i], &record, sizeof record);
  }
  answer->routes = found.routes.empty() ? nullptr : records;
}

}  // namespace

extern "C" {

int korva_open(const char* directory, korva_list** list) {
  if (list == nullptr) return KORVA_MISUSE;
  *list = nullptr;
  korva_list* opened = new (std::nothrow) korva_list;
  if (opened == nullptr) return KORVA_NOMEM;
  int status = KORVA_NOMEM;
  try {
    QuietThread quiet;
    status = StatusOf(korva::OpenListAt(directory ? directory : "", opened->list));
  } catch (...) {
    status = KORVA_NOMEM;
  }
  if (status != KORVA_OK) {
    delete opened;
    return status;
  }
  *list = opened;
  return KORVA_OK;
}

// The new pair is opened beside the old one, which the list keeps unless
// the new one opens.
int korva_reopen(korva_list* list) {
  if (list == nullptr) return KORVA_MISUSE;
  try {
    QuietThread quiet;
    korva::OpenList fresh;
    const int status = StatusOf(korva::OpenListAt(list->list.Directory, fresh));
    if (status != KORVA_OK) return status;
    korva::CloseList(list->list);
    list->list = std::move(fresh);
    list->answer.ForgetTitle();
    return KORVA_OK;
  } catch (...) {
    return KORVA_NOMEM;
  }
}

int korva_lookup(korva_list* list, const char* callsign, int mode, char* answer,
                 size_t size, size_t* length, int32_t* result) {
  if (list == nullptr || (mode != KORVA_BRIEF && mode != KORVA_FULL) ||
      (answer == nullptr && size > 0))
    return KORVA_MISUSE;
  std::int32_t looked_up = 0;
  try {
    auto look_up = [&] {
      return korva::LookUpInList(list->list, std::string_view(callsign ? callsign : ""),
                                 mode == KORVA_FULL, list->query, list->answer);
    };
    // Only a list that reads its overlay, rather than having it mapped,
    // touches the file system in a lookup.
    if (list->list.Overlay.File != korva::kNoFile) {
      QuietThread quiet;
      looked_up = look_up();
    } else {
      looked_up = look_up();
    }
  } catch (...) {
    return KORVA_NOMEM;
  }
  const korva::AnswerText& text = list->answer;
  if (length) *length = text.size();
  if (result) *result = looked_up;
  if (text.size() >= size) {
    if (size > 0) answer[0] = '\0';
    return KORVA_TOOSMALL;
  }
  std::memcpy(answer, text.data(), text.size());
  answer[text.size()] = '\0';
  return KORVA_OK;
}

int korva_routes(korva_list* list, const char* callsign, const char* date, unsigned flags,
                 void* room, size_t size, korva_routes_answer* answer) {
  if (list == nullptr || answer == nullptr || (room == nullptr && size > 0) ||
      (flags & ~static_cast<unsigned>(KORVA_BASE_CALL)) != 0)
    return KORVA_MISUSE;
  const std::string day = date ? date : "";
  if (!day.empty() && !korva::IsIsoDate(day)) return KORVA_MISUSE;
  try {
    korva::RouteAnswer found;
    auto look_up = [&] {
      found = korva::RoutesInList(list->list, callsign ? callsign : "", day,
                                  (flags & KORVA_BASE_CALL) != 0);
    };
    if (list->list.Overlay.File != korva::kNoFile) {
      QuietThread quiet;
      look_up();
    } else {
      look_up();
    }
    const size_t align = alignof(korva_route);
    const size_t body = found.routes.size() * sizeof(korva_route) + TextBytesOf(found);
    const size_t pad =
        room ? (align - reinterpret_cast<std::uintptr_t>(room) % align) % align : 0;
    answer->count = found.routes.size();
    answer->size = align - 1 + body;
    answer->result = found.result;
    answer->inferred = found.inferred ? 1 : 0;
    answer->callsign = nullptr;
    answer->routes = nullptr;
    if (room == nullptr || size < pad || size - pad < body) return KORVA_TOOSMALL;
    PutRoutes(found, static_cast<char*>(room), pad, answer);
    return KORVA_OK;
  } catch (...) {
    return KORVA_NOMEM;
  }
}

void korva_close(korva_list* list) {
  if (list == nullptr) return;
  korva::CloseList(list->list);
  delete list;
}

int korva_find_directory(char* directory, size_t size, size_t* length) {
  if (directory == nullptr && size > 0) return KORVA_MISUSE;
  try {
    std::string found;
    if (!ChosenDirectory(found)) return KORVA_NOCATALOGUE;
    return IntoCallerRoom(found, directory, size, length);
  } catch (...) {
    return KORVA_NOMEM;
  }
}

int korva_search_places(char* places, size_t size, size_t* length) {
  if (places == nullptr && size > 0) return KORVA_MISUSE;
  try {
    std::string text;
    for (const korva::SearchPlace& place : korva::DataDirectorySearchPlaces())
      text += place.directory + "\n";
    return IntoCallerRoom(text, places, size, length);
  } catch (...) {
    return KORVA_NOMEM;
  }
}

int korva_open_default(korva_list** list) {
  if (list == nullptr) return KORVA_MISUSE;
  *list = nullptr;
  try {
    std::string found;
    if (!ChosenDirectory(found)) return KORVA_NOCATALOGUE;
    return korva_open(found.c_str(), list);
  } catch (...) {
    return KORVA_NOMEM;
  }
}

const char* korva_errstr(int status) {
  switch (status) {
    case KORVA_OK: return "no error";
    case KORVA_MISUSE:
      return "misuse of the interface: a null list or pointer, or an unknown mode";
    case KORVA_NOMEM: return "out of memory";
    case KORVA_NOCATALOGUE:
      return "no usable catalogue KORMAN.REC in the data directory (absent, "
             "unreadable, shorter than 40 bytes or larger than 1 MiB)";
    case KORVA_NOOVERLAY:
      return "the overlay file that the catalogue names cannot be opened";
    case KORVA_BADOVERLAY:
      return "the overlay file does not belong to the catalogue's issue "
             "(missing or corrupt header)";
    case KORVA_TOOSMALL:
      return "the answer does not fit the buffer: it needs its length and one byte more";
    case KORVA_NOFILES:
      return "the system would open no more files (no file handle or descriptor left)";
    default: return "unknown status";
  }
}

int korva_list_version(void) { return KORVA_LIST_VERSION_NUMBER; }

int korva_info(korva_list* list, korva_list_info* info) {
  if (list == nullptr || info == nullptr || info->size < sizeof(korva_list_info))
    return KORVA_MISUSE;
  const korva::OpenList& open = list->list;
  korva_list_info filled;
  std::memset(&filled, 0, sizeof filled);
  filled.size = static_cast<std::uint32_t>(sizeof filled);
  filled.issue = open.IssueNumber;
  std::int64_t made = -1;
  try {
    if (!korva::ParseMadeHeaderText(open.Overlay.Header[korva::kHeaderMadeField], made)) made = -1;
    if (made >= 0) {
      const std::string text = korva::MadeTimeText(made);
      std::memcpy(filled.made, text.data(), text.size());
    }
  } catch (...) {
    return KORVA_NOMEM;  // nothing written
  }
  filled.made_time = made;
  const std::string& label = open.IssueLabel;
  filled.label_length = static_cast<std::uint32_t>(label.size());
  std::memcpy(filled.label, label.data(),
              label.size() < sizeof filled.label ? label.size() : sizeof filled.label - 1);
  std::memcpy(info, &filled, sizeof filled);
  return KORVA_OK;
}

}  // extern "C"
