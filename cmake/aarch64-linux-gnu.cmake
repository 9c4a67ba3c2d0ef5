# Cross-compiling for 64-bit ARM Linux (arm64: a Raspberry Pi 3, 4 or 5 on a 64-bit system) with
# Debian's cross compiler; what it builds runs here under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(quiz_cross aarch64-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
