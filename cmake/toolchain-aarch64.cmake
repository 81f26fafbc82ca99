# Cross build for 64-bit ARM Linux (Debian: g++-aarch64-linux-gnu), such as a
# Raspberry Pi 3, 4 or 5 running a 64-bit system. The tests run under
# qemu-user with the target's libraries from /usr/aarch64-linux-gnu.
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

find_program(QUENLARK_QEMU NAMES qemu-aarch64 qemu-aarch64-static)
if(QUENLARK_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUENLARK_QEMU} -L /usr/${QUENLARK_ARM_PREFIX})
endif()
