// SPDX-License-Identifier: MIT
#include "tests/support/callsign_generator.h"

#include <random>
#include <string>
#include <unordered_set>
#include <vector>

namespace korva {
namespace testing {

using pack::RouteTable;
using pack::kDefaultCharBase;

namespace {

// One route drawn for a callsign.
struct DrawnRoute {
  std::string text;
  bool not_via = false;
};

// Entries are drawn by position, so adding, removing or reordering any in these tables changes the
// list a given seed produces.
const char* const kPrefixes[] = {
    "K",  "W",  "N",  "AA", "AB", "AC", "AD", "AE", "AF", "AG", "AI", "AJ", "AK",
    "KA", "KB", "KC", "KD", "KE", "KF", "KG", "KI", "KJ", "KK", "KN", "WA", "WB",
    "WD", "VE", "VA", "XE", "DL", "DK", "DJ", "DF", "DG", "DH", "G",  "M",  "2E",
    "GM", "GW", "EI", "F",  "ON", "PA", "PD", "I",  "IK", "IZ", "EA", "EB", "CT",
    "HB", "OE", "OK", "OM", "SP", "SQ", "HA", "YO", "LZ", "YU", "9A", "S5", "SM",
    "SA", "LA", "OZ", "OH", "ES", "YL", "LY", "UA", "RA", "UR", "JA", "JH", "JR",
    "BV", "HL", "VK", "ZL", "ZS", "PY", "LU", "CE", "CX", "HK", "YV", "4X", "TA",
};
const char* const kAbroad[] = {"VP2E", "KH6", "KL7", "FG", "FM", "PJ2", "V4",
                               "J3",   "HI",  "C6A", "8P", "ZF", "VP9", "TI"};
const char* const kPortable[] = {"/P", "/M", "/QRP", "/MM", "/A"};
const char* const kWords[] = {"BUREAU", "DIRECT", "LOTW", "EQSL", "DIRECT ONLY",
                              "BURO OR DIRECT", "NO QSL"};
const char* const kCities[] = {"SPRINGFIELD", "RIVERTON", "LAKEWOOD", "FAIRVIEW",
                               "GREENVILLE",  "MILLBROOK", "OAKDALE", "CEDAR FALLS",
                               "KINGSTON",    "BRIGHTWATER", "NORTHFIELD", "ASHFORD",
                               "WESTBURY",    "ELMWOOD", "HILLCREST", "STONEBRIDGE"};
const char* const kNotes[] = {"direct only, SASE please", "LoTW preferred, no bureau",
                              "direct with return postage", "bureau cards answered yearly",
                              "e-mail for OQRS first", "only for contacts after 2019"};

const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// All draws come from one random sequence, so one draw more or less anywhere shifts everything
// generated after it.
class Generator {
 public:
  explicit Generator(std::uint32_t seed) : random_(seed) {}

  std::string Pick(const char* const* items, std::size_t n) { return items[Below(n)]; }
  // n must not be 0. The plain remainder maps a random number to the same index with every
  // standard library, which std::uniform_int_distribution does not promise.
  std::size_t Below(std::size_t n) { return static_cast<std::size_t>(random_() % n); }
  bool Chance(unsigned percent) { return random_() % 100 < percent; }

  // A home callsign: prefix, one digit, one to three letters.
  std::string HomeCall() {
    std::string call = Pick(kPrefixes, sizeof kPrefixes / sizeof *kPrefixes);
    call += static_cast<char>('0' + Below(10));
    std::size_t letters = 1 + Below(3);
    // Half of the one-letter suffixes become three letters, so one, two and three letters come up
    // in about 1/6, 1/3 and 1/2 of the calls.
    if (letters == 1 && Chance(50)) letters = 3;
    for (std::size_t k = 0; k < letters; ++k) call += kLetters[Below(26)];
    return call;
  }

