# Cross-compiling for Windows with Debian's MinGW-w64, whose -posix variant has std::thread, for
# the processor that the toolchain file including this one sets (x86_64 or i686).
set(CMAKE_SYSTEM_NAME Windows)
set(quiz_mingw ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)

set(CMAKE_C_COMPILER ${quiz_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${quiz_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${quiz_mingw}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${quiz_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One timesquiz.exe that needs no MinGW DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
