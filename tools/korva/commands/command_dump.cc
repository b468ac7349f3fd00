// SPDX-License-Identifier: MIT
// korva dump: every index entry of a data directory, decoded by the
// library's own readers.
#include <cstdio>
#include <string>
#include <vector>

#include "format/catalogue_grammar.h"
#include "format/header_fields.h"
#include "format/overlay_layout.h"
#include "platform/platform.h"
#include "examine/bounded_catalogue.h"
#include "examine/entry_showing.h"
#include "examine/overlay_access.h"
#include "tools/korva/commands/tool_commands.h"
#include "tools/korva/support/command_line.h"
#include "tools/korva/support/json_output.h"

namespace korva {
namespace tool {
namespace {

const char kDumpHelp[] =
    "Usage: korva dump [--json] DIR\n"
    "\n"
    "Prints the catalogue KORMAN.REC of the data directory DIR, the header\n"
    "fields of its overlay, and every index entry decoded with the library's\n"
    "own readers, one per line, tab-separated:\n"
    "\n"
    "  NUMBER  KEY  MARKER  PAYLOAD  TEXT\n"
    "\n"
    "PAYLOAD is the inline text for '=', the block number for '<', '>', '?'\n"
    "and '@', empty for an entry without a marker; TEXT is the route text the\n"
    "entry yields, untrimmed. Bytes outside printable ASCII are shown as \\xNN,\n"
    "a backslash as \\\\. Lines about the files begin with '#'. DIR is only\n"
    "read: a missing overlay is reported, not created.\n"
    "\n"
    "  --json       one JSON object per line instead: the catalogue\n"
    "               ({\"kind\":\"catalogue\", ...}), the overlay, each header\n"
    "               field, then each entry ({\"kind\":\"entry\", \"entry\",\n"
    "               \"key\", \"marker\", \"payload\", \"text\"}); bytes above 127\n"
    "               as \\u0080..\\u00ff\n"
    "  -h, --help   this text\n"
    "\n"
    "Exit status: 0 dumped, 2 usage error or unusable files.\n";

// Makes text fit for one tab-separated line: a tab inside a field comes out as \x09 and cannot
// split a column. Backslashes are doubled so that a literal \x09 in the data stays distinct from
// an escaped byte.
std::string Escaped(const std::string& text) {
  std::string shown;
  // The unsigned type matters: as a negative char, byte 0xE9 would be widened with its sign and
  // print as \xFFFFFFE9 instead of \xE9.
  for (unsigned char c : text) {
    if (c == '\\') {
      shown += "\\\\";
    } else if (c >= 32 && c < 127) {
      shown += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      shown += hex;
    }
  }
  return shown;
}

// Runs one dump of one directory. Each step leaves its result in the members for the next: the
// catalogue values lead to the overlay file, and the opened overlay feeds the entry loop.
class Dumper {
 public:
  Dumper(const std::string& directory, bool json)
      : shown_dir_(directory), dir_(directory), json_(json) {
    // The library's file layer takes backslashes; messages keep what the
    // user wrote.
    if (!dir_.empty() && dir_.back() != '\\' && dir_.back() != '/') {
      // For "data" the files are opened under "data\" while messages say "data/". An empty
      // directory or one that already ends in a separator is left as it is.
      dir_ += '\\';
      shown_dir_ += '/';
    }
  }

  // The order is fixed, since each step uses what the one before stored. The first two failures
  // end the run with no file open; a bad header does not, so the entries are still printed and the
  // failure shows only in the exit status.
  int Run() {
    if (!ReadCatalogueFile()) return kExitDataError;
    if (!OpenOverlay()) return kExitDataError;
    bool ok = ReadHeader();
    DumpEntries(ok);
    Os().Close(source_.File);
    return ok ? kExitOk : kExitDataError;
  }

 private:
  // Always returns false, so a caller can report and give up in one statement. Messages go to
  // stderr and leave standard output to the dump itself.
  bool Fail(const std::string& message) {
    std::fprintf(stderr, "korva dump: %s\n", message.c_str());
    return false;
  }

