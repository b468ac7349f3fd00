# SPDX-License-Identifier: MIT
# Import libraries of the Windows DLL, for hosts that link it instead of
# loading it with LoadLibraryA:
#   lib<name>.dll.a  for mingw's ld (made by dlltool),
#   <NAME>.lib       for Microsoft-style linkers (link.exe, lld-link), in
#                    their short import format (made by llvm-dlltool).
# A 32-bit host declares the exports __stdcall and so refers to them by
# their decorated names (_KvSetPath@4); the DLL exports them plain. Both
# libraries therefore map each decorated name to the plain export name:
# they are made from a copy of the .def with each name's argument bytes
# added, and with the decoration removed again for the import (-k).
# A 64-bit DLL has one calling convention and no decoration.
#
# korva_add_import_libraries(TARGET DEF_FILE DLL_NAME BASE_NAME)
#   adds the target ${TARGET}_import_libraries (built with ALL) and sets
#   KORVA_IMPORT_LIBRARIES to the two files.

# The bytes of arguments each export removes from the stack (stdcall).
set(KORVA_EXPORT_ARGUMENT_BYTES
  KvFindFull 8 KvFindMgr 8 KvFindPath 4 KvSetPath 4 LIBMAIN 12)

function(korva_decorated_def plain_def out_def)
  file(STRINGS ${plain_def} lines)
  set(text "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([ \t]+)([A-Za-z_][A-Za-z0-9_]*)([ \t]+@[0-9]+.*)$")
      set(name ${CMAKE_MATCH_2})
      list(FIND KORVA_EXPORT_ARGUMENT_BYTES ${name} at)
      if(at LESS 0)
        message(FATAL_ERROR "${plain_def}: no argument size known for export ${name}")
      endif()
      math(EXPR at "${at} + 1")
      list(GET KORVA_EXPORT_ARGUMENT_BYTES ${at} bytes)
      string(APPEND text "${CMAKE_MATCH_1}${name}@${bytes}${CMAKE_MATCH_3}\n")
    else()
      string(APPEND text "${line}\n")
    endif()
  endforeach()
  file(CONFIGURE OUTPUT ${out_def} CONTENT "${text}" @ONLY)
endfunction()

function(korva_add_import_libraries target def_file dll_name base_name)
  string(TOLOWER ${base_name} lower)
  set(gnu_lib ${CMAKE_BINARY_DIR}/lib/lib${lower}.dll.a)
  set(ms_lib ${CMAKE_BINARY_DIR}/lib/${base_name}.lib)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(import_def ${def_file})
    set(kill_at)
    set(llvm_machine i386:x86-64)
  else()
    set(import_def ${CMAKE_BINARY_DIR}/lib/${lower}-stdcall.def)
    korva_decorated_def(${def_file} ${import_def})
    set(kill_at -k)
    set(llvm_machine i386)
  endif()
  if(NOT CMAKE_DLLTOOL)
    message(FATAL_ERROR "no dlltool found for the Windows build (binutils-mingw-w64)")
  endif()
  find_program(KORVA_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 REQUIRED)
  add_custom_command(
    OUTPUT ${gnu_lib} ${ms_lib}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/lib
    COMMAND ${CMAKE_DLLTOOL} -d ${import_def} -D ${dll_name} -l ${gnu_lib} ${kill_at}
    COMMAND ${KORVA_LLVM_DLLTOOL} -m ${llvm_machine} -d ${import_def}
            -D ${dll_name} -l ${ms_lib} ${kill_at}
    DEPENDS ${def_file} ${import_def}
    COMMENT "Import libraries of ${dll_name}"
    VERBATIM)
  add_custom_target(${target}_import_libraries ALL DEPENDS ${gnu_lib} ${ms_lib})
  set(KORVA_IMPORT_LIBRARIES ${gnu_lib} ${ms_lib} PARENT_SCOPE)
endfunction()
