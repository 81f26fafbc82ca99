# Cross build for 64-bit Windows with mingw-w64 (Debian: g++-mingw-w64-x86-64).
# The program and the tests are linked statically so each .exe stands alone;
# the tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUENLARK_MINGW_PREFIX x86_64-w64-mingw32)
# The posix-thread flavour has the whole standard thread library; the
# win32 flavour is used when it is the only one installed.
find_program(CMAKE_CXX_COMPILER NAMES ${QUENLARK_MINGW_PREFIX}-g++-posix ${QUENLARK_MINGW_PREFIX}-g++ REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${QUENLARK_MINGW_PREFIX}-gcc-posix ${QUENLARK_MINGW_PREFIX}-gcc REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${QUENLARK_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QUENLARK_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Tests run under Wine: wine64 where it is its own command, else wine.
find_program(QUENLARK_WINE NAMES wine64 wine)
if(QUENLARK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUENLARK_WINE})
endif()
