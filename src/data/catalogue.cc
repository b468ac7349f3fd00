#include "data/catalogue.h"
namespace korva {
const char kCatalogueName[] = "KORMAN.REC";
bool CatalogueIsUsable(const std::string&) { return false; }
void ParseCatalogueText(const std::string&, CatalogueValues& v) { v = CatalogueValues(); }
void ReadCatalogue(bool& usable, std::int32_t&, std::string&, std::int32_t&) { usable = false; }
std::string IssueTextOf(std::int32_t n) { return std::to_string(n); }
std::string OverlayFileName(std::int32_t n) { return "KV" + IssueTextOf(n) + ".OVL"; }
}  // namespace korva
