# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the statistika authors

# Stops unless a probe compiled with some target's own settings prints the
# fortification level expected.
# cmake "-DPROBE=program;..." -DLEVEL=number [-DOPTIMISED=OFF -DLEFT_OUT=reason]
#       -P fortify_level.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../helpers.cmake)
leave_out_unless_optimised()

run_expecting("the probe of the fortification level (expecting ${LEVEL})" "${LEVEL}\n" ${PROBE})
