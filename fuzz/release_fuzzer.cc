// SPDX-License-Identifier: MIT
// The readers of what korva update downloads and a user installs: the
// release manifest, the signature file and the public key file, on any
// bytes. Besides what the sanitizers catch: whatever a reader accepts is
// written back to exactly the bytes it read, and a manifest it accepts
// is one the writer takes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/korva/support/release_keys.h"
#include "tools/korva/support/release_manifest.h"

namespace {

void Require(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string error, written;
  korva::tool::ReleaseManifest manifest;
  if (korva::tool::ParseReleaseManifest(bytes, manifest, error)) {
    Require(korva::tool::FormatReleaseManifest(manifest, written, error));
    Require(written == bytes);
  } else {
    Require(!error.empty());
  }
  korva::tool::ReleaseSignature signature;
  if (korva::tool::ParseReleaseSignature(bytes, signature, error))
    Require(korva::tool::FormatReleaseSignature(signature) == bytes);
  korva::tool::PublicKey key;
  if (korva::tool::ParsePublicKey(bytes, key, error))
    Require(korva::tool::FormatPublicKey(key) == bytes);
  return 0;
}
