# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the statistika authors

# Configures, builds and installs a parent project that adds this one as a
# subdirectory, once for each case below, and checks that the parent keeps
# what is its own and installs what it asked of ours with a plain install.
# Given GDB, it builds the first case alone, and checks that the debugger
# follows the parent's Debug build into our sources.
# cmake -DSOURCE=dir -DPARENT=dir -DCONSUMER=dir -DWORK=dir -DGENERATOR=name -DCXX=compiler
#       -DTOOLCHAIN=file "-DTOOLCHAIN_SETTINGS=-Dname=value;..." -DEMULATOR=command
#       -DSUFFIX=.exe [-DGDB=program] -P subproject.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../helpers.cmake)

# The parent's flags are its own: none from the environment (a package
# build exports its hardening there), so that any seen are ours.
foreach(flags CFLAGS CXXFLAGS CPPFLAGS LDFLAGS)
    unset(ENV{${flags}})
endforeach()

set(toolchain "")
if(TOOLCHAIN)
    set(toolchain "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}" ${TOOLCHAIN_SETTINGS})
endif()
set(strict "-DCMAKE_CXX_FLAGS=-Wall -Wextra -Wpedantic -Wconversion -Wshadow -Werror")

# Each case: the parent's settings, and what of ours its plain install
# must hold. The first is looked at closest: nothing of ours may reach it.
set(cases library program both neither)
set(library_settings -DCMAKE_BUILD_TYPE=Debug -DSTATISTIKA_INSTALL_LIBRARY=ON)
set(library_installs library)
# An old language level and warnings as errors: our checks and sources
# must not care.
set(program_settings -DCMAKE_BUILD_TYPE=Debug -DSTATISTIKA_INSTALL=ON
    -DCMAKE_CXX_STANDARD=98 ${strict})
set(program_installs program)
set(both_settings -DCMAKE_BUILD_TYPE=Release -DSTATISTIKA_INSTALL=ON
    -DSTATISTIKA_INSTALL_LIBRARY=ON -DCMAKE_CXX_STANDARD=17 ${strict})
set(both_installs program library)
set(neither_settings -DCMAKE_BUILD_TYPE=Release)
set(neither_installs "")

