// SPDX-License-Identifier: MIT
// The version resource of the built KORVA32.DLL (or KORVA64.DLL), read two ways: the raw
// resource walked block by block (so that an extra string block or entry
// shows), and through GetFileVersionInfoA / VerQueryValueA as a host or
// the Explorer's property page reads it.
#include <windows.h>

#include "api/korva.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

std::string DllPath() {
  char exe[MAX_PATH + 1] = {};
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  std::string path = exe;
  return path.substr(0, path.rfind('\\') + 1) + KORVA_DLL_NAME;
}

// One block of a version resource: a WORD length, a WORD value length, a
// WORD type (1 text, 0 binary), a UTF-16 key, padding to 4 bytes, the
// value, padding to 4 bytes, and the child blocks up to the length.
struct Block {
  std::string key;
  std::uint16_t type = 0;
  std::vector<std::uint8_t> value;  // binary value, or UTF-16 text
  std::vector<Block> children;
};

std::uint16_t Word(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::size_t Align4(std::size_t offset) { return (offset + 3) & ~std::size_t{3}; }

// Reads the UTF-16 text at `p` up to its NUL or `limit` bytes; the keys and
// values here are ASCII.
std::string Narrow(const std::uint8_t* p, std::size_t limit) {
  std::string out;
  for (std::size_t i = 0; i + 1 < limit; i += 2) {
    std::uint16_t c = Word(p + i);
    if (c == 0) break;
    out += c < 128 ? static_cast<char>(c) : '?';
  }
  return out;
}

bool ParseBlock(const std::uint8_t* data, std::size_t offset, std::size_t end,
                Block& block, std::size_t& next) {
  if (offset + 6 > end) return false;
  const std::uint16_t length = Word(data + offset);
  const std::uint16_t value_length = Word(data + offset + 2);
  block.type = Word(data + offset + 4);
  const std::size_t block_end = offset + length;
  if (length < 6 || block_end > end) return false;
  std::size_t at = offset + 6;
  block.key = Narrow(data + at, block_end - at);
  at = Align4(at + 2 * (block.key.size() + 1));
  const std::size_t value_bytes =
      block.type == 1 ? 2u * value_length : value_length;
  if (at + value_bytes > block_end) return false;
  block.value.assign(data + at, data + at + value_bytes);
  at = Align4(at + value_bytes);
  while (at < block_end) {
    Block child;
    std::size_t after = 0;
    if (!ParseBlock(data, at, block_end, child, after)) return false;
    block.children.push_back(child);
    at = Align4(after);
  }
  next = block_end;
  return true;
}

TEST(VersionResource, RawResourceHoldsExactlyTheFixedInfoAndSixStrings) {
  HMODULE dll = LoadLibraryExA(DllPath().c_str(), nullptr,
                               LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(dll, nullptr) << DllPath();
  HRSRC found = FindResourceA(dll, MAKEINTRESOURCEA(1), RT_VERSION);
  ASSERT_NE(found, nullptr) << "no version resource";
  const std::uint8_t* data =
      static_cast<const std::uint8_t*>(LockResource(LoadResource(dll, found)));
  const std::size_t size = SizeofResource(dll, found);
  ASSERT_NE(data, nullptr);

  Block root;
  std::size_t end = 0;
  ASSERT_TRUE(ParseBlock(data, 0, size, root, end)) << "malformed resource";
  EXPECT_EQ(root.key, "VS_VERSION_INFO");
  ASSERT_EQ(root.value.size(), sizeof(VS_FIXEDFILEINFO));
  VS_FIXEDFILEINFO fixed;
  std::memcpy(&fixed, root.value.data(), sizeof fixed);
  EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fixed.dwFileVersionMS, 0x00020000u);  // 2.0
  EXPECT_EQ(fixed.dwFileVersionLS, 0x00000000u);  // .0.0
  EXPECT_EQ(fixed.dwProductVersionMS, 0x00020000u);
  EXPECT_EQ(fixed.dwProductVersionLS, 0x00000000u);
  EXPECT_EQ(fixed.dwFileFlags, 0u);
  EXPECT_EQ(fixed.dwFileOS, static_cast<DWORD>(VOS__WINDOWS32));
  EXPECT_EQ(fixed.dwFileType, static_cast<DWORD>(VFT_APP));
  EXPECT_EQ(fixed.dwFileSubtype, 0u);

  const Block* strings = nullptr;
  const Block* vars = nullptr;
  for (const Block& child : root.children) {
    if (child.key == "StringFileInfo") strings = &child;
    else if (child.key == "VarFileInfo") vars = &child;
    else ADD_FAILURE() << "unexpected block " << child.key;
  }
  ASSERT_NE(strings, nullptr);
  ASSERT_EQ(strings->children.size(), 1u) << "one string block only";
  const Block& table = strings->children[0];
  EXPECT_EQ(table.key, "040904E4");

  std::map<std::string, std::string> entries;
  for (const Block& entry : table.children) {
    EXPECT_EQ(entry.type, 1) << entry.key << " is not text";
    entries[entry.key] = Narrow(entry.value.data(), entry.value.size());
  }
  const std::map<std::string, std::string> kWant = {
      {"FileDescription", "KORMAN/KORVA API for Logging Programs"},
      {"FileVersion", "2.0.0.0"},
      // The file's own name; the product keeps its name in KORVA64.DLL.
      {"InternalName", KORVA_DLL_NAME},
      {"OriginalFilename", KORVA_DLL_NAME},
      {"ProductName", "KORVA32.DLL"},
      {"ProductVersion", "2.00"},
  };
  EXPECT_EQ(entries, kWant);
  EXPECT_EQ(table.children.size(), kWant.size()) << "a key given twice";

  // The translation that points readers at the one string block.
  ASSERT_NE(vars, nullptr);
  ASSERT_EQ(vars->children.size(), 1u);
  EXPECT_EQ(vars->children[0].key, "Translation");
  const std::vector<std::uint8_t> kTranslation = {0x09, 0x04, 0xE4, 0x04};
  EXPECT_EQ(vars->children[0].value, kTranslation);
  FreeLibrary(dll);
}

TEST(VersionResource, ReadsAsAHostReadsIt) {
  const std::string path = DllPath();
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
  ASSERT_GT(size, 0u) << path;
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, info.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(info.data(), "\\",
                             reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00020000u);
  EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS__WINDOWS32));
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

  const struct {
    const char* key;
    const char* value;
  } kStrings[] = {
      {"FileDescription", "KORMAN/KORVA API for Logging Programs"},
      {"FileVersion", "2.0.0.0"},
      // The file's own name; the product keeps its name in KORVA64.DLL.
      {"InternalName", KORVA_DLL_NAME},
      {"OriginalFilename", KORVA_DLL_NAME},
      {"ProductName", "KORVA32.DLL"},
      {"ProductVersion", "2.00"},
  };
  for (const auto& s : kStrings) {
    SCOPED_TRACE(s.key);
    const std::string query = std::string("\\StringFileInfo\\040904E4\\") + s.key;
    char* value = nullptr;
    UINT chars = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), query.c_str(),
                               reinterpret_cast<void**>(&value), &chars));
    EXPECT_STREQ(value, s.value);
  }
}

}  // namespace
