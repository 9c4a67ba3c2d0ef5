# Cross-compiling for another Linux with Debian's cross compiler for the triplet quiz_cross, which
# the toolchain file including this one sets, with its processor and the emulator that runs here
# what it builds.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${quiz_cross}-gcc)
set(CMAKE_CXX_COMPILER ${quiz_cross}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${quiz_cross})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
