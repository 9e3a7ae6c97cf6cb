# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the statistika authors

# Installs the library alone into a fresh prefix, and builds and runs a
# small program against it, found by CMake's package and by pkg-config;
# and against the build tree, uninstalled.
# cmake -DSOURCE=dir -DBUILD=dir -DCONFIG=Release -DCONSUMER=dir -DWORK=dir -DGENERATOR=name
#       -DCXX=compiler -DTOOLCHAIN=file "-DTOOLCHAIN_SETTINGS=-Dname=value;..."
#       -DEMULATOR=command -DSUFFIX=.exe -DPKG_CONFIG=program -P library.cmake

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
# Configures, builds and runs the consumer in WORK/dir, finding our
# package by the settings given.
function(cmake_consumer what dir)
    run("configuring the consumer (${what})" "${CMAKE_COMMAND}" -S "${CONSUMER}"
        -B "${WORK}/${dir}" -G "${GENERATOR}" ${toolchain} "-DCMAKE_CXX_COMPILER=${CXX}" ${ARGN})
    run("building the consumer (${what})" "${CMAKE_COMMAND}" --build "${WORK}/${dir}")
    run_expecting("running the consumer (${what})" "21\n"
        ${EMULATOR} "${WORK}/${dir}/consumer${SUFFIX}")
endfunction()

cmake_consumer("installed" cmake -DCMAKE_BUILD_TYPE=Release
    "-DCMAKE_PREFIX_PATH=${prefix}" "-Dstatistika_DIR=${package_dir}")
# From our build tree, uninstalled, in the configuration built.
cmake_consumer("build tree" build-tree "-DCMAKE_BUILD_TYPE=${CONFIG}" "-Dstatistika_DIR=${BUILD}")

# By pkg-config, where there is one, with the compiler alone: the file
# says where the header is, also once the prefix has moved, and the
# program builds and runs with what it says.
function(pkg_config_consumer what pc_dir includedir)
    set(ENV{PKG_CONFIG_PATH} "${pc_dir}")
    set(ENV{PKG_CONFIG_LIBDIR} "${pc_dir}")
    run("asking pkg-config (${what})" "${PKG_CONFIG}" --cflags-only-I statistika)
    string(STRIP "${output}" cflags)
    # pkg-config escapes a space in a path.
    string(REGEX REPLACE "^-I" "" given "${cflags}")
    string(REPLACE "\\ " " " given "${given}")
    file(REAL_PATH "${given}" given)
    file(REAL_PATH "${includedir}" expected)
    if(NOT given STREQUAL expected)
        fail("pkg-config (${what}) gives ${cflags}, not -I${includedir}")
    endif()
    run("asking pkg-config (${what})" "${PKG_CONFIG}" --cflags --libs statistika)
    string(STRIP "${output}" flags)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    string(MAKE_C_IDENTIFIER "${what}" name)
    run("compiling against the pkg-config flags (${what})" "${CXX}"
        "${CONSUMER}/../parent/main.cpp" ${flags} -o "${WORK}/pc-${name}${SUFFIX}")
    run_expecting("running the pkg-config consumer (${what})" "21\n"
        ${EMULATOR} "${WORK}/pc-${name}${SUFFIX}")
endfunction()

if(PKG_CONFIG)
    list(FILTER installed INCLUDE REGEX "/pkgconfig/statistika\\.pc$")
    if(NOT installed)
        fail("no pkg-config file was installed")
    endif()
    get_filename_component(pc_dir "${installed}" DIRECTORY)
    pkg_config_consumer("installed" "${prefix}/${pc_dir}" "${prefix}/include")
    file(COPY "${prefix}/" DESTINATION "${WORK}/moved")
    pkg_config_consumer("moved" "${WORK}/moved/${pc_dir}" "${WORK}/moved/include")

    # Installed into an absolute library directory, outside the prefix.
    set(libdir "${WORK}/absolute/lib64")
    run("configuring ours with an absolute library directory" "${CMAKE_COMMAND}" -S "${SOURCE}"
        -B "${WORK}/absolute/build" -G "${GENERATOR}" ${toolchain} "-DCMAKE_CXX_COMPILER=${CXX}"
        -DCMAKE_BUILD_TYPE=Release -DSTATISTIKA_BUILD_TESTS=OFF "-DCMAKE_INSTALL_LIBDIR=${libdir}")
    run("building ours with an absolute library directory" "${CMAKE_COMMAND}"
        --build "${WORK}/absolute/build" --target statistika_statistiky)
    run("installing ours with an absolute library directory" "${CMAKE_COMMAND}"
        --install "${WORK}/absolute/build" --component library --prefix "${WORK}/absolute/prefix")
    pkg_config_consumer("absolute libdir" "${libdir}/pkgconfig" "${WORK}/absolute/prefix/include")
endif()
file(REMOVE_RECURSE "${WORK}")