  // Fills values_, which every later step relies on; on failure nothing has been printed to
  // standard output yet.
  bool ReadCatalogueFile() {
    const std::string name = shown_dir_ + kCatalogueName;
    inspect::CatalogueFile catalogue;
    inspect::ReadCatalogueBounded(dir_ + kCatalogueName, catalogue);
    if (catalogue.status != inspect::CatalogueRead::kRead)
      return Fail(name + ": " + inspect::CatalogueProblem(catalogue));
    values_ = catalogue.values;
    if (json_)
      std::printf("{\"kind\":\"catalogue\",\"file\":%s,\"issue\":%s,\"label\":%s,"
                  "\"header_last\":%d,\"header_base\":%d,\"entry_count\":%d,"
                  "\"text_base\":%d,\"short_base\":%d}\n",
                  JsonString(kCatalogueName).c_str(),
                  JsonString(IssueTextOf(values_.IssueNumber)).c_str(),
                  JsonString(values_.IssueLabel).c_str(), values_.HeaderLast,
                  values_.HeaderBase, values_.EntryCount, values_.TextBase, values_.ShortBase);
    else
      std::printf("# %s: issue %s, label \"%s\", header blocks 0 to %d from block %d, "
                  "%d index entries, text base %d, short base %d\n",
                  kCatalogueName, IssueTextOf(values_.IssueNumber).c_str(),
                  Escaped(values_.IssueLabel).c_str(), values_.HeaderLast, values_.HeaderBase,
                  values_.EntryCount, values_.TextBase, values_.ShortBase);
    return true;
  }

  // The overlay's name is derived from the catalogue's issue number, so values_ must be filled
  // first. On success source_ holds an open file that Run closes.
  bool OpenOverlay() {
    const std::string file_name = OverlayFileName(values_.IssueNumber);
    overlay_name_ = shown_dir_ + file_name;
    source_ = inspect::OpenOverlayForReaders(dir_, values_);
    size_ = source_.Size;
    if (source_.File == kNoFile) return Fail(overlay_name_ + ": missing, or held open by another program");
    if (json_)
      std::printf("{\"kind\":\"overlay\",\"file\":%s,\"size\":%lld}\n",
                  JsonString(file_name).c_str(), static_cast<long long>(size_));
    else
      std::printf("# %s: %lld bytes\n", file_name.c_str(), static_cast<long long>(size_));
    return true;
  }

  // The entries are dumped whatever the header says.
  bool ReadHeader() {
    // This call also prepares overlay_ and buffers_, which DumpEntries goes on to use, so it has
    // to come before the entries even though its verdict does not stop them.
    const inspect::Showing showing =
        inspect::OpenOverlayToShow(values_, source_, overlay_, buffers_);
    if (showing == inspect::Showing::kNoHeader)
      return Fail(shown_dir_ + kCatalogueName + ": header last block " +
                  std::to_string(values_.HeaderLast) + " is not one a header can have");
    // Fields are numbered from 1 and empty ones are skipped in both modes, so gaps in the printed
    // numbers mean empty fields.
    for (int j = 1; j <= kHeaderFields; ++j)
      if (!overlay_.Header[j].empty() && json_)
        std::printf("{\"kind\":\"header\",\"field\":%d,\"text\":%s}\n", j,
                    JsonString(overlay_.Header[j]).c_str());
      else if (!overlay_.Header[j].empty())
        std::printf("# header field %d: %s\n", j, Escaped(overlay_.Header[j]).c_str());
    // Tested after the fields are printed, so the reader sees the whole header along with the
    // complaint about its issue.
    if (showing == inspect::Showing::kOtherIssue)
      return Fail(overlay_name_ + ": header field 2 is \"" +
                  Escaped(overlay_.Header[kHeaderIssueField]) + "\", not the catalogue's issue " +
                  IssueTextOf(values_.IssueNumber) + " (lookups answer 302)");
    return true;
  }

