// SPDX-License-Identifier: MIT
// Checks or makes one signature with the build's own backend, for the
// release test: a signature made by one build (natively OpenSSL, under
// Wine CNG) is checked by the other.
//   korva_signature_probe verify KEY.pub MESSAGE KORVA.SIG
//     exit 0 valid, 1 not valid, 2 the check could not be made
//   korva_signature_probe sign KEY.key MESSAGE KORVA.SIG
//     exit 0 written, 2 failed
#include <cstdio>
#include <string>

#include "platform/file_system.h"
#include "platform/signatures.h"
#include "tools/korva/support/release_keys.h"

namespace {

bool Read(const char* path, std::string& bytes) {
  std::string reason;
  if (korva::Files().ReadWholeFile(path, 1 << 24, bytes, reason) == korva::FileResult::kDone)
    return true;
  std::fprintf(stderr, "%s: %s\n", path, reason.c_str());
  return false;
}

int Verify(const char* key_file, const char* message_file, const char* signature_file) {
  std::string key_bytes, message, signature_bytes, error;
  korva::tool::PublicKey key;
  korva::tool::ReleaseSignature signature;
  if (!Read(key_file, key_bytes) || !Read(message_file, message) ||
      !Read(signature_file, signature_bytes))
    return 2;
  if (!korva::tool::ParsePublicKey(key_bytes, key, error) ||
      !korva::tool::ParseReleaseSignature(signature_bytes, signature, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  if (signature.key_id != key.id) {
    std::printf("other key\n");
    return 1;
  }
  const korva::SignatureCheck check =
      korva::VerifySignature(key.point, message, signature.bytes, error);
  if (check == korva::SignatureCheck::kFailed) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  std::printf("%s\n", check == korva::SignatureCheck::kValid ? "valid" : "not valid");
  return check == korva::SignatureCheck::kValid ? 0 : 1;
}

int Sign(const char* key_file, const char* message_file, const char* signature_file) {
  std::string key_bytes, message, error;
  korva::tool::SecretKey key;
  korva::tool::ReleaseSignature signature;
  if (!Read(key_file, key_bytes) || !Read(message_file, message)) return 2;
  if (!korva::tool::ParseSecretKey(key_bytes, key, error) ||
      !korva::SignMessage(key.public_key.point, key.scalar, message, signature.bytes, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  signature.key_id = key.public_key.id;
  if (korva::Files().WriteNewFile(signature_file, korva::tool::FormatReleaseSignature(signature),
                                  error) != korva::FileResult::kDone) {
    std::fprintf(stderr, "%s: %s\n", signature_file, error.c_str());
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "verify") return Verify(argv[2], argv[3], argv[4]);
  if (argc == 5 && std::string(argv[1]) == "sign") return Sign(argv[2], argv[3], argv[4]);
  std::fprintf(stderr, "usage: korva_signature_probe verify|sign KEY MESSAGE SIGNATURE\n");
  return 2;
}
