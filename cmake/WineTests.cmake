# Tests of the Windows build run under Wine.
#
# korva_use_wine_emulator(): before any target is made. Every cross-compiled
#   executable then gets the wrapper as its CROSSCOMPILING_EMULATOR, so that
#   add_test(NAME x COMMAND <target>) runs it under wine in <build>/wineprefix.
#   Tests that start a Windows program some other way (from a script) can
#   run it through ${KORVA_WINE_RUN}.
# korva_add_wine_prefix_fixture(): after enable_testing(). Adds the two
#   fixture tests that make a fresh prefix and stop its wineserver; every
#   test added after this file is included requires them (see add_test).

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

# add_test as the project's directories call it, plus the wine_prefix
# fixture: ctest then makes the prefix before any Windows test and stops
# its wineserver after the last, with -j too. (Arguments are passed on as a
# list, so one argument holding a ";" would arrive as several.)
function(add_test)
  _add_test(${ARGV})
  if(ARGV0 STREQUAL "NAME" AND NOT ARGV1 MATCHES "^wine_prefix_")
    set_property(TEST ${ARGV1} APPEND PROPERTY FIXTURES_REQUIRED wine_prefix)
  endif()
endfunction()

macro(korva_add_wine_prefix_fixture)
  add_test(NAME wine_prefix_start COMMAND ${KORVA_WINE_PREFIX_SCRIPT} start)
  add_test(NAME wine_prefix_stop COMMAND ${KORVA_WINE_PREFIX_SCRIPT} stop)
  set_tests_properties(wine_prefix_start PROPERTIES FIXTURES_SETUP wine_prefix)
  set_tests_properties(wine_prefix_stop PROPERTIES FIXTURES_CLEANUP wine_prefix)
endmacro()
