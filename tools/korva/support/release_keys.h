// SPDX-License-Identifier: MIT
// The text forms of a publisher's keys and of a release's signature
// (ECDSA over P-256 with SHA-256, platform/signatures.h), each a small
// file of LF-ended lines:
//
//   NAME.pub   korva-public-key ecdsa-p256-sha256 <key id>
//              <128 lowercase hex digits: X then Y>
//
//   NAME.key   korva-secret-key ecdsa-p256-sha256 <key id>
//              <128 lowercase hex digits: X then Y>
//              <64 lowercase hex digits: d>
//
//   KORVA.SIG  korva-signature ecdsa-p256-sha256 <key id>
//              <128 lowercase hex digits: r then s>
//
// The key id is the first 8 bytes of the SHA-256 digest of the public
// key's 64 bytes, in 16 lowercase hex digits. A reader checks that the id
// belongs to the key it reads, so an edited file is caught. A signature is
// made over the manifest's bytes exactly as stored.
#ifndef KORVA_TOOLS_KORVA_SUPPORT_RELEASE_KEYS_H_
#define KORVA_TOOLS_KORVA_SUPPORT_RELEASE_KEYS_H_

#include <string>

namespace korva {
namespace tool {

const char kSignatureScheme[] = "ecdsa-p256-sha256";
// Each of the three files is far smaller; a larger one is refused unread.
const std::size_t kLargestKeyFile = 1024;

struct PublicKey {
  std::string id;     // 16 lowercase hex digits
  std::string point;  // 64 bytes: X, Y
};

struct SecretKey {
  PublicKey public_key;
  std::string scalar;  // 32 bytes: d
};

struct ReleaseSignature {
  std::string key_id;  // 16 lowercase hex digits
  std::string bytes;   // 64 bytes: r, s
};

// The id of a public key's 64 bytes; false when no digest could be made.
bool KeyIdOf(const std::string& point, std::string& id, std::string& error);

std::string FormatPublicKey(const PublicKey& key);
std::string FormatSecretKey(const SecretKey& key);
std::string FormatReleaseSignature(const ReleaseSignature& signature);

// Each reads its file's bytes strictly: the first line's words, the hex
// lines' lengths and digits, nothing after the last line end, the key id
// against the key. On failure `error` says what is wrong.
bool ParsePublicKey(const std::string& bytes, PublicKey& key, std::string& error);
bool ParseSecretKey(const std::string& bytes, SecretKey& key, std::string& error);
bool ParseReleaseSignature(const std::string& bytes, ReleaseSignature& signature,
                           std::string& error);

}  // namespace tool
}  // namespace korva

#endif  // KORVA_TOOLS_KORVA_SUPPORT_RELEASE_KEYS_H_
