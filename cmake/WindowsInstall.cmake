# SPDX-License-Identifier: MIT
# What `cmake --install` puts under the prefix in the Windows build
# (included from Install.cmake, which lists the headers, documents and
# sample files):
#   bin/      the DLL and the tool, korva.exe (korva64.exe beside KORVA64.DLL)
#   include/  the public headers
#   lib/      the .def, the mingw import library lib<name>.dll.a and the
#             Microsoft-style <NAME>.lib
#   doc/      the guides as text with CR LF line ends (not the developers'
#             README)
#   sample/   the sample list and its packed data files
#   README.txt, LICENSE.txt, CHANGES.txt at the top, CR LF: what a
#             Windows user reads first (README.txt is made from
#             docs/windows-readme.txt.in for this build's DLL and tool)

include(${PROJECT_SOURCE_DIR}/cmake/ImportLibraries.cmake)

# The 64-bit tool is korva64.exe, so that it cannot be taken for the
# 32-bit one beside KORVA32.DLL.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set_target_properties(korva_tool PROPERTIES OUTPUT_NAME korva64)
endif()

get_target_property(korva_dll_name ${KORVA_LIBRARY_TARGET} OUTPUT_NAME)
korva_add_import_libraries(${KORVA_LIBRARY_TARGET} ${KORVA_EXPORT_DEFINITION}
                           ${korva_dll_name}.DLL ${korva_dll_name})

install(TARGETS ${KORVA_LIBRARY_TARGET} korva_tool
        RUNTIME DESTINATION bin
        LIBRARY DESTINATION bin)
install(FILES ${KORVA_PUBLIC_HEADERS} DESTINATION include)
install(FILES ${KORVA_EXPORT_DEFINITION} ${KORVA_IMPORT_LIBRARIES}
        DESTINATION lib)

# Notepad and older editors want CR LF; the guides are plain text anyway.
# Copies TEXT to NAME in the build's doc folder with CR LF line ends and
# installs it into DESTINATION.
function(korva_install_crlf_text text name destination)
  set(copy ${CMAKE_BINARY_DIR}/doc/${name})
  file(READ ${text} body)
  string(REPLACE "\r\n" "\n" body "${body}")
  string(REPLACE "\n" "\r\n" body "${body}")
  file(WRITE ${copy} "${body}")
  install(FILES ${copy} DESTINATION ${destination})
endfunction()

# The guides; the README of the repository is for its developers.
set(korva_guides ${KORVA_DOCUMENTS})
list(REMOVE_ITEM korva_guides ${PROJECT_SOURCE_DIR}/README.md)
foreach(document IN LISTS korva_guides)
  get_filename_component(stem ${document} NAME_WE)
  korva_install_crlf_text(${document} ${stem}.txt doc)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${document})
endforeach()

# The user's README names this build's DLL, tool and headers.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(KORVA_ZIP_BITS 64)
  set(KORVA_ZIP_TOOL korva64.exe)
  set(KORVA_ZIP_HEADERS "korva.h and korva_list.h")
  set(KORVA_ZIP_HANDLES
      "\nNew programs can use the handle interface of include\\korva_list.h\ninstead, which KORVA64.DLL has beside the five functions; bindings\\\nholds a Free Pascal unit (korvalist.pas) and a C# class (KorvaList.cs)\nfor it.\n")
else()
  set(KORVA_ZIP_BITS 32)
  set(KORVA_ZIP_TOOL korva.exe)
  set(KORVA_ZIP_HEADERS korva.h)
  set(KORVA_ZIP_HANDLES "")
endif()
set(KORVA_ZIP_DLL ${korva_dll_name})
string(TOLOWER ${korva_dll_name} KORVA_ZIP_LOWER)
configure_file(${PROJECT_SOURCE_DIR}/docs/windows-readme.txt.in
               ${CMAKE_BINARY_DIR}/doc/windows-readme.txt @ONLY)
korva_install_crlf_text(${CMAKE_BINARY_DIR}/doc/windows-readme.txt README.txt .)
korva_install_crlf_text(${PROJECT_SOURCE_DIR}/LICENSE LICENSE.txt .)
korva_install_crlf_text(${PROJECT_SOURCE_DIR}/CHANGES.md CHANGES.txt .)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGES.md)

install(FILES ${KORVA_SAMPLE_FILES} DESTINATION sample)

# The Free Pascal unit and the C# class of the handle interface, for the
# 64-bit DLL that has it.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  install(FILES ${KORVA_BINDING_SOURCES} DESTINATION bindings)
endif()

# The publisher keys korva update trusts: none is built in. The publisher's
# own, KORVA_PUBLISHER_KEYS (a list of .pub files), go to keys.
set(KORVA_PUBLISHER_KEYS "" CACHE STRING "Public keys (.pub files) korva update trusts")
if(KORVA_PUBLISHER_KEYS)
  install(FILES ${KORVA_PUBLISHER_KEYS} DESTINATION keys)
endif()
