# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the statistika authors

# Stops unless every int-to-double conversion in the library first zeroes
# the register it writes: cvtsi2sd keeps the upper half of its
# destination, and so waits for whatever the caller last put there.
# cmake -DOBJDUMP=program -DLIBRARY=file -P conversions.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../helpers.cmake)

run("disassembling ${LIBRARY}" "${OBJDUMP}" -d --no-show-raw-insn "${LIBRARY}")
string(REGEX MATCHALL "[^\n]+" lines "${output}")
set(previous "")
set(conversions 0)
foreach(line IN LISTS lines)
    if(line MATCHES "\t(v?)cvtsi2s[sd][lq]?[ \t]+[^,]+, *(%xmm[0-9]+)(, *(%xmm[0-9]+))?$")
        math(EXPR conversions "${conversions} + 1")
        set(register ${CMAKE_MATCH_2})
        # VEX names the register it merges from, and writes the next one.
        if(CMAKE_MATCH_1 AND NOT CMAKE_MATCH_4 STREQUAL register)
            fail("a conversion merges from another register than it writes:\n${line}")
        endif()
        if(NOT previous MATCHES "\tv?(xorps|xorpd|pxor)[ \t]+${register}, *${register}(, *${register})?$")
            fail("a conversion into ${register} follows no zeroing of it:\n${previous}\n${line}")
        endif()
    endif()
    if(line MATCHES "^ *[0-9a-f]+:[ \t]")
        set(previous "${line}")
    endif()
endforeach()
# The mean converts in every target: none found means the check looked at nothing.
if(conversions EQUAL 0)
    fail("no conversion found in ${LIBRARY}")
endif()
message(STATUS "${conversions} conversions, each after zeroing its register")
