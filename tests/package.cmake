# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the statistika authors

# Makes the Debian package from the build and looks inside it; with lintian
# and a real maintainer address, lintian must have nothing to say of it.
# cmake -DBUILD=dir -DCONFIG=Release -DOUT=dir -DVERSION=x.y.z -DREADELF=path [-DLINTIAN=path]
#       -P package.cmake

include(${CMAKE_CURRENT_LIST_DIR}/helpers.cmake)

file(REMOVE_RECURSE "${OUT}")
execute_process(COMMAND "${CMAKE_CPACK_COMMAND}" --config "${BUILD}/CPackConfig.cmake" -G DEB
    -C "${CONFIG}" -B "${OUT}"
    WORKING_DIRECTORY "${BUILD}" RESULT_VARIABLE rc OUTPUT_VARIABLE log ERROR_VARIABLE log)
file(GLOB deb "${OUT}/statistika_${VERSION}_*.deb")
if(NOT rc EQUAL 0 OR NOT deb)
    fail("cpack -G DEB made no package (${rc}):\n${log}")
endif()

execute_process(COMMAND dpkg-deb -c "${deb}" OUTPUT_VARIABLE contents)
foreach(path "./usr/bin/statistika" "./usr/share/man/man1/statistika.1.gz"
        "./usr/share/doc/statistika/copyright" "./usr/share/doc/statistika/changelog.gz")
    string(FIND "${contents}" " ${path}\n" at)
    if(at EQUAL -1)
        fail("the package lacks ${path}:\n${contents}")
    endif()
endforeach()

foreach(field Package Version Section Depends Maintainer Description)
    execute_process(COMMAND dpkg-deb -f "${deb}" ${field} OUTPUT_VARIABLE value
        OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(${field} "${value}")
endforeach()
# The program needs the C library and nothing else.
if(NOT Package STREQUAL "statistika" OR NOT Version STREQUAL "${VERSION}"
        OR NOT Section STREQUAL "utils" OR NOT Depends MATCHES "^libc6 \\(>= [0-9.]+\\)$"
        OR Maintainer STREQUAL "" OR NOT Description MATCHES "\n .")
    fail("unexpected control fields: ${Package} ${Version} ${Section} [${Depends}] [${Maintainer}]\n${Description}")
endif()

execute_process(COMMAND dpkg-deb -x "${deb}" "${OUT}/root" COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${READELF}" -S -W "${OUT}/root/usr/bin/statistika"
    OUTPUT_VARIABLE sections COMMAND_ERROR_IS_FATAL ANY)
if(NOT sections MATCHES "\\.text" OR sections MATCHES "\\.comment" OR sections MATCHES "\\.debug")
    fail("the packaged program is not stripped:\n${sections}")
endif()

if(LINTIAN AND NOT Maintainer MATCHES "@localhost>$")
    execute_process(COMMAND "${LINTIAN}" --pedantic --info "${deb}"
        RESULT_VARIABLE rc OUTPUT_VARIABLE tags)
    if(NOT rc EQUAL 0 OR NOT tags STREQUAL "")
        fail("lintian --pedantic (${rc}):\n${tags}")
    endif()
endif()
file(REMOVE_RECURSE "${OUT}")
