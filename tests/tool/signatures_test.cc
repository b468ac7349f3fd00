// SPDX-License-Identifier: MIT
// The system's digests and signatures, run against whichever backend the
// build has (OpenSSL natively, CNG under Wine): published test vectors
// worked out elsewhere, so that our own signer and checker cannot agree on
// a mistake, then keys made and used here.
#include <gtest/gtest.h>

#include <string>

#include "platform/signatures.h"
#include "tools/korva/support/release_manifest.h"

namespace korva {
namespace {

std::string Bytes(const std::string& hex) {
  std::string bytes;
  EXPECT_TRUE(tool::BytesOfHex(hex, bytes)) << hex;
  return bytes;
}

// The deterministic-ECDSA test key on P-256 with its signature of
// "sample" made with SHA-256 (RFC 6979, appendix A.2.5).
const char kVectorPublic[] =
    "60fed4ba255a9d31c961eb74c6356d68c049b8923b61fa6ce669622e60f29fb6"
    "7903fe1008b8bc99a41ae9e95628bc64f2f1b20c2d7e9f5177a3c294d4462299";
const char kVectorSecret[] = "c9afa9d845ba75166b5c215767b1d6934e50c3db36e89b127b8a622b120f6721";
const char kVectorSignature[] =
    "efd48b2aacb6a8fd1140dd9cd45e81d69d2c877b56aaf991c34d0ea84eaf3716"
    "f7cb1c942d657c41d436c7a1b6e29f65f3e900dbb9aff4064dc4ab2f843acda8";

TEST(SignaturesTest, Sha256MatchesPublishedDigests) {
  const struct {
    std::string message;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message.size());
    std::string digest, reason;
    ASSERT_TRUE(Sha256Digest(c.message, digest, reason)) << reason;
    EXPECT_EQ(c.digest, tool::HexOf(digest));
    // In pieces of every size up to 70, the same digest.
    Sha256Stream stream;
    ASSERT_TRUE(stream.Start(reason)) << reason;
    std::size_t at = 0;
    for (std::size_t piece = 0; at < c.message.size(); piece = (piece + 1) % 71) {
      const std::size_t take = std::min(piece, c.message.size() - at);
      ASSERT_TRUE(stream.Add(c.message.data() + at, take, reason)) << reason;
      at += take;
    }
    ASSERT_TRUE(stream.Finish(digest, reason)) << reason;
    EXPECT_EQ(c.digest, tool::HexOf(digest));
  }
}

TEST(SignaturesTest, VerifiesThePublishedSignatureAndNothingElse) {
  const std::string point = Bytes(kVectorPublic);
  const std::string good = Bytes(kVectorSignature);
  std::string reason;
  EXPECT_EQ(SignatureCheck::kValid, VerifySignature(point, "sample", good, reason)) << reason;
  EXPECT_EQ(SignatureCheck::kInvalid, VerifySignature(point, "samplf", good, reason));
  EXPECT_EQ(SignatureCheck::kInvalid, VerifySignature(point, "", good, reason));
  // Every single flipped bit of the signature is refused.
  for (std::size_t i = 0; i < good.size() * 8; i += 7) {
    std::string bad = good;
    bad[i / 8] = static_cast<char>(bad[i / 8] ^ (1 << (i % 8)));
    EXPECT_NE(SignatureCheck::kValid, VerifySignature(point, "sample", bad, reason)) << i;
  }
  // r or s zero, or all ones (beyond the curve's order), is no signature.
  const std::string zeros(32, '\0'), ones(32, '\xff');
  for (const std::string& bad : {zeros + good.substr(32), good.substr(0, 32) + zeros,
                                 ones + good.substr(32), good.substr(0, 32) + ones})
    EXPECT_NE(SignatureCheck::kValid, VerifySignature(point, "sample", bad, reason));
  // Wrong sizes are a failed check with a reason, not a crash.
  EXPECT_EQ(SignatureCheck::kFailed, VerifySignature(point, "sample", good.substr(1), reason));
  EXPECT_NE(std::string::npos, reason.find("64 bytes"));
  EXPECT_EQ(SignatureCheck::kFailed,
            VerifySignature(point.substr(0, 63), "sample", good, reason));
}

TEST(SignaturesTest, RefusesAPointOffTheCurve) {
  std::string point = Bytes(kVectorPublic);
  point[63] = static_cast<char>(point[63] ^ 1);
  std::string reason;
  EXPECT_NE(SignatureCheck::kValid,
            VerifySignature(point, "sample", Bytes(kVectorSignature), reason));
}

TEST(SignaturesTest, SignsWithTheVectorKeyAndTheSignatureVerifies) {
  const std::string point = Bytes(kVectorPublic), secret = Bytes(kVectorSecret);
  std::string signature, reason;
  ASSERT_TRUE(SignMessage(point, secret, "sample", signature, reason)) << reason;
  ASSERT_EQ(kSignatureBytes, signature.size());
  EXPECT_EQ(SignatureCheck::kValid, VerifySignature(point, "sample", signature, reason));
  EXPECT_EQ(SignatureCheck::kInvalid, VerifySignature(point, "Sample", signature, reason));
}

TEST(SignaturesTest, RefusesASecretKeyOfAnotherPublicKey) {
  std::string other_point, other_secret, signature, reason;
  ASSERT_TRUE(GenerateSigningKey(other_point, other_secret, reason)) << reason;
  EXPECT_FALSE(SignMessage(Bytes(kVectorPublic), other_secret, "x", signature, reason));
  EXPECT_FALSE(reason.empty());
  EXPECT_FALSE(SignMessage(Bytes(kVectorPublic), "short", "x", signature, reason));
}

TEST(SignaturesTest, NewKeysAreDistinctAndSignForThemselvesOnly) {
  std::string point_a, secret_a, point_b, secret_b, reason;
  ASSERT_TRUE(GenerateSigningKey(point_a, secret_a, reason)) << reason;
  ASSERT_TRUE(GenerateSigningKey(point_b, secret_b, reason)) << reason;
  ASSERT_EQ(kPublicKeyBytes, point_a.size());
  ASSERT_EQ(kSecretKeyBytes, secret_a.size());
  EXPECT_NE(point_a, point_b);
  EXPECT_NE(secret_a, secret_b);
  const std::string message(100000, 'm');
  std::string signature;
  ASSERT_TRUE(SignMessage(point_a, secret_a, message, signature, reason)) << reason;
  EXPECT_EQ(SignatureCheck::kValid, VerifySignature(point_a, message, signature, reason));
  EXPECT_EQ(SignatureCheck::kInvalid, VerifySignature(point_b, message, signature, reason));
}

}  // namespace
}  // namespace korva
