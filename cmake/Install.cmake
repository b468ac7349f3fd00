# SPDX-License-Identifier: MIT
# What `cmake --install` puts under the prefix, for both builds.
#
# Native (any prefix, GNU layout):
#   lib/libkorva.so.2.0.0, libkorva.so.2 (the SONAME), libkorva.so
#   include/  the public headers (KORVA_PUBLIC_HEADERS)
#   lib/pkgconfig/korva.pc, lib/cmake/Korva/ (find_package(Korva), Korva::korva)
#   bin/korva (needs no library to start; loads lib/libkorva.so.2 for the
#   five exports), share/man/man1/korva.1, share/man/man3/ (korva.3, korva_list.3
#   and a link page per function), share/bash-completion/completions/korva,
#   share/doc/korva/, share/korva/sample/, share/korva/bindings/ (the Free
#   Pascal unit and C# class of the handle interface)
# Windows:
#   bin/<DLL> and the tool, include/, lib/ (the .def and both import
#   libraries), doc/ (the guides as CR LF text), sample/.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# Every header a host includes. A new public header is added here and
# nowhere else: install, the package files and the release archives take
# this list.
set(KORVA_PUBLIC_HEADERS
  ${PROJECT_SOURCE_DIR}/src/api/korva.h)
# The handle interface is in the native library and KORVA64.DLL:
# KORVA32.DLL keeps its five exports.
if(NOT WIN32 OR CMAKE_SIZEOF_VOID_P EQUAL 8)
  list(APPEND KORVA_PUBLIC_HEADERS ${PROJECT_SOURCE_DIR}/src/api/korva_list.h)
endif()

# The documents a user of the library or the tool reads.
set(KORVA_DOCUMENTS
  ${PROJECT_SOURCE_DIR}/README.md
  ${PROJECT_SOURCE_DIR}/docs/hosting.md
  ${PROJECT_SOURCE_DIR}/docs/route-list.md)

# The handle interface's Free Pascal unit and C# class, which hosts compile
# into their own programs.
set(KORVA_BINDING_SOURCES
  ${PROJECT_SOURCE_DIR}/tools/pascal/korvalist.pas
  ${PROJECT_SOURCE_DIR}/tools/csharp/KorvaList.cs)

# The sample list and the data files the build packs from it.
set(KORVA_SAMPLE_FILES
  ${PROJECT_SOURCE_DIR}/data/sample/routes.txt
  ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/KORMAN.REC
  ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/KV1.OVL)

if(WIN32)
  include(${PROJECT_SOURCE_DIR}/cmake/WindowsInstall.cmake)
  return()
endif()

# --- native -------------------------------------------------------------

set_target_properties(${KORVA_LIBRARY_TARGET} PROPERTIES
  VERSION ${PROJECT_VERSION}
  SOVERSION ${PROJECT_VERSION_MAJOR}
  EXPORT_NAME korva)
target_include_directories(${KORVA_LIBRARY_TARGET} INTERFACE
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

# The installed tool links the core and needs no library to start; it
# loads the installed library (dlopen, for `lookup --exports`, `find` and
# `--version`) from its own prefix through this RUNPATH, in any prefix; in
# a system directory the loader finds it anyway (the compiler's list holds
# the multiarch one, /usr/lib/x86_64-linux-gnu, which the platform's does
# not), and the tool carries no RUNPATH.
list(FIND CMAKE_PLATFORM_IMPLICIT_LINK_DIRECTORIES
     "${CMAKE_INSTALL_FULL_LIBDIR}" korva_libdir_is_system)
if(korva_libdir_is_system LESS 0)
  list(FIND CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES
       "${CMAKE_INSTALL_FULL_LIBDIR}" korva_libdir_is_system)
endif()
if(korva_libdir_is_system LESS 0)
  file(RELATIVE_PATH korva_bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR}
       ${CMAKE_INSTALL_FULL_LIBDIR})
  set_target_properties(korva_tool PROPERTIES
    INSTALL_RPATH "$ORIGIN/${korva_bin_to_lib}")
endif()

install(TARGETS ${KORVA_LIBRARY_TARGET} EXPORT KorvaTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS korva_tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${KORVA_PUBLIC_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# CMake package: find_package(Korva 2) gives the imported target Korva::korva.
set(KORVA_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Korva)
install(EXPORT KorvaTargets NAMESPACE Korva:: DESTINATION ${KORVA_CMAKE_DIR}
        FILE KorvaTargets.cmake)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/KorvaConfig.cmake.in
  ${CMAKE_BINARY_DIR}/package/KorvaConfig.cmake
  INSTALL_DESTINATION ${KORVA_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/KorvaConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package/KorvaConfig.cmake
              ${CMAKE_BINARY_DIR}/package/KorvaConfigVersion.cmake
        DESTINATION ${KORVA_CMAKE_DIR})

# pkg-config: the prefix is the one installed into (cmake --install
# --prefix may choose it after configuring), so the file is written at
# install time.
install(CODE "
  set(KORVA_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  set(KORVA_PC_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
  set(KORVA_PC_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
  set(KORVA_PC_VERSION \"${PROJECT_VERSION}\")
  configure_file(\"${PROJECT_SOURCE_DIR}/cmake/korva.pc.in\"
                 \"${CMAKE_BINARY_DIR}/package/korva.pc\" @ONLY)
  file(INSTALL \"${CMAKE_BINARY_DIR}/package/korva.pc\"
       DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig\")")

# The manual pages, uncompressed (packagers compress them), and a page
# for each further name in their NAME lines that only sources the page
# (".so", as man reads it; Debian's dh_installman makes them symbolic links).
install(FILES ${PROJECT_SOURCE_DIR}/docs/man/korva.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/docs/man/korva.3 ${PROJECT_SOURCE_DIR}/docs/man/korva_list.3
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man3)
set(KORVA_MAN_LINKS
  "korva.3:KvSetPath KvFindPath KvFindMgr KvFindFull"
  "korva_list.3:korva_open korva_open_default korva_reopen korva_lookup korva_close korva_errstr korva_list_version korva_find_directory korva_search_places korva_routes korva_info")
foreach(korva_links IN LISTS KORVA_MAN_LINKS)
  string(REPLACE ":" ";" korva_links "${korva_links}")
  list(GET korva_links 0 korva_page)
  list(GET korva_links 1 korva_names)
  separate_arguments(korva_names)
  foreach(korva_name IN LISTS korva_names)
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/man/man3/${korva_name}.3
         CONTENT ".so man3/${korva_page}\n")
    install(FILES ${CMAKE_BINARY_DIR}/man/man3/${korva_name}.3
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man3)
  endforeach()
endforeach()

# Bash completion, where the bash-completion package looks for it on demand.
install(FILES ${PROJECT_SOURCE_DIR}/tools/completion/korva
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

install(FILES ${KORVA_DOCUMENTS} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${KORVA_SAMPLE_FILES}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/korva/sample)
install(FILES ${KORVA_BINDING_SOURCES}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/korva/bindings)

# The publisher keys korva update trusts: none is built in. The publisher's
# own, KORVA_PUBLISHER_KEYS (a list of .pub files), go to ${CMAKE_INSTALL_DATADIR}/korva/keys.
set(KORVA_PUBLISHER_KEYS "" CACHE STRING "Public keys (.pub files) korva update trusts")
if(KORVA_PUBLISHER_KEYS)
  install(FILES ${KORVA_PUBLISHER_KEYS} DESTINATION ${CMAKE_INSTALL_DATADIR}/korva/keys)
endif()
