# SPDX-License-Identifier: MIT
# Release packages made by CPack from the install rules (scripts/release.sh
# drives it; see the README's "Release files"):
#   Windows tree: ZIP  korva-<version>-win32.zip or -win64.zip, the
#                      install tree under one top folder
# The native packages are Debian's, made from the source archive by
# dpkg-buildpackage with debian/; the source archive is made by the script
# with git archive.
if(NOT WIN32)
  return()
endif()

set(CPACK_PACKAGE_NAME korva)
set(CPACK_PACKAGE_VENDOR "Korva")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/packages)

if(WIN32)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_SYSTEM_NAME win64)
  else()
    set(CPACK_SYSTEM_NAME win32)
  endif()
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME korva-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
endif()

include(CPack)
