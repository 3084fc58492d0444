# spheres_add_library(<part> <sources>...) makes the library spheres_<part> with the alias
# spheres::<part>, the name an installed package gives it too, so that a project using spheres
# writes the same name whether it installed, added or fetched it. Its public headers are in
# src/<part>/include.
function(spheres_add_library part)
    set(target spheres_${part})
    add_library(${target} STATIC ${ARGN})
    add_library(spheres::${part} ALIAS ${target})
    set_target_properties(${target} PROPERTIES EXPORT_NAME ${part})
    target_include_directories(${target} PUBLIC
        $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>)
endfunction()
