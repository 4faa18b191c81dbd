# Cross-compiles for 64-bit Arm Linux with Debian's aarch64 cross compiler,
# and runs the test programs under qemu's user-mode emulator. Give this file
# as an absolute path (the `aarch64` preset does).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(INKBAND_AARCH64_TRIPLET aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${INKBAND_AARCH64_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${INKBAND_AARCH64_TRIPLET}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${INKBAND_AARCH64_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# CTest runs every cross-built program through qemu, which finds the target's
# loader and C library in the cross compiler's sysroot.
find_program(INKBAND_QEMU NAMES qemu-aarch64 qemu-aarch64-static NO_CMAKE_FIND_ROOT_PATH)
if(INKBAND_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${INKBAND_QEMU} -L /usr/${INKBAND_AARCH64_TRIPLET})
endif()
