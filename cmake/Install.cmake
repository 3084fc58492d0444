# `cmake --install <build> --prefix <dir>` installs the reusable libraries, their public headers,
# a CMake package (find_package(spheres CONFIG)) and spheres.pc (spheres-debug.pc for a Debug
# build) for the GL-free libraries.
# The demo, its app library and the tests are not installed. A Debug build's libraries end in
# d (libspheres_mathd.a), so that Debug and Release share a prefix.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(SPHERES_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/spheres")
# Two export sets, so that a machine without libepoxy still gets the GL-free targets.
set(spheres_core_parts math geometry image font)
set(spheres_gl_parts "")
if(TARGET spheres_text)
    set(spheres_gl_parts gl text)
endif()

foreach(part IN LISTS spheres_core_parts spheres_gl_parts)
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/${part}/include/
            DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
            FILES_MATCHING PATTERN "*.h")
endforeach()
# The export headers that spheres_add_library generated.
install(DIRECTORY ${PROJECT_BINARY_DIR}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
list(TRANSFORM spheres_core_parts PREPEND spheres_ OUTPUT_VARIABLE spheres_core_libraries)
list(TRANSFORM spheres_gl_parts PREPEND spheres_ OUTPUT_VARIABLE spheres_gl_libraries)

set(spheres_destinations
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS ${spheres_core_libraries} EXPORT spheresTargets ${spheres_destinations})
install(EXPORT spheresTargets NAMESPACE spheres:: FILE spheres-targets.cmake
        DESTINATION ${SPHERES_CMAKE_DIR})
if(spheres_gl_libraries)
    install(TARGETS ${spheres_gl_libraries} EXPORT spheresTextTargets ${spheres_destinations})
    install(EXPORT spheresTextTargets NAMESPACE spheres:: FILE spheres-text-targets.cmake
            DESTINATION ${SPHERES_CMAKE_DIR})
endif()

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
# The library names carry the configuration's postfix; static ones need their define on Windows.
set(SPHERES_PC_LIBS "")
set(SPHERES_PC_CFLAGS "")
foreach(part font image geometry math)
    string(APPEND SPHERES_PC_LIBS " -l$<TARGET_FILE_BASE_NAME:spheres_${part}>")
    get_target_property(type spheres_${part} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
        string(TOUPPER ${part} upper)
        string(APPEND SPHERES_PC_CFLAGS " -DSPHERES_${upper}_STATIC_DEFINE")
    endif()
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/spheres.pc.in ${CMAKE_CURRENT_BINARY_DIR}/spheres.pc.in
               @ONLY)
set(pc_file ${CMAKE_CURRENT_BINARY_DIR}/spheres-$<CONFIG>.pc)
file(GENERATE OUTPUT ${pc_file} INPUT ${CMAKE_CURRENT_BINARY_DIR}/spheres.pc.in)
# Debug and Release share a prefix, so each keeps a file of its own: spheres-debug.pc names the
# Debug libraries, and spheres.pc the others'. A Debug install writes spheres.pc only where
# there is none yet, so that it never replaces the Release libraries' file.
install(FILES ${pc_file} DESTINATION ${SPHERES_PC_DIR} RENAME spheres-debug.pc
        CONFIGURATIONS Debug)
install(CODE "
    set(pc_dir \"${SPHERES_PC_DIR}\")
    if(NOT IS_ABSOLUTE \"\${pc_dir}\")
        set(pc_dir \"\${CMAKE_INSTALL_PREFIX}/\${pc_dir}\")
    endif()
    set(pc_dir \"\$ENV{DESTDIR}\${pc_dir}\")
    if(NOT \"$<CONFIG>\" STREQUAL \"Debug\" OR NOT EXISTS \"\${pc_dir}/spheres.pc\")
        file(INSTALL \"${pc_file}\" DESTINATION \"\${pc_dir}\" RENAME spheres.pc)
    endif()
")
