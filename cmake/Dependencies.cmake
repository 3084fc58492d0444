# Finds the libraries the build needs; each missing one stops the configure with one message
# that names the package to install. scripts/install-deps.sh installs them: the demo's with
# --run, the tests' with --test, the benchmarks' with --dev.

# spheres_missing(<what> <packages> <list>) stops with the packages that provide <what> and the
# installer's list that has them.
function(spheres_missing what packages list)
    message(FATAL_ERROR "${what} not found. Run scripts/install-deps.sh --${list}, or install "
                        "${packages}. With the library elsewhere, add its prefix to "
                        "CMAKE_PREFIX_PATH.")
endfunction()

# The tests' libraries, looked for wherever the tests may be built: at the top level the tests'
# default depends on them, and a parent project that did not ask for the tests never looks.
# SPHERES_TEST_LIBRARIES_MISSING lists each one not found with the packages that provide it.
# glm is the tests' reference for the matrices; stb_image the benchmarks' peer reader and the
# tests' PNG writer. Both are header-only.
set(SPHERES_TEST_LIBRARIES_MISSING "")
if(SPHERES_TOP_LEVEL OR SPHERES_BUILD_TESTS OR SPHERES_BUILD_BENCH)
    find_package(GTest CONFIG QUIET)
    if(NOT TARGET GTest::gtest_main OR NOT TARGET GTest::gmock)
        list(APPEND SPHERES_TEST_LIBRARIES_MISSING "GoogleTest with GoogleMock \
(GTestConfig.cmake): googletest, libgtest-dev and libgmock-dev (Debian, Ubuntu), gtest-devel \
and gmock-devel (Fedora), gtest (Arch), gtest and gmock (openSUSE), googletest (Homebrew) or \
gtest (vcpkg)")
    endif()

    find_package(glm CONFIG QUIET)
    if(NOT TARGET glm::glm)
        find_path(SPHERES_GLM_INCLUDE_DIR glm/glm.hpp)
        if(SPHERES_GLM_INCLUDE_DIR)
            add_library(glm::glm INTERFACE IMPORTED)
            set_target_properties(glm::glm PROPERTIES
                INTERFACE_INCLUDE_DIRECTORIES "${SPHERES_GLM_INCLUDE_DIR}")
        else()
            list(APPEND SPHERES_TEST_LIBRARIES_MISSING "glm: libglm-dev (Debian, Ubuntu), \
glm-devel (Fedora, openSUSE) or glm (Arch, Homebrew, vcpkg)")
        endif()
    endif()

    find_path(SPHERES_STB_INCLUDE_DIR stb_image_write.h PATH_SUFFIXES stb)
    find_path(SPHERES_STB_IMAGE_INCLUDE_DIR stb_image.h PATH_SUFFIXES stb)
    if(SPHERES_STB_INCLUDE_DIR AND SPHERES_STB_IMAGE_INCLUDE_DIR)
        add_library(spheres_stb INTERFACE)
        # Third-party code: its warnings are not ours to fix.
        target_include_directories(spheres_stb SYSTEM INTERFACE
            "${SPHERES_STB_INCLUDE_DIR}" "${SPHERES_STB_IMAGE_INCLUDE_DIR}")
    else()
        list(APPEND SPHERES_TEST_LIBRARIES_MISSING "stb_image.h and stb_image_write.h: \
libstb-dev (Debian, Ubuntu), stb_image-devel and stb_image_write-devel (Fedora), stb (Arch, \
vcpkg), or elsewhere put the two headers in a folder on CMAKE_PREFIX_PATH/include")
    endif()
endif()

# The tests are on by default only at the top level and where GoogleTest, glm and stb are found,
# so that a machine with only what running needs configures and builds the demo.
if(SPHERES_TOP_LEVEL AND NOT SPHERES_TEST_LIBRARIES_MISSING)
    set(testsByDefault ON)
else()
    set(testsByDefault OFF)
