# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the statistika authors

# The program and its manual page, as upstream installs them; a
# distribution's own tools compress, strip and document the rest.
if(STATISTIKA_INSTALL)
    install(TARGETS statistika RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
    install(FILES doc/statistika.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
endif()

# The library for other projects: the header, the static library, a CMake
# package (find_package(statistika 1.0) gives statistika::statistiky) and
# a pkg-config file. Its own component, left out of a plain install, so
# that the program alone is what cmake --install and the package install.
if(STATISTIKA_INSTALL_LIBRARY)
    include(CMakePackageConfigHelpers)
    set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/statistika)
    install(TARGETS statistika_statistiky EXPORT statistikaTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library EXCLUDE_FROM_ALL)
    install(FILES include/statistiky.hpp
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT library EXCLUDE_FROM_ALL)
    install(EXPORT statistikaTargets NAMESPACE statistika:: DESTINATION ${package_dir}
        COMPONENT library EXCLUDE_FROM_ALL)
    configure_package_config_file(cmake/statistikaConfig.cmake.in statistikaConfig.cmake
        INSTALL_DESTINATION ${package_dir})
    write_basic_package_version_file(statistikaConfigVersion.cmake
        COMPATIBILITY SameMajorVersion)
    # A pkg-config file with paths relative to where it is found.
    file(RELATIVE_PATH pc_to_prefix "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
    string(REGEX REPLACE "/$" "" pc_to_prefix "${pc_to_prefix}")
    set(pc_includedir "${CMAKE_INSTALL_INCLUDEDIR}")
    set(pc_libdir "${CMAKE_INSTALL_LIBDIR}")
    if(NOT IS_ABSOLUTE "${pc_includedir}")
        set(pc_includedir "\${prefix}/${pc_includedir}")
    endif()
    if(NOT IS_ABSOLUTE "${pc_libdir}")
        set(pc_libdir "\${prefix}/${pc_libdir}")
    endif()
    set(pc_link_options "")
    if(STATISTIKA_SANITIZE)
        list(JOIN sanitizers " " pc_link_options)
        string(PREPEND pc_link_options " ")
    endif()
    configure_file(cmake/statistika.pc.in statistika.pc @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/statistikaConfig.cmake
        ${PROJECT_BINARY_DIR}/statistikaConfigVersion.cmake
        DESTINATION ${package_dir} COMPONENT library EXCLUDE_FROM_ALL)
    install(FILES ${PROJECT_BINARY_DIR}/statistika.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT library EXCLUDE_FROM_ALL)
endif()