# What the first case's parent, without us, keeps in its cache.
function(bare_cache into)
    set(bare "${WORK}/bare")
    file(WRITE "${bare}/CMakeLists.txt" "cmake_minimum_required(VERSION 3.25)
project(parent LANGUAGES CXX)
include(CTest)
set(CPACK_PACKAGE_NAME parent-package)
include(CPack)
")
    run("configuring the parent without us" "${CMAKE_COMMAND}" -S "${bare}" -B "${bare}/build"
        -G "${GENERATOR}" ${toolchain} "-DCMAKE_CXX_COMPILER=${CXX}" -DCMAKE_BUILD_TYPE=Debug)
    file(STRINGS "${bare}/build/CMakeCache.txt" entries REGEX "^[A-Za-z_][A-Za-z0-9_-]*:")
    list(TRANSFORM entries REPLACE ":.*" "")
    set(${into} "${entries}" PARENT_SCOPE)
endfunction()

# The first case: our cache entries, options, tests and program stay ours.
function(check_nothing_leaks build)
    bare_cache(without)
    file(STRINGS "${build}/CMakeCache.txt" with REGEX "^[A-Za-z_][A-Za-z0-9_-]*:")
    list(TRANSFORM with REPLACE ":.*" "")
    list(REMOVE_ITEM with ${without})
    foreach(entry IN LISTS with)
        if(NOT entry MATCHES "^(STATISTIKA_|statistika_|CMAKE_|_)")
            fail("our build left ${entry} in the parent's cache")
        endif()
    endforeach()

    # Our program only on request.
    file(GLOB_RECURSE ours "${build}/statistika/statistika${SUFFIX}")
    if(ours)
        fail("the parent's build built our program: ${ours}")
    endif()

    # None of our build options on the parent's own command lines: its
    # object and its program.
    if(GENERATOR MATCHES "Ninja")
        run("listing the parent's commands" "${CMAKE_COMMAND}" --build "${build}"
            -- -t commands parent)
        string(REPLACE "\n" ";" commands "${output}")
        list(FILTER commands INCLUDE REGEX "parent\\.dir|-o parent")
    else()
        file(GLOB_RECURSE files "${build}/CMakeFiles/parent.dir/*.txt"
            "${build}/CMakeFiles/parent.dir/flags.make")
        set(commands "")
        foreach(file IN LISTS files)
            file(READ "${file}" text)
            list(APPEND commands "${text}")
        endforeach()
    endif()
    if(NOT commands)
        fail("no command line of the parent's own was found")
    endif()
    foreach(command IN LISTS commands)
        if(command MATCHES "relro|-z,now|noexecstack|stack-protector|stack-clash|cf-protection|as-needed|sanitize|FORTIFY|-Wconversion|-Wshadow")
            fail("one of our options reached the parent: ${CMAKE_MATCH_0} in\n${command}")
        endif()
    endforeach()

    file(STRINGS "${build}/CMakeCache.txt" build_type REGEX "^CMAKE_BUILD_TYPE:")
    if(NOT build_type STREQUAL "CMAKE_BUILD_TYPE:STRING=Debug")
        fail("the parent's build type became ${build_type}")
    endif()
    file(STRINGS "${build}/CPackConfig.cmake" package_name REGEX "CPACK_PACKAGE_NAME ")
    if(NOT package_name MATCHES "\"parent-package\"")
        fail("the parent's package is named ${package_name}")
    endif()

    # Only the parent's own test: ours stay out of its tree.
    run("listing the parent's tests" "${CMAKE_CTEST_COMMAND}" --test-dir "${build}" -N)
    if(NOT output MATCHES "parent\\.Runs" OR NOT output MATCHES "Total Tests: 1\n")
        fail("the parent's tree holds other tests:\n${output}")
    endif()
endfunction()

# The parent of a case configured and built afresh in WORK/case.
function(build_parent case)
    set(build "${WORK}/${case}")
    file(REMOVE_RECURSE "${build}" "${WORK}/${case}-prefix")
    run("configuring the parent (${case})" "${CMAKE_COMMAND}" -S "${PARENT}" -B "${build}"
        -G "${GENERATOR}" ${toolchain} "-DCMAKE_CXX_COMPILER=${CXX}"
        "-DSTATISTIKA_SOURCE=${SOURCE}" ${${case}_settings})
    run("building the parent (${case})" "${CMAKE_COMMAND}" --build "${build}")
endfunction()

# A debugger finds our sources in the parent's Debug build.
if(GDB)
    build_parent(library)
    run("listing soucet in gdb" "${GDB}" -batch -ex "list soucet" "${WORK}/library/parent${SUFFIX}")
    if(NOT output MATCHES "soucet\\(const int\\* pole, int pocet\\)")
        fail("gdb does not show our source of soucet:\n${output}")
    endif()
    file(REMOVE_RECURSE "${WORK}")
    return()
endif()

foreach(case IN LISTS cases)
    set(build "${WORK}/${case}")
    set(prefix "${WORK}/${case}-prefix")
    build_parent(${case})
    if(case STREQUAL "library")
        check_nothing_leaks("${build}")
    endif()
    run_expecting("running the parent (${case})" "21\n" ${EMULATOR} "${build}/parent${SUFFIX}")

    # One plain install: whatever was asked of ours goes with the parent's.
    run("installing the parent (${case})" "${CMAKE_COMMAND}" --install "${build}"
        --prefix "${prefix}")
    file(GLOB_RECURSE installed RELATIVE "${prefix}" "${prefix}/*")
    set(ours "${installed}")
    list(FILTER ours INCLUDE REGEX "statistik")
    set(program bin/statistika${SUFFIX})
    if("program" IN_LIST ${case}_installs)
        if(NOT program IN_LIST installed OR NOT ours MATCHES "man1/statistika\\.1")
            fail("the parent (${case}) did not install our program and its page: ${installed}")
        endif()
        run("running our installed program (${case})" ${EMULATOR} "${prefix}/${program}")
        if(NOT output MATCHES "^Generovane prvky pole\r?\n")
            fail("our program installed by the parent (${case}) printed ${output}")
        endif()
    elseif(program IN_LIST installed OR ours MATCHES "man1")
        fail("the parent (${case}) installed our program unasked: ${installed}")
    endif()
    if("library" IN_LIST ${case}_installs)
        if(NOT "include/statistiky.hpp" IN_LIST installed
                OR NOT "lib/cmake/parent/parentTargets.cmake" IN_LIST installed)
            fail("the parent (${case}) did not install its package with our library: ${installed}")
        endif()
        # The parent's installed package works: its library, which links
        # ours, found and linked by a project of someone else's.
        set(package_dir "${ours}")
        list(FILTER package_dir INCLUDE REGEX "/statistikaConfig\\.cmake$")
        get_filename_component(package_dir "${prefix}/${package_dir}" DIRECTORY)
        run("configuring a consumer of the parent (${case})" "${CMAKE_COMMAND}"
            -S "${CONSUMER}" -B "${build}-consumer" -G "${GENERATOR}" ${toolchain}
            "-DCMAKE_CXX_COMPILER=${CXX}" -DCMAKE_BUILD_TYPE=Release
            "-DCMAKE_PREFIX_PATH=${prefix}" "-Dstatistika_DIR=${package_dir}"
            "-DPARENT_PACKAGE=${prefix}/lib/cmake/parent")
        run("building a consumer of the parent (${case})" "${CMAKE_COMMAND}"
            --build "${build}-consumer")
        run_expecting("running a consumer of the parent (${case})" "21\n" ${EMULATOR}
            "${build}-consumer/parent_consumer${SUFFIX}")
    elseif(ours MATCHES "statistiky")
        fail("the parent (${case}) installed our library unasked: ${installed}")
    endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
