# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the statistika authors

# Stops unless an object compiled with the library's own settings shows,
# as the tools read it, what the library's hardening gives: a canary's
# check (the stack protector), a probe of each page of a large frame
# (stack clash protection) and, where given, the control-flow protection's
# note.
# cmake -DNM=program -DOBJDUMP=program -DREADELF=program -DOBJECT=file
#       [-DCF_PROTECTION=ON] -P library_hardening.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../helpers.cmake)

run("listing what ${OBJECT} needs" "${NM}" -u "${OBJECT}")
if(NOT output MATCHES "__stack_chk_fail")
    fail("${OBJECT} checks no canary (no stack protector):\n${output}")
endif()
run("disassembling ${OBJECT}" "${OBJDUMP}" -d --no-show-raw-insn "${OBJECT}")
# GCC's probe ors a page's top with zero, clang's writes a zero there
# (GNU's objdump and LLVM's spell it each its own way).
if(NOT output MATCHES "\t(orq|movq)[ \t]+\\$(0x)?0, *\\(%rsp\\)")
    fail("${OBJECT} probes no page of its large frame (no stack clash protection):\n${output}")
endif()
if(CF_PROTECTION)
    run("reading the notes of ${OBJECT}" "${READELF}" -n "${OBJECT}")
    if(NOT output MATCHES "x86 feature: [^\n]*IBT" OR NOT output MATCHES "x86 feature: [^\n]*SHSTK")
        fail("${OBJECT} has no IBT and SHSTK in its GNU property note:\n${output}")
    endif()
endif()
