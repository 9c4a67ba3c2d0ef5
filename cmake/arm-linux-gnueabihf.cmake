# Cross-compiling for 32-bit ARM Linux with hardware floating point (armhf) with Debian's cross
# compiler, whose code is ARMv7's (a Raspberry Pi 2 or later on a 32-bit system); what it builds
# runs here under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(quiz_cross arm-linux-gnueabihf)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
