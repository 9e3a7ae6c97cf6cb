# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the statistika authors

# A check's own test: stops unless the command fails, ending by itself with
# a status other than 0, and prints a line matching REASON.
# cmake "-DCOMMAND=program;argument..." -DREASON=regex -P fails_for.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../helpers.cmake)

execute_process(COMMAND ${COMMAND} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REPLACE "\r\n" "\n" out "${out}")
message("${out}${err}")
if(rc EQUAL 0)
    fail("it passed, where it must fail")
elseif(NOT rc MATCHES "^[0-9]+$")
    fail("it did not end by itself: ${rc}")
elseif(NOT out MATCHES "${REASON}")
    fail("it failed with ${rc}, but printed no line matching: ${REASON}")
endif()
