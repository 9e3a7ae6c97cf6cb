# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the statistika authors

# Stops if the library's objects hold more bytes of code than its budget:
# the sum of their sections of code, whichever kind of library they make.
# cmake -DOBJDUMP=program "-DOBJECTS=file;..." -DBUDGET=bytes
#       [-DOPTIMISED=OFF -DLEFT_OUT=reason] -P code_size.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../helpers.cmake)
leave_out_unless_optimised()

run("listing the sections of ${OBJECTS}" "${OBJDUMP}" -h ${OBJECTS})
string(REGEX MATCHALL "[^\n]+" lines "${output}")
set(bytes 0)
set(sections "")
foreach(line IN LISTS lines)
    # A section's line, its kind at its end (LLVM's objdump) or on the line
    # of its flags that follows it (GNU's).
    if(line MATCHES "^ *[0-9]+ +([^ ]+) +([0-9a-f]+) ")
        set(name "${CMAKE_MATCH_1}")
        set(size "${CMAKE_MATCH_2}")
    endif()
    if(line MATCHES "[ ,](CODE|TEXT)(,|$)")
        math(EXPR bytes "${bytes} + 0x${size}")
        list(APPEND sections "${name}")
    endif()
endforeach()
if(bytes EQUAL 0)
    fail("no code found in ${OBJECTS}")
endif()
list(REMOVE_DUPLICATES sections)
list(JOIN sections " " sections)
if(bytes GREATER BUDGET)
    fail("the library holds ${bytes} bytes of code (${sections}), over its budget of ${BUDGET}")
endif()
message(STATUS "${bytes} bytes of code (${sections}), within the budget of ${BUDGET}")
