# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the statistika authors

# Hardening, after the OpenSSF Compiler Options Hardening Guide. Each
# option is tried on code that uses what it guards (a local array, a
# fortifiable call), so that a toolchain lacking its runtime (MinGW's
# stack protector, FORTIFY outside glibc) leaves it out instead of failing
# later.
add_library(statistika_hardening INTERFACE)
# What of it the library is compiled with: what needs no runtime of its
# own where the library is linked, so that a parent links it as it is.
add_library(statistika_hardening_library INTERFACE)
if(STATISTIKA_HARDEN)
    set(hardening_probe [[
#include <cstdio>
#include <cstring>
int main(int argc, char** argv)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s", argv[0]);
    std::memcpy(buf, argv[0], static_cast<unsigned>(argc));
    return buf[0];
}
]])
    function(statistika_try_hardening kind flag)
        string(MAKE_C_IDENTIFIER "STATISTIKA_HARDEN${flag}" have)
        if(kind STREQUAL "compile")
            set(CMAKE_REQUIRED_FLAGS ${flag})
        else()
            set(CMAKE_REQUIRED_LINK_OPTIONS ${flag})
        endif()
        set(CMAKE_REQUIRED_QUIET ON)
        check_cxx_source_compiles("${hardening_probe}" ${have})
        # On the link line too, as in the probe: there the compiler adds
        # the runtime a flag needs (MinGW's libssp).
        if(${have} AND kind STREQUAL "compile")
            target_compile_options(statistika_hardening INTERFACE ${flag})
            target_link_options(statistika_hardening INTERFACE ${flag})
            # Compiled with it, linked without (MinGW's stack protector
            # needs libssp on the link line).
            unset(CMAKE_REQUIRED_FLAGS)
            set(CMAKE_REQUIRED_DEFINITIONS ${flag})
            check_cxx_source_compiles("${hardening_probe}" ${have}_WITHOUT_RUNTIME)
            unset(CMAKE_REQUIRED_DEFINITIONS)
            if(${have}_WITHOUT_RUNTIME)
                target_compile_options(statistika_hardening_library INTERFACE ${flag})
            endif()
        elseif(${have})
            target_link_options(statistika_hardening INTERFACE ${flag})
        endif()
    endfunction()
    foreach(flag -fstack-protector-strong -fstack-clash-protection -fcf-protection)
        statistika_try_hardening(compile ${flag})
    endforeach()
    foreach(flag LINKER:-z,relro LINKER:-z,now LINKER:-z,noexecstack)
        statistika_try_hardening(link ${flag})
    endforeach()

    # Fortified C library calls: level 3 where the C library offers it, 2
    # otherwise; only in optimised builds, which fortification needs; and
    # never over a level the user or the compiler has set.
    set(all_flags "${CMAKE_CXX_FLAGS}")
    foreach(config DEBUG RELEASE RELWITHDEBINFO MINSIZEREL)
        string(APPEND all_flags " ${CMAKE_CXX_FLAGS_${config}}")
    endforeach()
    set(CMAKE_REQUIRED_QUIET ON)
    check_cxx_source_compiles([[
#ifdef _FORTIFY_SOURCE
#error "already set"
#endif
int main() { return 0; }
]] STATISTIKA_FORTIFY_UNSET)
    set(fortified "not set here")
    if(STATISTIKA_FORTIFY_UNSET AND NOT all_flags MATCHES "_FORTIFY_SOURCE")
        foreach(level 3 2)
            set(CMAKE_REQUIRED_FLAGS "-O2 -D_FORTIFY_SOURCE=${level}")
            check_cxx_source_compiles("
#include <cstdio>
#if !defined(__USE_FORTIFY_LEVEL) || __USE_FORTIFY_LEVEL < ${level}
#error not at this level
#endif
int main() { return 0; }
" STATISTIKA_FORTIFY_${level})
            unset(CMAKE_REQUIRED_FLAGS)
            if(STATISTIKA_FORTIFY_${level})
                foreach(hardening statistika_hardening statistika_hardening_library)
                    target_compile_definitions(${hardening} INTERFACE
                        $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=${level}>)
                endforeach()
                set(fortified "level ${level} in optimised builds")
                break()
            endif()
        endforeach()
    endif()
    unset(CMAKE_REQUIRED_QUIET)
    get_target_property(hardened statistika_hardening INTERFACE_COMPILE_OPTIONS)
    get_target_property(hardened_link statistika_hardening INTERFACE_LINK_OPTIONS)
    list(APPEND hardened ${hardened_link})
    list(REMOVE_DUPLICATES hardened)
    list(FILTER hardened EXCLUDE REGEX "NOTFOUND")
    string(REPLACE ";" " " hardened "${hardened}")
    message(STATUS "Hardening: ${hardened}; _FORTIFY_SOURCE ${fortified}")
else()
    message(STATUS "Hardening: none (STATISTIKA_HARDEN=OFF)")
endif()
