// SPDX-License-Identifier: MIT
#include "pack/overlay_bytes.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "data/catalogue.h"
#include "format/text_rules.h"
#include "format/field_packing.h"
#include "format/header_fields.h"
#include "format/made_time.h"
#include "format/overlay_layout.h"
#include "pack/entry_encoding.h"

namespace korva {
namespace pack {

// Turns a planned index and its block pools into the overlay's bytes and the catalogue's text. The
// sizes of the index and the pools first fix where each region begins; the overlay is then
// allocated and filled region by region, and the catalogue is printed last from the values
// gathered on the way. The regions lie in the order header, index, text blocks, short blocks.
const char kOverlayFormatName[] = "KORVA OVERLAY";

namespace {

// Header blocks must end before entry 19 at offset 247.
const std::int64_t kMaxHeaderBlocks = 4;
const std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// Rounds up, for `a` not negative and `b` positive: CeilDiv(261, 56) is 316 / 56 = 5.
std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return (a + b - 1) / b; }

class BytesWriter {
 public:
  BytesWriter(const ListSettings& settings, const std::string& bytes, const EntryPlan& plan,
              const IndexLayout& layout, const BlockPools& pools, BuildReport& report,
              PackedFiles& files)
      : settings_(settings), bytes_(bytes), plan_(plan), layout_(layout), pools_(pools),
        report_(report), files_(files) {}

  // The order matters: PlaceRegions sets the bases and file_size_ that WriteOverlay needs, and
  // WriteOverlay sets HeaderLast, which WriteCatalogue prints.
  bool Run() {
    if (!PlaceRegions()) return false;
    WriteOverlay();
    WriteCatalogue();
    return true;
  }

 private:
  bool PlaceRegions() {
    const std::int64_t entries = layout_.entries;
    // One past the last index byte: with a single entry, 13 * 20 = 260. The text base is then
    // CeilDiv(261, 56) + 1 = 6 and block 0 starts at 56 * 5 - 1 = 279. The 1 added to index_end
    // makes up for the - 1 in that formula; without it a block could start one byte inside the
    // index.
    const std::int64_t index_end = kEntrySize * (kFirstEntry + entries);
    // Text block 0 starts at 56 * (TextBase - 1) - 1, at or after the index.
    const std::int64_t text_base = CeilDiv(index_end + 1, kBlockSize) + 1;
    const std::int64_t texts = static_cast<std::int64_t>(pools_.text_blocks.size());
    const std::int64_t text_end = kBlockSize * (texts + text_base - 1) - 1;
    // The same rounding in steps of kShortSize, from the end of the text blocks; with no text
    // blocks, text_end is where block 0 would have begun.
    const std::int64_t short_base = CeilDiv(text_end + 1, kShortSize) + 1;
    const std::int64_t shorts = static_cast<std::int64_t>(pools_.short_blocks.size());
    file_size_ = std::max(text_end, kShortSize * (shorts + short_base - 1) - 1);
    // Fillers count here, so this can refuse a list whose routes alone passed the check in
    // RunStages. It comes before the casts below, which would cut larger numbers.
    if (entries + kFirstEntry - 1 > kInt32Max || short_base > kInt32Max) {
      report_.Error(0, "the list is too large: its index entries or block bases pass the "
                       "32-bit numbers of the catalogue");
      return false;
    }
    files_.values.IssueNumber = settings_.issue;
    files_.values.IssueLabel = settings_.label;
    files_.values.EntryCount = static_cast<std::int32_t>(entries);
    files_.values.TextBase = static_cast<std::int32_t>(text_base);
    files_.values.ShortBase = static_cast<std::int32_t>(short_base);
    files_.values.HeaderBase = 0;
    return true;
  }

  // Fields 1 to 18, each ended by a NUL, in as few 64-character blocks as
  // they need. Only field 1 holds letters, so character 63 of every
  // block, which has no bit 6, is below 64.
  std::string HeaderText() const {
    std::string fields[kHeaderFields + 1];
    fields[kHeaderFormatField] = kOverlayFormatName;
    fields[kHeaderIssueField] = IssueTextOf(settings_.issue);
    fields[kHeaderEntryCountField] = std::to_string(layout_.entries);
    fields[kHeaderRouteCountField] = std::to_string(plan_.routes.size());
    fields[kHeaderTextBlockCountField] = std::to_string(pools_.text_blocks.size());
    fields[kHeaderShortBlockCountField] = std::to_string(pools_.short_blocks.size());
    fields[kHeaderCharBaseField] = std::to_string(settings_.char_base);
    // A time that does not parse leaves the field empty, but its NUL is still written, so the
    // later fields keep their places.
    std::int64_t made = 0;
    if (ParseMadeTime(settings_.made, made)) fields[kHeaderMadeField] = MadeHeaderText(made);
    std::string text;
    for (int j = 1; j <= kHeaderFields; ++j) {
      text += fields[j];
      text += '\0';
    }
    const std::int64_t block_characters = static_cast<std::int64_t>(kBlockCharacters);
    // Padded with NULs to whole blocks: 70 characters become 128, while 64 stay 64.
    text.resize(static_cast<std::size_t>(
                    CeilDiv(static_cast<std::int64_t>(text.size()), block_characters) *
                    block_characters),
                '\0');
    return text;
  }

  // Copies into space already there: the overlay does not grow, so offset + count must lie within
  // file_size_.
  void Put(std::int64_t offset, const std::uint8_t* bytes, std::size_t count) {
    std::memcpy(&files_.overlay[static_cast<std::size_t>(offset)], bytes, count);
  }

