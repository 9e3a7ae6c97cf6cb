# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the statistika authors

# Configures, builds and runs a parent project that adds this one as a
# subdirectory, and checks that the parent keeps what is its own.
# cmake -DSOURCE=dir -DPARENT=dir -DWORK=dir -DGENERATOR=name -DCXX=compiler -DTOOLCHAIN=file
#       -DEMULATOR=command -DSUFFIX=.exe -P subproject.cmake

include(${CMAKE_CURRENT_LIST_DIR}/helpers.cmake)

file(REMOVE_RECURSE "${WORK}")
set(toolchain "")
if(TOOLCHAIN)
    set(toolchain "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}")
endif()
run("configuring the parent" "${CMAKE_COMMAND}" -S "${PARENT}" -B "${WORK}" -G "${GENERATOR}"
    ${toolchain} "-DCMAKE_CXX_COMPILER=${CXX}" -DCMAKE_BUILD_TYPE=Debug
    "-DSTATISTIKA_SOURCE=${SOURCE}")
run("building the parent" "${CMAKE_COMMAND}" --build "${WORK}")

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
