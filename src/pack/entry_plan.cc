// SPDX-License-Identifier: MIT
#include "pack/entry_plan.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "pack/list_rules.h"

namespace korva {
namespace pack {

namespace {

class Planner {
 public:
  Planner(RouteTable& list, bool reorder, BuildReport& report, EntryPlan& plan)
      : list_(list), reorder_(reorder), report_(report), plan_(plan) {}

  bool Run() {
    CheckSettings();
    {
      std::vector<std::uint32_t> order;
      CheckRoutes(order);
      if (!report_.Refused()) {
        if (reorder_)
          PutInOrder(order);
        else
          LayOutBytesWhereNeeded();
      }
      PlanCallsigns(order);
    }
    if (report_.Refused()) {
      plan_ = EntryPlan();
      return false;
    }
    if (reordered_) list_.ReleaseRoutes();
    return true;
  }

 private:
  // The callsign of route `route`, upper-cased once the routes are checked.
  std::string_view Call(std::size_t route) const { return list_.Callsign(route); }

  void RouteError(std::size_t route, const std::string& message) {
    if (list_.Line(route) > 0)
      report_.Error(list_.Line(route), message);
    else
      report_.Error(0, "route " + std::to_string(route + 1) + ": " + message);
  }

  void CheckSettings() {
    if (list_.issue < 0) report_.Error(0, "no issue number");
    std::string problem = LabelProblem(list_.label);
    if (!problem.empty()) report_.Error(0, problem);
    problem = CharBaseProblem(list_.char_base);
    if (!problem.empty()) report_.Error(0, problem);
  }

  // Upper-cases the callsigns, checks them and the route texts, and sorts
  // the routes by callsign, keeping the list's order within one callsign.
  void CheckRoutes(std::vector<std::uint32_t>& order) {
    if (report_.Refused()) return;  // the character base decides the rest
    if (list_.size() > std::numeric_limits<std::uint32_t>::max()) {
      report_.Error(0, "the list has more routes than the index can hold");
      return;
    }
    for (std::size_t i = 0; i < list_.size(); ++i) {
      report_.Progress("routes checked", i, list_.size());
      const std::string_view given = list_.Callsign(i);
      // A callsign with a lower-case letter is upper-cased where it lies,
      // once its messages are made (they show it as given).
      const bool lower = std::any_of(given.begin(), given.end(),
                                     [](char c) { return c >= 'a' && c <= 'z'; });
      const std::string upper = lower ? UpperCaseCallsign(std::string(given)) : std::string();
      const std::string_view call = lower ? std::string_view(upper) : given;
      std::string problem = CallsignProblem(call, list_.char_base);
      if (!problem.empty()) {
        RouteError(i, problem);
        bad_callsigns_.insert(std::string(call));
      }
      const std::string_view text = list_.Text(i);
      if (text.empty() || text.front() == ' ' || text.back() == ' ')
        RouteError(i, "route of '" + std::string(given) + "' is empty or not trimmed");
      if (lower) upper.copy(list_.CallsignBytes(i), upper.size());
    }
    SortByCallsign(order);
  }

