include(GenerateExportHeader)

# spheres_add_library(<part> <sources>...) makes the library spheres_<part> with the alias
# spheres::<part>, the name an installed package gives it too, so that a project using spheres
# writes the same name whether it installed, added or fetched it. Its public headers are in
# src/<part>/include/spheres/<part>, where the generated <Part>Export.h joins them.
#
# Static or shared as BUILD_SHARED_LIBS says. Position-independent either way, so that the
# archives link into a user's shared library. Only what the headers mark SPHERES_<PART>_EXPORT
# is visible outside a shared library (and exported from a DLL); the rest stays inside it.
function(spheres_add_library part)
    set(target spheres_${part})
    add_library(${target} ${ARGN})
    add_library(spheres::${part} ALIAS ${target})

    string(SUBSTRING ${part} 0 1 initial)
    string(SUBSTRING ${part} 1 -1 rest)
    string(TOUPPER ${initial} initial)
    string(TOUPPER ${part} upper)
    generate_export_header(${target} BASE_NAME spheres_${part}
        EXPORT_FILE_NAME ${PROJECT_BINARY_DIR}/include/spheres/${part}/${initial}${rest}Export.h)

    # The ABI is that of a major version: the package promises SameMajorVersion too.
    set_target_properties(${target} PROPERTIES
        EXPORT_NAME ${part}
        POSITION_INDEPENDENT_CODE ON
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON
        VERSION ${PROJECT_VERSION}
        SOVERSION ${PROJECT_VERSION_MAJOR}
        DEBUG_POSTFIX d)
    # Installed shared libraries find each other (text needs font) in their own folder.
    if(APPLE)
        set_target_properties(${target} PROPERTIES INSTALL_RPATH "@loader_path")
    elseif(UNIX)
        set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
    endif()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
        # Without it the header would ask a Windows user's compiler to import from a DLL.
        target_compile_definitions(${target} PUBLIC SPHERES_${upper}_STATIC_DEFINE)
    endif()
    # A usage requirement, so that a consumer's own older standard cannot break the headers.
    target_compile_features(${target} PUBLIC cxx_std_17)
    target_include_directories(${target} PUBLIC
        $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
        $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/include>)
endfunction()
