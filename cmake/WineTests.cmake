# SPDX-License-Identifier: MIT
# Tests of the Windows build run under Wine.
#
# korva_use_wine_emulator(): before any target is made. Every cross-compiled
#   executable then gets the wrapper as its CROSSCOMPILING_EMULATOR, so that
#   korva_add_test(NAME x COMMAND <target>) runs it under wine in
#   <build>/wineprefix.
#   Tests that start a Windows program some other way (from a script) can
#   run it through ${KORVA_WINE_RUN}.
# korva_add_wine_prefix_fixture(): after enable_testing(). Adds the two
#   fixture tests that make a fresh prefix and stop its wineserver; every
#   test added with korva_add_test (cmake/KorvaTests.cmake) requires them.

set(KORVA_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)
# The prefix's architecture, always stated: with Wine's 64-bit loader
# installed, a prefix made without WINEARCH is a 64-bit one. The 32-bit
# build's programs run in a win32 prefix, the 64-bit build's in a win64 one.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(KORVA_WINE_ARCH win64)
else()
  set(KORVA_WINE_ARCH win32)
endif()
set(KORVA_WINE_RUN ${CMAKE_BINARY_DIR}/wine-run.sh)
set(KORVA_WINE_PREFIX_SCRIPT ${CMAKE_BINARY_DIR}/wine-prefix.sh)

macro(korva_use_wine_emulator)
  find_program(KORVA_WINE wine REQUIRED)
  find_program(KORVA_WINESERVER wineserver REQUIRED)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/wine-run.sh.in ${KORVA_WINE_RUN}
                 @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
                 GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/wine-prefix.sh.in
                 ${KORVA_WINE_PREFIX_SCRIPT} @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
                 GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KORVA_WINE_RUN})
endmacro()

macro(korva_add_wine_prefix_fixture)
  set(KORVA_WINE_PREFIX_FIXTURE ON)
  add_test(NAME wine_prefix_start COMMAND ${KORVA_WINE_PREFIX_SCRIPT} start)
  add_test(NAME wine_prefix_stop COMMAND ${KORVA_WINE_PREFIX_SCRIPT} stop)
  set_tests_properties(wine_prefix_start PROPERTIES FIXTURES_SETUP wine_prefix)
  set_tests_properties(wine_prefix_stop PROPERTIES FIXTURES_CLEANUP wine_prefix)
endmacro()
