# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the statistika authors

# Debian's hardening-check must find the program hardened in each of these.
# FORTIFIABLE says whether the C library's headers can fortify the
# program's calls (printf) under this compiler.
# cmake -DCHECK=hardening-check -DFORTIFIABLE=ON -DPROGRAM=path -P hardening.cmake

execute_process(COMMAND "${CHECK}" "${PROGRAM}" OUTPUT_VARIABLE report ERROR_VARIABLE report)
set(items "Position Independent Executable" "Stack protected" "Read-only relocations"
    "Immediate binding")
if(FORTIFIABLE)
    list(APPEND items "Fortify Source functions")
else()
    message(STATUS "Not checked: fortified functions; these headers fortify no printf "
        "for this compiler")
endif()
foreach(item IN LISTS items)
    if(NOT report MATCHES "\n ${item}: yes")
        message(FATAL_ERROR "hardening-check does not find '${item}':\n${report}")
    endif()
endforeach()
