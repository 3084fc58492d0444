# `cmake --install <build> --prefix <dir>` installs the reusable libraries, their public headers,
# a CMake package (find_package(spheres CONFIG)) and spheres.pc for the GL-free libraries.
# The demo, its app library and the tests are not installed.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(SPHERES_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/spheres")
# Two export sets, so that a machine without libepoxy still gets the GL-free targets.
set(spheres_core_parts math geometry image font)
set(spheres_gl_parts gl text)

foreach(part IN LISTS spheres_core_parts spheres_gl_parts)
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/${part}/include/
            DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
            FILES_MATCHING PATTERN "*.h")
endforeach()
list(TRANSFORM spheres_core_parts PREPEND spheres_ OUTPUT_VARIABLE spheres_core_libraries)
list(TRANSFORM spheres_gl_parts PREPEND spheres_ OUTPUT_VARIABLE spheres_gl_libraries)

install(TARGETS ${spheres_core_libraries} EXPORT spheresTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS ${spheres_gl_libraries} EXPORT spheresTextTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT spheresTargets NAMESPACE spheres:: FILE spheres-targets.cmake
        DESTINATION ${SPHERES_CMAKE_DIR})
install(EXPORT spheresTextTargets NAMESPACE spheres:: FILE spheres-text-targets.cmake
        DESTINATION ${SPHERES_CMAKE_DIR})

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/spheresConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/spheresConfig.cmake
    INSTALL_DESTINATION ${SPHERES_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/spheresConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/spheresConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/spheresConfigVersion.cmake
        DESTINATION ${SPHERES_CMAKE_DIR})

# The .pc file finds the prefix from its own place, so that --prefix at install time holds.
set(SPHERES_PC_DIR "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
if(IS_ABSOLUTE "${SPHERES_PC_DIR}")
    set(SPHERES_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
    set(SPHERES_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
    set(SPHERES_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
else()
    file(RELATIVE_PATH up "/prefix/${SPHERES_PC_DIR}" "/prefix")
    string(REGEX REPLACE "/$" "" up "${up}")
    set(SPHERES_PC_PREFIX "\${pcfiledir}/${up}")
    set(SPHERES_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
    set(SPHERES_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/spheres.pc.in ${CMAKE_CURRENT_BINARY_DIR}/spheres.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/spheres.pc DESTINATION ${SPHERES_PC_DIR})
