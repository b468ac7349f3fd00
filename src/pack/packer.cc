#include "pack/packer.h"

namespace korva {
namespace pack {

bool PackRouteList(const RouteList& list, const std::string& source,
                   const std::string& directory, std::vector<std::string>& errors,
                   PackedFiles* files, const PackProgress* progress,
                   const PublishOptions* publish, PublishResult* published) {
  PackedFiles packed;
  if (!BuildDataFiles(list, source, packed, errors, progress)) return false;
  std::string error;
  const PublishOptions defaults;
  PublishResult result =
      PublishDataFiles(packed, directory, publish ? *publish : defaults, error);
  if (published) *published = result;
  if (result == PublishResult::kFailed) {
    errors.push_back(error);
    return false;
  }
  if (files) *files = std::move(packed);
  return result != PublishResult::kStopped;
}

bool PackRouteListText(const std::string& text, const std::string& source,
                       const std::string& directory, std::vector<std::string>& errors,
                       PackedFiles* files, const PackProgress* progress,
                       const PublishOptions* publish, PublishResult* published) {
  RouteList list;
  if (!ParseRouteList(text, source, list, errors)) return false;
  return PackRouteList(list, source, directory, errors, files, progress, publish, published);
}

}  // namespace pack
}  // namespace korva