  // The routes in key order of their callsigns (unsigned bytes, shorter
  // first: the library's key order), the list's order kept within a
  // callsign. A counting pass by the first two bytes puts every route
  // number into its bucket in one sweep; each bucket, a few thousand routes
  // at most as a rule, is then sorted on its own by the next eight bytes
  // (zeros past the callsign's end) and the length, which orders callsigns
  // of up to ten bytes exactly; only longer ones with the same ten bytes
  // are compared as texts.
  void SortByCallsign(std::vector<std::uint32_t>& order) const {
    const std::size_t routes = list_.size();
    const auto bucket_of = [this](std::size_t route) {
      const std::string_view call = Call(route);
      const unsigned first = call.size() > 0 ? static_cast<unsigned char>(call[0]) : 0u;
      const unsigned second = call.size() > 1 ? static_cast<unsigned char>(call[1]) : 0u;
      return (first << 8) | second;
    };
    std::vector<std::uint32_t> starts((1u << 16) + 1, 0);
    for (std::size_t i = 0; i < routes; ++i) ++starts[bucket_of(i) + 1];
    for (std::size_t b = 1; b < starts.size(); ++b) starts[b] += starts[b - 1];
    order.resize(routes);
    {
      std::vector<std::uint32_t> next(starts.begin(), starts.end() - 1);
      for (std::size_t i = 0; i < routes; ++i)
        order[next[bucket_of(i)]++] = static_cast<std::uint32_t>(i);
    }
    struct Sorted {
      std::uint64_t word;
      std::uint32_t length, route;
    };
    const auto before = [this](const Sorted& a, const Sorted& b) {
      if (a.word != b.word) return a.word < b.word;
      if (a.length > 10 || b.length > 10) {
        const int order = Call(a.route).compare(Call(b.route));
        if (order != 0) return order < 0;
      } else if (a.length != b.length) {
        return a.length < b.length;
      }
      return a.route < b.route;
    };
    std::vector<Sorted> bucket;
    for (std::size_t b = 0; b + 1 < starts.size(); ++b) {
      const std::size_t begin = starts[b], end = starts[b + 1];
      if (end - begin < 2) continue;
      bucket.resize(end - begin);
      // A bucket's routes lie all over the list: each one's record and
      // then its callsign are fetched ahead.
      for (std::size_t i = begin; i < end; ++i) {
        if (i + 2 * kPrefetchAhead < end) list_.PrefetchRecord(order[i + 2 * kPrefetchAhead]);
        if (i + kPrefetchAhead < end) list_.PrefetchCallsign(order[i + kPrefetchAhead]);
        const std::string_view call = Call(order[i]);
        std::uint64_t word = 0;
        for (std::size_t k = 2; k < 10; ++k)
          word = (word << 8) | (k < call.size() ? static_cast<unsigned char>(call[k]) : 0u);
        const std::size_t length = std::min<std::size_t>(call.size(), 0xFFFFFFFFu);
        bucket[i - begin] = {word, static_cast<std::uint32_t>(length), order[i]};
      }
      std::sort(bucket.begin(), bucket.end(), before);
      for (std::size_t i = begin; i < end; ++i) order[i] = bucket[i - begin].route;
    }
  }

  // Moves the routes into the sorted `order`, which is let go (before the
  // bytes are laid out anew, which holds the list's text twice for a
  // moment): the route at each place is then the one of that number.
  void PutInOrder(std::vector<std::uint32_t>& order) {
    list_.Reorder(std::move(order));
    std::vector<std::uint32_t>().swap(order);
    reordered_ = true;
  }

  // A planned route is found by where its text lies, its callsign right in
  // front of it; a list whose routes are kept in place has its bytes laid
  // out so, in its own order, unless they already are.
  void LayOutBytesWhereNeeded() {
    for (std::size_t i = 0; i < list_.size(); ++i) {
      if (list_.CallsignAt(i) + Call(i).size() != list_.TextAt(i)) {
        std::vector<std::uint32_t> same(list_.size());
        std::iota(same.begin(), same.end(), 0u);
        list_.Reorder(std::move(same));
        return;
      }
    }
  }

  // The route at `place` in key order, and the number of routes in it.
  std::size_t RouteAt(const std::vector<std::uint32_t>& order, std::size_t place) const {
    return reordered_ ? place : order[place];
  }
  std::size_t RoutesIn(const std::vector<std::uint32_t>& order) const {
    return reordered_ ? list_.size() : order.size();
  }

