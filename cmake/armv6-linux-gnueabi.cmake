# Cross-compiling for every 32-bit ARM Linux from ARMv6 on (a Raspberry Pi 1 or Zero as much as any
# later Pi on a 32-bit system): Debian's armhf compiler and C library emit ARMv7 code, which an
# ARMv6 processor cannot run, so this is its armel compiler, whose C library is ARMv5TE code,
# asked for ARMv6 code. Raspberry Pi OS's 32-bit system is armhf, whose libraries an armel
# program cannot use: everything is linked in. What it builds runs here under qemu-user's
# ARMv6 processor, the Raspberry Pi 1's ARM1176.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(quiz_cross arm-linux-gnueabi)
set(CMAKE_C_FLAGS_INIT "-march=armv6 -marm")
set(CMAKE_CXX_FLAGS_INIT "-march=armv6 -marm")
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm-static -cpu arm1176)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
