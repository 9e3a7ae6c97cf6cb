# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the statistika authors

# Stops unless the shared library defines for the dynamic linker exactly
# the symbols expected.
# cmake -DNM=program -DLIBRARY=file "-DEXPECTED=symbol;..." -P exports.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../helpers.cmake)

run("listing what ${LIBRARY} exports" "${NM}" -D --defined-only "${LIBRARY}")
string(REGEX MATCHALL "[^\n]+" lines "${output}")
set(exported "")
foreach(line IN LISTS lines)
    string(REGEX REPLACE "^.* " "" symbol "${line}")
    list(APPEND exported "${symbol}")
endforeach()
list(SORT exported)
list(SORT EXPECTED)
if(NOT exported STREQUAL EXPECTED)
    fail("${LIBRARY} exports\n  ${exported}\nnot\n  ${EXPECTED}")
endif()