  // Plans the entries of each callsign under continuation keys where they
  // stay beside the callsign's first entry, else under equal keys.
  void PlanCallsigns(const std::vector<std::uint32_t>& order) {
    const std::size_t routes = RoutesIn(order);
    if (routes == 0 && report_.Refused()) return;  // the settings were refused
    plan_.routes.reserve(routes);
    // Room for the callsigns counted first, so that their records are not
    // moved (and held twice) as they grow.
    std::size_t callsigns = routes == 0 ? 0 : 1;
    for (std::size_t i = 1; i < routes; ++i)
      if (Call(RouteAt(order, i)) != Call(RouteAt(order, i - 1))) ++callsigns;
    plan_.callsigns.reserve(callsigns);
    plan_.first_lines.reserve(callsigns);
    for (std::size_t begin = 0; begin < routes;) {
      const std::string_view call = Call(RouteAt(order, begin));
      std::size_t end = begin + 1;
      while (end < routes && Call(RouteAt(order, end)) == call) ++end;
      if (!bad_callsigns_.empty() && bad_callsigns_.count(std::string(call))) {  // reported
        begin = end;
        continue;
      }
      if (end - begin > kMaxRoutesPerCallsign) {
        // Every answer must fit the size the hosting guide promises.
        RouteError(RouteAt(order, begin + kMaxRoutesPerCallsign),
                   "callsign '" + std::string(call) + "' has " + std::to_string(end - begin) +
                       " routes; an answer shows at most " +
                       std::to_string(kMaxRoutesPerCallsign) +
                       " (so that it fits the " + std::to_string(kMaxAnswerBytes) +
                       " bytes a host's answer buffer needs), this is the first route past them");
        begin = end;
        continue;
      }
      const std::string continuation = std::string(call) + ":";
      bool adjacent =
          end == routes || !(Call(RouteAt(order, end)) < std::string_view(continuation));
      // A NOT-via line and a route beginning "- " show the entry's key; under
      // equal keys they read "K1A is NOT via ..." whatever else is in the
      // list, where a continuation key would show as "K1A: is NOT via ...".
      for (std::size_t i = begin + 1; i < end && adjacent; ++i)
        if (ShowsKey(RouteAt(order, i))) adjacent = false;

      CallsignEntries entries;
      const std::size_t first = plan_.routes.size();
      entries.count = static_cast<std::uint8_t>(end - begin);
      bool planned = false;
      if (adjacent) planned = PlanCallsign(call, continuation, order, begin, end, false);
      if (!planned) {
        plan_.routes.resize(first);
        entries.equal_keys = entries.count > 1;
        PlanCallsign(call, call, order, begin, end, true);
      }
      plan_.callsigns.push_back(entries);
      const std::size_t first_route = RouteAt(order, begin);
      plan_.first_lines.push_back(static_cast<std::uint32_t>(list_.Line(first_route)));
      if (!reordered_) plan_.first_places.push_back(static_cast<std::uint32_t>(first_route + 1));
      begin = end;
    }
  }

  bool ShowsKey(std::size_t route) const {
    return list_.NotVia(route) || list_.Text(route).substr(0, 2) == "- ";
  }

  // Plans the routes at places begin to end - 1 of the key order under
  // `call` and then `further`; with `report` the reasons of failure are
  // errors, else a failure is quiet.
  bool PlanCallsign(std::string_view call, std::string_view further,
                    const std::vector<std::uint32_t>& order, std::size_t begin,
                    std::size_t end, bool report) {
    bool ok = true;
    for (std::size_t i = begin; i < end; ++i) {
      const bool continuation = i != begin && further.size() != call.size();
      EntryKind kind = EntryKind::kFiller;
      const std::size_t route = RouteAt(order, i);
      const std::string_view text = list_.Text(route);
      std::string problem = ChooseEntryKind(continuation ? further : call, list_.NotVia(route),
                                            text, list_.char_base, kind);
      if (problem.empty() && (text.size() >= (1u << 6) || call.size() >= (1u << 4)))
        problem = "internal error: the route does not fit the packer's plan";
      if (!problem.empty()) {
        ok = false;
        if (!report) return false;
        RouteError(route, problem);
        continue;
      }
      PlannedRoute planned;
      planned.text_at = static_cast<std::uint32_t>(list_.TextAt(route));
      planned.block = 0;
      planned.kind_code = static_cast<std::uint32_t>(kind);
      planned.continuation = continuation ? 1 : 0;
      planned.text_size = static_cast<std::uint32_t>(text.size());
      planned.callsign_size = static_cast<std::uint32_t>(call.size());
      plan_.routes.push_back(planned);
    }
    return ok;
  }

  RouteTable& list_;
  const bool reorder_;
  BuildReport& report_;
  EntryPlan& plan_;
  std::unordered_set<std::string> bad_callsigns_;
  bool reordered_ = false;  // the routes are in key order, their bytes too
};

}  // namespace

bool PlanEntries(RouteTable& list, bool reorder, BuildReport& report, EntryPlan& plan) {
  plan = EntryPlan();
  return Planner(list, reorder, report, plan).Run();
}

}  // namespace pack
}  // namespace korva
