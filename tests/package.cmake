# Makes the Debian package from the build and looks inside it.
# cmake -DBUILD=dir -DCONFIG=Release -DOUT=dir -DVERSION=x.y.z -P package.cmake

function(fail what)
    message(FATAL_ERROR "${what}")
endfunction()

file(REMOVE_RECURSE "${OUT}")
execute_process(COMMAND "${CMAKE_CPACK_COMMAND}" --config "${BUILD}/CPackConfig.cmake" -G DEB -C "${CONFIG}" -B "${OUT}"
    WORKING_DIRECTORY "${BUILD}" RESULT_VARIABLE rc OUTPUT_VARIABLE log ERROR_VARIABLE log)
file(GLOB deb "${OUT}/statistika_${VERSION}_*.deb")
if(NOT rc EQUAL 0 OR NOT deb)
    fail("cpack -G DEB made no package (${rc}):\n${log}")
endif()

execute_process(COMMAND dpkg-deb -c "${deb}" OUTPUT_VARIABLE contents)
foreach(path "./usr/bin/statistika" "./usr/share/man/man1/statistika.1.gz")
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
if(NOT Package STREQUAL "statistika" OR NOT Version STREQUAL "${VERSION}"
        OR NOT Section STREQUAL "utils" OR NOT Depends MATCHES "libc6"
        OR Maintainer STREQUAL "" OR NOT Description MATCHES "\n .")
    fail("unexpected control fields: ${Package} ${Version} ${Section} [${Depends}] [${Maintainer}]\n${Description}")
endif()
file(REMOVE_RECURSE "${OUT}")
