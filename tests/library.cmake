# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the statistika authors

# Installs the library alone into a fresh prefix, and builds and runs a
# small program against it, found by CMake's package and by pkg-config.
# cmake -DBUILD=dir -DCONFIG=Release -DCONSUMER=dir -DWORK=dir -DGENERATOR=name -DCXX=compiler
#       -DTOOLCHAIN=file "-DTOOLCHAIN_SETTINGS=-Dname=value;..." -DEMULATOR=command -DSUFFIX=.exe
#       -DPKG_CONFIG=program -P library.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/helpers.cmake)

set(prefix "${WORK}/prefix")
file(REMOVE_RECURSE "${WORK}")
run("installing the library" "${CMAKE_COMMAND}" --install "${BUILD}" --config "${CONFIG}"
    --component library --prefix "${prefix}")
file(GLOB_RECURSE installed RELATIVE "${prefix}" "${prefix}/*")
if(NOT "include/statistiky.hpp" IN_LIST installed)
    fail("the header was not installed: ${installed}")
endif()
foreach(file IN LISTS installed)
    if(file MATCHES "^bin/|/man1/")
        fail("the library's component installed ${file}")
    endif()
endforeach()

# By CMake's package, named by its directory too: a cross toolchain looks
# for packages only under its own root.
set(package_dir "${installed}")
list(FILTER package_dir INCLUDE REGEX "/statistikaConfig\\.cmake$")
if(NOT package_dir)
    fail("no CMake package was installed")
endif()
get_filename_component(package_dir "${prefix}/${package_dir}" DIRECTORY)
set(toolchain "")
if(TOOLCHAIN)
    set(toolchain "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}" ${TOOLCHAIN_SETTINGS})
endif()
run("configuring the consumer" "${CMAKE_COMMAND}" -S "${CONSUMER}" -B "${WORK}/cmake"
    -G "${GENERATOR}" ${toolchain} "-DCMAKE_CXX_COMPILER=${CXX}" -DCMAKE_BUILD_TYPE=Release
    "-DCMAKE_PREFIX_PATH=${prefix}" "-Dstatistika_DIR=${package_dir}")
run("building the consumer" "${CMAKE_COMMAND}" --build "${WORK}/cmake")
run("running the consumer" ${EMULATOR} "${WORK}/cmake/consumer${SUFFIX}")
string(REPLACE "\r\n" "\n" output "${output}")
if(NOT output STREQUAL "21\n")
    fail("the consumer found by CMake printed ${output}")
endif()

# By pkg-config, where there is one, with the compiler alone.
if(PKG_CONFIG)
    list(FILTER installed INCLUDE REGEX "/pkgconfig/statistika\\.pc$")
    if(NOT installed)
        fail("no pkg-config file was installed")
    endif()
    get_filename_component(pc_dir "${prefix}/${installed}" DIRECTORY)
    set(ENV{PKG_CONFIG_PATH} "${pc_dir}")
    set(ENV{PKG_CONFIG_LIBDIR} "${pc_dir}")
    run("asking pkg-config" "${PKG_CONFIG}" --cflags --libs statistika)
    string(STRIP "${output}" flags)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    run("compiling against the pkg-config flags" "${CXX}" "${CONSUMER}/../parent/main.cpp"
        ${flags} -o "${WORK}/pc-consumer${SUFFIX}")
    run("running the pkg-config consumer" ${EMULATOR} "${WORK}/pc-consumer${SUFFIX}")
    string(REPLACE "\r\n" "\n" output "${output}")
    if(NOT output STREQUAL "21\n")
        fail("the consumer found by pkg-config printed ${output}")
    endif()
endif()
file(REMOVE_RECURSE "${WORK}")
