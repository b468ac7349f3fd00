// SPDX-License-Identifier: MIT
// Digests and signatures natively: OpenSSL's libcrypto (EVP). Keys are
// handed to it as the curve's raw numbers, so the same key files serve the
// Windows tool.
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <memory>
#include <string>

#include "platform/signatures.h"

namespace korva {
namespace {

// OpenSSL's own name for the curve that GenerateSigningKey asks for as P-256; the two must stay
// the same curve, or a generated key could not be loaded again.
const char kCurve[] = "prime256v1";
// 256 bits are 32 bytes. The width serves X and Y, the secret number, and r and s alike.
const std::size_t kCoordinateBytes = 32;

// Takes the earliest queued error and drops the rest, so that a later failure does not report a
// stale one. With an empty queue, "signing" becomes "signing failed (OpenSSL)".
std::string LibraryError(const std::string& what) {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return what + " failed (OpenSSL)";
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return what + " failed (OpenSSL: " + text + ")";
}

struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct PkeyContextFree {
  void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};
struct DigestContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
// BN_clear_free wipes the number before releasing it, since a Bignum here holds a secret key.
struct BignumFree {
  void operator()(BIGNUM* number) const { BN_clear_free(number); }
};
struct ParamBuilderFree {
  void operator()(OSSL_PARAM_BLD* builder) const { OSSL_PARAM_BLD_free(builder); }
};
struct ParamsFree {
  void operator()(OSSL_PARAM* params) const { OSSL_PARAM_free(params); }
};
struct SignatureFree {
  void operator()(ECDSA_SIG* signature) const { ECDSA_SIG_free(signature); }
};
typedef std::unique_ptr<EVP_PKEY, PkeyFree> Pkey;
typedef std::unique_ptr<EVP_PKEY_CTX, PkeyContextFree> PkeyContext;
typedef std::unique_ptr<EVP_MD_CTX, DigestContextFree> DigestContext;
typedef std::unique_ptr<BIGNUM, BignumFree> Bignum;

const unsigned char* Bytes(const std::string& text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

// The key of `public_key` (and `secret_key` when it is not empty), as
// OpenSSL holds it. The point is given uncompressed: 0x04, X, Y.
Pkey KeyFromRaw(const std::string& public_key, const std::string& secret_key,
                std::string& reason) {
  // Both lengths are checked before OpenSSL sees the bytes. An empty secret key is no error here
  // but asks for a public key only, so a caller that needs the secret must refuse an empty one
  // itself.
  if (public_key.size() != kPublicKeyBytes) {
    reason = "a public key has " + std::to_string(kPublicKeyBytes) + " bytes, not " +
             std::to_string(public_key.size());
    return nullptr;
  }
  if (!secret_key.empty() && secret_key.size() != kSecretKeyBytes) {
    reason = "a secret key has " + std::to_string(kSecretKeyBytes) + " bytes, not " +
             std::to_string(secret_key.size());
    return nullptr;
  }
  const std::string point = std::string(1, '\x04') + public_key;
  std::unique_ptr<OSSL_PARAM_BLD, ParamBuilderFree> builder(OSSL_PARAM_BLD_new());
  Bignum secret;
  if (!secret_key.empty())
    secret.reset(BN_bin2bn(Bytes(secret_key), static_cast<int>(secret_key.size()), nullptr));
  // The secret number is pushed only when there is one; a null `secret` counts as a failure only
  // if a secret key was given.
  if (!builder || (!secret_key.empty() && !secret) ||
      !OSSL_PARAM_BLD_push_utf8_string(builder.get(), OSSL_PKEY_PARAM_GROUP_NAME, kCurve, 0) ||
      !OSSL_PARAM_BLD_push_octet_string(builder.get(), OSSL_PKEY_PARAM_PUB_KEY, point.data(),
                                        point.size()) ||
      (secret && !OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_PRIV_KEY, secret.get()))) {
    reason = LibraryError("preparing the key");
    return nullptr;
  }
  // The builder keeps references to `point` and `secret` rather than copies, so both must stay
  // alive and unchanged until this call has built the parameters.
  std::unique_ptr<OSSL_PARAM, ParamsFree> params(OSSL_PARAM_BLD_to_param(builder.get()));
  PkeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
  EVP_PKEY* made = nullptr;
  if (!params || !context || EVP_PKEY_fromdata_init(context.get()) <= 0 ||
      EVP_PKEY_fromdata(context.get(), &made,
                        secret ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, params.get()) <= 0) {
    reason = LibraryError("reading the key");
    return nullptr;
  }
  Pkey key(made);
  // The point must lie on the curve; fromdata alone does not promise it.
  PkeyContext check(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
  // This checks the public point alone. Whether the secret key belongs to it is not found out
  // here; SignMessage learns that by verifying what it signed.
  if (!check || EVP_PKEY_public_check(check.get()) != 1) {
    // The reason below is fixed text and does not drain the error queue, so it is emptied by hand.
    ERR_clear_error();
    reason = "the public key is no point of the curve P-256";
    return nullptr;
  }
  return key;
}

// Appends the number big-endian, padded with zeros on the left to 32 bytes: the number 1 becomes
// 31 zero bytes and then 0x01. A number that needs more than 32 bytes gives false and leaves `out`
// as it was.
bool BignumToFixed(const BIGNUM* number, std::string& out) {
  unsigned char bytes[kCoordinateBytes];
  if (BN_bn2binpad(number, bytes, sizeof bytes) != static_cast<int>(sizeof bytes)) return false;
  out.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
  return true;
}

// r and s, 32 bytes each, from OpenSSL's DER form.
bool RawFromDer(const unsigned char* der, std::size_t size, std::string& raw) {
  // d2i_ECDSA_SIG moves the pointer it is given past what it read, so it gets a copy.
  const unsigned char* cursor = der;
  std::unique_ptr<ECDSA_SIG, SignatureFree> signature(
      d2i_ECDSA_SIG(nullptr, &cursor, static_cast<long>(size)));
  if (!signature) return false;
  // r and s are only borrowed from `signature` and must not be freed here.
  const BIGNUM* r = nullptr;
  const BIGNUM* s = nullptr;
  ECDSA_SIG_get0(signature.get(), &r, &s);
  // BignumToFixed appends, so leftovers would shift r and s from their places at bytes 0 to 31 and
  // 32 to 63.
  raw.clear();
  return BignumToFixed(r, raw) && BignumToFixed(s, raw);
}

// OpenSSL's DER form of r and s.
bool DerFromRaw(const std::string& raw, std::string& der) {
  std::unique_ptr<ECDSA_SIG, SignatureFree> signature(ECDSA_SIG_new());
  // Reads 64 bytes without looking at the length of `raw`; VerifySignature has checked the
  // signature's size before it calls this.
  BIGNUM* r = BN_bin2bn(Bytes(raw), kCoordinateBytes, nullptr);
  BIGNUM* s = BN_bin2bn(Bytes(raw) + kCoordinateBytes, kCoordinateBytes, nullptr);
  // Once ECDSA_SIG_set0 succeeds, `signature` owns r and s. On any failure before that they are
  // still ours, and BN_free accepts null.
  if (!signature || !r || !s || !ECDSA_SIG_set0(signature.get(), r, s)) {
    BN_free(r);
    BN_free(s);
    return false;
  }
  // A null pointer makes i2d_ECDSA_SIG allocate the buffer itself, which is why it is released
  // with OPENSSL_free.
  unsigned char* bytes = nullptr;
  const int size = i2d_ECDSA_SIG(signature.get(), &bytes);
  if (size <= 0) return false;
  der.assign(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
  OPENSSL_free(bytes);
  return true;
}

}  // namespace

bool Sha256Digest(const std::string& bytes, std::string& digest, std::string& reason) {
  Sha256Stream stream;
  return stream.Start(reason) && stream.Add(bytes.data(), bytes.size(), reason) &&
         stream.Finish(digest, reason);
}

Sha256Stream::Sha256Stream() : state_(nullptr) {}

Sha256Stream::~Sha256Stream() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(state_)); }

bool Sha256Stream::Start(std::string& reason) {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  if (context == nullptr || EVP_DigestInit_ex(context, EVP_sha256(), nullptr) != 1) {
    EVP_MD_CTX_free(context);
    reason = LibraryError("starting a SHA-256 digest");
    return false;
  }
  state_ = context;
  return true;
}

// Pieces may be cut anywhere: adding "ab" and then "c" gives the digest of "abc". Without a
// successful Start, or after Finish, there is no state and this fails.
bool Sha256Stream::Add(const char* data, std::size_t size, std::string& reason) {
  if (state_ == nullptr || EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(state_), data, size) != 1) {
    reason = LibraryError("a SHA-256 digest");
    return false;
  }
  return true;
}

