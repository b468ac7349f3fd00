// SPDX-License-Identifier: MIT
// Makes the keys and releases the update tests serve, including releases
// `korva release` would not make (one needing a newer tool):
//
//   release_maker keygen NAME            NAME.pub and NAME.key
//   release_maker release DATA OUT NAME.key [TOOL]
//       OUT/KORMAN.REC, OUT/KV<issue>.OVL (copies of DATA's pair),
//       OUT/KORVA.MAN (lowest tool TOOL, default 2.0.0) and OUT/KORVA.SIG
//
// Built on the tool's own manifest and key forms and the system's
// signatures; what korva update reads of them is tested against bytes
// `korva release` writes too.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "format/catalogue_grammar.h"
#include "platform/signatures.h"
#include "tools/korva/support/release_keys.h"
#include "tools/korva/support/release_manifest.h"

namespace {

using namespace korva;
using namespace korva::tool;

bool ReadFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  bytes = text.str();
  return true;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  return static_cast<bool>(out.flush());
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "release_maker: %s\n", message.c_str());
  return 2;
}

int Keygen(const std::string& name) {
  SecretKey secret;
  std::string reason;
  if (!GenerateSigningKey(secret.public_key.point, secret.scalar, reason)) return Fail(reason);
  if (!KeyIdOf(secret.public_key.point, secret.public_key.id, reason)) return Fail(reason);
  if (!WriteFile(name + ".pub", FormatPublicKey(secret.public_key)) ||
      !WriteFile(name + ".key", FormatSecretKey(secret)))
    return Fail(name + ": cannot be written");
  std::printf("%s\n", secret.public_key.id.c_str());
  return 0;
}

int Release(const std::string& data, const std::string& out, const std::string& key_file,
            const std::string& tool) {
  std::string key_bytes, catalogue, overlay, reason;
  SecretKey secret;
  if (!ReadFile(key_file, key_bytes) || !ParseSecretKey(key_bytes, secret, reason))
    return Fail(key_file + ": " + reason);
  if (!ReadFile(data + "/KORMAN.REC", catalogue)) return Fail(data + ": no KORMAN.REC");
  CatalogueValues values;
  ParseCatalogueText(catalogue, values);
  const std::string overlay_name = OverlayFileName(values.IssueNumber);
  if (!ReadFile(data + "/" + overlay_name, overlay)) return Fail(data + ": no " + overlay_name);
  ReleaseManifest manifest;
  manifest.issue = values.IssueNumber;
  manifest.label = values.IssueLabel;
  manifest.made = "2026-12-25T12:00:00Z";
  manifest.lowest_tool = tool;
  manifest.key_id = secret.public_key.id;
  for (const auto& file : {std::make_pair(std::string("KORMAN.REC"), &catalogue),
                           std::make_pair(overlay_name, &overlay)}) {
    ReleasedFile released;
    released.name = file.first;
    released.size = static_cast<std::int64_t>(file.second->size());
    if (!Sha256Digest(*file.second, released.sha256, reason)) return Fail(reason);
    manifest.files.push_back(released);
  }
  std::string manifest_bytes;
  if (!FormatReleaseManifest(manifest, manifest_bytes, reason)) return Fail(reason);
  ReleaseSignature signature;
  signature.key_id = secret.public_key.id;
  if (!SignMessage(secret.public_key.point, secret.scalar, manifest_bytes, signature.bytes,
                   reason))
    return Fail(reason);
  if (!WriteFile(out + "/KORMAN.REC", catalogue) || !WriteFile(out + "/" + overlay_name, overlay) ||
      !WriteFile(out + "/KORVA.MAN", manifest_bytes) ||
      !WriteFile(out + "/KORVA.SIG", FormatReleaseSignature(signature)))
    return Fail(out + ": cannot be written");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "keygen" && argc == 3) return Keygen(argv[2]);
  if (command == "release" && (argc == 5 || argc == 6))
    return Release(argv[2], argv[3], argv[4], argc == 6 ? argv[5] : "2.0.0");
  return Fail("usage: release_maker keygen NAME | release DATA OUT NAME.key [TOOL]");
}
