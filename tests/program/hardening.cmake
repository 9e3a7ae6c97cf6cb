# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the statistika authors

# Debian's hardening-check must find the program hardened in each of the
# items given, as the tool names them.
# cmake -DCHECK=hardening-check "-DITEMS=Stack protected;..." -DPROGRAM=path
#       [-DOPTIMISED=OFF -DLEFT_OUT=reason] -P hardening.cmake

include(${CMAKE_CURRENT_LIST_DIR}/../helpers.cmake)
leave_out_unless_optimised()

execute_process(COMMAND "${CHECK}" "${PROGRAM}" OUTPUT_VARIABLE report ERROR_VARIABLE report)
# foreach(IN LISTS) sees nothing of a list given by -D: copied first.
set(items "${ITEMS}")
if(NOT items)
    message(FATAL_ERROR "no item to check")
endif()
foreach(item IN LISTS items)
    if(NOT report MATCHES "\n ${item}: yes")
        message(FATAL_ERROR "hardening-check does not find '${item}':\n${report}")
    endif()
endforeach()
