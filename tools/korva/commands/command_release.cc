// SPDX-License-Identifier: MIT
// korva release: a packed pair, checked, with its signed manifest, in a new
// directory that appears whole or not at all.
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "format/catalogue_grammar.h"
#include "examine/pair_check.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/own_process.h"
#include "platform/secret_file.h"
#include "platform/signatures.h"
#include "tools/korva/commands/tool_commands.h"
#include "tools/korva/support/command_line.h"
#include "tools/korva/support/pair_summary.h"
#include "tools/korva/support/release_keys.h"
#include "tools/korva/support/release_manifest.h"
#include "tools/korva/support/user_paths.h"

namespace korva {
namespace tool {
namespace {

// Copies a packed pair into a hidden sibling directory, checks the copies, describes them in a
// manifest, signs that manifest and renames the directory to its final name. RunRelease reads the
// key and both files into memory first, and the same bytes are then written, hashed and listed, so
// later changes to the source directory cannot make the manifest disagree with the copies.
// PartialDirectory owns the hidden directory: an early return removes it through the destructor,
// and a successful Publish gives that ownership up. The order is fixed: copy, check, summarise,
// hash, sign, write, sync, rename.
const char kReleaseHelp[] =
    "Usage: korva release DIR -o OUT --key SECRET [--lowest-tool VERSION]\n"
    "\n"
    "Makes a release of the packed pair in DIR: the new directory OUT gets\n"
    "copies of KORMAN.REC and the overlay it names, the manifest KORVA.MAN\n"
    "(issue, label, the time made, the lowest tool version that can install\n"
    "it, each file's name, size and SHA-256, the key id) and KORVA.SIG, the\n"
    "signature of the manifest made with the secret key SECRET (from korva\n"
    "keygen). Put the four files at one web address for korva update.\n"
    "docs/releases.md describes them.\n"
    "\n"
    "The copies are checked as korva check does; a pair with errors is\n"
    "refused, and so is one whose list had no 'made:' line (a release says\n"
    "when it was made). OUT must not exist: the files are written into a\n"
    "hidden directory beside it, flushed, and that is renamed to OUT in one\n"
    "step, so OUT holds the whole release or is not there. A release killed\n"
    "part way leaves that hidden directory; the next release to OUT removes\n"
    "it. DIR and SECRET are only read; a SECRET that others may read is\n"
    "used with a warning.\n"
    "\n"
    "  -o, --output OUT         the new release directory\n"
    "  -k, --key SECRET         the secret key file (NAME.key)\n"
    "      --lowest-tool VERSION\n"
    "                           the lowest korva that may install it, as\n"
    "                           MAJOR.MINOR.PATCH (default 2.0.0)\n"
    "  -h, --help               this text\n"
    "\n"
    "Exit status: 0 written, 2 usage error, pair refused, key unusable or\n"
    "write failed (then OUT is not there).\n";

// Goes through the same ParseToolVersion test as a value from the command line, so it must keep
// the MAJOR.MINOR.PATCH form.
const char kDefaultLowestTool[] = "2.0.0";

// Adds a slash only where one is needed: "rel" and "a" give "rel/a", while "rel/" and "rel\" are
// used as they are. An empty directory gives the bare name, relative to the current directory,
// rather than "/a" at the root.
std::string Joined(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  const char last = directory.back();
  return last == '/' || last == '\\' ? directory + name : directory + "/" + name;
}

// The directory being filled, removed with all it holds unless kept.
class PartialDirectory {
 public:
  PartialDirectory() = default;
  // Runs on every return from RunRelease after the object is made. An empty path_ means there is
  // nothing to remove: Make has not succeeded, or Publish has handed the directory over. A removal
  // error is dropped, since a destructor has no way to return it.
  ~PartialDirectory() {
    if (!path_.empty()) {
      std::string ignored;
      Files().RemoveDirectoryTree(path_, ignored);
    }
  }
  // Two copies would own one directory, and the first to be destroyed would delete it under the
  // other.
  PartialDirectory(const PartialDirectory&) = delete;
  PartialDirectory& operator=(const PartialDirectory&) = delete;

