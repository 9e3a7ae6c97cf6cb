# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the statistika authors

# Runs the program and checks its report line by line: the texts, the
# formats, and statistics that agree with the elements listed. It holds
# whatever the C library's generator draws, so it runs on every platform.
# cmake "-DPROGRAM=[emulator;...;]program" -P report_format.cmake

include(${CMAKE_CURRENT_LIST_DIR}/../helpers.cmake)

execute_process(COMMAND ${PROGRAM} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    fail("the program ended with ${rc}: ${err}\n${out}")
endif()
# Windows' C library writes its own line ends; the program writes "\n".
string(REPLACE "\r\n" "\n" report "${out}")
if(NOT report MATCHES "\n$")
    fail("the report does not end with a line end\n${out}")
endif()
string(REGEX REPLACE "\n$" "" report "${report}")
string(REPLACE ";" "," report "${report}")
string(REPLACE "\n" ";" lines "${report}")
list(LENGTH lines count)
if(NOT count EQUAL 26)
    fail("the report has ${count} lines, not 26\n${out}")
endif()

list(GET lines 0 heading)
if(NOT heading STREQUAL "Generovane prvky pole")
    fail("the heading is '${heading}'\n${out}")
endif()

set(min 14)
set(max 0)
set(sum 0)
set(product 1)
foreach(i RANGE 1 20)
    list(GET lines ${i} line)
    # "x[%2d]=%3d": the position in two columns, the element in three.
    if(i LESS 10)
        set(position " ${i}")
    else()
        set(position "${i}")
    endif()
    if(NOT line MATCHES "^x\\[${position}\\]=( ( [0-9])|( 1[0-4]))$")
        fail("line ${i} is '${line}'\n${out}")
    endif()
    string(STRIP "${CMAKE_MATCH_1}" e)
    if(e LESS min)
        set(min ${e})
    endif()
    if(e GREATER max)
        set(max ${e})
    endif()
    math(EXPR sum "${sum} + ${e}")
    math(EXPR product "(${product} * ${e}) & 0xFFFFFFFF")
endforeach()
# The product wraps around in 32 bits and is read as signed.
if(product GREATER 2147483647)
    math(EXPR product "${product} - 4294967296")
endif()
# "%f" of sum / 20: sum / 20 is a multiple of 0.05, exact in six digits.
math(EXPR whole "${sum} / 20")
math(EXPR fraction "(${sum} % 20) * 50000")
string(LENGTH "${fraction}" digits)
while(digits LESS 6)
    set(fraction "0${fraction}")
    string(LENGTH "${fraction}" digits)
endwhile()

set(expected
    "Minimum z prvku pole je ${min}"
    "Maximum z prvku pole je ${max}"
    "Soucet prvku pole je ${sum}"
    "Prumer z prvku pole je ${whole}.${fraction}"
    "Soucin prvku pole je ${product}")
foreach(k RANGE 0 4)
    math(EXPR at "21 + ${k}")
    list(GET lines ${at} line)
    list(GET expected ${k} want)
    if(NOT line STREQUAL want)
        fail("line ${at} is '${line}', not '${want}'\n${out}")
    endif()
endforeach()
