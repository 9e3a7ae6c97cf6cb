# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the statistika authors

# Builds the Debian package twice, from copies of the sources in two
# different directories, with the same SOURCE_DATE_EPOCH, and compares the
# bytes.
# cmake -DSOURCE=dir -DBINARY=dir -DWORK=dir -DGENERATOR=name -DCXX=compiler -P reproducible.cmake

include(${CMAKE_CURRENT_LIST_DIR}/helpers.cmake)

file(REMOVE_RECURSE "${WORK}")
# The sources: what is at the top, less the repository and any build tree.
file(GLOB entries LIST_DIRECTORIES true "${SOURCE}/*")
set(sources "")
foreach(entry IN LISTS entries)
    get_filename_component(name "${entry}" NAME)
    string(FIND "${BINARY}/" "${entry}/" holds_build)
    if(NOT name STREQUAL "build" AND NOT holds_build EQUAL 0)
        list(APPEND sources "${entry}")
    endif()
endforeach()
set(epoch 1766361600)
foreach(copy one/statistika "second copy/elsewhere/statistika")
    set(source "${WORK}/${copy}")
    file(COPY ${sources} DESTINATION "${source}")
    run("configuring ${copy}" "${CMAKE_COMMAND}" -S "${source}" -B "${source}/build"
        -G "${GENERATOR}" "-DCMAKE_CXX_COMPILER=${CXX}" -DSTATISTIKA_BUILD_TESTS=OFF)
    run("building ${copy}" "${CMAKE_COMMAND}" --build "${source}/build")
    run("packaging ${copy}" "${CMAKE_COMMAND}" -E env SOURCE_DATE_EPOCH=${epoch}
        "${CMAKE_CPACK_COMMAND}" -G DEB -B "${source}/package"
        --config "${source}/build/CPackConfig.cmake")
    file(GLOB deb "${source}/package/*.deb")
    if(NOT deb)
        fail("no package from ${copy}")
    endif()
    file(SHA256 "${deb}" sum)
    list(APPEND sums ${sum})
    list(APPEND debs "${deb}")
endforeach()
list(GET sums 0 first)
list(GET sums 1 second)
if(NOT first STREQUAL second)
    fail("the two packages differ:\n${debs}\n${sums}")
endif()
file(REMOVE_RECURSE "${WORK}")
