# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the statistika authors

# Installs the library alone into a fresh prefix, and builds and runs a
# small program against it, found in one of two ways: by CMake's package
# (installed, and in the build tree, uninstalled) or by pkg-config. Where
# this build's library is shared, the static one is installed beside it,
# and each is found as asked. Each program is checked to link the kind it
# asked for, where OBJDUMP reads it. Either way, the package gives the
# project's version, and refuses a request for another major version.
# cmake -DWAY=cmake|pkg-config -DSOURCE=dir -DBUILD=dir -DCONFIG=Release -DCONSUMER=dir
#       -DWORK=dir -DGENERATOR=name -DCXX=compiler -DTOOLCHAIN=file
#       "-DTOOLCHAIN_SETTINGS=-Dname=value;..." -DEMULATOR=command -DSUFFIX=.exe
#       -DPKG_CONFIG=program -DKIND=static|shared -DOBJDUMP=program -DVERSION=x.y.z
#       -P library.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../helpers.cmake)
if(NOT WAY MATCHES "^(cmake|pkg-config)$")
    fail("WAY is '${WAY}', not cmake or pkg-config")
endif()
if(NOT VERSION MATCHES "^([0-9]+)\\.[0-9]+\\.[0-9]+$")
    fail("VERSION is '${VERSION}', not major.minor.patch")
endif()
# Requests of the major version before ours and of the one after, which
# the package must refuse, and of ours, which it must accept.
set(major ${CMAKE_MATCH_1})
math(EXPR older_major "${major} - 1")
math(EXPR newer_major "${major} + 1")

set(prefix "${WORK}/prefix")
file(REMOVE_RECURSE "${WORK}")
run("installing the library" "${CMAKE_COMMAND}" --install "${BUILD}" --config "${CONFIG}"
    --component library --prefix "${prefix}")
file(GLOB_RECURSE installed RELATIVE "${prefix}" "${prefix}/*")
if(NOT "include/statistiky.hpp" IN_LIST installed)
    fail("the header was not installed: ${installed}")
endif()
foreach(file IN LISTS installed)
    if(file MATCHES "^bin/statistika|/man1/")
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

# Stops unless the program links the kind of library expected: a shared
# one is named among what it needs (ELF's NEEDED, a PE's DLL Name).
function(expect_kind program kind)
    if(NOT OBJDUMP)
        return()
    endif()
    run("reading what ${program} needs" "${OBJDUMP}" -p "${program}")
    set(linked static)
    if(output MATCHES "(NEEDED +libstatistiky\\.so\\.1|DLL Name: libstatistiky\\.dll)\n")
        set(linked shared)
    endif()
    if(NOT linked STREQUAL kind)
        fail("${program} links the ${linked} library, not the ${kind} one")
    endif()
endfunction()

# Configures, builds and runs the consumer in WORK/dir, finding our
# package by the settings given, and expecting it to link the kind given.
function(cmake_consumer what dir kind)
    run("configuring the consumer (${what})" "${CMAKE_COMMAND}" -S "${CONSUMER}"
        -B "${WORK}/${dir}" -G "${GENERATOR}" ${toolchain} "-DCMAKE_CXX_COMPILER=${CXX}" ${ARGN})
    run("building the consumer (${what})" "${CMAKE_COMMAND}" --build "${WORK}/${dir}")
    run_expecting("running the consumer (${what})" "21\n"
        ${EMULATOR} "${WORK}/${dir}/consumer${SUFFIX}")
    expect_kind("${WORK}/${dir}/consumer${SUFFIX}" ${kind})
endfunction()