endif()
option(SPHERES_BUILD_TESTS
       "Build the tests (needs GoogleTest, glm, stb; GLFW for the GL tests; by default at the top \
level where they are found)" ${testsByDefault})
if(SPHERES_TEST_LIBRARIES_MISSING)
    string(REPLACE ";" "\n  " missing "${SPHERES_TEST_LIBRARIES_MISSING}")
    if(SPHERES_BUILD_TESTS)
        message(FATAL_ERROR "The tests need libraries that were not found:\n  ${missing}\n"
                            "Run scripts/install-deps.sh --test, or configure with "
                            "-DSPHERES_BUILD_TESTS=OFF.")
    endif()
    if(SPHERES_TOP_LEVEL)
        message(STATUS "Tests are off: not found:\n  ${missing}\n"
                       "   To build them, run scripts/install-deps.sh --test and configure again "
                       "with -DSPHERES_BUILD_TESTS=ON.")
    endif()
endif()

if(SPHERES_BUILD_BENCH AND (NOT TARGET glm::glm OR NOT TARGET spheres_stb))
    set(missing ${SPHERES_TEST_LIBRARIES_MISSING})
    list(FILTER missing EXCLUDE REGEX "^GoogleTest")
    string(REPLACE ";" "; " missing "${missing}")
    message(FATAL_ERROR "The benchmarks need glm and stb. Not found: ${missing}. Run "
                        "scripts/install-deps.sh --dev, or install those packages.")
endif()

# GLFW makes the demo's window and the contexts of the GL tests and the benchmarks; the
# libraries never need it.
if(SPHERES_BUILD_DEMO OR SPHERES_BUILD_BENCH OR (SPHERES_BUILD_TESTS AND SPHERES_GL_TESTS))
    find_package(glfw3 3.3 CONFIG QUIET)
    if(NOT TARGET glfw)
        spheres_missing("GLFW 3.3 or newer (glfw3Config.cmake)"
            "libglfw3-dev (Debian, Ubuntu), glfw-devel (Fedora), glfw (Arch, Homebrew), \
libglfw-devel (openSUSE) or glfw3 (vcpkg)" run)
    endif()
endif()

# libepoxy loads GL for spheres::gl and spheres::text. Without it only the GL-free libraries
# are built, unless something that draws was asked for.
if(NOT TARGET PkgConfig::EPOXY)
    # vcpkg's libepoxy has only a .pc file, for the pkgconf that vcpkg.json brings as a host tool
    # (in the host triplet's folder, which is the target's unless VCPKG_HOST_TRIPLET says
    # otherwise). That one before any on the PATH: on Windows the first may be an unrelated
    # pkg-config (Strawberry Perl's), and none there reads vcpkg's folders.
    if(NOT PKG_CONFIG_EXECUTABLE AND VCPKG_INSTALLED_DIR)
        set(vcpkgTools "")
        foreach(triplet IN ITEMS "${VCPKG_HOST_TRIPLET}" "${VCPKG_TARGET_TRIPLET}")
            if(triplet)
                list(APPEND vcpkgTools "${VCPKG_INSTALLED_DIR}/${triplet}/tools/pkgconf")
            endif()
        endforeach()
        if(vcpkgTools)
            find_program(PKG_CONFIG_EXECUTABLE NAMES pkgconf pkg-config NO_DEFAULT_PATH
                PATHS ${vcpkgTools})
        endif()
    endif()
    find_package(PkgConfig QUIET)
    if(PKG_CONFIG_FOUND)
        pkg_check_modules(EPOXY QUIET IMPORTED_TARGET epoxy)
    endif()
endif()
if(NOT TARGET PkgConfig::EPOXY)
    if(SPHERES_BUILD_DEMO OR SPHERES_BUILD_TESTS OR SPHERES_BUILD_BENCH)
        spheres_missing("libepoxy (through pkg-config)"
            "pkg-config with libepoxy-dev (Debian, Ubuntu), libepoxy-devel (Fedora, openSUSE), \
libepoxy (Arch), pkgconf and libepoxy (Homebrew) or pkgconf and libepoxy (vcpkg)" run)
    endif()
    message(STATUS "spheres: libepoxy not found through pkg-config: spheres::gl and "
                   "spheres::text are not built")
endif()

if(SPHERES_BUILD_BENCH)
    find_package(benchmark CONFIG QUIET)
    if(NOT TARGET benchmark::benchmark)
        spheres_missing("Google Benchmark (benchmarkConfig.cmake)"
            "libbenchmark-dev (Debian, Ubuntu), google-benchmark-devel (Fedora), benchmark (Arch), \
google-benchmark (Homebrew) or benchmark (vcpkg)" dev)
    endif()
endif()
