// A route list in the compact form the packer works on: the callsigns and
// texts lie in one block of bytes (for a parsed list, the list's own text),
// and each route is a small fixed record of where its callsign and text
// lie, its NOT-via mark and its line. A list of a million routes is held in
// the size of its text and 16 bytes a route, without a string of its own
// for any of them.
#ifndef KORVA_PACK_ROUTE_TABLE_H_
#define KORVA_PACK_ROUTE_TABLE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pack/route_list.h"

namespace korva {
namespace pack {

class RouteTable {
 public:
  std::int32_t issue = -1;  // -1 until given
  std::string label;
  std::int32_t char_base = kDefaultCharBase;
  // What the parser changed on the way, as RouteList::warnings.
  std::vector<std::string> warnings;

  // The bytes the routes lie in; routes are added after they are set.
  void SetBytes(std::string&& bytes) { bytes_ = std::move(bytes); }
  const std::string& Bytes() const { return bytes_; }
  // Offsets are 32-bit: bytes of at most this many.
  static constexpr std::size_t kMaxBytes = 0xFFFFFFFFu;

  // A route whose callsign and text lie at those offsets of the bytes.
  void Add(std::size_t callsign_at, std::size_t callsign_size, std::size_t text_at,
           std::size_t text_size, bool not_via, int line);
  // A route whose callsign and text are appended to the bytes.
  void AddCopy(std::string_view callsign, std::string_view text, bool not_via, int line);
  void Reserve(std::size_t routes) { routes_.reserve(routes); }

  std::size_t size() const { return routes_.size(); }
  bool empty() const { return routes_.empty(); }
  std::string_view Callsign(std::size_t route) const {
    const Span& span = routes_[route];
    if (span.callsign_size == kLongCallsign) return LongPart(span.callsign_at);
    return std::string_view(bytes_.data() + span.callsign_at, span.callsign_size);
  }
  std::string_view Text(std::size_t route) const {
    const Span& span = routes_[route];
    if (span.text_size == kLongText) return LongPart(span.text_at);
    return std::string_view(bytes_.data() + span.text_at, span.text_size);
  }
  // The same bytes, to be changed where they lie (upper-casing).
  char* CallsignBytes(std::size_t route) { return &bytes_[routes_[route].callsign_at]; }
  char* TextBytes(std::size_t route) { return &bytes_[routes_[route].text_at]; }
  bool NotVia(std::size_t route) const { return routes_[route].not_via != 0; }
  int Line(std::size_t route) const { return static_cast<int>(routes_[route].line); }

  // Keeps the routes for which `keep` is true, in their order.
  void KeepOnly(const std::vector<bool>& keep);
  // Puts route order[i] at place i, for a permutation `order`, and lays
  // the routes' bytes out anew in that order (callsign, then text), so
  // that reading the routes in turn reads their bytes in turn.
  void Reorder(const std::vector<std::uint32_t>& order);

 private:
  // Sizes beyond a field's reach are kept aside, by the offset of what
  // they measure (each route's callsign and text lie at offsets of their
  // own).
  static constexpr std::uint8_t kLongCallsign = 0xFF;
  static constexpr std::uint16_t kLongText = 0xFFFF;
  struct Span {
    std::uint32_t callsign_at;
    std::uint32_t text_at;
    std::uint32_t line;
    std::uint16_t text_size;
    std::uint8_t callsign_size;
    std::uint8_t not_via;
  };
  static_assert(sizeof(Span) == 16, "a route is 16 bytes");

  // A part whose size is kept aside.
  std::string_view LongPart(std::uint32_t at) const {
    return std::string_view(bytes_.data() + at, long_sizes_.at(at));
  }

  std::string bytes_;
  std::vector<Span> routes_;
  std::unordered_map<std::uint32_t, std::size_t> long_sizes_;
};

// Parses route list text as ParseRouteList does, into a table that keeps
// the text (given up by the caller) and points into it.
bool ParseRouteTable(std::string&& text, const std::string& source, RouteTable& list,
                     std::vector<std::string>& errors);

// The table of an in-memory list (its texts copied) and the list of a table.
void TableOfList(const RouteList& list, RouteTable& table);
void ListOfTable(const RouteTable& table, RouteList& list);

}  // namespace pack
}  // namespace korva

#endif  // KORVA_PACK_ROUTE_TABLE_H_
