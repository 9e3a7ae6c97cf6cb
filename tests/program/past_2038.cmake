# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the statistika authors

# Runs the program at clocks past 2^31 and 2^32 seconds, faked by
# libfaketime beneath the program's C library, and compares each report
# with glibc's for the low 32 bits of the clock.
# cmake "-DPROGRAM=[emulator;...;]program" -DFAKETIME=library -DREPORTS=dir -P past_2038.cmake

include(${CMAKE_CURRENT_LIST_DIR}/../helpers.cmake)

# Each clock, and the seed it gives.
set(clocks
    "0 1"                   # the epoch; the generator takes a seed of 0 as 1
    "2147483648 2147483648" # 2038-01-19 03:14:08, the first second past 2^31 - 1
    "4294967303 7"          # 2106-02-07 06:28:23, past 2^32
    "23241198080 1766361600") # in the year 2706
set(pid_file "${CMAKE_CURRENT_BINARY_DIR}/past_2038.pid")
set(ENV{LD_PRELOAD} "${FAKETIME}")
set(ENV{FAKETIME_FMT} "%s")
foreach(pair IN LISTS clocks)
    separate_arguments(pair)
    list(GET pair 0 clock)
    list(GET pair 1 seed)
    # A stopped clock at that second.
    set(ENV{FAKETIME} "${clock}")
    # libfaketime shares its clock through a semaphore and shared memory
    # named by the process id, and removes them in its destructor; an
    # emulator ends by _exit and leaves them behind, where a later faketime
    # of the same process id fails on them. The shell hands its id on to
    # what it runs, so that its leftovers are removed here.
    execute_process(COMMAND sh -c [[echo $$ > "$0" && exec "$@"]] "${pid_file}" ${PROGRAM}
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    file(STRINGS "${pid_file}" pid)
    file(REMOVE "/dev/shm/sem.faketime_sem_${pid}" "/dev/shm/faketime_shm_${pid}")
    file(READ "${REPORTS}/seed-${seed}.txt" expected)
    if(NOT rc EQUAL 0 OR NOT err STREQUAL "" OR NOT out STREQUAL expected)
        fail("at ${clock} seconds the program ended with ${rc} and printed\n${out}${err}\n"
            "instead of the report for seed ${seed}:\n${expected}")
    endif()
endforeach()
