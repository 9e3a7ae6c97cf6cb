# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the statistika authors

# Installs the build into a fresh prefix and runs what was installed.
# cmake -DBUILD=dir -DCONFIG=Release -DEMULATOR=command -DPROGRAM=name -DPREFIX=dir -DBINDIR=bin
#       -DMANDIR=share/man -DMANUAL=page -DVERSION=x.y.z -P install.cmake

include(${CMAKE_CURRENT_LIST_DIR}/../helpers.cmake)

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --config "${CONFIG}" --prefix "${PREFIX}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT rc EQUAL 0)
    fail("cmake --install failed (${rc}):\n${log}")
endif()

set(program "${PREFIX}/${BINDIR}/${PROGRAM}")
if(NOT EXISTS "${program}")
    fail("${program} was not installed")
endif()
execute_process(COMMAND ${EMULATOR} "${program}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REPLACE "\r\n" "\n" out "${out}") # the platform's line ends
string(REGEX MATCHALL "\n" ends "${out}")
list(LENGTH ends lines)
if(NOT rc EQUAL 0 OR (NOT EMULATOR AND NOT err STREQUAL "") OR NOT lines EQUAL 26
        OR NOT out MATCHES "^Generovane prvky pole\nx\\[ 1\\]=")
    fail("the installed program ended with ${rc} after ${lines} lines:\n${out}${err}")
endif()

# The installed page is the one in the sources, compressed or not.
file(GLOB page "${PREFIX}/${MANDIR}/man1/statistika.1" "${PREFIX}/${MANDIR}/man1/statistika.1.gz")
if(NOT page)
    fail("no manual page under ${PREFIX}/${MANDIR}/man1")
endif()
if(page MATCHES "\\.gz$")
    find_program(gzip gzip REQUIRED)
    execute_process(COMMAND "${gzip}" -dc "${page}" RESULT_VARIABLE rc OUTPUT_VARIABLE installed)
    if(NOT rc EQUAL 0)
        fail("${page} does not decompress")
    endif()
else()
    file(READ "${page}" installed)
endif()
file(READ "${MANUAL}" source)
if(NOT installed STREQUAL source)
    fail("the installed manual page ${page} is not ${MANUAL}")
endif()
string(REGEX MATCH "\n\\.TH [^\n]*" title "\n${installed}")
if(NOT title MATCHES "\"statistika ${VERSION}\"")
    fail("the manual page's title does not name version ${VERSION}: ${title}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
