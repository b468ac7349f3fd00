// SPDX-License-Identifier: MIT
// The overlay decoders on any bytes and any catalogue values: the three
// packings, the header reader, the index entry reader and the record
// parser, over an overlay held in the in-memory file system.
//
// Checked beyond the sanitizers: the decoded shapes the rest of the lookup
// relies on (64 seven-bit characters per block, 12 per short block, 16 per
// entry with the key in front of the first marker, the text length each
// marker gives), and reads and header memory bounded by the file's size
// whatever HeaderLast and HeaderBase say; the header read again on the same
// reader changes nothing and makes the same reads, and with one byte of the
// file changed it leaves what a fresh reader (with the same fields and
// buffer beforehand) leaves.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "data/overlay_reader.h"
#include "data/overlay_reader.h"
#include "data/record_parser.h"
#include "format/field_packing.h"
#include "fuzz/fuzz_input.h"
#include "platform/platform.h"
#include "tests/support/memory_platform.h"

namespace {

using korva::fuzzing::Fail;

const char kOverlayName[] = "C:\\KORVA\\KV1.OVL";

template <std::size_t N>
void Fill(const std::string& bytes, std::size_t from, std::uint8_t (&out)[N]) {
  for (std::size_t i = 0; i < N; ++i)
    out[i] = from + i < bytes.size()
                 ? static_cast<std::uint8_t>(bytes[from + i]) : 0;
}

void CheckPackings(const korva::fuzzing::OverlayInput& input) {
  std::uint8_t block[56];
  Fill(input.overlay, 0, block);
  std::string text;
  korva::UnpackText(block, text);
  if (text.size() != 64) Fail("UnpackText length", static_cast<long long>(text.size()));
  for (char c : text)
    if (static_cast<unsigned char>(c) > 127) Fail("UnpackText above 127", c);

  std::uint8_t short_block[9];
  Fill(input.overlay, 56, short_block);
  korva::UnpackShortText(short_block, input.CharBase, text);
  if (text.size() != 12) Fail("UnpackShortText length", static_cast<long long>(text.size()));

  std::int32_t number = 0;
  for (std::size_t n = 0; n <= 4; ++n)
    korva::UnpackNumber(input.overlay.substr(0, n), input.CharBase, number);
}

std::size_t HeaderBytes(const korva::OpenedOverlay& overlay) {
  std::size_t total = 0;
  for (const std::string& field : overlay.Header) total += field.size();
  return total;
}

void CheckEntry(korva::OpenedOverlay& overlay, korva::ReadBuffers& buffers, const korva::fuzzing::OverlayInput& input,
                korva::testing::MemoryFileSystem& fs, std::int32_t entry_no) {
  std::string key, full, text;
  std::int32_t marker_pos = -1;
  korva::ReadIndexEntry(overlay, buffers, entry_no, key, full, marker_pos, buffers.LastMarker);
  const std::string& marker = buffers.LastMarker;
  if (full.size() != 16) Fail("Full length", static_cast<long long>(full.size()));
  if (marker_pos < 0 || marker_pos > 16) Fail("MarkerPos", marker_pos);
  if (marker_pos == 0) {
    if (!marker.empty() || key != full) Fail("entry without a marker", 0);
  } else {
    if (marker.size() != 1 || marker[0] != full[marker_pos - 1] ||
        key != full.substr(0, marker_pos - 1))
      Fail("key and marker", marker_pos);
  }

  std::size_t reads_before = fs.reads.size();
  korva::ReadEntryText(overlay, buffers, full, marker, marker_pos, text);
  if (fs.reads.size() - reads_before > 1) Fail("more than one read per entry", 0);
  std::size_t expected = marker == "=" ? 16 - marker_pos
                         : marker == ">" ? 63
                         : marker.empty() ? 16
                                          : 12;
  if (text.size() != expected) Fail("entry text length", static_cast<long long>(text.size()));
  if (marker.empty() && text != "Rec type unknown") Fail("unknown entry text", 0);
  (void)input;
}

struct HeaderSnapshot {
  std::string fields[19];
  std::string block;
};

HeaderSnapshot Snapshot(const korva::OpenedOverlay& overlay,
                        const korva::ReadBuffers& buffers) {
  HeaderSnapshot s;
  for (int j = 0; j < 19; ++j) s.fields[j] = overlay.Header[j];
  s.block.assign(reinterpret_cast<const char*>(buffers.BlockBuf), 56);
  return s;
}

bool Same(const HeaderSnapshot& a, const HeaderSnapshot& b) {
  for (int j = 0; j < 19; ++j)
    if (a.fields[j] != b.fields[j]) return false;
  return a.block == b.block;
}

std::vector<std::int64_t> Positions(const korva::testing::MemoryFileSystem& fs,
                                    std::size_t from) {
  std::vector<std::int64_t> positions;
  for (std::size_t i = from; i < fs.reads.size(); ++i)
    positions.push_back(fs.reads[i].position);
  return positions;
}

// Reads the header on `overlay` and on a fresh reader that starts with the
// same fields and buffer: the two must end the same, with the same reads.
void CompareWithFreshReader(korva::OpenedOverlay& overlay, korva::ReadBuffers& buffers,
                            korva::HeaderReading& kept,
                            const korva::fuzzing::OverlayInput& input,
                            korva::testing::MemoryFileSystem& fs, long long what) {
  korva::OpenedOverlay fresh;
  korva::ReadBuffers fresh_buffers;
  korva::HeaderReading fresh_kept;
  fresh.File = overlay.File;  // shared, closed once with `overlay`
  fresh.Size = overlay.Size;
  fresh.HeaderBase = overlay.HeaderBase;
  for (int j = 0; j < 19; ++j) fresh.Header[j] = overlay.Header[j];
  std::memcpy(fresh_buffers.BlockBuf, buffers.BlockBuf, 56);
  const std::size_t fresh_from = fs.reads.size();
  korva::ReadOverlayHeader(fresh, fresh_buffers, input.HeaderLast, fresh_kept);
  const std::vector<std::int64_t> fresh_reads = Positions(fs, fresh_from);
  const std::size_t kept_from = fs.reads.size();
  korva::ReadOverlayHeader(overlay, buffers, input.HeaderLast, kept);
  if (!Same(Snapshot(overlay, buffers), Snapshot(fresh, fresh_buffers)))
    Fail("a header read again differs from a fresh read", what);
  if (Positions(fs, kept_from) != fresh_reads)
    Fail("a header read again reads otherwise than a fresh read", what);
}

// The same file again, then with one byte changed (where the input's
// entry number says), then as it was.
void CheckHeaderReadAgain(korva::OpenedOverlay& overlay, korva::ReadBuffers& buffers,
                          korva::HeaderReading& kept,
                          const korva::fuzzing::OverlayInput& input,
                          korva::testing::MemoryFileSystem& fs) {
  CompareWithFreshReader(overlay, buffers, kept, input, fs, -1);
  std::string& file = fs.files[kOverlayName];
  if (file.empty()) return;
  const std::size_t at = static_cast<std::uint32_t>(input.EntryNo) % file.size();
  file[at] = static_cast<char>(file[at] ^ 0x24);
  CompareWithFreshReader(overlay, buffers, kept, input, fs, static_cast<long long>(at));
  file[at] = static_cast<char>(file[at] ^ 0x24);
  CompareWithFreshReader(overlay, buffers, kept, input, fs, -2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  korva::fuzzing::OverlayInput input =
      korva::fuzzing::SplitOverlayInput(data, size);
  CheckPackings(input);

  korva::testing::MemoryFileSystem fs;
  fs.files[kOverlayName] = input.overlay;
  korva::testing::MemoryPlatform platform(fs);
  korva::OpenedOverlay overlay;
  korva::ReadBuffers buffers;
  korva::HeaderReading kept;
  overlay.CharBase = input.CharBase;
  overlay.EntryCount = input.EntryCount;
  overlay.TextBase = input.TextBase;
  overlay.ShortBase = input.ShortBase;
  overlay.HeaderBase = input.HeaderBase;
  korva::AttachOverlayFile(overlay, korva::Os().OpenOrCreate(kOverlayName, false));

  korva::ReadOverlayHeader(overlay, buffers, input.HeaderLast, kept);
  std::size_t blocks = input.overlay.size() / 56;
  if (fs.reads.size() > 200 + 2 * blocks)
    Fail("header reads beyond the file", static_cast<long long>(fs.reads.size()));
  if (HeaderBytes(overlay) > 64 * (200 + 2 * blocks))
    Fail("header fields larger than the file", static_cast<long long>(HeaderBytes(overlay)));

  CheckHeaderReadAgain(overlay, buffers, kept, input, fs);

  // The entry the input names, the first one, and the ones around the end
  // of the index and of the file.
  const std::int32_t last = static_cast<std::int32_t>(
      19 + static_cast<std::uint32_t>(input.EntryCount) - 1);
  const std::int32_t entries[] = {input.EntryNo, 19, last,
                                  static_cast<std::int32_t>(input.overlay.size() / 13)};
  for (std::int32_t entry_no : entries) CheckEntry(overlay, buffers, input, fs, entry_no);

  korva::CloseOverlay(overlay);
  return 0;
}
