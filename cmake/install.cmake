# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the statistika authors

# The program and its manual page, as upstream installs them; a
# distribution's own tools compress, strip and document the rest.
if(STATISTIKA_INSTALL)
    install(TARGETS statistika RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
    install(FILES doc/statistika.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
endif()

# The library for other projects: the header, the static or the shared
# library, a CMake package (find_package(statistika 1.0) gives
# statistika::statistiky), also from this build tree, and a pkg-config
# file. The static and the shared library install into one prefix side by
# side, each with its own targets file. In a build of our own its own
# component, left out of a plain install, so that the program alone is
# what cmake --install installs; a parent that asks for it installs it
# with its own.
if(STATISTIKA_INSTALL_LIBRARY)
    include(CMakePackageConfigHelpers)
    set(on_request "")
    if(PROJECT_IS_TOP_LEVEL)
        set(on_request EXCLUDE_FROM_ALL)
    endif()
    set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/statistika)
    set(kind ${statistika_library_kind})
    install(TARGETS statistika_statistiky EXPORT statistika-${kind}-targets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library ${on_request}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library ${on_request}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT library ${on_request})
    install(FILES include/statistiky.hpp
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT library ${on_request})
    install(EXPORT statistika-${kind}-targets NAMESPACE statistika:: DESTINATION ${package_dir}
        COMPONENT library ${on_request})
    export(TARGETS statistika_statistiky NAMESPACE statistika::
        FILE statistika-${kind}-targets.cmake)
    configure_package_config_file(cmake/statistikaConfig.cmake.in statistikaConfig.cmake
        INSTALL_DESTINATION ${package_dir})
    write_basic_package_version_file(statistikaConfigVersion.cmake
        COMPATIBILITY SameMajorVersion)
    install(FILES ${PROJECT_BINARY_DIR}/statistikaConfig.cmake
        ${PROJECT_BINARY_DIR}/statistikaConfigVersion.cmake
        DESTINATION ${package_dir} COMPONENT library ${on_request})

    # The pkg-config file: relocatable, its prefix found from where the
    # file is, where the library's directory is relative; else, and in
    # /usr, naming the prefix it was installed to: pkgconf leaves out the
    # system's directories only when they are spelled as they are, and
    # nothing moves /usr. Absolute directories stand as they are, each
    # space escaped, as pkg-config reads them.
    set(pc_relative "")
    if(NOT IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
        file(RELATIVE_PATH pc_relative "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
        string(REGEX REPLACE "/$" "" pc_relative "\${pcfiledir}/${pc_relative}")
    endif()
    set(pc_prefix "@pc_prefix@") # filled in at install time
    foreach(dir INCLUDEDIR LIBDIR)
        string(TOLOWER "pc_${dir}" pc_dir)
        set(${pc_dir} "${CMAKE_INSTALL_${dir}}")
        if(IS_ABSOLUTE "${${pc_dir}}")
            string(REPLACE " " "\\ " ${pc_dir} "${${pc_dir}}")
        else()
            set(${pc_dir} "\${prefix}/${${pc_dir}}")
        endif()
    endforeach()
    set(pc_link_options "")
    if(statistika_sanitized)
        list(JOIN sanitizers " " pc_link_options)
        string(PREPEND pc_link_options " ")
    endif()
    configure_file(cmake/statistika.pc.in statistika.pc @ONLY)
    set(pc_destination "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
    if(NOT IS_ABSOLUTE "${pc_destination}")
        set(pc_destination "\${CMAKE_INSTALL_PREFIX}/${pc_destination}")
    endif()
    # Filled in by each install in a directory of its own, named for where
    # it installs: installs from one build tree to other prefixes may run
    # at once (the tests' do), and one file for all would be written by
    # two at a time.
    install(CODE "
        set(pc_prefix [=[${pc_relative}]=])
        if(NOT pc_prefix OR CMAKE_INSTALL_PREFIX MATCHES [[^/usr/?$]])
            string(REGEX REPLACE [[(.)/$]] [[\\1]] pc_prefix \"\${CMAKE_INSTALL_PREFIX}\")
            string(REPLACE \" \" \"\\\\ \" pc_prefix \"\${pc_prefix}\")
        endif()
        string(SHA1 pc_install \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
        set(pc_dir \"${PROJECT_BINARY_DIR}/installed/\${pc_install}\")
        configure_file(\"${PROJECT_BINARY_DIR}/statistika.pc\" \"\${pc_dir}/statistika.pc\" @ONLY)
        file(INSTALL DESTINATION \"${pc_destination}\" TYPE FILE
            FILES \"\${pc_dir}/statistika.pc\")
        file(REMOVE_RECURSE \"\${pc_dir}\")"
        COMPONENT library ${on_request})
endif()
