// SPDX-License-Identifier: MIT
// Digests and signatures of release files: SHA-256, and ECDSA over the
// curve P-256 with SHA-256, from the system's own cryptography (natively
// OpenSSL's libcrypto, on Windows CNG's bcrypt.dll, loaded by the tool at
// first use; the library never links either). A small service of the
// system seam, for the korva tool's release, update and info commands:
// linked-in functions of each backend (posix/, win32/), target
// korva_signatures.
//
// Keys and signatures travel as raw bytes, the same on both systems:
// - a public key is the curve point, X then Y, 32 bytes each, big-endian
//   (kPublicKeyBytes);
// - a secret key is the scalar d, 32 bytes big-endian (kSecretKeyBytes),
//   always kept beside its public key;
// - a signature is r then s, 32 bytes each, big-endian (kSignatureBytes),
//   made over the SHA-256 digest of the message.
// Every function is one attempt; on failure `reason` says what went wrong
// in words a user can act on.
#ifndef KORVA_PLATFORM_SIGNATURES_H_
#define KORVA_PLATFORM_SIGNATURES_H_

#include <cstddef>
#include <string>

namespace korva {

const std::size_t kDigestBytes = 32;
const std::size_t kPublicKeyBytes = 64;
const std::size_t kSecretKeyBytes = 32;
const std::size_t kSignatureBytes = 64;

// The SHA-256 digest of `bytes`, 32 raw bytes.
bool Sha256Digest(const std::string& bytes, std::string& digest, std::string& reason);

// A running SHA-256 digest, for files read in pieces.
class Sha256Stream {
 public:
  Sha256Stream();
  ~Sha256Stream();
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;
  // False (and `reason` set) when the system's digest could not be
  // started; then Add and Finish fail too.
  bool Start(std::string& reason);
  bool Add(const char* data, std::size_t size, std::string& reason);
  // The digest of everything added; the stream cannot be used after it.
  bool Finish(std::string& digest, std::string& reason);

 private:
  void* state_;
};

// A new key pair from the system's random source.
bool GenerateSigningKey(std::string& public_key, std::string& secret_key, std::string& reason);

// Signs `message` with the key pair. The signature is checked against the
// public key before it is handed out, so a secret key that does not belong
// to its public key is refused rather than making signatures no one can
// verify.
bool SignMessage(const std::string& public_key, const std::string& secret_key,
                 const std::string& message, std::string& signature, std::string& reason);

enum class SignatureCheck {
  kValid,    // made over `message` by the secret key of `public_key`
  kInvalid,  // a well-formed check that failed: other bytes, other key
  kFailed,   // the check could not be made (no cryptography, bad key);
             // `reason` says why
};

SignatureCheck VerifySignature(const std::string& public_key, const std::string& message,
                               const std::string& signature, std::string& reason);

}  // namespace korva

#endif  // KORVA_PLATFORM_SIGNATURES_H_