bool Sha256Stream::Finish(std::string& digest, std::string& reason) {
  unsigned char bytes[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_MD_CTX* context = static_cast<EVP_MD_CTX*>(state_);
  // The context is released below whether or not the digest succeeds, so the member is cleared
  // first; otherwise the destructor would free it a second time.
  state_ = nullptr;
  const bool done = context != nullptr && EVP_DigestFinal_ex(context, bytes, &size) == 1 &&
                    size == kDigestBytes;
  EVP_MD_CTX_free(context);
  if (!done) {
    reason = LibraryError("finishing a SHA-256 digest");
    return false;
  }
  digest.assign(reinterpret_cast<const char*>(bytes), size);
  return true;
}

bool GenerateSigningKey(std::string& public_key, std::string& secret_key, std::string& reason) {
  Pkey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  if (!key) {
    reason = LibraryError("making a P-256 key");
    return false;
  }
  unsigned char point[1 + kPublicKeyBytes];
  std::size_t point_size = 0;
  BIGNUM* secret_number = nullptr;
  // The uncompressed form must be set before the point is read, for the buffer and the checks
  // below expect 0x04, X, Y.
  const bool got =
      EVP_PKEY_set_utf8_string_param(key.get(), OSSL_PKEY_PARAM_EC_POINT_CONVERSION_FORMAT,
                                     "uncompressed") == 1 &&
      EVP_PKEY_get_octet_string_param(key.get(), OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point,
                                      &point_size) == 1 &&
      EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_PRIV_KEY, &secret_number) == 1;
  // Takes ownership before `got` is looked at, so the secret number is wiped and freed on the
  // failing paths too.
  Bignum secret(secret_number);
  if (!got || point_size != sizeof point || point[0] != 0x04) {
    reason = LibraryError("taking the new key's numbers");
    return false;
  }
  std::string secret_bytes;
  if (!BignumToFixed(secret.get(), secret_bytes)) {
    reason = "taking the new key's numbers failed";
    return false;
  }
  // Skips the leading 0x04, which KeyFromRaw puts back.
  public_key.assign(reinterpret_cast<const char*>(point) + 1, kPublicKeyBytes);
  secret_key.swap(secret_bytes);
  // After the swap this string holds what the caller's `secret_key` held before, and that is what
  // gets wiped. Wiping ahead of the swap would hand out zeros.
  OPENSSL_cleanse(&secret_bytes[0], secret_bytes.size());
  return true;
}

