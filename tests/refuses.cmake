# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the statistika authors

# Stops unless a check script refuses what it is given, saying what is
# expected: a check that looks at nothing, or compares nothing, passes
# everything, and only a known-bad input shows it.
# cmake -DCHECK=script -DSAYING=regex -P refuses.cmake -- [-Dsetting=value...]

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/helpers.cmake)

# The check's own settings, after the "--"; each stays whole, a list too.
set(settings "")
set(after_dashes OFF)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
    if(after_dashes)
        string(REPLACE ";" "\\;" setting "${CMAKE_ARGV${i}}")
        list(APPEND settings "${setting}")
    elseif(CMAKE_ARGV${i} STREQUAL "--")
        set(after_dashes ON)
    endif()
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} ${settings} -P ${CHECK}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
    fail("${CHECK} accepts the known-bad input it must refuse:\n${out}${err}")
endif()
# Matched with each run of white space as one space: CMake wraps a long
# message at spaces.
string(REGEX REPLACE "[ \t\r\n]+" " " said "${out}${err}")
if(NOT said MATCHES "${SAYING}")
    fail("${CHECK} refuses the known-bad input, but not saying '${SAYING}':\n${out}${err}")
endif()
message(STATUS "${CHECK} refuses the known-bad input, as it must:\n${err}")
