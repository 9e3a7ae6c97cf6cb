# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the statistika authors

# Stops unless each wide target's sum and product run in its registers'
# full width: vpaddd and vpmulld on them, in the code of the target's own
# namespace. A target compiled for narrower instructions (AVX rather than
# AVX2, say) still computes every result right, only slower.
# cmake -DOBJDUMP=program -DLIBRARY=file "-DTARGETS=avx2:ymm;..." -P vector_widths.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../helpers.cmake)

# foreach(IN LISTS) sees nothing of a list given by -D: copied first.
set(targets "${TARGETS}")
if(NOT targets)
    fail("no target to check")
endif()
run("disassembling ${LIBRARY}" "${OBJDUMP}" -d -C --no-show-raw-insn "${LIBRARY}")
string(REGEX MATCHALL "[^\n]+" lines "${output}")
set(namespace "")
foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9a-f]+ <[^>]*\\(anonymous namespace\\)::([a-z0-9_]+)::")
        set(namespace "${CMAKE_MATCH_1}")
        set(code_in_${namespace} ON)
    elseif(line MATCHES "^[0-9a-f]+ <")
        set(namespace "")
    elseif(namespace AND line MATCHES "\t(vpaddd|vpmulld)[ \t]+.*%([xyz]mm)[0-9]+$")
        # The last operand is the one written.
        set(${CMAKE_MATCH_1}_in_${namespace}_${CMAKE_MATCH_2} ON)
    endif()
endforeach()
foreach(target_width IN LISTS targets)
    string(REPLACE ":" ";" target_width "${target_width}")
    list(GET target_width 0 target)
    list(GET target_width 1 width)
    if(NOT code_in_${target})
        fail("no code of the ${target} target found in ${LIBRARY}")
    endif()
    foreach(instruction vpaddd vpmulld)
        if(NOT ${instruction}_in_${target}_${width})
            fail("the ${target} target has no ${instruction} into a %${width} register: "
                "its statistics run narrower than its registers")
        endif()
    endforeach()
    message(STATUS "the ${target} target adds and multiplies in %${width} registers")
endforeach()
