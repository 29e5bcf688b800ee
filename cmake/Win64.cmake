# The Windows x64 build (cmake/toolchain-win64.cmake): what differs from the Linux trees.

# Programs and libraries find their DLLs in their own folder: the libraries of the prefix and the
# compiler's run-time libraries are copied there.
# (Some libraries install their DLL beside the import library.)
file(GLOB zyk_win64_dlls ${ZYK_WIN64_PREFIX}/bin/*.dll ${ZYK_WIN64_PREFIX}/lib/*.dll)
foreach(runtime libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll zlib1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
                  OUTPUT_VARIABLE zyk_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT EXISTS "${zyk_runtime}")
    find_file(zyk_runtime_${runtime} ${runtime} PATHS /usr/${ZYK_WIN64_TRIPLET}/lib /usr/${ZYK_WIN64_TRIPLET}/bin
              NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    set(zyk_runtime ${zyk_runtime_${runtime}})
  endif()
  if(NOT EXISTS "${zyk_runtime}")
    message(FATAL_ERROR "the MinGW run-time library ${runtime} was not found")
  endif()
  list(APPEND zyk_win64_dlls ${zyk_runtime})
endforeach()
file(COPY ${zyk_win64_dlls} DESTINATION ${CMAKE_BINARY_DIR}/bin)
# `cmake --install` lays out what a Windows user gets in dist/ (cmake/win64/Dist.cmake).
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX ${CMAKE_BINARY_DIR}/dist CACHE PATH "where the install step lays out the programs" FORCE)
endif()
# Package files of the prefix name some of its libraries bare ("minizip").
link_directories(${ZYK_WIN64_PREFIX}/lib)

# GCC cannot mark symbols hidden in PE files and says so for every visibility attribute; exports are
# chosen by dllexport or a .def file here (cmake/win64/ToolLibrary.def.in for the tool libraries).
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-attributes>)
# A Windows 7 API level at least (the console and file functions used).
add_compile_definitions(_WIN32_WINNT=0x0601 NOMINMAX WIN32_LEAN_AND_MEAN)
# MinGW's GCC takes a comdat inline function's body as the one the program will run (PE has no weak
# definitions to replace it), so with -fipa-ra a caller relies on the registers its own copy leaves
# alone, although the linker may keep another source's copy: compiled at another level, or in another
# unity batch whose inlining budget was spent differently. No caller may assume that here.
# (-DZYK_WIN64_NO_IPA_RA=OFF builds the tree as GCC would by default, for comparing the speed.)
option(ZYK_WIN64_NO_IPA_RA "Build the Windows tree without -fipa-ra" ON)
if(ZYK_WIN64_NO_IPA_RA)
  add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-fno-ipa-ra>)
endif()
# A caller compiled as the tree compiles its sources (assembly in place of the object file) saves what
# it keeps across such a call (fails in a tree built with -fipa-ra).
add_library(ZykCallerSavesRegisters OBJECT ${CMAKE_CURRENT_LIST_DIR}/win64/CallerSavesRegisters.cpp)
set_target_properties(ZykCallerSavesRegisters PROPERTIES UNITY_BUILD OFF)
target_compile_options(ZykCallerSavesRegisters PRIVATE -S)
add_test(NAME CallerSavesRegisters COMMAND ${CMAKE_COMMAND} -DASM=$<TARGET_OBJECTS:ZykCallerSavesRegisters>
         -P ${CMAKE_CURRENT_LIST_DIR}/win64/CheckCallerSavesRegisters.cmake)
# M_PI and its kin, as glibc declares them.
add_compile_definitions(_USE_MATH_DEFINES)
# MinGW offers the POSIX thread-safe time functions (localtime_r) under this switch.
add_compile_definitions(_POSIX_THREAD_SAFE_FUNCTIONS=200112L)

# Test programs: the POSIX calls their fixtures make (testsupport/win64/PosixForTests.h), through the
# GoogleTest target every test program and the shared precompiled header link.
find_package(GTest REQUIRED)
set_property(TARGET GTest::gtest APPEND PROPERTY INTERFACE_COMPILE_OPTIONS
             "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${PROJECT_SOURCE_DIR}/testsupport/win64/PosixForTests.h>")
# A POSIX open() in the platform layer means binary, and not inherited by child processes.
add_compile_definitions($<$<COMPILE_LANGUAGE:C,CXX>:O_CLOEXEC=_O_NOINHERIT|_O_BINARY>)

# Test sources that test POSIX behaviour itself (descriptor flags, signals, fork, dlopen): the
# Windows build has its own tests of the same behaviours (NativeNamesTest, ProgramVersionWinTest, the
# tool libraries' export check) and leaves these out.
set(ZYK_WIN64_POSIX_ONLY_TESTS FileSyncerTest.cpp TerminalWidthTest.cpp WholeFileTest.cpp FrameWriterTest.cpp EntryPointsTest.cpp
    TestToolTest.cpp FilesTest.cpp
    # drive letters mapped below a folder: the Linux stand-in for drives (Windows: DrivePathsWinTest.cpp)
    DriveMappingTest.cpp
    # runs killed part-way (fork, SIGKILL) and files made immutable (FS_IOC_SETFLAGS)
    OutputFolderTest.cpp LeftoverRemovalTest.cpp SharedFolderTest.cpp KilledRunTest.cpp SideBySideTest.cpp SpecialFilesTest.cpp FullDiskTest.cpp
    ScratchRemovalTest.cpp
    # GeoTIFFs written by GDAL's programs, which run on Linux only here
    GdalFilesTest.cpp WritersTest.cpp)
# Each test program runs once with all its cases (and once with its long ones): Wine spends about half
# a second of processor time starting a program, which per case was most of the stage's time.
set(ZYK_TESTS_PER_PROGRAM ON)
# The programs that take longest that way, each case starting programs of its own.
set(ZYK_SHARDED_TESTS TlZykUtilTest TlPryxHostTest)
# Test programs that write on drive C: (drive paths name the real drive here, one for every process):
# ctest runs them one at a time, so that no case lists or removes another program's files.
set(ZYK_WIN64_DRIVE_TESTS zApiTest ZykTopoGeomLibTests TopoGeomToolTests TgIoDefTests TgIoCalibrationBodiesTests
    TgIoSensorParams2Tests TgIoFrameParamsTests MeshRadialScanningTest MeshRadialScanningJobTest
    SideRotationAlignTest SideRotationAlignJobTest SurfaceDistortionResampleTest SurfaceDistortionResampleJobTest
    SurfaceSimulatorTest SurfaceSimulatorJobTest ProfileSortCoreTest ProfileSortReplayTest ProfileSortAlgoRoadTest
    SurfaceDataLoadTest SurfaceDataLoadJobTest ProgramVersionWinTest)

function(zyk_win64_drop_posix_tests var)
  foreach(source ${ZYK_WIN64_POSIX_ONLY_TESTS})
    list(FILTER ${var} EXCLUDE REGEX "(^|/)${source}$")
  endforeach()
  set(${var} ${${var}} PARENT_SCOPE)
endfunction()

# zyk_win64_program_resources(Target DESCRIPTION text VERSION a.b.c.d): the program's version resource
# (file description, internal and original name, version) and its application manifest.
enable_language(RC)
function(zyk_win64_program_resources target)
  cmake_parse_arguments(ZR "" "DESCRIPTION;VERSION" "" ${ARGN})
  get_target_property(ZYK_RC_NAME ${target} OUTPUT_NAME)
  if(NOT ZYK_RC_NAME)
    set(ZYK_RC_NAME ${target})
  endif()
  set(ZYK_RC_FILE ${ZYK_RC_NAME}.exe)
  set(ZYK_RC_DESCRIPTION "${ZR_DESCRIPTION}")
  set(ZYK_RC_PRODUCT "Zyk measurement tools")
  set(ZYK_RC_VERSION ${ZR_VERSION})
  string(REPLACE "." "," ZYK_RC_VERSION_COMMAS ${ZR_VERSION})
  set(ZYK_RC_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/win64/Program.manifest.in ${ZYK_RC_MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/win64/Program.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc @ONLY)
  set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc APPEND PROPERTY OBJECT_DEPENDS ${ZYK_RC_MANIFEST})
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
endfunction()
