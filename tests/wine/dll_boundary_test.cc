// SPDX-License-Identifier: MIT
// KORVA32.DLL as a 32-bit host sees it: loaded with LoadLibraryA, every
// export resolved by name and by ordinal, and every call made through an
// assembly thunk that pushes the arguments the stdcall way and measures
// whether the export removed exactly its own arguments. In the 64-bit
// build the same tests load KORVA64.DLL; x86-64 has one calling
// convention, in which the caller owns the stack, so there the calls are
// plain and the stack measure is 0 by construction.
#include <windows.h>

#include "api/korva.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Calls `function` with `count` 32-bit arguments pushed last to first and
// stores in *esp_change the stack pointer after the call minus the one
// before the arguments were pushed: 0 when the callee removed exactly its
// arguments (stdcall), -4 * count when it removed none (cdecl). The stack
// is put right afterwards either way, so a faulty export fails the test
// instead of crashing the program.
#if defined(__i386__)
extern "C" std::int32_t CallChecked(void* function, int count,
                                    const std::uintptr_t* arguments,
                                    std::int32_t* esp_change)
    asm("korva_call_checked");

asm(R"(
  .text
  .globl korva_call_checked
korva_call_checked:
  pushl %ebp
  movl  %esp, %ebp
  pushl %ebx
  pushl %esi
  pushl %edi
  movl  12(%ebp), %ecx
  movl  16(%ebp), %esi
  movl  %esp, %edi
1:
  testl %ecx, %ecx
  jz    2f
  decl  %ecx
  pushl (%esi,%ecx,4)
  jmp   1b
2:
  call  *8(%ebp)
  movl  %esp, %ecx
  subl  %edi, %ecx
  movl  %edi, %esp
  movl  20(%ebp), %edx
  movl  %ecx, (%edx)
  popl  %edi
  popl  %esi
  popl  %ebx
  popl  %ebp
  ret
)");
#else
std::int32_t CallChecked(void* function, int count,
                         const std::uintptr_t* arguments,
                         std::int32_t* esp_change) {
  using One = std::int32_t (*)(std::uintptr_t);
  using Two = std::int32_t (*)(std::uintptr_t, std::uintptr_t);
  using Three = std::int32_t (*)(std::uintptr_t, std::uintptr_t, std::uintptr_t);
  *esp_change = 0;
  switch (count) {
    case 1: return reinterpret_cast<One>(function)(arguments[0]);
    case 2: return reinterpret_cast<Two>(function)(arguments[0], arguments[1]);
    case 3:
      return reinterpret_cast<Three>(function)(arguments[0], arguments[1],
                                               arguments[2]);
  }
  ADD_FAILURE() << count << " arguments";
  return 0;
}
#endif

extern "C" std::int32_t __cdecl AddCdecl(std::int32_t a, std::int32_t b) {
  return a + b;
}
extern "C" std::int32_t __stdcall AddStdcall(std::int32_t a, std::int32_t b) {
  return a + b;
}

// The measure itself: a cdecl function leaves its 8 bytes of arguments
// behind, a stdcall one removes them.
TEST(CallChecked, TellsCdeclFromStdcall) {
#if !defined(__i386__)
  GTEST_SKIP() << "x86-64 has one calling convention";
#endif
  const std::uintptr_t args[] = {40, 2};
  std::int32_t esp_change = 99;
  EXPECT_EQ(CallChecked(reinterpret_cast<void*>(AddCdecl), 2, args,
                        &esp_change), 42);
  EXPECT_EQ(esp_change, -8);
  EXPECT_EQ(CallChecked(reinterpret_cast<void*>(AddStdcall), 2, args,
                        &esp_change), 42);
  EXPECT_EQ(esp_change, 0);
}

std::uintptr_t Arg(const void* pointer) {
  return reinterpret_cast<std::uintptr_t>(pointer);
}

HMODULE Library() {
  static HMODULE library = LoadLibraryA(KORVA_DLL_NAME);
  return library;
}

void* Export(const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(Library(), name));
}

void* ExportByOrdinal(int ordinal) {
  return reinterpret_cast<void*>(
      GetProcAddress(Library(), MAKEINTRESOURCEA(ordinal)));
}

