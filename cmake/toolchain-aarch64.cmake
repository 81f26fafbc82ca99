# Cross build for 64-bit ARM Linux (Debian: g++-aarch64-linux-gnu), such as a
# Raspberry Pi 3, 4 or 5 running a 64-bit system. The tests run under
# qemu-user with the target's loader and libraries from
# /usr/aarch64-linux-gnu.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(QUENLARK_ARM_PREFIX aarch64-linux-gnu)
find_program(CMAKE_CXX_COMPILER NAMES ${QUENLARK_ARM_PREFIX}-g++ REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${QUENLARK_ARM_PREFIX}-gcc REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${QUENLARK_ARM_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The program is started through the target's own loader rather than with
# qemu's -L: that option also turns "/" into the library folder for every
# absolute path the program opens, so a bulletin at /dev/... would be
# looked for there.
find_program(QUENLARK_QEMU NAMES qemu-aarch64 qemu-aarch64-static)
if(QUENLARK_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUENLARK_QEMU}
    /usr/${QUENLARK_ARM_PREFIX}/lib/ld-linux-aarch64.so.1
    --library-path /usr/${QUENLARK_ARM_PREFIX}/lib)
endif()
