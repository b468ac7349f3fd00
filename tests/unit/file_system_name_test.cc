// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "platform/platform.h"

namespace korva {
namespace {

// A 300-byte name comes back as 255 bytes; a short one comes back unchanged.
TEST(FileSystemName, CutsAt255Bytes) {
  EXPECT_EQ(FileSystemName(std::string(300, 'a')), std::string(255, 'a'));
  EXPECT_EQ(FileSystemName("abc"), "abc");
}

}  // namespace
}  // namespace korva
