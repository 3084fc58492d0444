# The browser build (Emscripten, WebGL 2). Included instead of the desktop's GLFW and libepoxy
# look-ups; spheres_web_page then turns the demo into build/web/.

set(SPHERES_WEB_DIR "${PROJECT_BINARY_DIR}/web" CACHE PATH "Folder the web page is written to")
# The page's folder, taken here: CMAKE_CURRENT_FUNCTION_LIST_DIR would need CMake 3.17.
set(SPHERES_WEB_SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}")
# The browser calls each frame; src/app links this loop instead of the desktop's.
set(SPHERES_FRAME_LOOP_SOURCE "${SPHERES_WEB_SOURCE_DIR}/BrowserFrameLoop.cpp")

# Emscripten's own GLFW; the same target names as on the desktop, so the libraries link alike.
add_library(glfw INTERFACE)
target_link_options(glfw INTERFACE -sUSE_GLFW=3)
# The sources include libepoxy's header, which the browser has no use for: WebGL 2's entry points
# link directly. The stand-in takes that header's name in the build tree only.
set(SPHERES_WEB_GL_INCLUDE_DIR "${PROJECT_BINARY_DIR}/web-include")
configure_file("${CMAKE_CURRENT_LIST_DIR}/gles3-in-place-of-epoxy.h"
               "${SPHERES_WEB_GL_INCLUDE_DIR}/epoxy/gl.h" COPYONLY)
add_library(PkgConfig::EPOXY INTERFACE IMPORTED)
target_include_directories(PkgConfig::EPOXY INTERFACE "${SPHERES_WEB_GL_INCLUDE_DIR}")
target_link_options(PkgConfig::EPOXY INTERFACE -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)

# ImageMagick (Debian's imagemagick), which makes the page's JPEG of the texture.
find_program(SPHERES_CONVERT NAMES convert magick)
if(NOT SPHERES_CONVERT)
    message(FATAL_ERROR "ImageMagick's convert is missing: scripts/install-deps.sh --web")
endif()

find_program(SPHERES_GZIP NAMES gzip)
if(NOT SPHERES_GZIP)
    message(FATAL_ERROR "gzip is missing: apt-get install gzip")
endif()

function(spheres_web_page target)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${SPHERES_WEB_DIR}")
    # The texture is 6 MB and read twice, more than the default 16 MB heap holds. The page
    # writes the texture into the file system before main runs (FS and the run dependencies),
    # and makes the drawing context early, which GLFW's window then takes. The demo uses no
    # extension, and enabling every one the browser offers costs a round trip to the GPU each.
    target_link_options(${target} PRIVATE
        -sENVIRONMENT=web
        -sALLOW_MEMORY_GROWTH=1
        -sEXPORTED_RUNTIME_METHODS=FS,addRunDependency,removeRunDependency
        -sGL_PREINITIALIZED_CONTEXT=1
        -sGL_SUPPORT_AUTOMATIC_ENABLE_EXTENSIONS=0)
    # The page's sizes, pointers and mesh controls (page.js) reach the demo through these two.
    target_sources(${target} PRIVATE "${SPHERES_WEB_SOURCE_DIR}/PageHooks.cpp")
    target_link_options(${target} PRIVATE "--js-library=${SPHERES_WEB_SOURCE_DIR}/page-glfw.js")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
        "${SPHERES_WEB_SOURCE_DIR}/page-glfw.js")
    # The page and the texture beside the program; rebuilt when either source changes.
    set(texture "${PROJECT_SOURCE_DIR}/data/earth2048.bmp")
    set(sources "${SPHERES_WEB_SOURCE_DIR}/index.html" "${SPHERES_WEB_SOURCE_DIR}/page.js"
                "${texture}")
    set(copies "${SPHERES_WEB_DIR}/index.html" "${SPHERES_WEB_DIR}/page.js"
               "${SPHERES_WEB_DIR}/earth2048.bmp")
    add_custom_command(OUTPUT ${copies}
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${sources} "${SPHERES_WEB_DIR}"
        DEPENDS ${sources}
        VERBATIM)
    # What the page fetches: the texture as a JPEG of quality 85, 218 KB against the BMP's
    # 6.3 MB, which the browser decodes back into a BMP for the program (index.html). Of the
    # deliveries `make bench-web` tries, the one that keeps the first frame on a slow link
    # under a second and the picture within the web test's tolerance of the desktop's.
    set(jpeg "${SPHERES_WEB_DIR}/earth2048.jpg")
    add_custom_command(OUTPUT "${jpeg}"
        COMMAND "${SPHERES_CONVERT}" "${texture}" -strip -quality 85 "${jpeg}"
        DEPENDS "${texture}"
        VERBATIM)
    # The program beside its gzip -9 copy, which a server sends when the browser accepts gzip
    # (tests/web/static-server.mjs does): a quarter of the bytes on a slow link.
    # A target of its own: a POST_BUILD step has to be in the program's own folder.
    set(program "${SPHERES_WEB_DIR}/${target}")
    add_custom_command(OUTPUT "${program}.js.gz" "${program}.wasm.gz"
        COMMAND "${SPHERES_GZIP}" -9 -n -k -f "${program}.js" "${program}.wasm"
        DEPENDS ${target}
        VERBATIM)
    add_custom_target(${target}_gzip ALL DEPENDS "${program}.js.gz" "${program}.wasm.gz")
    add_custom_target(${target}_page_files DEPENDS ${copies} "${jpeg}")
    add_dependencies(${target} ${target}_page_files)
endfunction()
