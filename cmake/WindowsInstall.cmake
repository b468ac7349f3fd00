# SPDX-License-Identifier: MIT
# What `cmake --install` puts under the prefix in the Windows build
# (included from Install.cmake, which lists the headers, documents and
# sample files):
#   bin/      the DLL and the tool, korva.exe (korva64.exe beside KORVA64.DLL)
#   include/  the public headers
#   lib/      the .def, the mingw import library lib<name>.dll.a and the
#             Microsoft-style <NAME>.lib
#   doc/      the guides as text with CR LF line ends
#   sample/   the sample list and its packed data files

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
foreach(document IN LISTS KORVA_DOCUMENTS)
  get_filename_component(stem ${document} NAME_WE)
  set(text ${CMAKE_BINARY_DIR}/doc/${stem}.txt)
  configure_file(${document} ${text} COPYONLY)
  file(READ ${text} body)
  string(REPLACE "\r\n" "\n" body "${body}")
  string(REPLACE "\n" "\r\n" body "${body}")
  file(WRITE ${text} "${body}")
  install(FILES ${text} DESTINATION doc)
endforeach()
install(FILES ${KORVA_SAMPLE_FILES} DESTINATION sample)
