# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the statistika authors

# What our targets are compiled with, each part checked against the
# compiler at hand, at the language level our sources are compiled at,
# whatever a parent project asks for its own.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

# Warnings every target of ours is built with, those the compiler knows.
# Warnings as errors is CMake's own CMAKE_COMPILE_WARNING_AS_ERROR.
add_library(statistika_warnings INTERFACE)
foreach(flag -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow -Wold-style-cast)
    string(MAKE_C_IDENTIFIER "STATISTIKA_HAVE${flag}" have)
    check_cxx_compiler_flag(${flag} ${have})
    if(${have})
        target_compile_options(statistika_warnings INTERFACE ${flag})
    endif()
endforeach()

# The paths the compiler records (debug information) relative to the
# sources, so that the same sources build to the same bytes in any
# directory, one with a space in its name too, where a distribution's
# build flags leave such a map out. Not in a Debug build, whose debugger
# must find the sources where they are.
add_library(statistika_reproducible INTERFACE)
check_cxx_compiler_flag(-ffile-prefix-map=/=/ STATISTIKA_HAVE_FILE_PREFIX_MAP)
if(STATISTIKA_HAVE_FILE_PREFIX_MAP)
    target_compile_options(statistika_reproducible INTERFACE
        "$<$<NOT:$<CONFIG:Debug>>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.>")
endif()

# A 64-bit time_t, so that the program's clock is right past 2038: where
# the C library's is narrower (glibc on 32-bit machines), the one it
# offers under _TIME_BITS=64, which wants _FILE_OFFSET_BITS=64 with it.
add_library(statistika_time64 INTERFACE)
set(time64_probe [[
#include <ctime>
static_assert(sizeof(std::time_t) >= 8, "a 32-bit time_t");
int main() { return 0; }
]])
set(CMAKE_REQUIRED_QUIET ON)
check_cxx_source_compiles("${time64_probe}" STATISTIKA_TIME_T_64)
if(STATISTIKA_TIME_T_64)
    message(STATUS "The clock: the C library's time_t, 64 bits wide")
else()
    set(CMAKE_REQUIRED_DEFINITIONS -D_TIME_BITS=64 -D_FILE_OFFSET_BITS=64)
    check_cxx_source_compiles("${time64_probe}" STATISTIKA_TIME_T_64_BY_TIME_BITS)
    unset(CMAKE_REQUIRED_DEFINITIONS)
    if(STATISTIKA_TIME_T_64_BY_TIME_BITS)
        target_compile_definitions(statistika_time64 INTERFACE _TIME_BITS=64 _FILE_OFFSET_BITS=64)
        message(STATUS "The clock: a 64-bit time_t, by _TIME_BITS=64")
    else()
        message(STATUS "The clock: a 32-bit time_t, the only one the C library has")
    endif()
endif()
unset(CMAKE_REQUIRED_QUIET)

# Runtime checks; low optimisation keeps their reports readable.
# ThreadSanitizer's runtime cannot share a program with the others'.
add_library(statistika_sanitizers INTERFACE)
set(sanitizers "")
if(STATISTIKA_SANITIZE AND STATISTIKA_SANITIZE_THREAD)
    message(FATAL_ERROR "ThreadSanitizer (STATISTIKA_SANITIZE_THREAD) cannot be built "
        "with AddressSanitizer (STATISTIKA_SANITIZE).")
elseif(STATISTIKA_SANITIZE)
    set(sanitizers -fsanitize=address,undefined)
    target_compile_options(statistika_sanitizers INTERFACE -fno-sanitize-recover=all)
elseif(STATISTIKA_SANITIZE_THREAD)
    set(sanitizers -fsanitize=thread)
endif()
# Whether any of them is in: what cannot run under them is left out.
set(statistika_sanitized OFF)
if(sanitizers)
    set(statistika_sanitized ON)
    target_compile_options(statistika_sanitizers INTERFACE
        ${sanitizers} -fno-omit-frame-pointer -g -O1)
    target_link_options(statistika_sanitizers INTERFACE ${sanitizers})
endif()

# The loops are written in the compiler's vector types.
check_cxx_source_compiles([[
typedef int Vector __attribute__((vector_size(32)));
typedef int Half __attribute__((vector_size(16)));
int main()
{
    Vector a{};
    Vector b = a + 1;
    Half h = __builtin_shufflevector(b, b, 0, 1, 2, 3);
    return (b < a ? b : a)[0] + h[0];
}
]] STATISTIKA_HAVE_VECTOR_TYPES)
if(NOT STATISTIKA_HAVE_VECTOR_TYPES)
    message(FATAL_ERROR "The statistics need a compiler with GCC's vector types (GCC or Clang).")
