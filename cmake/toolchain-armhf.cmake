# The sensor controllers' target: 32-bit ARM Linux (armhf), built with Debian's cross toolchain
# (crossbuild-essential-armhf) against the :armhf multiarch libraries, and run under qemu-user.
# `scripts/setup --arm32` installs all of it; `make test-arm32` configures with this file.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(ZYK_ARMHF_TRIPLET arm-linux-gnueabihf)
set(CMAKE_C_COMPILER ${ZYK_ARMHF_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${ZYK_ARMHF_TRIPLET}-g++)
# Libraries, package files and pkg-config files of the target are found in the multiarch folders.
set(CMAKE_LIBRARY_ARCHITECTURE ${ZYK_ARMHF_TRIPLET})

# A few :armhf development packages cannot be installed beside their native twins (no multiarch
# support, or a dependency without it); setup unpacks those below this folder instead.
set(ZYK_ARMHF_EXTRA /opt/zyk-armhf/usr)
if(NOT ZYK_ARMHF_EXTRA IN_LIST CMAKE_PREFIX_PATH)
  list(APPEND CMAKE_PREFIX_PATH ${ZYK_ARMHF_EXTRA})
endif()
set(ENV{PKG_CONFIG_LIBDIR}
    ${ZYK_ARMHF_EXTRA}/lib/${ZYK_ARMHF_TRIPLET}/pkgconfig:/usr/lib/${ZYK_ARMHF_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
# Run paths too: some of those libraries are not in the target's standard library folders.
set(zyk_armhf_extra_flags "")
foreach(dir ${ZYK_ARMHF_EXTRA}/lib/${ZYK_ARMHF_TRIPLET} ${ZYK_ARMHF_EXTRA}/lib)
  string(APPEND zyk_armhf_extra_flags " -L${dir} -Wl,-rpath,${dir}")
endforeach()
set(CMAKE_EXE_LINKER_FLAGS_INIT "${zyk_armhf_extra_flags}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${zyk_armhf_extra_flags}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${zyk_armhf_extra_flags}")

# Test programs (and the test discovery at build time) run through the emulator; the target's
# dynamic loader and libraries are installed at their multiarch places, so no library prefix is needed.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm)
