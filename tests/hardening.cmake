# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the statistika authors

# Debian's hardening-check must find the program hardened in each of these.
# cmake -DCHECK=hardening-check -DPROGRAM=path -P hardening.cmake

execute_process(COMMAND "${CHECK}" "${PROGRAM}" OUTPUT_VARIABLE report ERROR_VARIABLE report)
foreach(item "Position Independent Executable" "Stack protected" "Fortify Source functions"
        "Read-only relocations" "Immediate binding")
    if(NOT report MATCHES "\n ${item}: yes")
        message(FATAL_ERROR "hardening-check does not find '${item}':\n${report}")
    endif()
endforeach()
