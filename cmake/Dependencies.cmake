# Finds the libraries the build needs; each missing one stops the configure with one message
# that names the package to install. scripts/install-deps.sh installs all of them.

# spheres_missing(<what> <packages>) stops with the packages that provide <what>.
function(spheres_missing what packages)
    message(FATAL_ERROR "${what} not found. Run scripts/install-deps.sh, or install ${packages}."
                        " With the library elsewhere, add its prefix to CMAKE_PREFIX_PATH.")
endfunction()

# GLFW makes the demo's window and the contexts of the GL tests and the benchmarks; the
# libraries never need it.
if(SPHERES_BUILD_DEMO OR SPHERES_BUILD_BENCH OR (SPHERES_BUILD_TESTS AND SPHERES_GL_TESTS))
    find_package(glfw3 3.3 CONFIG QUIET)
    if(NOT TARGET glfw)
        spheres_missing("GLFW 3.3 or newer (glfw3Config.cmake)"
            "libglfw3-dev (Debian, Ubuntu), glfw-devel (Fedora), glfw (Arch, Homebrew), \
libglfw-devel (openSUSE) or glfw3 (vcpkg)")
    endif()
endif()

# libepoxy loads GL for spheres::gl and spheres::text. Without it only the GL-free libraries
# are built, unless something that draws was asked for.
if(NOT TARGET PkgConfig::EPOXY)
    find_package(PkgConfig QUIET)
    if(PKG_CONFIG_FOUND)
        pkg_check_modules(EPOXY QUIET IMPORTED_TARGET epoxy)
    endif()
endif()
if(NOT TARGET PkgConfig::EPOXY)
    if(SPHERES_BUILD_DEMO OR SPHERES_BUILD_TESTS OR SPHERES_BUILD_BENCH)
        spheres_missing("libepoxy (through pkg-config)"
            "pkg-config with libepoxy-dev (Debian, Ubuntu), libepoxy-devel (Fedora, openSUSE), \
libepoxy (Arch), pkgconf and libepoxy (Homebrew) or pkgconf and libepoxy (vcpkg)")
    endif()
    message(STATUS "spheres: libepoxy not found through pkg-config: spheres::gl and "
                   "spheres::text are not built")
endif()

if(SPHERES_BUILD_TESTS)
    find_package(GTest CONFIG QUIET)
    if(NOT TARGET GTest::gtest_main OR NOT TARGET GTest::gmock)
        spheres_missing("GoogleTest with GoogleMock (GTestConfig.cmake)"
            "googletest, libgtest-dev and libgmock-dev (Debian, Ubuntu), gtest-devel and \
gmock-devel (Fedora), gtest (Arch), gtest and gmock (openSUSE), googletest (Homebrew) or gtest \
(vcpkg); or configure with -DSPHERES_BUILD_TESTS=OFF")
    endif()
endif()

if(SPHERES_BUILD_TESTS OR SPHERES_BUILD_BENCH)
    # glm is the tests' reference for the matrices; stb_image the benchmarks' peer reader and
    # the tests' PNG writer. Both are header-only.
    find_package(glm CONFIG QUIET)
    if(NOT TARGET glm::glm)
        find_path(SPHERES_GLM_INCLUDE_DIR glm/glm.hpp)
        if(NOT SPHERES_GLM_INCLUDE_DIR)
            spheres_missing("glm"
                "libglm-dev (Debian, Ubuntu), glm-devel (Fedora), glm (Arch, Homebrew, vcpkg) \
or glm-devel (openSUSE)")
        endif()
        add_library(glm::glm INTERFACE IMPORTED)
        set_target_properties(glm::glm PROPERTIES
            INTERFACE_INCLUDE_DIRECTORIES "${SPHERES_GLM_INCLUDE_DIR}")
    endif()

    find_path(SPHERES_STB_INCLUDE_DIR stb_image_write.h PATH_SUFFIXES stb)
    find_path(SPHERES_STB_IMAGE_INCLUDE_DIR stb_image.h PATH_SUFFIXES stb)
    if(NOT SPHERES_STB_INCLUDE_DIR OR NOT SPHERES_STB_IMAGE_INCLUDE_DIR)
        spheres_missing("stb_image.h and stb_image_write.h"
            "libstb-dev (Debian, Ubuntu), stb_image-devel and stb_image_write-devel (Fedora), \
stb (Arch, vcpkg); elsewhere put the two headers in a folder on CMAKE_PREFIX_PATH/include")
    endif()
    add_library(spheres_stb INTERFACE)
    # Third-party code: its warnings are not ours to fix.
    target_include_directories(spheres_stb SYSTEM INTERFACE
        "${SPHERES_STB_INCLUDE_DIR}" "${SPHERES_STB_IMAGE_INCLUDE_DIR}")
endif()

if(SPHERES_BUILD_BENCH)
    find_package(benchmark CONFIG QUIET)
    if(NOT TARGET benchmark::benchmark)
        spheres_missing("Google Benchmark (benchmarkConfig.cmake)"
            "libbenchmark-dev (Debian, Ubuntu), google-benchmark-devel (Fedora), benchmark (Arch), \
google-benchmark (Homebrew) or benchmark (vcpkg)")
    endif()
endif()
