# SPDX-License-Identifier: MIT
# Release packages made by CPack from the install rules (scripts/release.sh
# drives it; see the README's "Release files"):
#   native tree:  DEB  korva_<version>_<arch>.deb, the library, header,
#                      pkg-config and CMake package files, tool, man page,
#                      documents and sample data under /usr
#   Windows tree: ZIP  korva-<version>-win32.zip or -win64.zip, the
#                      install tree under one top folder
# The source archive is made by the script with git archive.

set(CPACK_PACKAGE_NAME korva)
set(CPACK_PACKAGE_VENDOR "Korva")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "QSL routes of the Korva manager list for amateur-radio logging programs")
set(CPACK_PACKAGE_DESCRIPTION
"The Korva library tells logging programs through whom a station wants its
QSL cards sent: libkorva.so with the five functions of the KORVA32.DLL
interface (header, pkg-config file and CMake package included), and the
korva tool that looks callsigns up, sets QSL_VIA in ADIF logs and packs
and checks the list's data files. A sample list is in
/usr/share/korva/sample.")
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
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Korva developers <korva@localhost>")
  set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The library's shlibs entry for other packages' shlibdeps; with it CPack
  # adds the postinst and postrm that refresh the loader's cache.
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()

include(CPack)