# Configures a project that asks for our package at each version given
# (a request such as "1.0" or "1.0.0 EXACT") with the settings that
# follow, and stops unless it is refused, or given, the project's version.
# No language, no build: the package's version file alone decides.
function(expect_versions outcome requests)
    set(dir "${WORK}/versions")
    file(WRITE "${dir}/CMakeLists.txt" "cmake_minimum_required(VERSION 3.25)
project(versions LANGUAGES NONE)
separate_arguments(request UNIX_COMMAND \"\${REQUEST}\")
find_package(statistika \${request} REQUIRED)
message(STATUS \"found statistika \${statistika_VERSION}\")
")
    foreach(request IN LISTS requests)
        file(REMOVE_RECURSE "${dir}/build")
        execute_process(COMMAND "${CMAKE_COMMAND}" -S "${dir}" -B "${dir}/build"
            -G "${GENERATOR}" ${toolchain} "-DREQUEST=${request}" ${ARGN}
            RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
        set(got "(${rc}):\n${out}${err}")
        if(outcome STREQUAL "refused")
            # Considered, and refused for its version.
            if(rc EQUAL 0 OR NOT err MATCHES "statistikaConfig\\.cmake, version: ${VERSION}\n")
                fail("a request for ${request} was not refused by version ${VERSION} ${got}")
            endif()
        elseif(NOT rc EQUAL 0 OR NOT out MATCHES "-- found statistika ${VERSION}\n")
            fail("a request for ${request} was not given version ${VERSION} ${got}")
        endif()
    endforeach()
endfunction()

# A DLL is found on the search path: the installed one, then the build
# tree's, under wine.
set(ENV{WINEPATH} "Z:${prefix}/bin;Z:${BUILD}")

# By pkg-config, with the compiler alone: the file
# says where the header is, also once the prefix has moved, and the
# program builds and runs with what it says (the shared library found
# where the file says it is), linking the kind given.
function(pkg_config_consumer what pc_dir includedir kind)
    set(ENV{PKG_CONFIG_PATH} "${pc_dir}")
    set(ENV{PKG_CONFIG_LIBDIR} "${pc_dir}")
    run("asking pkg-config for the version (${what})" "${PKG_CONFIG}" --modversion statistika)
    string(STRIP "${output}" version)
    if(NOT version STREQUAL VERSION)
        fail("pkg-config (${what}) gives version ${version}, not ${VERSION}")
    endif()
    execute_process(COMMAND "${PKG_CONFIG}" --exists "statistika >= ${newer_major}"
        RESULT_VARIABLE rc)
    if(rc EQUAL 0)
        fail("pkg-config (${what}) finds statistika >= ${newer_major}")
    endif()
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
    if(ARGN STREQUAL "linked statically")
        set(flags -Wl,-Bstatic ${flags} -Wl,-Bdynamic)
    endif()
    run("asking pkg-config (${what})" "${PKG_CONFIG}" --variable=libdir statistika)
    string(STRIP "${output}" libdir)
    string(MAKE_C_IDENTIFIER "${what}" name)
    set(program "${WORK}/pc-${name}${SUFFIX}")
    run("compiling against the pkg-config flags (${what})" "${CXX}"
        "${CONSUMER}/../parent/main.cpp" ${flags} -o "${program}")
    set(ENV{LD_LIBRARY_PATH} "${libdir}")
    run_expecting("running the pkg-config consumer (${what})" "21\n" ${EMULATOR} "${program}")
    unset(ENV{LD_LIBRARY_PATH})
    expect_kind("${program}" ${kind})
endfunction()

# The static library installed beside the shared one, as a distribution
# ships them.
function(install_static_beside)
    run("configuring ours static" "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${WORK}/static/build"
        -G "${GENERATOR}" ${toolchain} "-DCMAKE_CXX_COMPILER=${CXX}"
        -DCMAKE_BUILD_TYPE=Release -DSTATISTIKA_BUILD_TESTS=OFF -DBUILD_SHARED_LIBS=OFF)
    run("building ours static" "${CMAKE_COMMAND}"
        --build "${WORK}/static/build" --target statistika_statistiky)
    run("installing ours static beside the shared library" "${CMAKE_COMMAND}"
        --install "${WORK}/static/build" --component library --prefix "${prefix}")
endfunction()

if(WAY STREQUAL "pkg-config")
    set(pc_file "${installed}")
    list(FILTER pc_file INCLUDE REGEX "/pkgconfig/statistika\\.pc$")
    if(NOT pc_file)
        fail("no pkg-config file was installed")
    endif()
    get_filename_component(pc_dir "${pc_file}" DIRECTORY)
    pkg_config_consumer("installed" "${prefix}/${pc_dir}" "${prefix}/include" ${KIND})
    file(COPY "${prefix}/" DESTINATION "${WORK}/moved")
    pkg_config_consumer("moved" "${WORK}/moved/${pc_dir}" "${WORK}/moved/include" ${KIND})

    # Installed into an absolute library directory, outside the prefix.
    set(libdir "${WORK}/absolute/lib64")
    run("configuring ours with an absolute library directory" "${CMAKE_COMMAND}" -S "${SOURCE}"
        -B "${WORK}/absolute/build" -G "${GENERATOR}" ${toolchain} "-DCMAKE_CXX_COMPILER=${CXX}"
        -DCMAKE_BUILD_TYPE=Release -DSTATISTIKA_BUILD_TESTS=OFF "-DCMAKE_INSTALL_LIBDIR=${libdir}")
    run("building ours with an absolute library directory" "${CMAKE_COMMAND}"
        --build "${WORK}/absolute/build" --target statistika_statistiky)
    run("installing ours with an absolute library directory" "${CMAKE_COMMAND}"
        --install "${WORK}/absolute/build" --component library --prefix "${WORK}/absolute/prefix")
    pkg_config_consumer("absolute libdir" "${libdir}/pkgconfig" "${WORK}/absolute/prefix/include"
        static)

    # With the static library beside the shared one, the shared by default.
    if(KIND STREQUAL "shared")
        install_static_beside()
        pkg_config_consumer("both" "${prefix}/${pc_dir}" "${prefix}/include" shared)
        pkg_config_consumer("both, static" "${prefix}/${pc_dir}" "${prefix}/include" static
            "linked statically")
    endif()
elseif(WAY STREQUAL "cmake")
    # Another major version refused, ours accepted: installed, and in our
    # build tree.
    foreach(where "-Dstatistika_DIR=${package_dir}" "-Dstatistika_DIR=${BUILD}")
        expect_versions(refused "${older_major}.5;${newer_major}" "${where}")
        expect_versions(accepted "${major}.0;${VERSION};${VERSION} EXACT" "${where}")
    endforeach()
    cmake_consumer("installed" cmake ${KIND} -DCMAKE_BUILD_TYPE=Release
        "-DCMAKE_PREFIX_PATH=${prefix}" "-Dstatistika_DIR=${package_dir}")
    # From our build tree, uninstalled, in the configuration built.
    cmake_consumer("build tree" build-tree ${KIND}
        "-DCMAKE_BUILD_TYPE=${CONFIG}" "-Dstatistika_DIR=${BUILD}")

    # Where one kind alone is installed, a consumer that asks for the other
    # gets what there is, but not where it insists.
    set(other shared)
    set(other_on ON)
    if(KIND STREQUAL "shared")
        set(other static)
        set(other_on OFF)
    endif()
    cmake_consumer("${other} preferred" prefer-other ${KIND} -DCMAKE_BUILD_TYPE=Release
        "-Dstatistika_DIR=${package_dir}" -DBUILD_SHARED_LIBS=${other_on})
    execute_process(COMMAND "${CMAKE_COMMAND}" -S "${CONSUMER}" -B "${WORK}/insist-other"
        -G "${GENERATOR}" ${toolchain} "-DCMAKE_CXX_COMPILER=${CXX}"
        "-Dstatistika_DIR=${package_dir}" -DCOMPONENTS=${other}
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(rc EQUAL 0 OR NOT err MATCHES "the ${other} library of statistika is not installed")
        fail("a consumer insisting on the ${other} library was configured (${rc}):\n${out}${err}")
    endif()

    # With the static library beside the shared one: each found as asked.
    if(KIND STREQUAL "shared")
        install_static_beside()
        set(both -DCMAKE_BUILD_TYPE=Release "-Dstatistika_DIR=${package_dir}")
        cmake_consumer("both, by default" both-default static ${both})
        cmake_consumer("both, BUILD_SHARED_LIBS" both-build-shared shared ${both}
            -DBUILD_SHARED_LIBS=ON)
        cmake_consumer("both, statistika_SHARED_LIBS" both-package-static static ${both}
            -DBUILD_SHARED_LIBS=ON -Dstatistika_SHARED_LIBS=OFF)
        cmake_consumer("both, COMPONENTS shared" both-shared shared ${both} -DCOMPONENTS=shared)
        cmake_consumer("both, COMPONENTS static" both-static static ${both}
            -DBUILD_SHARED_LIBS=ON -DCOMPONENTS=static)
    endif()
endif()
file(REMOVE_RECURSE "${WORK}")
