// SPDX-License-Identifier: MIT
// A test over an overlay held in the memory backend, opened and described
// to the readers as the lookup driver leaves things before the search and
// the composer run.
#ifndef KORVA_TESTS_UNIT_OPEN_OVERLAY_FIXTURE_H_
#define KORVA_TESTS_UNIT_OPEN_OVERLAY_FIXTURE_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "data/overlay_reader.h"
#include "platform/platform.h"
#include "tests/support/memory_platform.h"
#include "tests/support/hand_packed_overlay.h"

namespace korva {
namespace testing {

const char kOverlay[] = "KV1.OVL";

class OpenOverlayTest : public ::testing::Test {
 protected:
  OpenOverlayTest() : platform_(fs_) {}
  ~OpenOverlayTest() override { Os().Close(overlay_.File); }

  // Opens `bytes` as the overlay, with the catalogue's numbers as given;
  // the record of reads starts empty.
  void OpenFile(const std::string& bytes, std::int32_t entry_count,
                std::int32_t text_base = 0, std::int32_t short_base = 0,
                std::int32_t char_base = kHandCharBase) {
    Os().Close(overlay_.File);
    fs_.files[kOverlay] = bytes;
    overlay_.File = Os().OpenOrCreate(kOverlay, false);
    overlay_.Size = static_cast<std::int64_t>(bytes.size());
    overlay_.EntryCount = entry_count;
    overlay_.TextBase = text_base;
    overlay_.ShortBase = short_base;
    overlay_.CharBase = char_base;
    fs_.reads.clear();
  }

  MemoryFileSystem fs_;
  MemoryPlatform platform_;
  // What the search and the composer work on, as the lookup leaves it.
  OpenedOverlay overlay_;
  ReadBuffers buffers_;
  std::string query_call_;
};

}  // namespace testing
}  // namespace korva

#endif  // KORVA_TESTS_UNIT_OPEN_OVERLAY_FIXTURE_H_
