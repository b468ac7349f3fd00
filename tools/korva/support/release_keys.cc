// SPDX-License-Identifier: MIT
#include "tools/korva/support/release_keys.h"

#include <vector>

#include "platform/signatures.h"
#include "tools/korva/support/release_manifest.h"

namespace korva {
namespace tool {
namespace {

// Writes and reads the small text files that hold a public key, a secret key or a release
// signature. Each starts with a line of tag, scheme and key id, followed by lines of hex. The
// parsers split the text, check the first line, then the number of lines, then decode the hex; for
// the two key files the id is also recomputed from the point. They fill a local value and hand it
// over only once every check has passed, so a failure changes nothing but the error.
const char kPublicTag[] = "korva-public-key";
const char kSecretTag[] = "korva-secret-key";
const char kSignatureTag[] = "korva-signature";
// Eight bytes make the 16 hex digits that ParseFirstLine asks for.
const std::size_t kKeyIdBytes = 8;

std::string FirstLine(const char* tag, const std::string& key_id) {
  return std::string(tag) + " " + kSignatureScheme + " " + key_id + "\n";
}

// The file's lines, which must be exactly `count`, each ended by LF.
bool SplitLines(const std::string& bytes, std::size_t count, const char* what,
                std::vector<std::string>& lines, std::string& error) {
  if (bytes.size() > kLargestKeyFile) {
    error = std::string(what) + " has " + std::to_string(bytes.size()) +
            " bytes; it should have fewer than " + std::to_string(kLargestKeyFile);
    return false;
  }
  // The LF at the end is what lets the loop below find an end for every line; it also rules out an
  // empty file, so at least one line comes out.
  if (bytes.empty() || bytes.back() != '\n') {
    error = std::string(what) + " does not end with a line end (cut short?)";
    return false;
  }
  lines.clear();
  for (std::size_t start = 0; start < bytes.size();) {
    // "ab\ncd\n" has its ends at 2 and 5, giving "ab" and "cd", and start reaches 6 and stops the
    // loop. A CR before the LF stays in the line and later fails the length checks.
    const std::size_t end = bytes.find('\n', start);
    lines.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  // A count of 0 means that the caller checks the number itself, as SplitTaggedLines does.
  if (count != 0 && lines.size() != count) {
    error = std::string(what) + " has " + std::to_string(lines.size()) + " lines, not " +
            std::to_string(count);
    return false;
  }
  return true;
}

// "TAG ecdsa-p256-sha256 ID": the id of the key the file holds.
bool ParseFirstLine(const std::string& line, const char* tag, const char* what,
                    std::string& key_id, std::string& error) {
  // The space belongs to the match, so a longer word that merely begins with the tag is refused.
  const std::string start = std::string(tag) + " ";
  if (line.compare(0, start.size(), start) != 0) {
    error = std::string(what) + " must start with '" + tag + "'";
    return false;
  }
  const std::string scheme = std::string(kSignatureScheme) + " ";
  // The match above proves that the line is at least start.size() long, so this position is within
  // it and compare cannot throw; the same holds for the substr below.
  if (line.compare(start.size(), scheme.size(), scheme) != 0) {
    error = std::string(what) + " is not for the scheme " + kSignatureScheme + " (line 1: '" +
            line + "')";
    return false;
  }
  key_id = line.substr(start.size() + scheme.size());
  std::string id_bytes;
  if (key_id.size() != 2 * kKeyIdBytes || !BytesOfHex(key_id, id_bytes)) {
    error = std::string(what) + ": the key id is not 16 lowercase hex digits";
    return false;
  }
  return true;
}

bool ParseHexLine(const std::string& line, std::size_t bytes, const char* what, int number,
                  std::string& out, std::string& error) {
  // Two digits stand for each byte, so the length is checked exactly: 32 bytes would need 64
  // digits. The number only serves the message.
  if (line.size() != 2 * bytes || !BytesOfHex(line, out)) {
    error = std::string(what) + ": line " + std::to_string(number) + " must be " +
            std::to_string(2 * bytes) + " lowercase hex digits";
    return false;
  }
  return true;
}

// Reads the two lines that public and secret key files have in common. It indexes lines[0] and
// lines[1] unchecked, so SplitTaggedLines has to succeed first.
bool ParsePoint(const std::vector<std::string>& lines, const char* tag, const char* what,
                PublicKey& key, std::string& error) {
  PublicKey read;
  if (!ParseFirstLine(lines[0], tag, what, read.id, error) ||
      !ParseHexLine(lines[1], kPublicKeyBytes, what, 2, read.point, error))
    return false;
  std::string id;
  // The id is worked out again from the point, so a damaged point or an id copied from another key
  // is noticed here.
  if (!KeyIdOf(read.point, id, error)) return false;
  if (id != read.id) {
    error = std::string(what) + ": its key id " + read.id + " does not belong to its key (" +
            id + ")";
    return false;
  }
  key = read;
  return true;
}

}  // namespace

bool KeyIdOf(const std::string& point, std::string& id, std::string& error) {
  std::string digest;
  // The id is the start of the point's SHA-256 digest, so it depends on the point alone and id is
  // left as it was if hashing fails.
  if (!Sha256Digest(point, digest, error)) return false;
  id = HexOf(digest.substr(0, kKeyIdBytes));
  return true;
}

std::string FormatPublicKey(const PublicKey& key) {
  return FirstLine(kPublicTag, key.id) + HexOf(key.point) + "\n";
}

// The public point comes before the scalar, so that ParsePoint can read this file's first two
// lines just as it reads a public key's.
std::string FormatSecretKey(const SecretKey& key) {
  return FirstLine(kSecretTag, key.public_key.id) + HexOf(key.public_key.point) + "\n" +
         HexOf(key.scalar) + "\n";
}

std::string FormatReleaseSignature(const ReleaseSignature& signature) {
  return FirstLine(kSignatureTag, signature.key_id) + HexOf(signature.bytes) + "\n";
}

// The lines of a file that starts with `tag`: the first line is checked
// before the count, so that a key of the other kind is named as such.
bool SplitTaggedLines(const std::string& bytes, std::size_t count, const char* tag,
                      const char* what, std::vector<std::string>& lines, std::string& error) {
  std::string ignored;
  // Splitting without a count still guarantees lines[0]. The id is dropped because the callers
  // parse the first line again to keep it.
  if (!SplitLines(bytes, 0, what, lines, error) ||
      !ParseFirstLine(lines[0], tag, what, ignored, error))
    return false;
  if (lines.size() != count) {
    error = std::string(what) + " has " + std::to_string(lines.size()) + " lines, not " +
            std::to_string(count);
    return false;
  }
  return true;
}

bool ParsePublicKey(const std::string& bytes, PublicKey& key, std::string& error) {
  const char kWhat[] = "the public key file";
  std::vector<std::string> lines;
  return SplitTaggedLines(bytes, 2, kPublicTag, kWhat, lines, error) &&
         ParsePoint(lines, kPublicTag, kWhat, key, error);
}

bool ParseSecretKey(const std::string& bytes, SecretKey& key, std::string& error) {
  const char kWhat[] = "the secret key file";
  std::vector<std::string> lines;
  SecretKey read;
  // The order matters: the split proves that there are three lines before lines[2] is read.
  if (!SplitTaggedLines(bytes, 3, kSecretTag, kWhat, lines, error) ||
      !ParsePoint(lines, kSecretTag, kWhat, read.public_key, error) ||
      !ParseHexLine(lines[2], kSecretKeyBytes, kWhat, 3, read.scalar, error))
    return false;
  key = read;
  return true;
}

bool ParseReleaseSignature(const std::string& bytes, ReleaseSignature& signature,
                           std::string& error) {
  const char kWhat[] = "the signature file";
  std::vector<std::string> lines;
  ReleaseSignature read;
  // The id is checked for its form only, as this file holds no point to compute it from; it tells
  // which key the signature names.
  if (!SplitTaggedLines(bytes, 2, kSignatureTag, kWhat, lines, error) ||
      !ParseFirstLine(lines[0], kSignatureTag, kWhat, read.key_id, error) ||
      !ParseHexLine(lines[1], kSignatureBytes, kWhat, 2, read.bytes, error))
    return false;
  signature = read;
  return true;
}

}  // namespace tool
}  // namespace korva
