# The toolchain of the browser build for the web preset: Emscripten's own toolchain file,
# wherever Emscripten is. emcmake finds it by itself; a preset cannot run emcmake, so this looks
# in an emsdk ($EMSDK), in $EMSCRIPTEN, and next to the emcc on the PATH (Debian's /usr/bin/emcc
# leads to /usr/share/emscripten).
set(spheresEmscriptenDirs "")
if(DEFINED ENV{EMSDK})
    list(APPEND spheresEmscriptenDirs "$ENV{EMSDK}/upstream/emscripten")
endif()
if(DEFINED ENV{EMSCRIPTEN})
    list(APPEND spheresEmscriptenDirs "$ENV{EMSCRIPTEN}")
endif()
find_program(SPHERES_EMCC emcc)
if(SPHERES_EMCC)
    get_filename_component(spheresEmcc "${SPHERES_EMCC}" REALPATH)
    get_filename_component(spheresEmccDir "${spheresEmcc}" DIRECTORY)
    list(APPEND spheresEmscriptenDirs "${spheresEmccDir}")
endif()

foreach(dir IN LISTS spheresEmscriptenDirs)
    if(EXISTS "${dir}/cmake/Modules/Platform/Emscripten.cmake")
        include("${dir}/cmake/Modules/Platform/Emscripten.cmake")
        return()
    endif()
endforeach()
message(FATAL_ERROR "Emscripten not found (looked in: ${spheresEmscriptenDirs}). Run "
                    "scripts/install-deps.sh --web, or activate an emsdk.")
