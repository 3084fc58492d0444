# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (`make windows`), in its POSIX
# thread model so that std::thread is there. SPHERES_WINDOWS_PREFIX is the folder with the
# libraries built for Windows (scripts/windows/build-deps.sh); only it and the compiler's own
# folder are searched, never the host's libraries.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SPHERES_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH ${SPHERES_WINDOWS_PREFIX} /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
if(SPHERES_WINDOWS_PREFIX)
    set(ENV{PKG_CONFIG_LIBDIR} ${SPHERES_WINDOWS_PREFIX}/lib/pkgconfig)
    set(ENV{PKG_CONFIG_PATH} "")
endif()

# The C and C++ runtimes and winpthread are linked into every program and DLL, so that an .exe
# needs no DLLs beside it but those of a shared build (BUILD_SHARED_LIBS) of spheres.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)
