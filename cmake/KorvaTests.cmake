# SPDX-License-Identifier: MIT
# korva_add_test(NAME name COMMAND ...): add_test, plus what every test of
# this build needs. In a Windows build run under Wine that is the
# wine_prefix fixture (cmake/WineTests.cmake): ctest then makes the prefix
# before any Windows test and stops its wineserver after the last, with -j
# too. (Arguments are passed on as a list, so one argument holding a ";"
# would arrive as several.) Every directory of tests adds its tests with
# this, never with add_test itself.
function(korva_add_test)
  add_test(${ARGV})
  if(KORVA_WINE_PREFIX_FIXTURE AND ARGV0 STREQUAL "NAME")
    set_property(TEST ${ARGV1} APPEND PROPERTY FIXTURES_REQUIRED wine_prefix)
  endif()
endfunction()
