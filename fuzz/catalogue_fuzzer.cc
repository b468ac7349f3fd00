// SPDX-License-Identifier: MIT
// The catalogue reader on any bytes: the value grammar (ParseCatalogueText),
// the file reading around it (ReadCatalogue through the in-memory file
// system) and the number notation it and the overlay header share.
//
// Checked beyond the sanitizers: ReadCatalogue of a file agrees with
// ParseCatalogueText of the same bytes and stores values only when the file
// is usable; the label holds no more bytes than the file; a number reads
// the same with a comma after it, since reading stops at the first
// character that does not fit the notation; a reader that read one
// catalogue gives, for the same file again and for the file with one byte
// changed, what the parse of those bytes gives (the reader keeps what its
// last catalogue gave).
#include <cstdint>
#include <string>

#include "data/catalogue.h"
#include "data/overlay_reader.h"
#include "format/number_notation.h"
#include "fuzz/fuzz_input.h"
#include "tests/support/memory_platform.h"

namespace {

using korva::fuzzing::Fail;

void CheckFileReading(const std::string& bytes,
                      const korva::CatalogueValues& parsed) {
  korva::testing::MemoryFileSystem fs;
  fs.files[std::string(korva::fuzzing::kDataDir) + korva::kCatalogueName] = bytes;
  korva::testing::MemoryPlatform platform(fs);
  korva::OpenedOverlay overlay;
  korva::CatalogueReading reading;
  overlay.EntryCount = 11;  // must survive an unusable catalogue

  bool usable = false;
  std::int32_t issue = 0, header_last = 0;
  std::string label;
  korva::ReadCatalogue(korva::fuzzing::kDataDir, reading, overlay, usable, issue, label,
                       header_last);

  if (fs.open_files != 0) Fail("catalogue left open", fs.open_files);
  bool should_be_usable = bytes.size() >= 40;
  if (usable != should_be_usable) Fail("usability", static_cast<long long>(bytes.size()));
  if (!usable) {
    if (overlay.EntryCount != 11) Fail("unusable catalogue stored values", 0);
    return;
  }
  if (issue != parsed.IssueNumber) Fail("IssueNumber differs from the parse", issue);
  if (label != parsed.IssueLabel) Fail("IssueLabel differs from the parse", 0);
  if (header_last != parsed.HeaderLast) Fail("HeaderLast differs", header_last);
  if (overlay.EntryCount != parsed.EntryCount ||
      overlay.TextBase != parsed.TextBase ||
      overlay.ShortBase != parsed.ShortBase ||
      overlay.HeaderBase != parsed.HeaderBase)
    Fail("stored values differ from the parse", 0);

  // The same reader again, on the same bytes and on the bytes with one
  // byte changed (where the input's last byte says).
  std::string changed = bytes;
  const std::size_t at = static_cast<unsigned char>(bytes.back()) * 7 % bytes.size();
  changed[at] = static_cast<char>(changed[at] ^ 0x11);
  const std::string* const texts[] = {&bytes, &changed, &bytes};
  for (const std::string* next : texts) {
    korva::CatalogueValues want;
    korva::ParseCatalogueText(*next, want);
    fs.files[std::string(korva::fuzzing::kDataDir) + korva::kCatalogueName] = *next;
    korva::ReadCatalogue(korva::fuzzing::kDataDir, reading, overlay, usable, issue, label,
                         header_last);
    if (!usable || issue != want.IssueNumber || label != want.IssueLabel ||
        header_last != want.HeaderLast || overlay.EntryCount != want.EntryCount ||
        overlay.TextBase != want.TextBase || overlay.ShortBase != want.ShortBase ||
        overlay.HeaderBase != want.HeaderBase)
      Fail("a catalogue read again differs from its parse",
           static_cast<long long>(next == &changed ? at : -1));
  }
}

void CheckNumberNotation(const std::string& bytes) {
  std::int32_t plain = 0, followed = 0;
  korva::ReadNumber(bytes, plain);
  korva::ReadNumber(bytes + ",", followed);
  if (plain != followed) Fail("a trailing comma changed the number", plain);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);

  korva::CatalogueValues parsed;
  korva::ParseCatalogueText(bytes, parsed);
  if (parsed.IssueLabel.size() > bytes.size()) Fail("label longer than the file", 0);
  korva::CatalogueValues again;
  korva::ParseCatalogueText(bytes, again);
  if (again.IssueLabel != parsed.IssueLabel || again.IssueNumber != parsed.IssueNumber)
    Fail("parse not deterministic", 0);

  CheckFileReading(bytes, parsed);
  CheckNumberNotation(bytes);
  // IssueText and the overlay name are made from any issue number.
  if (korva::OverlayFileName(parsed.IssueNumber) !=
      "KV" + korva::IssueTextOf(parsed.IssueNumber) + ".OVL")
    Fail("overlay name", parsed.IssueNumber);
  return 0;
}
