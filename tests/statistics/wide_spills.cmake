# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the statistika authors

# Stops if any instruction of the library with a 256- or 512-bit register
# as an operand addresses the stack. On Win64 the stack is aligned to 16
# bytes alone, and MinGW's GCC cannot realign it for 32- or 64-byte
# vectors (GCC bug 54412): none of ours may go there.
# cmake -DOBJDUMP=program -DLIBRARY=file -P wide_spills.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../helpers.cmake)

run("disassembling ${LIBRARY}" "${OBJDUMP}" -d --no-show-raw-insn "${LIBRARY}")
string(REGEX MATCHALL "[^\n]+" lines "${output}")
set(wide 0)
set(function "")
foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9a-f]+ <(.*)>:$")
        set(function "${CMAKE_MATCH_1}")
    elseif(line MATCHES "%[yz]mm[0-9]")
        math(EXPR wide "${wide} + 1")
        if(line MATCHES "\\(%r[sb]p[,)]")
            fail("a wide register goes to or from the stack in ${function}:\n${line}")
        endif()
    endif()
endforeach()
# The wide targets' kernels are there on x86-64: none found means the
# check looked at nothing.
if(wide EQUAL 0)
    fail("no instruction with a 256- or 512-bit register in ${LIBRARY}")
endif()
message(STATUS "${wide} instructions with a 256- or 512-bit register, none on the stack")
