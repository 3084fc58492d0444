# The browser build (Emscripten, WebGL 2). Included instead of the desktop's GLFW and libepoxy
# look-ups; spheres_web_page then turns the demo into build/web/.

set(SPHERES_WEB_DIR "${PROJECT_BINARY_DIR}/web" CACHE PATH "Folder the web page is written to")
# The page's folder, taken here: CMAKE_CURRENT_FUNCTION_LIST_DIR would need CMake 3.17.
set(SPHERES_WEB_SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}")

# Emscripten's own GLFW; the same target names as on the desktop, so the libraries link alike.
add_library(glfw INTERFACE)
target_link_options(glfw INTERFACE -sUSE_GLFW=3)
add_library(PkgConfig::EPOXY INTERFACE IMPORTED)
target_include_directories(PkgConfig::EPOXY INTERFACE "${CMAKE_CURRENT_LIST_DIR}/include")
target_link_options(PkgConfig::EPOXY INTERFACE -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)

function(spheres_web_page target)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${SPHERES_WEB_DIR}")
    # The texture is 6 MB and read twice, more than the default 16 MB heap holds. The page
    # writes the texture into the file system before main runs (FS and the run dependencies).
    target_link_options(${target} PRIVATE
        -sENVIRONMENT=web
        -sALLOW_MEMORY_GROWTH=1
        -sEXPORTED_RUNTIME_METHODS=FS,addRunDependency,removeRunDependency)
    # The page's sizes, pointers and mesh controls (page.js) reach the demo through these two.
    target_sources(${target} PRIVATE "${SPHERES_WEB_SOURCE_DIR}/PageHooks.cpp")
    target_link_options(${target} PRIVATE "--js-library=${SPHERES_WEB_SOURCE_DIR}/page-glfw.js")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
        "${SPHERES_WEB_SOURCE_DIR}/page-glfw.js")
    # The page and the texture beside the program; rebuilt when either source changes.
    set(sources "${SPHERES_WEB_SOURCE_DIR}/index.html"
                "${SPHERES_WEB_SOURCE_DIR}/page.js"
                "${PROJECT_SOURCE_DIR}/data/earth2048.bmp")
    set(copies "${SPHERES_WEB_DIR}/index.html" "${SPHERES_WEB_DIR}/page.js"
               "${SPHERES_WEB_DIR}/earth2048.bmp")
    add_custom_command(OUTPUT ${copies}
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${sources} "${SPHERES_WEB_DIR}"
        DEPENDS ${sources}
        VERBATIM)
    add_custom_target(${target}_page_files DEPENDS ${copies})
    add_dependencies(${target} ${target}_page_files)
endfunction()
