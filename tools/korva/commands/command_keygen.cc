// SPDX-License-Identifier: MIT
// korva keygen: a publisher's new signing key pair.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/secret_file.h"
#include "platform/signatures.h"
#include "tools/korva/commands/tool_commands.h"
#include "tools/korva/support/command_line.h"
#include "tools/korva/support/release_keys.h"

namespace korva {
namespace tool {
namespace {

// Makes a signing key pair and stores it as two files, the secret one first. RunKeygen checks the
// arguments and both target names before any key exists, then generates the key, formats it and
// writes it. The secret passes through two strings, the scalar and the formatted file text, and
// each is wiped with Forget as soon as the next step no longer needs it, on the failure paths too.
const char kKeygenHelp[] =
    "Usage: korva keygen -o NAME\n"
    "\n"
    "Makes a new key pair for signing releases (ECDSA on the curve P-256\n"
    "with SHA-256, from the system's own cryptography) and writes the\n"
    "public key to NAME.pub and the secret key to NAME.key. NAME.key is\n"
    "created new with access for its owner only (mode 0600), never over an\n"
    "existing file, and its contents are never printed; keep it off the web\n"
    "server. NAME.pub is what users' korva update trusts. Neither file is\n"
    "written when either exists. docs/releases.md describes both files.\n"
    "\n"
    "Prints the new key's id (16 hex digits), which every release it signs\n"
    "names.\n"
    "\n"
    "  -o, --output NAME   write NAME.pub and NAME.key\n"
    "  -h, --help          this text\n"
    "\n"
    "Exit status: 0 written, 2 usage error, a file exists, or the key could\n"
    "not be made or written (then neither file is left).\n";

// Writes over the bytes of a secret before they go.
void Forget(std::string& secret) {
  // Writes through a volatile pointer must be carried out; plain stores to a string about to be
  // cleared could be optimized away. An empty string is fine: the loop runs zero times.
  volatile char* bytes = &secret[0];
  for (std::size_t i = 0; i < secret.size(); ++i) bytes[i] = 0;
  // clear() only sets the length to 0, so it has to come after the loop, which takes its bound
  // from size().
  secret.clear();
}

// True when anything has the name, a link leading nowhere included.
bool NameTaken(const std::string& name) {
  return Files().KindOfName(name) != PathKind::kMissing;
}

}  // namespace

int RunKeygen(const std::vector<std::string>& args) {
  static const std::vector<OptionSpec> kSpecs = {{"output", 'o', true}, {"help", 'h', false}};
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, kSpecs, parsed, error)) return UsageError("keygen", error);
  // Tested before the operands and the name, so --help works without -o.
  if (parsed.Has("help")) return PrintHelp(kKeygenHelp);
  if (!parsed.operands.empty())
    return UsageError("keygen", "unexpected '" + parsed.operands[0] + "' (name the files with -o)");
  const std::string name = parsed.Value("output");
  if (name.empty()) return UsageError("keygen", "no name given: -o NAME writes NAME.pub and NAME.key");
  // The endings are always appended: -o rel gives rel.pub and rel.key, and -o rel.pub gives
  // rel.pub.pub and rel.pub.key.
  const std::string public_name = name + ".pub", secret_name = name + ".key";
  for (const std::string& file : {public_name, secret_name})
    if (NameTaken(file))
      return DataError("keygen", ShownPath(file) + ": exists; nothing written (a key file is "
                                                   "never replaced)");

  SecretKey key;
  std::string reason;
  // The id is computed from the public point, so it can only follow a successful generation;
  // reason comes from whichever step failed.
  if (!GenerateSigningKey(key.public_key.point, key.scalar, reason) ||
      !KeyIdOf(key.public_key.point, key.public_key.id, reason)) {
    Forget(key.scalar);
    return DataError("keygen", "cannot make a key: " + reason);
  }
  std::string secret_text = FormatSecretKey(key);
  Forget(key.scalar);
  // The result is kept in a variable so that the text is wiped before either outcome is handled.
  const bool secret_written = WriteNewSecretFile(secret_name, secret_text, reason);
  Forget(secret_text);
  if (!secret_written)
    return DataError("keygen", ShownPath(secret_name) + ": " + reason + "; nothing written");
  if (Files().WriteNewFile(public_name, FormatPublicKey(key.public_key), reason) !=
      FileResult::kDone) {
    // A separate string for the removal's error keeps reason on the public key's failure, which
    // the message reports.
    std::string ignored;
    Files().RemoveFile(secret_name, ignored);
    return DataError("keygen", ShownPath(public_name) + ": " + reason + "; nothing written");
  }
  std::printf("korva keygen: key %s\n  public key: %s\n  secret key: %s (keep it private)\n",
              key.public_key.id.c_str(), ShownPath(public_name).c_str(),
              ShownPath(secret_name).c_str());
  return kExitOk;
}

}  // namespace tool
}  // namespace korva
