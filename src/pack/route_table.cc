// SPDX-License-Identifier: MIT
#include "pack/route_table.h"

#include <utility>

#include "pack/memory_prefetch.h"

namespace korva {
namespace pack {

void RouteTable::Add(std::size_t callsign_at, std::size_t callsign_size, std::size_t text_at,
                     std::size_t text_size, bool not_via, int line) {
  routes_.push_back(MakeSpan(callsign_at, callsign_size, text_at, text_size, not_via, line));
}

void RouteTable::AddOwnText(std::size_t callsign_at, std::size_t callsign_size,
                            std::string text, bool not_via, int line) {
  Add(callsign_at, callsign_size, callsign_at + callsign_size, 0, not_via, line);
  own_texts_.emplace_back(routes_.size() - 1, std::move(text));
}

void RouteTable::PlaceOwnTexts() {
  for (auto& own : own_texts_) {
    const std::size_t route = own.first;
    const std::size_t text_at = bytes_.size();
    bytes_ += own.second;
    bytes_ += '\n';
    routes_[route] = MakeSpan(routes_[route].callsign_at, CallsignSize(routes_[route]), text_at,
                              own.second.size(), NotVia(route), Line(route));
  }
  std::vector<std::pair<std::size_t, std::string>>().swap(own_texts_);
}

RouteTable::Span RouteTable::MakeSpan(std::size_t callsign_at, std::size_t callsign_size,
                                      std::size_t text_at, std::size_t text_size, bool not_via,
                                      int line) {
  Span span;
  span.callsign_at = static_cast<std::uint32_t>(callsign_at);
  span.line_and_not_via = (static_cast<std::uint32_t>(line > 0 ? line : 0) & kLineBits) |
                          (not_via ? 0x80000000u : 0u);
  // The text follows its callsign (not closer than its end) in every table.
  const std::size_t gap = text_at - (callsign_at + callsign_size);
  if (gap < kLongGap) {
    span.gap = static_cast<std::uint8_t>(gap);
  } else {
    span.gap = kLongGap;
    long_gaps_[span.callsign_at] = gap;
  }
  if (callsign_size < kLongCallsign) {
    span.callsign_size = static_cast<std::uint8_t>(callsign_size);
  } else {
    span.callsign_size = kLongCallsign;
    long_sizes_[span.callsign_at] = callsign_size;
  }
  if (text_size < kLongText) {
    span.text_size = static_cast<std::uint16_t>(text_size);
  } else {
    span.text_size = kLongText;
    long_sizes_[static_cast<std::uint32_t>(text_at)] = text_size;
  }
  return span;
}

void RouteTable::AddCopy(std::string_view callsign, std::string_view text, bool not_via,
                         int line) {
  // The text right after its callsign, as the packer finds it. A size kept
  // aside is still found by its offset alone: a callsign's is kept only
  // when it is long, so its text lies at an offset of its own, and each
  // route ends with a line end of its own.
  const std::size_t callsign_at = bytes_.size();
  bytes_.append(callsign.data(), callsign.size());
  const std::size_t text_at = bytes_.size();
  bytes_.append(text.data(), text.size());
  bytes_ += '\n';
  Add(callsign_at, callsign.size(), text_at, text.size(), not_via, line);
}

void RouteTable::KeepOnly(const std::vector<bool>& keep) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < routes_.size(); ++i)
    if (keep[i]) routes_[kept++] = routes_[i];
  routes_.resize(kept);
}

void RouteTable::Reorder(std::vector<std::uint32_t> order) {
  // The records gathered into their new places: each read stands alone,
  // so the misses of a large table overlap, where following the cycles of
  // the permutation in place would wait for each in turn.
  {
    std::vector<Span> gathered(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
      if (i + kPrefetchAhead < order.size()) PrefetchForRead(&routes_[order[i + kPrefetchAhead]]);
      gathered[i] = routes_[order[i]];
    }
    routes_.swap(gathered);
  }
  std::vector<std::uint32_t>().swap(order);
  std::size_t size = 0;
  for (std::size_t i = 0; i < routes_.size(); ++i)
    size += Callsign(i).size() + Text(i).size();
  std::string bytes;
  bytes.reserve(size);
  std::unordered_map<std::uint32_t, std::size_t> long_sizes;
  for (std::size_t i = 0; i < routes_.size(); ++i) {
    if (i + kPrefetchAhead < routes_.size()) {
      PrefetchForRead(bytes_.data() + routes_[i + kPrefetchAhead].callsign_at);
      PrefetchForRead(bytes_.data() + TextAt(routes_[i + kPrefetchAhead]));
    }
    Span& span = routes_[i];
    const std::string_view callsign = Callsign(i), text = Text(i);
    const std::uint32_t callsign_at = static_cast<std::uint32_t>(bytes.size());
    bytes.append(callsign.data(), callsign.size());
    const std::uint32_t text_at = static_cast<std::uint32_t>(bytes.size());
    bytes.append(text.data(), text.size());
    // An empty part shares its offset with the next part, but only a part
    // of the largest sizes is looked up by its offset.
    if (span.callsign_size == kLongCallsign) long_sizes[callsign_at] = callsign.size();
    if (span.text_size == kLongText) long_sizes[text_at] = text.size();
    span.callsign_at = callsign_at;
    span.gap = 0;
  }
  bytes_.swap(bytes);
  long_sizes_.swap(long_sizes);
  std::unordered_map<std::uint32_t, std::size_t>().swap(long_gaps_);
}

void RouteTable::ReleaseRoutes() {
  std::vector<Span>().swap(routes_);
  std::unordered_map<std::uint32_t, std::size_t>().swap(long_sizes_);
  std::unordered_map<std::uint32_t, std::size_t>().swap(long_gaps_);
}

}  // namespace pack
}  // namespace korva
