# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the statistika authors

# Builds and installs ours as a Windows DLL, whatever kind this build's
# library is, and checks that it exports the five functions alone, and
# that a consumer built against its package links it and runs with it.
# cmake -DSOURCE=dir -DCONSUMER=dir -DWORK=dir -DGENERATOR=name -DCXX=compiler
#       -DTOOLCHAIN=file "-DTOOLCHAIN_SETTINGS=-Dname=value;..." -DEMULATOR=command
#       -DSUFFIX=.exe -DOBJDUMP=program "-DEXPECTED=symbol;..." -P dll.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../helpers.cmake)

set(prefix "${WORK}/prefix")
file(REMOVE_RECURSE "${WORK}")
set(toolchain "-DCMAKE_CXX_COMPILER=${CXX}" -DCMAKE_BUILD_TYPE=Release)
if(TOOLCHAIN)
    list(APPEND toolchain "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}" ${TOOLCHAIN_SETTINGS})
endif()
run("configuring ours as a DLL" "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${WORK}/build"
    -G "${GENERATOR}" ${toolchain} -DSTATISTIKA_BUILD_TESTS=OFF -DBUILD_SHARED_LIBS=ON)
run("building ours as a DLL" "${CMAKE_COMMAND}"
    --build "${WORK}/build" --target statistika_statistiky)
run("installing the DLL" "${CMAKE_COMMAND}"
    --install "${WORK}/build" --component library --prefix "${prefix}")

set(dll "${prefix}/bin/libstatistiky.dll")
if(NOT EXISTS "${dll}")
    fail("no ${dll} was installed")
endif()
# Not by run(), whose arguments would split the list expected.
execute_process(COMMAND "${CMAKE_COMMAND}" -DOBJDUMP=${OBJDUMP} "-DLIBRARY=${dll}"
    "-DEXPECTED=${EXPECTED}" -P ${CMAKE_CURRENT_LIST_DIR}/exports.cmake
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    fail("the DLL's export table (${rc}):\n${out}${err}")
endif()

file(GLOB package_dir LIST_DIRECTORIES true "${prefix}/lib*/cmake/statistika")
run("configuring the consumer of the DLL" "${CMAKE_COMMAND}" -S "${CONSUMER}"
    -B "${WORK}/consumer" -G "${GENERATOR}" ${toolchain}
    "-Dstatistika_DIR=${package_dir}" -DCOMPONENTS=shared)
run("building the consumer of the DLL" "${CMAKE_COMMAND}" --build "${WORK}/consumer")
set(consumer "${WORK}/consumer/consumer${SUFFIX}")
run("reading what the consumer needs" "${OBJDUMP}" -p "${consumer}")
if(NOT output MATCHES "DLL Name: libstatistiky\\.dll\n")
    fail("the consumer does not link the DLL:\n${output}")
endif()
# Found on the search path, as wine looks for it.
set(ENV{WINEPATH} "Z:${prefix}/bin")
run_expecting("running the consumer of the DLL" "21\n" ${EMULATOR} "${consumer}")
file(REMOVE_RECURSE "${WORK}")