  // ok is only ever lowered here, never set to true, so a failure from ReadHeader survives into
  // the exit status.
  void DumpEntries(bool& ok) {
    // Entries past the end of the file would all read as zero bytes.
    const std::int64_t before_first = kFirstIndexEntry - 1;
    // Added in 64 bits, so a very large entry count from the catalogue cannot overflow.
    std::int64_t last = before_first + static_cast<std::int64_t>(values_.EntryCount);
    // Entries count from 0 at the start of the file, and a partial one at the end is dropped: room
    // for 100 and a half gives 99 as the last number. A file shorter than one entry gives -1, and
    // the loop below then does not run.
    std::int64_t in_file = size_ / kEntrySize - 1;
    if (last > in_file) {
      ok = Fail(shown_dir_ + kCatalogueName + ": " + std::to_string(values_.EntryCount) +
                " index entries, but " + overlay_name_ + " holds entries only up to " +
                std::to_string(in_file < before_first ? before_first : in_file));
      // The dump goes on with the entries that are really there, although the result is already a
      // failure.
      last = in_file;
    }
    // Tested after the cut to the file's size, so a false count in the catalogue alone does not
    // trigger it. It returns before the column heading and prints no entries.
    if (last - 18 > inspect::kMostIndexEntries) {
      ok = Fail(overlay_name_ + ": holds " + std::to_string(last - 18) +
                " index entries; korva reads lists of up to " +
                std::to_string(inspect::kMostIndexEntries));
      return;
    }
    if (!json_) std::printf("# entry\tkey\tmarker\tpayload\ttext\n");
    // One description is reused for all entries, so DescribeEntry has to set every field each
    // time, or text from the previous entry would show up in the next.
    inspect::EntryDescription entry;
    for (std::int64_t n = kFirstIndexEntry; n <= last; ++n) {
      inspect::DescribeEntry(overlay_, buffers_, static_cast<std::int32_t>(n), entry);
      const std::string& key = entry.key;
      const std::string& marker = entry.marker;
      const std::string& payload = entry.payload;
      const std::string& text = entry.text;
      if (json_)
        std::printf("{\"kind\":\"entry\",\"entry\":%lld,\"key\":%s,\"marker\":%s,"
                    "\"payload\":%s,\"text\":%s}\n",
                    static_cast<long long>(n), JsonString(key).c_str(),
                    JsonString(marker).c_str(), JsonString(payload).c_str(),
                    JsonString(text).c_str());
      else
        std::printf("%lld\t%s\t%s\t%s\t%s\n", static_cast<long long>(n), Escaped(key).c_str(),
                    marker.c_str(), Escaped(payload).c_str(), Escaped(text).c_str());
    }
  }

  // shown_dir_ is for messages and dir_ for opening files; overlay_name_ is built from shown_dir_
  // and so must not be used to open anything.
  std::string shown_dir_, dir_, overlay_name_;
  bool json_ = false;
  CatalogueValues values_;
  // Owns the open overlay file. There is no destructor to close it, so a new early return in Run
  // after OpenOverlay must close it first.
  OverlaySource source_;
  OpenedOverlay overlay_;
  ReadBuffers buffers_;
  // Size of the overlay in bytes, the bound that keeps the entry loop inside the file.
  std::int64_t size_ = 0;
};

}  // namespace

// Usage problems are settled here, before a Dumper exists, so its exit status speaks only of the
// files.
int RunDump(const std::vector<std::string>& args) {
  static const std::vector<OptionSpec> kSpecs = {{"json", 0, false},
                                                 {"help", 'h', false}};
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, kSpecs, parsed, error)) return UsageError("dump", error);
  if (parsed.Has("help")) return PrintHelp(kDumpHelp);
  if (parsed.operands.size() != 1)
    return UsageError("dump", parsed.operands.empty() ? "no directory given"
                                                      : "only one directory can be given");
  Dumper dumper(parsed.operands[0], parsed.Has("json"));
  return dumper.Run();
}

}  // namespace tool
}  // namespace korva
