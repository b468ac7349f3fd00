#include "pack/data_files_writer.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

#include "data/catalogue.h"

namespace korva {
namespace pack {
namespace {

namespace fs = std::filesystem;

// A suffix that no other packer run into the same directory will pick.
std::string UniqueSuffix() {
  std::random_device device;
  std::mt19937_64 random((static_cast<std::uint64_t>(device()) << 32) ^ device());
  const char digits[] = "0123456789abcdef";
  std::string suffix = ".korva-";
  for (int k = 0; k < 12; ++k) suffix += digits[random() % 16];
  return suffix;
}

bool WriteWhole(const fs::path& path, const std::string& bytes, std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    error = path.string() + ": cannot be created";
    return false;
  }
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    error = path.string() + ": write failed (disk full?)";
    return false;
  }
  return true;
}

void RemoveQuietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

}  // namespace

bool WriteDataFiles(const PackedFiles& files, const std::string& directory,
                    std::string& error) {
  const fs::path dir = directory.empty() ? fs::path(".") : fs::path(directory);
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    if (fs::exists(dir, ec)) {
      error = dir.string() + ": not a directory";
      return false;
    }
    fs::create_directories(dir, ec);
    if (ec) {
      error = dir.string() + ": cannot be created (" + ec.message() + ")";
      return false;
    }
  }
  const std::string suffix = UniqueSuffix();
  const fs::path catalogue = dir / kCatalogueName;
  const fs::path overlay = dir / files.overlay_name;
  const fs::path new_catalogue = dir / (std::string(kCatalogueName) + suffix + ".new");
  const fs::path new_overlay = dir / (files.overlay_name + suffix + ".new");
  const fs::path old_overlay = dir / (files.overlay_name + suffix + ".old");

  if (!WriteWhole(new_overlay, files.overlay, error) ||
      !WriteWhole(new_catalogue, files.catalogue, error)) {
    RemoveQuietly(new_overlay);
    RemoveQuietly(new_catalogue);
    return false;
  }
  auto give_up = [&](const fs::path& path, const std::error_code& why) {
    error = path.string() + ": cannot be replaced (" + why.message() + ")";
    RemoveQuietly(new_overlay);
    RemoveQuietly(new_catalogue);
    return false;
  };

  // The old overlay of the same issue is kept aside until the new
  // catalogue is in place, so that a failure can put it back: an old
  // catalogue must never meet a new overlay.
  bool had_overlay = fs::exists(overlay, ec);
  if (had_overlay) {
    fs::rename(overlay, old_overlay, ec);
    if (ec) return give_up(overlay, ec);
  }
  fs::rename(new_overlay, overlay, ec);
  if (ec) {
    std::error_code ignored;
    if (had_overlay) fs::rename(old_overlay, overlay, ignored);
    return give_up(overlay, ec);
  }
  fs::rename(new_catalogue, catalogue, ec);
  if (ec) {
    std::error_code ignored;
    if (had_overlay)
      fs::rename(old_overlay, overlay, ignored);
    else
      fs::remove(overlay, ignored);
    return give_up(catalogue, ec);
  }
  if (had_overlay) RemoveQuietly(old_overlay);
  return true;
}

}  // namespace pack
}  // namespace korva
