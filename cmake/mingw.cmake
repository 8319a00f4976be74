# cmake/mingw.cmake: cross build for Windows with MinGW-w64. The presets choose the processor
# (HALVRIN_MINGW_ARCH: i686 or x86_64) and the compilers' thread model (HALVRIN_MINGW_THREADS:
# posix, which GoogleTest's std::mutex needs, or win32, which pulls in no runtime that Windows
# XP lacks).
set(HALVRIN_MINGW_ARCH "x86_64" CACHE STRING "i686 or x86_64")
set(HALVRIN_MINGW_THREADS "posix" CACHE STRING "posix or win32")
# try_compile reads this file again in projects of its own: hand the choice on to them.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES HALVRIN_MINGW_ARCH HALVRIN_MINGW_THREADS)

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${HALVRIN_MINGW_ARCH})
set(triple ${HALVRIN_MINGW_ARCH}-w64-mingw32)

set(CMAKE_C_COMPILER ${triple}-gcc-${HALVRIN_MINGW_THREADS})
set(CMAKE_CXX_COMPILER ${triple}-g++-${HALVRIN_MINGW_THREADS})
set(CMAKE_RC_COMPILER ${triple}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Link the GCC runtime and the C++ library in, so an exe needs no MinGW DLL beside it. A 32-bit
# exe may use all 4 GiB of address space under 64-bit Windows, not just 2.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
if(HALVRIN_MINGW_ARCH STREQUAL "i686")
    string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -Wl,--large-address-aware")
endif()
