# The Windows DLL exports exactly the ten entry points, by name, with ordinals
# 1 to 10 in alphabetical order, and imports nothing but system DLLs.
# Usage: cmake -DLIBRARY=inkband.dll [-DOBJDUMP=x86_64-w64-mingw32-objdump] -P check_windows_exports.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT OBJDUMP)
  set(OBJDUMP x86_64-w64-mingw32-objdump)
endif()
execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${dump}")

# objdump numbers the name table from 0: the ordinal is that index plus the
# ordinal base of the export directory.
set(base "")
set(inNames FALSE)
set(exports)
set(imports)
foreach(line IN LISTS lines)
  if(line MATCHES "^Ordinal Base[ \t]+([0-9]+)")
    set(base ${CMAKE_MATCH_1})
  elseif(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
    set(inNames TRUE)
  elseif(inNames AND line MATCHES "^[ \t]+\\[ *([0-9]+)\\] +([A-Za-z_][A-Za-z0-9_]*)$")
    if(base STREQUAL "")
      message(FATAL_ERROR "no ordinal base before the name table")
    endif()
    math(EXPR ordinal "${CMAKE_MATCH_1} + ${base}")
    list(APPEND exports "${ordinal}=${CMAKE_MATCH_2}")
  elseif(inNames)
    set(inNames FALSE)
  endif()
  if(line MATCHES "DLL Name: ([^ \t]+)")
    string(TOLOWER "${CMAKE_MATCH_1}" dll)
    list(APPEND imports ${dll})
  endif()
endforeach()

set(expected 1=OutputClose 2=OutputComplete 3=OutputFlush 4=OutputFormFeed 5=OutputInit 6=OutputInitPart
    7=OutputInitTwo 8=OutputOpen 9=OutputProduce 10=OutputProduceTwo)
if(NOT exports STREQUAL expected)
  message(FATAL_ERROR "exported: ${exports}\nexpected: ${expected}")
endif()

# The C and C++ runtimes are linked in: a libstdc++, libgcc or winpthread DLL
# here would fail to load on a machine without the compiler.
list(REMOVE_DUPLICATES imports)
set(system kernel32.dll msvcrt.dll)
foreach(dll IN LISTS imports)
  if(NOT dll IN_LIST system)
    message(FATAL_ERROR "imports ${dll}; only ${system} may be needed")
  endif()
endforeach()
message(STATUS "exports: ${exports}; imports: ${imports}")