  // A new directory beside `out`, named after it, this host and this
  // process; those a killed run left are removed first.
  bool Make(const std::string& out, std::string& error) {
    // The parent is taken from the absolute path, and the new directory is made in that same
    // parent. The final step can then be a plain rename rather than a copy between file systems.
    const std::string target = AbsoluteUserPath(out);
    parent_ = ParentDirectory(target);
    if (parent_.empty()) parent_ = ".";
    const std::string prefix = Files().TemporaryPrefixFor(target);
    // Done before a name is chosen, so leftovers are cleared even if this run fails later.
    RemoveAbandoned(parent_, prefix);
    std::random_device random;
    // 26 letters and 10 digits make 36 characters; the remainder by 36 gives 0 to 35 and so never
    // reaches the terminating zero.
    const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 20; ++attempt) {
      // The process number is part of the name so that a later run can tell whether the maker is
      // still alive. For process 4120 the name is the prefix, then "4120-", then eight random
      // characters.
      std::string name = prefix + std::to_string(OwnProcessId()) + "-";
      for (int i = 0; i < 8; ++i) name += kLetters[random() % 36];
      const std::string path = Joined(parent_, name);
      std::string reason;
      // path_ is set only once the directory has been made, so the destructor cannot delete one
      // that belongs to somebody else.
      if (Files().MakeDirectory(path, reason) == FileResult::kDone) {
        path_ = path;
        return true;
      }
      // A name taken already: another try.
      if (Files().KindOfName(path) == PathKind::kMissing) {
        // The name is still free, so the failure has another cause, such as missing permission,
        // and a different name would not help.
        error = ShownPath(parent_) + ": no directory can be made there (" + reason + ")";
        return false;
      }
    }
    error = ShownPath(parent_) + ": no new directory name found";
    return false;
  }

  // Renames the directory to `out` and keeps it.
  bool Publish(const std::string& out, std::string& error) {
    // Shared by the check before the rename and the one after a failed rename, so both cases read
    // the same to the user.
    const char kAppeared[] = ": appeared while the release was made; nothing written";
    // RunRelease made this check at its start, but reading, checking and signing have taken time
    // since then.
    if (Files().KindOfName(out) != PathKind::kMissing) {
      error = ShownPath(out) + kAppeared;
      return false;
    }
    std::string reason;
    if (Files().RenameToNewName(path_, out, reason) != FileResult::kDone) {
      // Another process may still create the name between the check and the rename. Looking again
      // tells that case from a real failure and picks the message accordingly.
      error = Files().KindOfName(out) != PathKind::kMissing
                  ? ShownPath(out) + kAppeared
                  : ShownPath(out) + ": cannot be made (" + reason + "); nothing written";
      return false;
    }
    // Gives up ownership, so the destructor leaves the release alone; path() is empty from here
    // on.
    path_.clear();
    // The rename is an entry in the parent directory, so it is the parent that must be flushed for
    // the new name to survive a power failure.
    Files().SyncDirectory(parent_);
    return true;
  }

  const std::string& path() const { return path_; }

 private:
  // The directories of runs that are gone, with all they hold.
  static void RemoveAbandoned(const std::string& parent, const std::string& prefix) {
    std::vector<std::string> names;
    // Cleaning up is a courtesy: if the parent cannot be listed, Make goes on and reports any real
    // trouble itself.
    if (!Files().ListDirectories(parent, names)) return;
    for (const std::string& name : names) {
      unsigned long process = 0;
      std::string ignored;
      // Both tests are needed. The prefix limits removal to directories made for this same target,
      // and the process test spares one that a release still running is filling.
      if (ProcessOfTemporary(name, prefix, process) && !Files().ProcessAlive(process))
        Files().RemoveDirectoryTree(Joined(parent, name), ignored);
    }
  }