bool SignMessage(const std::string& public_key, const std::string& secret_key,
                 const std::string& message, std::string& signature, std::string& reason) {
  // KeyFromRaw would take an empty secret key as a request for a public key, so the length is
  // settled here first.
  if (secret_key.size() != kSecretKeyBytes) {
    reason = "a secret key has " + std::to_string(kSecretKeyBytes) + " bytes, not " +
             std::to_string(secret_key.size());
    return false;
  }
  Pkey key = KeyFromRaw(public_key, secret_key, reason);
  if (!key) return false;
  DigestContext context(EVP_MD_CTX_new());
  std::size_t size = 0;
  // With a null buffer EVP_DigestSign signs nothing and only reports the largest size the
  // signature can have.
  if (!context ||
      EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1 ||
      EVP_DigestSign(context.get(), nullptr, &size, Bytes(message), message.size()) != 1) {
    reason = LibraryError("signing");
    return false;
  }
  std::string der(size, '\0');
  // This call lowers `size` to the length really written, as DER varies with the values of r and
  // s. Hence RawFromDer is given `size` and not der.size().
  if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(&der[0]), &size,
                     Bytes(message), message.size()) != 1) {
    reason = LibraryError("signing");
    return false;
  }
  std::string raw;
  if (!RawFromDer(Bytes(der), size, raw)) {
    reason = "signing gave a signature that cannot be read";
    return false;
  }
  std::string check_reason;
  // OpenSSL was handed the two key halves side by side, so a mismatched pair would sign without
  // complaint. Checking the result against `public_key` catches it, and `signature` is left
  // untouched unless the check passes.
  if (VerifySignature(public_key, message, raw, check_reason) != SignatureCheck::kValid) {
    reason = "the secret key does not belong to its public key";
    return false;
  }
  signature.swap(raw);
  return true;
}

// kFailed means the check could not be carried out and `reason` says why; kInvalid means it ran
// and the signature did not hold, with `reason` left unset.
SignatureCheck VerifySignature(const std::string& public_key, const std::string& message,
                               const std::string& signature, std::string& reason) {
  if (signature.size() != kSignatureBytes) {
    reason = "a signature has " + std::to_string(kSignatureBytes) + " bytes, not " +
             std::to_string(signature.size());
    return SignatureCheck::kFailed;
  }
  Pkey key = KeyFromRaw(public_key, std::string(), reason);
  if (!key) return SignatureCheck::kFailed;
  std::string der;
  if (!DerFromRaw(signature, der)) {
    reason = LibraryError("reading the signature");
    return SignatureCheck::kFailed;
  }
  DigestContext context(EVP_MD_CTX_new());
  if (!context ||
      EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1) {
    reason = LibraryError("starting the check of a signature");
    return SignatureCheck::kFailed;
  }
  const int verdict =
      EVP_DigestVerify(context.get(), Bytes(der), der.size(), Bytes(message), message.size());
  // A refused signature can leave errors in the queue, which the next LibraryError would otherwise
  // report as its own.
  ERR_clear_error();
  // 0 is a signature that does not match; below 0 one OpenSSL could not
  // take apart (r or s out of range), which is no valid signature either.
  return verdict == 1 ? SignatureCheck::kValid : SignatureCheck::kInvalid;
}

}  // namespace korva
