# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (posix threads
# variant: GoogleTest needs std::mutex), and runs the test programs under Wine.
# Give this file as an absolute path (the `windows` preset does).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(INKBAND_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${INKBAND_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${INKBAND_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${INKBAND_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${INKBAND_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs carry their C and C++ runtimes (and winpthread) inside, so they
# start under Wine or on a bare Windows with nothing beside them but our DLL.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# CTest runs every cross-built program through Wine: the 64-bit loader itself
# (Debian keeps it in /usr/lib/wine), or the `wine` launcher elsewhere.
find_program(INKBAND_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(INKBAND_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${INKBAND_WINE})
endif()