endif()

# The optional code paths, each decided by a probe that says what it chose.
set(CMAKE_REQUIRED_QUIET ON)

# clang's pragma that keeps a loop a loop, where the compiler takes it
# without a warning: for the portable target's chained loop, which clang
# would unroll in pairs with a branch for an odd step (src/kernels.hpp).
set(CMAKE_REQUIRED_FLAGS -Werror=unknown-pragmas)
check_cxx_source_compiles([[
int main(int argc, char**)
{
    int sum = 0;
#pragma clang loop unroll(disable)
    for (int i = 0; i < argc; i++) {
        sum += i;
    }
    return sum;
}
]] STATISTIKA_HAVE_LOOP_UNROLL_PRAGMA)
unset(CMAKE_REQUIRED_FLAGS)
if(STATISTIKA_HAVE_LOOP_UNROLL_PRAGMA)
    message(STATUS "The portable chained loop: kept a loop by clang's pragma")
else()
    message(STATUS "The portable chained loop: kept a loop by GCC's pragma")
endif()

# Each row of a target's entry returning on its own, where the compiler
# has an option for it (LLVM's): else the rows' identical ends, the
# horizontal reduction, become one, which each row reaches by a jump
# taken. Where they return apart, the rows past those in eight lanes go
# out of line too (src/kernels.hpp), so that longer runs pass their tests
# without a jump taken; where the rows share an end, one out of line
# would pay a jump to it as well, so the compiler's own layout stays.
add_library(statistika_row_layout INTERFACE)
check_cxx_compiler_flag("-mllvm -enable-tail-merge=false" STATISTIKA_HAVE_TAIL_MERGE_OPTION)
if(STATISTIKA_HAVE_TAIL_MERGE_OPTION)
    target_compile_options(statistika_row_layout INTERFACE "SHELL:-mllvm -enable-tail-merge=false")
    target_compile_definitions(statistika_row_layout INTERFACE STATISTIKA_ROWS_RETURN_APART)
    message(STATUS "The entries' rows: each returns on its own, those past eight lanes out of line")
else()
    message(STATUS "The entries' rows: laid out as the compiler chooses")
endif()

# A wide target is built where the compiler can compile one function for
# its instructions and the CPU be asked whether it has them (cpuid.h).
check_cxx_source_compiles([[
#include <cpuid.h>
typedef int Vector __attribute__((vector_size(32)));
__attribute__((target("avx2"))) static int wide(const Vector* p) { return (p[0] * p[1])[3]; }
int main()
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    Vector v[2] = {};
    return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit_AVX2) ? wide(v) : 0;
}
]] STATISTIKA_HAVE_AVX2)
# The 512-bit target on x86-64 alone: 32-bit x86 has eight vector
# registers, fewer than its kernels keep in flight, and no test here
# would run it.
check_cxx_source_compiles([[
#ifndef __x86_64__
#error "not x86-64"
#endif
#include <cpuid.h>
typedef int Vector __attribute__((vector_size(64)));
__attribute__((target("avx2,avx512f,avx512vl,avx512bw,avx512dq")))
static int wide(const Vector* p)
{
    Vector v = p[0] * p[1];
    asm("" : "+x"(v));
    return __builtin_shufflevector(v, v, 8, 9, 10, 11, 12, 13, 14, 15)[3];
}
int main()
{
    unsigned a = 0, b = 0, c = 0, d = 0, high = 0, xcr0 = 0;
    __asm__("xgetbv" : "=a"(xcr0), "=d"(high) : "c"(0));
    Vector v[2] = {};
    return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (c & bit_AVX512VBMI2) && xcr0 ? wide(v) : 0;
}
]] STATISTIKA_HAVE_AVX512)
unset(CMAKE_REQUIRED_QUIET)
set(statistika_wide_targets "")
foreach(target AVX512 AVX2)
    if(STATISTIKA_HAVE_${target})
        string(TOLOWER ${target} target)
        list(APPEND statistika_wide_targets ${target})
    endif()
endforeach()
if(statistika_wide_targets)
    string(REPLACE ";" ", " statistika_wide_targets "${statistika_wide_targets}")
    message(STATUS "The statistics' wide targets: ${statistika_wide_targets}, "
        "chosen at run time where the CPU has them")
else()
    message(STATUS "The statistics' wide targets: none for this compiler and machine")
endif()
