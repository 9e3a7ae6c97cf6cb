# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the statistika authors

# Configures, builds and runs a parent project that adds this one as a
# subdirectory, and checks that the parent keeps what is its own.
# cmake -DSOURCE=dir -DPARENT=dir -DWORK=dir -DGENERATOR=name -DCXX=compiler -DTOOLCHAIN=file
#       "-DTOOLCHAIN_SETTINGS=-Dname=value;..."
#       -DEMULATOR=command -DSUFFIX=.exe -P subproject.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/helpers.cmake)

# The parent's flags are its own: none from the environment (a package
# build exports its hardening there), so that any seen are ours.
foreach(flags CFLAGS CXXFLAGS CPPFLAGS LDFLAGS)
    unset(ENV{${flags}})
endforeach()

file(REMOVE_RECURSE "${WORK}" "${WORK}-bare")
set(toolchain "")
if(TOOLCHAIN)
    set(toolchain "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}" ${TOOLCHAIN_SETTINGS})
endif()
run("configuring the parent" "${CMAKE_COMMAND}" -S "${PARENT}" -B "${WORK}" -G "${GENERATOR}"
    ${toolchain} "-DCMAKE_CXX_COMPILER=${CXX}" -DCMAKE_BUILD_TYPE=Debug
    "-DSTATISTIKA_SOURCE=${SOURCE}" -DSTATISTIKA_INSTALL_LIBRARY=ON)
run("building the parent" "${CMAKE_COMMAND}" --build "${WORK}")

# What we add to the parent's cache, against the same parent without us,
# carries our prefix or is CMake's own.
file(WRITE "${WORK}-bare/CMakeLists.txt" "cmake_minimum_required(VERSION 3.25)
project(parent LANGUAGES CXX)
include(CTest)
set(CPACK_PACKAGE_NAME parent-package)
include(CPack)
")
run("configuring the parent without us" "${CMAKE_COMMAND}" -S "${WORK}-bare" -B "${WORK}-bare/build"
    -G "${GENERATOR}" ${toolchain} "-DCMAKE_CXX_COMPILER=${CXX}" -DCMAKE_BUILD_TYPE=Debug)
file(STRINGS "${WORK}/CMakeCache.txt" with REGEX "^[A-Za-z_][A-Za-z0-9_-]*:")
file(STRINGS "${WORK}-bare/build/CMakeCache.txt" without REGEX "^[A-Za-z_][A-Za-z0-9_-]*:")
list(TRANSFORM with REPLACE ":.*" "")
list(TRANSFORM without REPLACE ":.*" "")
list(REMOVE_ITEM with ${without})
foreach(entry IN LISTS with)
    if(NOT entry MATCHES "^(STATISTIKA_|statistika_|CMAKE_|_)")
        fail("our build left ${entry} in the parent's cache")
    endif()
endforeach()
file(REMOVE_RECURSE "${WORK}-bare")

# Our program only on request.
file(GLOB_RECURSE ours "${WORK}/statistika/statistika${SUFFIX}")
if(ours)
    fail("the parent's build built our program: ${ours}")
endif()

# None of our build options on the parent's own command lines: its
# object and its program.
if(GENERATOR MATCHES "Ninja")
    run("listing the parent's commands" "${CMAKE_COMMAND}" --build "${WORK}" -- -t commands parent)
    string(REPLACE "\n" ";" commands "${output}")
    list(FILTER commands INCLUDE REGEX "parent\\.dir|-o parent")
else()
    file(GLOB_RECURSE files "${WORK}/CMakeFiles/parent.dir/*.txt" "${WORK}/CMakeFiles/parent.dir/flags.make")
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

# The parent installs its library, exported, and our library beside it.
run("installing the parent" "${CMAKE_COMMAND}" --install "${WORK}" --prefix "${WORK}/prefix")
run("installing our library in the parent" "${CMAKE_COMMAND}" --install "${WORK}"
    --prefix "${WORK}/prefix" --component library)
if(NOT EXISTS "${WORK}/prefix/lib/cmake/parent/parentTargets.cmake")
    fail("the parent's export was not installed")
endif()

file(STRINGS "${WORK}/CMakeCache.txt" build_type REGEX "^CMAKE_BUILD_TYPE:")
if(NOT build_type STREQUAL "CMAKE_BUILD_TYPE:STRING=Debug")
    fail("the parent's build type became ${build_type}")
endif()
file(STRINGS "${WORK}/CPackConfig.cmake" package_name REGEX "CPACK_PACKAGE_NAME ")
if(NOT package_name MATCHES "\"parent-package\"")
    fail("the parent's package is named ${package_name}")
endif()

# Only the parent's own test: ours stay out of its tree.
run("listing the parent's tests" "${CMAKE_CTEST_COMMAND}" --test-dir "${WORK}" -N)
if(NOT output MATCHES "parent\\.Runs" OR NOT output MATCHES "Total Tests: 1\n")
    fail("the parent's tree holds other tests:\n${output}")
endif()

run("running the parent" ${EMULATOR} "${WORK}/parent${SUFFIX}")
string(REPLACE "\r\n" "\n" output "${output}")
if(NOT output STREQUAL "21\n")
    fail("the parent's call of soucet printed ${output}")
endif()
file(REMOVE_RECURSE "${WORK}")
