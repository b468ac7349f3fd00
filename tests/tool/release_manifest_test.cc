// SPDX-License-Identifier: MIT
// The release manifest and the key and signature files: bytes written out
// by hand, each line's faults, the size bound, and the way back.
#include <gtest/gtest.h>

#include <string>

#include "tools/korva/support/release_keys.h"
#include "tools/korva/support/release_manifest.h"

namespace korva {
namespace tool {
namespace {

// The digest of "abc", while the manifest below gives that file 118 bytes: no such file is made
// here, so only the form of a digest counts, 64 lower-case hex digits.
const char kDigestA[] = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
const char kDigestB[] = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// Eight lines, each closed by a bare LF, in the fixed order the parser asks for. The overlay's
// name has to carry the issue number, 42 here. The fault cases below edit these bytes by searching
// for parts of them and name lines by number, so a change here must be carried over there.
std::string GoodManifest() {
  return std::string("korva-release 1\n"
                     "issue 42\n"
                     "label December 2026, \"final\"\n"
                     "made 2026-12-25T23:30:05Z\n"
                     "tool 2.1.0\n"
                     "file KORMAN.REC 118 ") +
         kDigestA + "\nfile KV42.OVL 90123 " + kDigestB + "\nkey 0123456789abcdef\n";
}

TEST(ReleaseManifestTest, ReadsHandWrittenBytesAndWritesThemBack) {
  ReleaseManifest manifest;
  std::string error;
  ASSERT_TRUE(ParseReleaseManifest(GoodManifest(), manifest, error)) << error;
  EXPECT_EQ(42, manifest.issue);
  EXPECT_EQ("December 2026, \"final\"", manifest.label);
  EXPECT_EQ("2026-12-25T23:30:05Z", manifest.made);
  EXPECT_EQ("2.1.0", manifest.lowest_tool);
  ASSERT_EQ(2u, manifest.files.size());
  EXPECT_EQ("KORMAN.REC", manifest.files[0].name);
  EXPECT_EQ(118, manifest.files[0].size);
  // The manifest holds a digest as raw bytes, so it is turned back into hex to compare.
  EXPECT_EQ(kDigestA, HexOf(manifest.files[0].sha256));
  EXPECT_EQ("KV42.OVL", manifest.files[1].name);
  EXPECT_EQ(90123, manifest.files[1].size);
  EXPECT_EQ("0123456789abcdef", manifest.key_id);
  std::string bytes;
  ASSERT_TRUE(FormatReleaseManifest(manifest, bytes, error)) << error;
  // Equality to the byte, not just equal fields: the writer must use the same order, spacing and
  // line ends as the hand-written text.
  EXPECT_EQ(GoodManifest(), bytes);
}

TEST(ReleaseManifestTest, RefusesEveryFaultWithTheLineItIsOn) {
  const std::string good = GoodManifest();
  // Changes the first match only, on a fresh copy of the good manifest, so each case has one
  // fault. A part that is no longer in the manifest is reported by name before the replace, which
  // would throw on it.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string bytes = good;
    const std::size_t at = bytes.find(from);
    EXPECT_NE(std::string::npos, at) << from;
    return bytes.replace(at, from.size(), to);
  };
  const struct {
    std::string bytes;
    const char* error_part;
  } cases[] = {
      {"", "line end"},
      {good.substr(0, good.size() - 1), "line end"},
      {good.substr(0, good.find("key ")), "line 8: missing"},
      {good + "extra 1\n", "line 9: one line too many"},
      {replaced("korva-release 1", "korva-release 2"), "format version 2 is not known"},
      {replaced("korva-release 1", "korva-release 01"), "line 1: the format version"},
      {replaced("korva-release 1", "release 1"), "line 1: this is no release manifest"},
      {replaced("issue 42", "issue 042"), "line 2"},
      {replaced("issue 42", "issue 2147483648"), "line 2"},
      {replaced("issue 42", "issue -0"), "line 2"},
      {replaced("issue 42", "issue  42"), "line 2"},
      {replaced("issue 42", "Issue 42"), "line 2"},
      {replaced("label December", "label\tDecember"), "line 3: holds a control byte"},
      {replaced("label December", "label " + std::string(300, 'x')), "line 3"},
      {replaced("2026-12-25T23:30:05Z", "2026-02-29T23:30:05Z"), "line 4"},
      {replaced("2026-12-25T23:30:05Z", "2026-12-25 23:30:05"), "line 4"},
      {replaced("2026-12-25T23:30:05Z", "2026-12-25T24:00:00Z"), "line 4"},
      {replaced("tool 2.1.0", "tool 2.1"), "line 5"},
      {replaced("tool 2.1.0", "tool 2.01.0"), "line 5"},
      {replaced("tool 2.1.0", "tool 2.1.0.0"), "line 5"},
      {replaced("KORMAN.REC 118", "KORMAN.REC 39"), "line 6: KORMAN.REC has 39 bytes"},
      {replaced("KORMAN.REC 118", "KORMAN.REC 0118"), "line 6: the size"},
      {replaced("KORMAN.REC 118", "../KORMAN.REC 118"), "line 6: file 1 must be KORMAN.REC"},
      {replaced("KV42.OVL", "KV41.OVL"), "line 7: file 2 must be KV42.OVL"},
      {replaced("KV42.OVL 90123", "KV42.OVL 4294967297"), "line 7: KV42.OVL has"},
      {replaced(kDigestB, std::string(kDigestB).substr(1)), "line 7: the SHA-256"},
      {replaced(kDigestB, "E3B0" + std::string(kDigestB).substr(4)), "line 7: the SHA-256"},
      {replaced(std::string(" ") + kDigestB, std::string("  ") + kDigestB), "line 7"},
      {replaced("key 0123456789abcdef", "key 0123456789abcde"), "line 8"},
      {replaced("\nkey", "\r\nkey"), "line 7: holds a control byte"},
      {replaced("made", "tool"), "line 4"},
      {good + std::string(kLargestManifest, 'x'), "at most 4096"},
  };
  for (const auto& c : cases) {
    // Cut to 200 characters because the last case is longer than the 4096-byte bound.
    SCOPED_TRACE(c.bytes.substr(0, 200));
    ReleaseManifest manifest;
    manifest.label = "untouched";
    std::string error;
    EXPECT_FALSE(ParseReleaseManifest(c.bytes, manifest, error));
    EXPECT_NE(std::string::npos, error.find(c.error_part)) << error;
    EXPECT_EQ("untouched", manifest.label);
  }
  // Every cut of a good manifest short of its end is refused.
  for (std::size_t size = 0; size < good.size(); ++size) {
    // A cut inside a line lacks the closing LF, and a cut right after an LF lacks at least the key
    // line. The longest cut loses just the final LF.
    ReleaseManifest manifest;
    std::string error;
    EXPECT_FALSE(ParseReleaseManifest(good.substr(0, size), manifest, error)) << size;
  }
}

// The writer has to apply the reader's rules, or it could make a manifest that no reader accepts.
// Each fault starts from a new copy of the good manifest, so that an earlier fault cannot cause
// the refusal.
TEST(ReleaseManifestTest, WritesOnlyWhatItCouldReadBack) {
  ReleaseManifest manifest;
  std::string error, bytes;
  ASSERT_TRUE(ParseReleaseManifest(GoodManifest(), manifest, error));
  ReleaseManifest bad = manifest;
  // Written as it stands, the LF would end the label line early and push the rest down by one.
  bad.label = "two\nlines";
  EXPECT_FALSE(FormatReleaseManifest(bad, bytes, error));
  bad = manifest;
  // Leaves KORMAN.REC alone, while the format wants the overlay as its second file.
  bad.files.pop_back();
  EXPECT_FALSE(FormatReleaseManifest(bad, bytes, error));
  bad = manifest;
  bad.made = "yesterday";
  EXPECT_FALSE(FormatReleaseManifest(bad, bytes, error));
  // A negative issue names its overlay KV-7.OVL.
  manifest.issue = -7;
  manifest.files[1].name = "KV-7.OVL";
  ASSERT_TRUE(FormatReleaseManifest(manifest, bytes, error)) << error;
  ReleaseManifest back;
  ASSERT_TRUE(ParseReleaseManifest(bytes, back, error)) << error;
  // A minus sign is allowed before a real number; only "-0" is refused above, as a second spelling
  // of zero.
  EXPECT_EQ(-7, back.issue);
}

TEST(ReleaseManifestTest, TimesAndVersions) {
  // Seconds since 1970 began, around the leap year rule. 2000 has a February 29: 11016 days *
  // 86400 + 43200 for noon gives 951825600. 2100 has none, so its March 1 is day 47541, and 47541
  // * 86400 gives 4107542400; counting a leap day would add 86400.
  const struct {
    const char* text;
    std::int64_t seconds;
  } times[] = {
      {"1970-01-01T00:00:00Z", 0},
      {"2000-02-29T12:00:00Z", 951825600},
      {"2026-12-25T23:30:05Z", 1798241405},
      {"2100-03-01T00:00:00Z", 4107542400},
  };
  for (const auto& t : times) {
    // Starts at -1, not 0, so that a parse which stores nothing cannot pass the 1970 case.
    std::int64_t seconds = -1;
    EXPECT_TRUE(ParseUtcTime(t.text, seconds)) << t.text;
    EXPECT_EQ(t.seconds, seconds) << t.text;
    EXPECT_EQ(t.text, FormatUtcTime(t.seconds));
  }
  std::int64_t seconds = 0;
  // In turn: a leap day 2100 lacks, one second before the earliest time taken, month 13, minute
  // 60, no closing Z, and seconds of one digit.
  for (const char* bad : {"2100-02-29T00:00:00Z", "1969-12-31T23:59:59Z", "2026-13-01T00:00:00Z",
                          "2026-12-25T23:60:00Z", "2026-12-25T23:30:05", "2026-12-25T23:30:0Z"})
    EXPECT_FALSE(ParseUtcTime(bad, seconds)) << bad;
  // The first part that differs decides, so the 9 in 2.0.9 does not count. Parts compare as
  // numbers: as text, "10" would sort before "9".
  EXPECT_EQ(-1, CompareToolVersions("2.0.9", "2.1.0"));
  EXPECT_EQ(1, CompareToolVersions("10.0.0", "9.99.99"));
  EXPECT_EQ(0, CompareToolVersions("2.1.0", "2.1.0"));
}

TEST(ReleaseKeysTest, KeyFilesReadBackAndEditsAreCaught) {
  // The RFC 6979 P-256 test key; its id worked out with sha256sum over
  // the 64 bytes of X and Y.
  const std::string point_hex =
      "60fed4ba255a9d31c961eb74c6356d68c049b8923b61fa6ce669622e60f29fb6"
      "7903fe1008b8bc99a41ae9e95628bc64f2f1b20c2d7e9f5177a3c294d4462299";
  const std::string secret_hex =
      "c9afa9d845ba75166b5c215767b1d6934e50c3db36e89b127b8a622b120f6721";
  PublicKey key;
  // The point is X and Y as 64 raw bytes, without a leading format byte.
  ASSERT_TRUE(BytesOfHex(point_hex, key.point));
  std::string error;
  ASSERT_TRUE(KeyIdOf(key.point, key.id, error)) << error;
  EXPECT_EQ("d6c23e2744a840cb", key.id);
  // Two lines: the kind of file, the algorithm and the key's id, then the point in hex.
  const std::string public_text =
      "korva-public-key ecdsa-p256-sha256 " + key.id + "\n" + point_hex + "\n";
  EXPECT_EQ(public_text, FormatPublicKey(key));
  PublicKey read;
  ASSERT_TRUE(ParsePublicKey(public_text, read, error)) << error;
  EXPECT_EQ(key.point, read.point);

  SecretKey secret;
  secret.public_key = key;
  ASSERT_TRUE(BytesOfHex(secret_hex, secret.scalar));
  // The secret file carries the point as well, so the public key can be had from it alone; the
  // secret scalar is its third line.
  const std::string secret_text = "korva-secret-key ecdsa-p256-sha256 " + key.id + "\n" +
                                  point_hex + "\n" + secret_hex + "\n";
  EXPECT_EQ(secret_text, FormatSecretKey(secret));
  SecretKey secret_read;
  ASSERT_TRUE(ParseSecretKey(secret_text, secret_read, error)) << error;
  EXPECT_EQ(secret.scalar, secret_read.scalar);

  ReleaseSignature signature;
  signature.key_id = key.id;
  // The byte 0x11 is "11" in hex, so 64 of them must come out as 128 ones.
  signature.bytes = std::string(64, '\x11');
  const std::string signature_text = FormatReleaseSignature(signature);
  EXPECT_EQ("korva-signature ecdsa-p256-sha256 " + key.id + "\n" + std::string(128, '1') + "\n",
            signature_text);
  ReleaseSignature signature_read;
  ASSERT_TRUE(ParseReleaseSignature(signature_text, signature_read, error)) << error;
  EXPECT_EQ(signature.bytes, signature_read.bytes);

  // Picked so that it surely differs from the real id, whatever that is; otherwise the edit below
  // would change nothing.
  const std::string other_id = key.id == "0000000000000000" ? "1111111111111111"
                                                             : "0000000000000000";
  auto edited = [](std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
  };
  // The id and the point are each changed alone, so the two no longer belong together. The rest
  // are faults of form: another algorithm, another kind of file, a lost final LF, an extra empty
  // line and upper-case hex.
  for (const std::string& bad : {
           edited(public_text, key.id, other_id),
           edited(public_text, "60fed4", "61fed4"),
           edited(public_text, "ecdsa-p256-sha256", "ed25519"),
           edited(public_text, "korva-public-key", "korva-secret-key"),
           public_text.substr(0, public_text.size() - 1),
           public_text + "\n",
           edited(public_text, "60fed4", "60FED4"),
       })
    EXPECT_FALSE(ParsePublicKey(bad, read, error)) << bad;
  // A sound public key file is still refused where a secret one is wanted.
  EXPECT_FALSE(ParseSecretKey(public_text, secret_read, error));
  // One digit less, so the scalar has 63 hex digits instead of 64.
  EXPECT_FALSE(ParseSecretKey(edited(secret_text, "c9afa9", "c9afa"), secret_read, error));
  // Leaves 127 digits, an odd number that cannot make whole bytes.
  EXPECT_FALSE(ParseReleaseSignature(edited(signature_text, "1111", "111"), signature_read, error));
  EXPECT_FALSE(ParsePublicKey(std::string(2000, 'a'), read, error));
}

}  // namespace
}  // namespace tool
}  // namespace korva
