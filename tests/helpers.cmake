# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the statistika authors

# What the test scripts share.

function(fail what)
    message(FATAL_ERROR "${what}")
endfunction()

# Runs a command and stops the script with what it printed if it fails;
# leaves its standard output in `output`.
function(run what)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        fail("${what} failed (${rc}):\n${out}${err}")
    endif()
    set(output "${out}" PARENT_SCOPE)
endfunction()

# Runs a program, and stops the script unless it printed what is expected
# (its line ends read as "\n", whatever the platform's).
function(run_expecting what expected)
    run("${what}" ${ARGN})
    string(REPLACE "\r\n" "\n" printed "${output}")
    if(NOT printed STREQUAL expected)
        fail("${what}: printed ${printed}")
    endif()
endfunction()

# Ends the script, saying why, where the configuration tested is not an
# optimised one (statistika_add_optimised_test tells it).
macro(leave_out_unless_optimised)
    if(DEFINED OPTIMISED AND NOT OPTIMISED)
        message("Left out here: ${LEFT_OUT}")
        return()
    endif()
endmacro()
