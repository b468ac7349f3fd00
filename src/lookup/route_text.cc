#include "lookup/route_text.h"
namespace korva {
const char PublisherWebAddress[] = KORVA_PUBLISHER_WEB_ADDRESS;
void ComposeRouteText(const std::string&, std::int32_t&, std::string& Lines) { Lines.clear(); }
}  // namespace korva
