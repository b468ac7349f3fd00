#include "pack/packer.h"

#include "pack/data_files_writer.h"

namespace korva {
namespace pack {

bool PackRouteList(const RouteList& list, const std::string& source,
                   const std::string& directory, std::vector<std::string>& errors,
                   PackedFiles* files, const PackProgress* progress) {
  PackedFiles packed;
  if (!BuildDataFiles(list, source, packed, errors, progress)) return false;
  std::string error;
  if (!WriteDataFiles(packed, directory, error)) {
    errors.push_back(error);
    return false;
  }
  if (files) *files = std::move(packed);
  return true;
}

bool PackRouteListText(const std::string& text, const std::string& source,
                       const std::string& directory, std::vector<std::string>& errors,
                       PackedFiles* files, const PackProgress* progress) {
  RouteList list;
  if (!ParseRouteList(text, source, list, errors)) return false;
  return PackRouteList(list, source, directory, errors, files, progress);
}

}  // namespace pack
}  // namespace korva
