// SPDX-License-Identifier: MIT
// A route list in the compact form the packer works on: the callsigns and
// texts lie in one block of bytes (for a parsed list, the list's own text),
// and each route is a small fixed record of where its callsign and text
// lie, its NOT-via mark and its line. A list of a million routes is held in
// the size of its text and 12 bytes a route, without a string of its own
// for any of them.
#ifndef KORVA_PACK_ROUTE_TABLE_H_
#define KORVA_PACK_ROUTE_TABLE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pack/memory_prefetch.h"
#include "pack/route_list.h"

namespace korva {
namespace pack {

class RouteTable {
 public:
  std::int32_t issue = -1;  // -1 until given
  std::string label;
  // When the list was made, "YYYY-MM-DDTHH:MM:SSZ" (format/made_time.h);
  // empty when it does not say.
  std::string made;
  std::int32_t char_base = kDefaultCharBase;
  // What the parser changed on the way, for the user, each as
  // "source:line: what": routes given twice, kept once.
  std::vector<std::string> warnings;

  // The bytes the routes lie in; routes are added after they are set.
  void SetBytes(std::string&& bytes) { bytes_ = std::move(bytes); }
  const std::string& Bytes() const { return bytes_; }
  // Offsets are 32-bit: bytes of at most this many.
  static constexpr std::size_t kMaxBytes = 0xFFFFFFFFu;

  // A route whose callsign and text lie at those offsets of the bytes.
  void Add(std::size_t callsign_at, std::size_t callsign_size, std::size_t text_at,
           std::size_t text_size, bool not_via, int line);
  // A route whose text is not in the bytes as they are (a dated route,
  // stored in other words than the list's): the text is kept aside until
  // PlaceOwnTexts, so that the bytes the other routes point into stay put
  // while the list is parsed.
  void AddOwnText(std::size_t callsign_at, std::size_t callsign_size, std::string text,
                  bool not_via, int line);
  // Appends the texts AddOwnText kept aside to the bytes and points their
  // routes at them.
  void PlaceOwnTexts();
  // A route whose callsign and text are appended to the bytes.
  void AddCopy(std::string_view callsign, std::string_view text, bool not_via, int line);
  void Reserve(std::size_t routes) { routes_.reserve(routes); }

  std::size_t size() const { return routes_.size(); }
  bool empty() const { return routes_.empty(); }
  std::string_view Callsign(std::size_t route) const {
    const Span& span = routes_[route];
    return std::string_view(bytes_.data() + span.callsign_at, CallsignSize(span));
  }
  std::string_view Text(std::size_t route) const {
    const Span& span = routes_[route];
    const std::size_t at = TextAt(span);
    if (span.text_size == kLongText) return LongPart(static_cast<std::uint32_t>(at));
    return std::string_view(bytes_.data() + at, span.text_size);
  }
  // Hints for a pass that visits routes out of their order: the route's
  // record, and (its record read) its callsign's bytes, fetched ahead.
  void PrefetchRecord(std::size_t route) const { PrefetchForRead(&routes_[route]); }
  void PrefetchCallsign(std::size_t route) const {
    PrefetchForRead(bytes_.data() + routes_[route].callsign_at);
  }
  // Where they lie in the bytes.
  std::size_t CallsignAt(std::size_t route) const { return routes_[route].callsign_at; }
  std::size_t TextAt(std::size_t route) const { return TextAt(routes_[route]); }
  // The same bytes, to be changed where they lie (upper-casing).
  char* CallsignBytes(std::size_t route) { return &bytes_[routes_[route].callsign_at]; }
  char* TextBytes(std::size_t route) { return &bytes_[TextAt(routes_[route])]; }
  bool NotVia(std::size_t route) const { return (routes_[route].line_and_not_via >> 31) != 0; }
  int Line(std::size_t route) const {
    return static_cast<int>(routes_[route].line_and_not_via & kLineBits);
  }

  // Keeps the routes for which `keep` is true, in their order.
  void KeepOnly(const std::vector<bool>& keep);
  // Puts route order[i] at place i, for a permutation `order`, and lays
  // the routes' bytes out anew in that order (callsign, then text, each
  // text right after its callsign), so that reading the routes in turn
  // reads their bytes in turn. `order` is let go before the bytes are laid
  // out.
  void Reorder(std::vector<std::uint32_t> order);
  // Lets the route records go, keeping the bytes: for a caller that has
  // taken where each route lies.
  void ReleaseRoutes();

 private:
  // Sizes beyond a field's reach are kept aside, by the offset of what
  // they measure (each route's callsign and text lie at offsets of their
  // own); so are the gaps between a callsign and its text (the blanks and
  // an "@" of the list's line) beyond a byte's reach, by the callsign's
  // offset. The line's top bit is the NOT-via mark.
  static constexpr std::uint8_t kLongCallsign = 0xFF;
  static constexpr std::uint16_t kLongText = 0xFFFF;
  static constexpr std::uint8_t kLongGap = 0xFF;
  static constexpr std::uint32_t kLineBits = 0x7FFFFFFFu;
  struct Span {
    std::uint32_t callsign_at;
    std::uint32_t line_and_not_via;
    std::uint16_t text_size;
    std::uint8_t callsign_size;
    std::uint8_t gap;  // the text lies this many bytes after the callsign's end
  };
  static_assert(sizeof(Span) == 12, "a route is 12 bytes");

  std::size_t CallsignSize(const Span& span) const {
    return span.callsign_size == kLongCallsign ? long_sizes_.at(span.callsign_at)
                                               : span.callsign_size;
  }
  std::size_t TextAt(const Span& span) const {
    const std::size_t gap = span.gap == kLongGap ? long_gaps_.at(span.callsign_at) : span.gap;
    return span.callsign_at + CallsignSize(span) + gap;
  }
  // A part whose size is kept aside.
  std::string_view LongPart(std::uint32_t at) const {
    return std::string_view(bytes_.data() + at, long_sizes_.at(at));
  }

  Span MakeSpan(std::size_t callsign_at, std::size_t callsign_size, std::size_t text_at,
                std::size_t text_size, bool not_via, int line);

  std::string bytes_;
  std::vector<Span> routes_;
  std::vector<std::pair<std::size_t, std::string>> own_texts_;  // route, text
  std::unordered_map<std::uint32_t, std::size_t> long_sizes_;
  std::unordered_map<std::uint32_t, std::size_t> long_gaps_;
};

// Parses route list text into a table that keeps the text (given up by the
// caller) and points into it. `source` names the file in messages, which
// read "source:line: reason". Returns false, with every problem found in
// `errors`, when the text is not a well-formed route list; whether each
// route can be stored is decided when the list is packed.
bool ParseRouteTable(std::string&& text, const std::string& source, RouteTable& list,
                     std::vector<std::string>& errors);

}  // namespace pack
}  // namespace korva

#endif  // KORVA_PACK_ROUTE_TABLE_H_
