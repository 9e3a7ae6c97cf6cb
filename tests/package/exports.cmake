# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the statistika authors

# Stops unless the shared library defines for the dynamic linker exactly
# the symbols expected: an ELF library's dynamic symbols (NM), or a PE
# DLL's export table (OBJDUMP).
# cmake -DNM=program|-DOBJDUMP=program -DLIBRARY=file "-DEXPECTED=symbol;..." -P exports.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../helpers.cmake)

set(exported "")
if(NM)
    run("listing what ${LIBRARY} exports" "${NM}" -D --defined-only "${LIBRARY}")
    string(REGEX MATCHALL "[^\n]+" lines "${output}")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^.* " "" symbol "${line}")
        list(APPEND exported "${symbol}")
    endforeach()
elseif(OBJDUMP)
    # The names of the export table, one a line after its heading; none
    # where the file has no export table.
    run("listing what ${LIBRARY} exports" "${OBJDUMP}" -p "${LIBRARY}")
    if(output MATCHES "\n\\[Ordinal/Name Pointer\\] Table[^\n]*\n(([ \t]+\\[[ 0-9]+\\][^\n]*\n)*)")
        string(REGEX MATCHALL "[^\n]+" lines "${CMAKE_MATCH_1}")
        foreach(line IN LISTS lines)
            string(REGEX REPLACE "^.*[ \t]" "" symbol "${line}")
            list(APPEND exported "${symbol}")
        endforeach()
    endif()
else()
    fail("neither NM nor OBJDUMP was given")
endif()
list(SORT exported)
list(SORT EXPECTED)
if(NOT exported STREQUAL EXPECTED)
    fail("${LIBRARY} exports\n  ${exported}\nnot\n  ${EXPECTED}")
endif()