  // Mostly home calls; some operating portable or abroad (at most 12
  // characters, so that every kind of route fits after them).
  std::string Callsign() {
    std::string call = HomeCall();
    unsigned kind = static_cast<unsigned>(Below(100));
    // Of a hundred calls about 6 get a portable suffix, 4 an abroad prefix, and 90 stay as they
    // are.
    if (kind < 6) call += Pick(kPortable, sizeof kPortable / sizeof *kPortable);
    else if (kind < 10) call = Pick(kAbroad, sizeof kAbroad / sizeof *kAbroad) + "/" + call;
    // With the present tables the longest call is 11 characters, four of "VP2E", the slash and six
    // of the home call; the cut guards against longer entries. A slash left at the end by a cut is
    // dropped next.
    if (call.size() > 12) call.resize(12);
    if (call.back() == '/') call.pop_back();
    return call;
  }

  // A pool of QSL managers: a station is far more often handled by a
  // manager who handles others too.
  const std::string& Manager() {
    // The first call always adds a manager, since there is none to draw. After that one call in
    // five adds another until the pool holds 20000. The reference returned lasts only until the
    // next call, because push_back may move the strings.
    if (managers_.size() < 20000 && (managers_.empty() || Chance(20))) {
      managers_.push_back(HomeCall());
      return managers_.back();
    }
    return managers_[Below(managers_.size())];
  }

  DrawnRoute MakeRoute() {
    DrawnRoute route;
    // The limits below are cumulative and the first match wins: 50 is past 45 but under 55, so it
    // gives a "VIA" route.
    unsigned kind = static_cast<unsigned>(Below(100));
    if (kind < 45) {
      route.text = Manager();
    } else if (kind < 55) {
      route.text = "VIA " + Manager();
    } else if (kind < 65) {
      route.text = Pick(kWords, sizeof kWords / sizeof *kWords);
    } else if (kind < 70) {
      route.text = "H";
    } else if (kind < 85) {
      // At most 36 characters: 19 before the box number, 4 digits, 2 for the comma and blank, 11
      // for the city. A text block holds 63, so longer cities or notes must stay within that.
      route.text = "DIRECT TO P.O. BOX " + std::to_string(1 + Below(4000)) + ", " +
                   Pick(kCities, sizeof kCities / sizeof *kCities);
    } else if (kind < 93) {
      route.text = Manager() + ", " + Pick(kNotes, sizeof kNotes / sizeof *kNotes);
    } else {
      route.not_via = true;
      route.text = Chance(50) ? Manager() : "BUREAU";
    }
    return route;
  }

 private:
  std::mt19937 random_;
  // Lives as long as the generator, so each generated list starts with an empty pool.
  std::vector<std::string> managers_;
};

}  // namespace

RouteTable GenerateRouteList(std::size_t callsigns, std::uint32_t seed) {
  RouteTable list;
  list.issue = 1;
  list.label = "generated list of " + std::to_string(callsigns) + " callsigns";
  list.char_base = kDefaultCharBase;
  Generator generator(seed);
  std::unordered_set<std::string> seen;
  seen.reserve(callsigns * 2);
  // Routes average 0.85 + 2 x 0.105 + 3 x 0.045 = 1.195 per callsign, so room for 1.25 is normally
  // enough.
  list.Reserve(callsigns + callsigns / 4);
  // Counts distinct callsigns, not draws. The number asked for must stay within what Callsign can
  // form, or the loop would not end; 0 gives an empty list.
  while (seen.size() < callsigns) {
    std::string call = generator.Callsign();
    if (!seen.insert(call).second) continue;
    // The second chance is drawn only when the first fails: 85% get one route, 10.5% two and 4.5%
    // three.
    std::size_t routes = generator.Chance(85) ? 1 : generator.Chance(70) ? 2 : 3;
    const std::size_t first = list.size();
    for (std::size_t k = 0; k < routes; ++k) {
      const DrawnRoute route = generator.MakeRoute();
      // A route drawn twice for one callsign is given once, as a list
      // must (the parser merges repeats).
      bool repeated = false;
      // Looks only at this callsign's own routes, from first on. The flag counts as well, so
      // "BUREAU" and NOT via "BUREAU" can both stand.
      for (std::size_t i = first; i < list.size(); ++i)
        if (list.NotVia(i) == route.not_via && list.Text(i) == route.text) repeated = true;
      // A repeat is dropped, not redrawn, so a callsign may end with fewer routes than drawn, but
      // never none: the first has nothing to repeat.
      if (!repeated) list.AddCopy(call, route.text, route.not_via, 0);
    }
  }
  return list;
}

}  // namespace testing
}  // namespace korva
