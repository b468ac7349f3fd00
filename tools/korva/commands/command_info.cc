// SPDX-License-Identifier: MIT
// korva info: which list a data directory holds, how old it is, where it
// came from, and whether it checks.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "format/catalogue_grammar.h"
#include "examine/pair_check.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/signatures.h"
#include "tools/korva/commands/tool_commands.h"
#include "tools/korva/support/command_line.h"
#include "tools/korva/support/data_directory.h"
#include "tools/korva/support/json_output.h"
#include "tools/korva/support/pair_summary.h"
#include "tools/korva/support/release_manifest.h"

namespace korva {
namespace tool {
namespace {

const char kInfoHelp[] =
    "Usage: korva info [--json] [DIR]\n"
    "\n"
    "Shows which list the data directory DIR holds (without DIR, the one\n"
    "lookups use, found as korva find shows): its issue and label, when the\n"
    "pair was made (the list's 'made:' line, in UTC) and its age in whole\n"
    "days, where it came from (the release's address and signing key when\n"
    "korva update installed it, else \"packed here\"), and whether it checks\n"
    "as korva check verifies it. DIR is only read.\n"
    "\n"
    "  --json       one JSON object: {\"directory\", \"issue\", \"label\",\n"
    "               \"made\", \"age_days\" (null when not known), \"source\"\n"
    "               (\"release\" or \"packed\"), \"address\", \"key\" (null\n"
    "               unless from a release), \"checks\", \"errors\" (the first\n"
    "               few of korva check's)}\n"
    "  -h, --help   this text\n"
    "\n"
    "Exit status: 0 the pair checks, 1 no data directory found, 2 the pair\n"
    "does not check or cannot be read, or usage error.\n";

const char kSourceRecordName[] = "KORVA.SRC";
// Limits what is shown, both as text and as JSON. Whether the pair checks is decided from the full
// report.
const std::size_t kShownErrors = 5;

// The fields go in two groups: key_id and address are filled only when release is true, and note
// only when it is false. With release false and no note, there was no manifest at all.
struct Source {
  bool release = false;
  std::string address;  // "" when not known
  std::string key_id;
  std::string note;     // why a manifest there was not taken, for the text form
};

// Adds a slash only when the directory does not end in a separator of either kind, so "data" gives
// "data/KORVA.SRC". An empty directory is treated as if it ended in one, which leaves the bare
// name and not a path from the root.
std::string Joined(const std::string& directory, const std::string& name) {
  const char last = directory.empty() ? '/' : directory.back();
  return last == '/' || last == '\\' ? directory + name : directory + "/" + name;
}

// False covers both a file that cannot be read and a digest that cannot be made. The reason is
// dropped, since SourceOf gives one note for these and for a digest that differs.
bool DigestOfFile(const std::string& path, std::string& digest) {
  std::string bytes, reason;
  return Files().ReadWholeFile(path, kLargestReleasedOverlay, bytes, reason) ==
             FileResult::kDone &&
         Sha256Digest(bytes, digest, reason);
}

// The "from" line of the installed release's record, or "".
std::string RecordedAddress(const std::string& directory) {
  std::string bytes, reason;
  // A missing or unreadable record is no error; the empty string makes the caller say that the
  // address was not recorded.
  if (Files().ReadWholeFile(Joined(directory, kSourceRecordName), 4096, bytes, reason) !=
      FileResult::kDone)
    return "";
  // A last line without a line break is read too. In a file of 10 bytes its end is taken as 10,
  // start then becomes 11, and the loop stops.
  for (std::size_t start = 0; start < bytes.size();) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    const std::string line = bytes.substr(start, end - start);
    if (line.compare(0, 5, "from ") == 0) {
      std::string address = line.substr(5);
      // The address is printed to the user's terminal, so one with a control character is dropped
      // whole. That includes a carriage return before the line break. The cast matters: where char
      // is signed, bytes from 128 up would be negative and count as below 32.
      for (char c : address)
        if (static_cast<unsigned char>(c) < 32 || c == 127) return "";
      return address;
    }
    start = end + 1;
  }
  return "";
}

// A release when the manifest kept beside the pair names this pair: its
// issue, and the digests of the files installed.
Source SourceOf(const std::string& directory, const PairSummary& pair) {
  // Starts out as "packed here", and each early return below leaves it so. Only a manifest that
  // passes every test makes it a release.
  Source source;
  std::string bytes, reason;
  const FileResult read = Files().ReadWholeFile(Joined(directory, kManifestName),
                                                kLargestManifest, bytes, reason);
  // No manifest is the plain case of a pair packed here, so it gets no note. One that is there but
  // does not fit is explained.
  if (read == FileResult::kAbsent) return source;
  ReleaseManifest manifest;
  if (read != FileResult::kDone || !ParseReleaseManifest(bytes, manifest, reason)) {
    source.note = std::string(kManifestName) + " there does not read (" + reason + ")";
    return source;
  }
  // Compared before the digests, so the files are not read when the issue already rules the
  // manifest out.
  if (manifest.issue != pair.issue) {
    source.note = std::string(kManifestName) + " there is of issue " +
                  std::to_string(manifest.issue);
    return source;
  }
  // The first listed file that is unreadable or differs ends the comparison and is the one named
  // in the note.
  for (const ReleasedFile& file : manifest.files) {
    std::string digest;
    if (!DigestOfFile(Joined(directory, file.name), digest) || digest != file.sha256) {
      source.note = file.name + " is not the one " + kManifestName + " there lists";
      return source;
    }
  }
  source.release = true;
  source.key_id = manifest.key_id;
  source.address = RecordedAddress(directory);
  return source;
}

// For values where empty means not known, so JSON readers get null and not an empty string.
std::string JsonOrNull(const std::string& text) {
  return text.empty() ? std::string("null") : JsonString(text);
}

}  // namespace

// Gathers everything first, namely the summary, the check and the source, and prints afterwards. A
// pair that fails the check is still described in full before the error status is returned, but
// one whose summary cannot be read ends the command with no report.
int RunInfo(const std::vector<std::string>& args) {
  static const std::vector<OptionSpec> kSpecs = {{"json", 0, false}, {"help", 'h', false}};
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, kSpecs, parsed, error)) return UsageError("info", error);
  if (parsed.Has("help")) return PrintHelp(kInfoHelp);
  if (parsed.operands.size() > 1) return UsageError("info", "only one directory can be given");
  std::string directory;
  const bool named = !parsed.operands.empty();
  if (!ChooseDataDirectory(named, named ? parsed.operands[0] : std::string(), directory, error)) {
    std::fprintf(stderr, "korva info: %s\n", error.c_str());
    return kExitNotFound;
  }
  // A directory the user named is used and shown just as it was typed; the one ChooseDataDirectory
  // fills in matters only when none was given.
  if (named) directory = parsed.operands[0];

  PairSummary pair;
  if (!ReadPairSummary(directory, pair, error)) return DataError("info", error);
  inspect::CheckReport report;
  // The second argument is the first character of a backslash in its shown form, so the check's
  // messages use the same separator as the paths printed here.
  inspect::CheckDataDirectory(DirectoryWithSeparator(directory), ShownPath("\\")[0], report);
  const bool checks = report.errors.empty();
  const Source source = SourceOf(directory, pair);
  const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
  // A negative time means that the list gave none. The -1 used as the age is then not printed: the
  // text says "not known" and the JSON null.
  const bool known = pair.made_time >= 0;
  const std::int64_t age = known ? AgeInDays(pair.made_time, now) : -1;
  // Taking the smaller number keeps the range inside the vector: 12 errors give 5, and 2 give 2.
  std::vector<std::string> shown_errors(
      report.errors.begin(),
      report.errors.begin() +
          static_cast<std::ptrdiff_t>(std::min(report.errors.size(), kShownErrors)));

  // Numbers and null are passed as ready text without quotes, while strings go through JsonString,
  // which supplies the quotes.
  if (parsed.Has("json")) {
    std::printf("{\"directory\":%s,\"issue\":%d,\"label\":%s,\"made\":%s,\"age_days\":%s,"
                "\"source\":\"%s\",\"address\":%s,\"key\":%s,\"checks\":%s,\"errors\":%s}\n",
                JsonString(ShownPath(directory)).c_str(), static_cast<int>(pair.issue),
                JsonString(pair.label).c_str(), JsonOrNull(pair.made).c_str(),
                known ? std::to_string(age).c_str() : "null",
                source.release ? "release" : "packed", JsonOrNull(source.address).c_str(),
                JsonOrNull(source.key_id).c_str(), checks ? "true" : "false",
                JsonStringArray(shown_errors).c_str());
  } else {
    std::printf("korva info: %s\n", ShownPath(directory).c_str());
    std::printf("  issue:   %d\n  label:   %s\n", static_cast<int>(pair.issue), pair.label.c_str());
    if (known)
      std::printf("  made:    %s (%lld day%s ago)\n", pair.made.c_str(),
                  static_cast<long long>(age), age == 1 ? "" : "s");
    else
      std::printf("  made:    not known (the list had no 'made:' line)\n");
    if (source.release)
      std::printf("  source:  release %s, key %s\n",
                  source.address.empty() ? "(address not recorded)" : source.address.c_str(),
                  source.key_id.c_str());
    else
      std::printf("  source:  packed here%s%s%s\n", source.note.empty() ? "" : " (",
                  source.note.c_str(), source.note.empty() ? "" : ")");
    // The check's result is one line when it passes and one line for each shown error when it
    // fails.
    if (checks)
      std::printf("  checks:  ok (%lld index entries checked)\n",
                  static_cast<long long>(report.entries_checked));
    else
      for (const std::string& problem : shown_errors)
        std::printf("  checks:  FAILED: %s\n", problem.c_str());
  }
  // Comes after either form of output, so a JSON reader has the whole object and the message goes
  // to standard error. errors[0] exists here because checks is false only when the list is not
  // empty.
  if (!checks) {
    std::fprintf(stderr, "korva info: %s: does not check: %s\n", ShownPath(directory).c_str(),
                 report.errors[0].c_str());
    return kExitDataError;
  }
  return kExitOk;
}

}  // namespace tool
}  // namespace korva
