# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the statistika authors

# Stops unless code is built for control-flow protection
# (-fcf-protection): each object marked for indirect branch tracking and
# the shadow stack in its GNU property note, each function given starting
# with the instruction that marks a branch target, and each linked file
# marked too where the reference, a program this toolchain links with
# -fcf-protection alone, is (a C library whose start files lack the note
# leaves every program unmarked).
# cmake -DREADELF=program -DOBJDUMP=program -DENDBR=endbr64 "-DOBJECTS=file;..."
#       "-DLINKED=file;..." -DREFERENCE=file "-DCODE=file;..." "-DFUNCTIONS=symbol;..."
#       -P cf_protection.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../helpers.cmake)

# Whether the GNU property note of a file marks it for both.
function(marked file)
    run("reading the notes of ${file}" "${READELF}" -n "${file}")
    set(output "${output}" PARENT_SCOPE)
    set(marked OFF PARENT_SCOPE)
    if(output MATCHES "x86 feature: [^\n]*IBT" AND output MATCHES "x86 feature: [^\n]*SHSTK")
        set(marked ON PARENT_SCOPE)
    endif()
endfunction()

# foreach(IN LISTS) sees nothing of a list given by -D: copied first.
set(objects "${OBJECTS}")
set(linked "${LINKED}")
set(code "${CODE}")
set(functions "${FUNCTIONS}")
if(NOT objects OR NOT code OR NOT functions)
    fail("no object, code or function to check")
endif()
foreach(file IN LISTS objects)
    marked("${file}")
    if(NOT marked)
        fail("${file} has no IBT and SHSTK in its GNU property note:\n${output}")
    endif()
endforeach()
if(REFERENCE)
    marked("${REFERENCE}")
    if(marked)
        foreach(file IN LISTS linked)
            marked("${file}")
            if(NOT marked)
                fail("${file} has no IBT and SHSTK in its GNU property note, "
                    "where this toolchain's programs have them:\n${output}")
            endif()
        endforeach()
    else()
        message(STATUS "the note left out of the linked files: "
            "this toolchain's programs are not marked")
    endif()
endif()
foreach(file IN LISTS code)
    run("disassembling ${file}" "${OBJDUMP}" -d --no-show-raw-insn "${file}")
    foreach(function IN LISTS functions)
        if(NOT output MATCHES "\n[0-9a-f]+ <${function}>:\n[^\n]*:[ \t]+([^\n]*)")
            fail("no function ${function} in ${file}")
        endif()
        if(NOT CMAKE_MATCH_1 MATCHES "^${ENDBR}")
            fail("${function} in ${file} starts with '${CMAKE_MATCH_1}', not ${ENDBR}")
        endif()
    endforeach()
endforeach()