  // The 13 bytes of the entry in `slot`.
  void EncodeSlot(IndexSlot slot, std::uint8_t (&bytes)[kEntrySize]) const {
    // Negative slots are fillers: -1 stands for filler_keys[0], -2 for filler_keys[1]. The shift
    // by one leaves 0 free to be a route's index.
    if (slot < 0) {
      EncodeEntry(FillerEntry(layout_.filler_keys[static_cast<std::size_t>(-(slot + 1))]),
                  settings_.char_base, bytes);
      return;
    }
    const PlannedRoute& planned = plan_.routes[static_cast<std::size_t>(slot)];
    EncodeRouteEntry(planned.Callsign(bytes_), planned.continuation != 0, planned.Kind(),
                     planned.Text(bytes_), static_cast<std::int32_t>(planned.block),
                     settings_.char_base, bytes);
  }

  void WriteOverlay() {
    // Must come before the first Put. The zeros also remain wherever no Put reaches, such as a gap
    // between the index and text block 0.
    files_.overlay.assign(static_cast<std::size_t>(file_size_), '\0');
    std::string header = HeaderText();
    const std::int64_t header_blocks =
        static_cast<std::int64_t>(header.size() / kBlockCharacters);
    // Counted from 0, so a header of two blocks gives 1.
    files_.values.HeaderLast = static_cast<std::int32_t>(header_blocks - 1);
    for (std::int64_t i = 0; i < header_blocks && i < kMaxHeaderBlocks; ++i) {
      std::uint8_t block[kBlockSize];
      PackText(header.substr(static_cast<std::size_t>(i) * kBlockCharacters, kBlockCharacters),
               block);
      Put(kBlockSize * i, block, sizeof block);
    }
    // The walk keeps its own place, so Next is called once for each entry, in step with k.
    IndexWalk walk(layout_);
    for (std::int64_t k = 0; k < layout_.entries; ++k) {
      std::uint8_t bytes[kEntrySize];
      EncodeSlot(walk.Next(), bytes);
      Put(kEntrySize * (kFirstEntry + k), bytes, sizeof bytes);
    }
    std::string payload;
    // text_blocks[n] is an index into the planned routes, naming the one whose text block n holds.
    // With a TextBase of 6, block 0 goes to offset 279 and block 1 to 335.
    for (std::size_t n = 0; n < pools_.text_blocks.size(); ++n) {
      std::uint8_t block[kBlockSize];
      EntryPayload(EntryKind::kTextBlock, 0, plan_.routes[pools_.text_blocks[n]].Text(bytes_),
                   payload);
      PackText(payload, block);
      Put(kBlockSize * (static_cast<std::int64_t>(n) + files_.values.TextBase - 1) - 1, block,
          sizeof block);
    }
    // Placed like the text blocks but from ShortBase; PackShortText also takes the character base,
    // so these bytes depend on that setting.
    for (std::size_t n = 0; n < pools_.short_blocks.size(); ++n) {
      std::uint8_t block[kShortSize];
      EntryPayload(EntryKind::kShortBlock, 0,
                   plan_.routes[pools_.short_blocks[n]].Text(bytes_), payload);
      PackShortText(payload, settings_.char_base, block);
      Put(kShortSize * (static_cast<std::int64_t>(n) + files_.values.ShortBase - 1) - 1, block,
          sizeof block);
    }
    files_.overlay_name = OverlayFileName(settings_.issue);
    files_.callsigns = static_cast<std::int64_t>(plan_.callsigns.size());
    files_.routes = static_cast<std::int64_t>(plan_.routes.size());
    files_.fillers = layout_.fillers();
    files_.text_blocks = static_cast<std::int64_t>(pools_.text_blocks.size());
    files_.short_blocks = static_cast<std::int64_t>(pools_.short_blocks.size());
  }

  // The seven values on one line, the label quoted so that it may hold
  // commas, then a line that nothing reads, which also keeps the file
  // above the 40 bytes a usable catalogue needs.
  void WriteCatalogue() {
    // The label goes in unescaped: a double quote would end its field early and a line end would
    // split the line, and LabelProblem refuses both.
    const CatalogueValues& v = files_.values;
    files_.catalogue = std::to_string(v.IssueNumber) + ",\"" + v.IssueLabel + "\"," +
                       std::to_string(v.HeaderLast) + "," + std::to_string(v.EntryCount) +
                       "," + std::to_string(v.TextBase) + "," + std::to_string(v.ShortBase) +
                       "," + std::to_string(v.HeaderBase) + "\r\n" +
                       "Korva catalogue: issue, label, last header block, index entries, "
                       "text block base, short block base, header base.\r\n";
  }

  // The writer owns none of these, so they must outlive it; bytes_ backs the callsigns and texts
  // read through plan_.
  const ListSettings& settings_;
  const std::string& bytes_;
  const EntryPlan& plan_;
  const IndexLayout& layout_;
  const BlockPools& pools_;
  BuildReport& report_;
  PackedFiles& files_;
  // One past the last byte of the last region, set by PlaceRegions.
  std::int64_t file_size_ = 0;
};

}  // namespace

// False only when the regions pass the 32-bit limits, with the reason in `report`; `files` is then
// left as it came.
bool WriteDataFileBytes(const ListSettings& settings, const std::string& bytes,
                        const EntryPlan& plan, const IndexLayout& layout,
                        const BlockPools& pools, BuildReport& report, PackedFiles& files) {
  return BytesWriter(settings, bytes, plan, layout, pools, report, files).Run();
}

}  // namespace pack
}  // namespace korva
