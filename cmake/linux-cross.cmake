# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the statistika authors

# Debian's cross compilers for Linux (g++-TRIPLE); programs built with them
# run under qemu-user (qemu-user-static). The preset names the machine:
# STATISTIKA_TRIPLE (aarch64-linux-gnu), STATISTIKA_PROCESSOR (aarch64) and
# STATISTIKA_QEMU, qemu's name for it (aarch64).
foreach(setting STATISTIKA_TRIPLE STATISTIKA_PROCESSOR STATISTIKA_QEMU)
    if(NOT ${setting})
        message(FATAL_ERROR "The Linux cross toolchain needs ${setting} (see CMakePresets.json).")
    endif()
endforeach()
# The checks' own builds read this file again, and need the same three.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES
    STATISTIKA_TRIPLE STATISTIKA_PROCESSOR STATISTIKA_QEMU)

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${STATISTIKA_PROCESSOR})
set(CMAKE_C_COMPILER ${STATISTIKA_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${STATISTIKA_TRIPLE}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${STATISTIKA_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# There is no binfmt registration here: everything built runs through the
# emulator, which finds the target's C library under its -L prefix.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${STATISTIKA_QEMU}-static -L /usr/${STATISTIKA_TRIPLE})
