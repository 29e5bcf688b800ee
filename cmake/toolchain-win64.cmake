# Windows x64, the host PC's edition: Debian's MinGW-w64 cross compiler (posix threads) against the
# libraries that `scripts/setup --win64` builds from Debian's sources into ZYK_WIN64_PREFIX. Programs
# and test programs run under Wine. The same file builds those libraries.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZYK_WIN64_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZYK_WIN64_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZYK_WIN64_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ZYK_WIN64_TRIPLET}-windres)

if(NOT DEFINED ZYK_WIN64_PREFIX)
  if(DEFINED ENV{ZYK_WIN64_PREFIX})
    set(ZYK_WIN64_PREFIX $ENV{ZYK_WIN64_PREFIX})
  else()
    set(ZYK_WIN64_PREFIX /opt/zyk-win64)
  endif()
endif()
# Try-compile projects see the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZYK_WIN64_PREFIX)

# Headers and libraries of the target only: the prefix, then the compiler's own (zlib comes from
# Debian's libz-mingw-w64-dev there). Programs (code generators) still come from the build machine.
set(CMAKE_FIND_ROOT_PATH ${ZYK_WIN64_PREFIX} /usr/${ZYK_WIN64_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} ${ZYK_WIN64_PREFIX}/lib/pkgconfig:${ZYK_WIN64_PREFIX}/share/pkgconfig:/usr/${ZYK_WIN64_TRIPLET}/lib/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Programs and test programs run under Wine; its 64-bit loader is not on the PATH in Debian's package.
find_program(ZYK_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(ZYK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZYK_WINE})
endif()