TEST(DllExports, EveryNameResolvesToTheAddressOfItsOrdinal) {
  ASSERT_NE(Library(), nullptr) << "LoadLibraryA(" KORVA_DLL_NAME ") failed, error "
                                << GetLastError();
  const struct {
    const char* name;
    int ordinal;
  } kExports[] = {{"KvFindFull", 1}, {"KvFindMgr", 2}, {"KvFindPath", 3},
                  {"KvSetPath", 4},  {"LIBMAIN", 5}};
  for (const auto& e : kExports) {
    SCOPED_TRACE(e.name);
    void* by_name = Export(e.name);
    ASSERT_NE(by_name, nullptr);
    EXPECT_EQ(by_name, ExportByOrdinal(e.ordinal));
  }
#if defined(_WIN64)
  // KORVA64.DLL: the handle interface after the five, and nothing beyond.
  const struct {
    const char* name;
    int ordinal;
  } kHandleExports[] = {{"korva_open", 6},   {"korva_reopen", 7},
                        {"korva_lookup", 8}, {"korva_close", 9},
                        {"korva_errstr", 10}, {"korva_list_version", 11},
                        {"korva_find_directory", 12}, {"korva_search_places", 13},
                        {"korva_open_default", 14}, {"korva_routes", 15},
                        {"korva_info", 16}};
  for (const auto& e : kHandleExports) {
    SCOPED_TRACE(e.name);
    void* by_name = Export(e.name);
    ASSERT_NE(by_name, nullptr);
    EXPECT_EQ(by_name, ExportByOrdinal(e.ordinal));
  }
  EXPECT_EQ(ExportByOrdinal(17), nullptr);
#else
  // KORVA32.DLL: no ordinal beyond the five.
  EXPECT_EQ(ExportByOrdinal(6), nullptr);
  EXPECT_EQ(Export("korva_open"), nullptr);
  EXPECT_EQ(Export("korva_open_default"), nullptr);
#endif
  // No decorated name.
  EXPECT_EQ(Export("_KvSetPath@4"), nullptr);
  EXPECT_EQ(Export("KvSetPath@4"), nullptr);
}

TEST(DllExports, LibMainAnswersEveryReasonAndRemovesTwelveBytes) {
  ASSERT_NE(Library(), nullptr);
  void* libmain = Export("LIBMAIN");
  ASSERT_NE(libmain, nullptr);
  const struct {
    std::uint32_t reason;
    std::int32_t result;
  } kCases[] = {{1, 1}, {0, 0}, {2, 0}, {3, 0}, {7, 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.reason);
    const std::uintptr_t args[] = {Arg(Library()), c.reason, 0};
    std::int32_t esp_change = 99;
    EXPECT_EQ(CallChecked(libmain, 3, args, &esp_change), c.result);
    EXPECT_EQ(esp_change, 0);
  }
}

TEST(DllExports, EveryExportRemovesItsOwnArguments) {
  ASSERT_NE(Library(), nullptr);
  // Writable buffers for every text the exports may write.
  std::vector<char> directory(261, 'x');
  std::vector<char> answer(1 << 16, '\0');
  std::vector<char> full_answer(1 << 16, '\0');
  const char* missing = "C:\\KORVA-NO-SUCH-DIRECTORY";
  const char* callsign = "K1ABC";

  const struct {
    const char* name;
    std::vector<std::uintptr_t> args;
  } kCalls[] = {
      {"KvSetPath", {Arg(missing)}},
      {"KvSetPath", {0}},
      {"KvFindPath", {Arg(directory.data())}},
      {"KvFindMgr", {Arg(callsign), Arg(answer.data())}},
      {"KvFindMgr", {0, Arg(answer.data())}},
      {"KvFindFull", {Arg(callsign), Arg(full_answer.data())}},
  };
  for (const auto& c : kCalls) {
    SCOPED_TRACE(c.name);
    void* function = Export(c.name);
    ASSERT_NE(function, nullptr);
    std::int32_t esp_change = 99;
    CallChecked(function, static_cast<int>(c.args.size()), c.args.data(),
                &esp_change);
    EXPECT_EQ(esp_change, 0) << "the caller's stack is off by " << esp_change
                             << " bytes";
  }
}

}  // namespace
