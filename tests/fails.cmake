# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the statistika authors

# Stops unless a command fails, ending by itself with a status other than
# 0, and says what is expected: a check that looks at nothing, or compares
# nothing, passes everything, and only a known-bad input shows it.
# cmake -DSAYING=regex -P fails.cmake -- command [argument...]

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/helpers.cmake)

# The command, after the "--"; each argument stays whole, a list too.
set(command "")
set(after_dashes OFF)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
    if(after_dashes)
        string(REPLACE ";" "\\;" argument "${CMAKE_ARGV${i}}")
        list(APPEND command "${argument}")
    elseif(CMAKE_ARGV${i} STREQUAL "--")
        set(after_dashes ON)
    endif()
endforeach()
if(NOT command)
    fail("no command to run")
endif()

execute_process(COMMAND ${command} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
    fail("it passed, where it must fail:\n${out}${err}")
elseif(NOT rc MATCHES "^[0-9]+$")
    fail("it did not end by itself (${rc}):\n${out}${err}")
endif()
# Matched with each run of white space as one space: CMake wraps a long
# message at spaces, and Windows ends its lines with \r\n.
string(REGEX REPLACE "[ \t\r\n]+" " " said "${out}${err}")
if(NOT said MATCHES "${SAYING}")
    fail("it failed with ${rc}, but not saying '${SAYING}':\n${out}${err}")
endif()
message(STATUS "it failed, as it must:\n${out}${err}")