  std::string parent_;  // where the directory is made, and `out` too
  // The directory the destructor will remove; empty when there is none.
  std::string path_;
};

// Access by others leads to a warning only, and the key is still used. A file that cannot be read,
// exceeds the size limit or does not parse ends the release.
bool ReadSecretKey(const std::string& name, SecretKey& key, std::string& error) {
  std::string bytes, reason;
  if (!SecretFileIsPrivate(name, reason))
    std::fprintf(stderr, "korva release: warning: %s: the secret key is %s; make it the "
                         "owner's alone (chmod 600) or make a new key\n",
                 ShownPath(name).c_str(), reason.c_str());
  if (Files().ReadWholeFile(name, static_cast<std::int64_t>(kLargestKeyFile), bytes, reason) !=
      FileResult::kDone) {
    // The file layer may leave the reason empty, so a general text keeps the message from ending
    // in a bare colon.
    error = ShownPath(name) + ": " + (reason.empty() ? "cannot be read" : reason);
    return false;
  }
  if (!ParseSecretKey(bytes, key, reason)) {
    error = ShownPath(name) + ": " + reason;
    return false;
  }
  return true;
}

// The catalogue and the overlay it names, read whole from `directory`.
bool ReadPairFiles(const std::string& directory, std::string& catalogue, std::string& overlay_name,
                   std::string& overlay, std::string& error) {
  std::string reason;
  const std::string catalogue_path = Joined(directory, kCatalogueName);
  // The overlay's name depends on the issue number inside the catalogue, so the catalogue has to
  // be read and parsed first. Each read has a size limit, which bounds the memory used.
  if (Files().ReadWholeFile(catalogue_path, kLargestCatalogue, catalogue, reason) !=
      FileResult::kDone) {
    error = ShownPath(catalogue_path) + ": " + (reason.empty() ? "cannot be read" : reason);
    return false;
  }
  CatalogueValues values;
  ParseCatalogueText(catalogue, values);
  overlay_name = OverlayFileName(values.IssueNumber);
  const std::string overlay_path = Joined(directory, overlay_name);
  if (Files().ReadWholeFile(overlay_path, kLargestReleasedOverlay, overlay, reason) !=
      FileResult::kDone) {
    error = ShownPath(overlay_path) + ": " + (reason.empty() ? "cannot be read" : reason);
    return false;
  }
  return true;
}

bool WriteInto(const std::string& directory, const std::string& name, const std::string& bytes,
               std::string& error) {
  std::string reason;
  const std::string path = Joined(directory, name);
  if (Files().WriteNewFile(path, bytes, reason) != FileResult::kDone) {
    error = ShownPath(path) + ": " + reason;
    return false;
  }
  return true;
}

// Refuses a pair whose copies do not check, naming the first errors.
bool CopiesCheck(const std::string& partial, const std::string& directory, std::string& error) {
  inspect::CheckReport report;
  // The check runs on the copies, so what is judged is what will be released. The second argument
  // is the first character of a backslash as ShownPath renders it.
  inspect::CheckDataDirectory(partial, ShownPath("\\")[0], report);
  if (report.errors.empty()) return true;
  // Names the user's own directory, because the partial one is gone by the time the message is
  // read.
  error = ShownPath(directory) + ": the pair does not check (korva check " +
          ShownPath(directory) + " says more):";
  // Five errors are enough to show what is wrong; with 12, the first 5 are listed and korva check
  // gives the rest.
  for (std::size_t i = 0; i < report.errors.size() && i < 5; ++i)
    error += "\n  error: " + report.errors[i];
  return false;
}

// Size and hash come from the bytes in memory, not from a second read of the file, so both
// describe the same content. The file entry is partly filled even when hashing fails.
bool Digest(const std::string& bytes, const std::string& name, ReleasedFile& file,
            std::string& error) {
  file.name = name;
  file.size = static_cast<std::int64_t>(bytes.size());
  std::string reason;
  if (!Sha256Digest(bytes, file.sha256, reason)) {
    error = name + ": " + reason;
    return false;
  }
  return true;
}

}  // namespace

int RunRelease(const std::vector<std::string>& args) {
  static const std::vector<OptionSpec> kSpecs = {{"output", 'o', true},
                                                 {"key", 'k', true},
                                                 {"lowest-tool", 0, true},
                                                 {"help", 'h', false}};
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, kSpecs, parsed, error)) return UsageError("release", error);
  if (parsed.Has("help")) return PrintHelp(kReleaseHelp);
  if (parsed.operands.size() != 1)
    return UsageError("release", parsed.operands.empty() ? "no data directory given"
                                                         : "only one data directory can be given");
  const std::string& directory = parsed.operands[0];
  // Trailing separators are stripped below: "rel//" becomes "rel". A lone "/" is kept by the
  // length test, and "C:\" keeps its separator because "C:" means the current directory of that
  // drive.
  std::string out = parsed.Value("output");
  // "rel/" names the directory rel.
  while (out.size() > 1 && (out.back() == '/' || out.back() == '\\') &&
         out[out.size() - 2] != ':')
    out.pop_back();
  if (out.empty()) return UsageError("release", "no release directory given (-o OUT)");
  if (!parsed.Has("key")) return UsageError("release", "no secret key given (--key SECRET)");
  const std::string lowest_tool =
      parsed.Has("lowest-tool") ? parsed.Value("lowest-tool") : kDefaultLowestTool;
  int parts[3];
  // The three numbers are not used further; parsing only proves the form, and the manifest gets
  // the text as given.
  if (!ParseToolVersion(lowest_tool, parts))
    return UsageError("release", "--lowest-tool '" + lowest_tool + "' is not MAJOR.MINOR.PATCH");
  // An early answer before the key and the files are read. Publish repeats the test just before
  // the rename.
  if (Files().KindOfName(out) != PathKind::kMissing)
    return DataError("release", ShownPath(out) + ": exists; a release is written into a new "
                                                 "directory");

  SecretKey key;
  if (!ReadSecretKey(parsed.Value("key"), key, error)) return DataError("release", error);

  std::string catalogue, overlay_name, overlay;
  if (!ReadPairFiles(directory, catalogue, overlay_name, overlay, error))
    return DataError("release", error);
  // From here on, an error return deletes the partial directory and all it holds.
  PartialDirectory partial;
  // The chain stops at the first step that fails, and error then holds that step's reason. Make
  // must come first, since partial.path() is empty until it succeeds.
  if (!partial.Make(out, error) || !WriteInto(partial.path(), kCatalogueName, catalogue, error) ||
      !WriteInto(partial.path(), overlay_name, overlay, error) ||
      !CopiesCheck(partial.path(), directory, error))
    return DataError("release", error);
  PairSummary pair;
  // Read from the checked copies, so issue, label and time belong to the very files being
  // released.
  if (!ReadPairSummary(partial.path(), pair, error)) return DataError("release", error);
  if (pair.made.empty())
    return DataError("release", ShownPath(directory) +
                                    ": the pair does not say when it was made; pack its list "
                                    "with a line 'made: YYYY-MM-DDTHH:MM:SSZ' (korva unpack " +
                                    ShownPath(directory) + " gives the list back)");

  ReleaseManifest manifest;
  manifest.issue = pair.issue;
  manifest.label = pair.label;
  manifest.made = pair.made;
  manifest.lowest_tool = lowest_tool;
  manifest.key_id = key.public_key.id;
  // Sized before hashing because Digest writes into the two elements by reference. The catalogue
  // comes first and the overlay second, also in the printed summary.
  manifest.files.resize(2);
  std::string manifest_bytes, reason;
  if (!Digest(catalogue, kCatalogueName, manifest.files[0], error) ||
      !Digest(overlay, overlay_name, manifest.files[1], error))
    return DataError("release", error);
  if (!FormatReleaseManifest(manifest, manifest_bytes, error))
    return DataError("release", ShownPath(directory) + ": " + error);
  ReleaseSignature signature;
  signature.key_id = key.public_key.id;
  // Signs the exact bytes that are written below; formatting the manifest again in between could
  // break the signature. As the manifest holds the hash of each file, this one signature covers
  // the catalogue and the overlay too.
  if (!SignMessage(key.public_key.point, key.scalar, manifest_bytes, signature.bytes, reason))
    return DataError("release", ShownPath(parsed.Value("key")) + ": cannot sign: " + reason);
  if (!WriteInto(partial.path(), kManifestName, manifest_bytes, error) ||
      !WriteInto(partial.path(), kSignatureName, FormatReleaseSignature(signature), error))
    return DataError("release", error);
  // Flushes the directory's entries before it gets its final name, so that a crash cannot leave
  // OUT there with files missing.
  Files().SyncDirectory(partial.path());
  if (!partial.Publish(out, error)) return DataError("release", error);

  std::printf("korva release: %s\n  issue %d, label \"%s\", made %s\n", ShownPath(out).c_str(),
              static_cast<int>(manifest.issue), manifest.label.c_str(), manifest.made.c_str());
  for (const ReleasedFile& file : manifest.files)
    std::printf("  %s  %lld bytes  sha256 %s\n", file.name.c_str(),
                static_cast<long long>(file.size), HexOf(file.sha256).c_str());
  std::printf("  %s, %s: signed with key %s\n", kManifestName, kSignatureName,
              manifest.key_id.c_str());
  return kExitOk;
}

}  // namespace tool
}  // namespace korva
