# zyk_platform_library(Name SOURCES...): one stand-in shared library with its folder as include root.
function(zyk_platform_library name)
  add_library(${name} SHARED ${ARGN})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()

# zyk_tool_library(Name [DEFINE name] SOURCES...): a plug-in tool library ZykApp<Name>; exports only its
# C entry points. DEFINE names its define export when it is not CreateNdPluginDefineLib.
function(zyk_tool_library name)
  cmake_parse_arguments(ZL "" "DEFINE" "" ${ARGN})
  if(NOT ZL_DEFINE)
    set(ZL_DEFINE CreateNdPluginDefineLib)
  endif()
  add_library(ZykApp${name} SHARED ${ZL_UNPARSED_ARGUMENTS})
  # Named as the deliverables are: libZykAppX.so, and on Windows ZykAppX.dll (jobs and packages name them so).
  if(WIN32)
    set(prefix "")
  else()
    set(prefix "lib")
  endif()
  set_target_properties(ZykApp${name} PROPERTIES PREFIX "${prefix}" CXX_VISIBILITY_PRESET hidden
                        VISIBILITY_INLINES_HIDDEN ON)
  if(WIN32)
    set(ZYK_DEFINE_EXPORT ${ZL_DEFINE})
    configure_file(${PROJECT_SOURCE_DIR}/cmake/win64/ToolLibrary.def.in ${CMAKE_CURRENT_BINARY_DIR}/ZykApp${name}.def
                   @ONLY)
    target_sources(ZykApp${name} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/ZykApp${name}.def)
    add_test(NAME ZykApp${name}.Exports COMMAND ${CMAKE_COMMAND} -DDLL=$<TARGET_FILE:ZykApp${name}>
             -DDEFINE=${ZL_DEFINE} -DOBJDUMP=${CMAKE_OBJDUMP} -P ${PROJECT_SOURCE_DIR}/cmake/win64/CheckExports.cmake)
  endif()
endfunction()

# zyk_test_code(Target): a test program's own sources are optimised lightly in a release tree. Their
# work is done in the libraries they link, which keep the tree's optimisation; the test code itself
# (assertions, fixtures, GoogleTest's templates) takes the compiler half as long at -O1 as at -O3.
# Not with MinGW: its GCC lets an optimised caller assume which registers an inline function's body
# leaves alone (-fipa-ra), although the linker may keep another source's copy of that body, compiled
# at another level; a library at -O3 linked into a test at -O1 crashed there.
function(zyk_test_code name)
  if(MINGW)
    # GCC 12 at -O3 takes a constant string joined to a temporary one ("(" + std::to_string(n)) for an
    # overlapping copy of an absurd size, a known false positive of its -Wrestrict.
    target_compile_options(${name} PRIVATE -Wno-restrict)
    return()
  endif()
  target_compile_options(${name} PRIVATE $<$<CONFIG:Release>:-O1>)
  # GCC 12 at -O1 takes a constant string joined to another (std::string(k) + "/") for a copy out of
  # bounds, reported by its three access warnings in turn, a false positive; the sanitizer tree checks
  # the tests' bounds as they run.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${name} PRIVATE
                           "$<$<CONFIG:Release>:-Wno-array-bounds;-Wno-stringop-overflow;-Wno-stringop-overread>")
  endif()
endfunction()

# The test programs' precompiled header: GoogleTest, GoogleMock and the standard headers most tests
# use, parsed once per tree instead of once per batch. It is built by a program of its own, so that
# every test program (all of them position-independent executables) can reuse it.
function(zyk_test_pch)
  if(TARGET ZykTestPch)
    return()
  endif()
  set(main ${CMAKE_BINARY_DIR}/ZykTestPch.cpp)
  file(CONFIGURE OUTPUT ${main} CONTENT "int main() { return 0; }\n")
  add_executable(ZykTestPch ${main})
  zyk_test_code(ZykTestPch)
  target_link_libraries(ZykTestPch PRIVATE GTest::gtest GTest::gmock)
  target_precompile_headers(ZykTestPch PRIVATE <gtest/gtest.h> <gmock/gmock.h> <algorithm> <cmath> <cstdint>
                            <cstring> <filesystem> <fstream> <limits> <memory> <sstream> <string> <vector>)
endfunction()

# zyk_test(Name SOURCES... LIBS... [LONG patterns...] [ALONE sources...]): one GoogleTest program
# registered with CTest. LONG names the program's longest cases (GoogleTest filter patterns, such as
# Suite.Case or Suite.*): they get the label "long", which the emulated run of the ARM build leaves out
# (ctest -LE long). ALONE names sources whose file-local helpers share names with another source of the
# program: they are compiled on their own instead of in the program's batches.
function(zyk_test name)
  cmake_parse_arguments(ZT "" "" "SOURCES;LIBS;LONG;ALONE" ${ARGN})
  if(COMMAND zyk_win64_drop_posix_tests)
    zyk_win64_drop_posix_tests(ZT_SOURCES)
    zyk_win64_drop_posix_tests(ZT_ALONE)
  endif()
  add_executable(${name} ${ZT_SOURCES} ${ZT_ALONE})
  zyk_test_code(${name})
  if(ZT_ALONE)
    set_source_files_properties(${ZT_ALONE} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
  target_link_libraries(${name} PRIVATE ${ZT_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  if(ZYK_UNITY_BUILD)
    zyk_test_pch()
    target_precompile_headers(${name} REUSE_FROM ZykTestPch)
  endif()
  set(properties ENVIRONMENT "ZYK_BIN_DIR=${CMAKE_BINARY_DIR}/bin")
  if(name IN_LIST ZYK_WIN64_DRIVE_TESTS)
    list(APPEND properties RESOURCE_LOCK drive_c)
  endif()
  zyk_register_tests(${name} LONG ${ZT_LONG} PROPERTIES ${properties})
endfunction()

# set_tests_properties, with no properties too.
function(zyk_test_properties test)
  if(ARGN)
    set_tests_properties(${test} PROPERTIES ${ARGN})
  endif()
endfunction()

# zyk_register_tests(Program [LONG patterns...] [PROPERTIES properties...]): a GoogleTest program's
# cases for CTest, each a test of its own, the LONG ones labelled "long". With ZYK_TESTS_PER_PROGRAM
# (the Windows build, where each start of a program under Wine costs half a second of processor
# time, a thousand times over) the program runs once for all its other cases and once for its long ones;
# those named in ZYK_SHARDED_TESTS run in four shards.
function(zyk_register_tests name)
  cmake_parse_arguments(ZR "" "" "LONG;PROPERTIES" ${ARGN})
  list(JOIN ZR_LONG ":" long_cases)
  if(ZYK_TESTS_PER_PROGRAM)
    set(filter)
    if(ZR_LONG)
      set(filter "--gtest_filter=-${long_cases}")
      add_test(NAME ${name}.long COMMAND ${name} "--gtest_filter=${long_cases}")
      zyk_test_properties(${name}.long ${ZR_PROPERTIES} LABELS long)
    endif()
    # The slowest programs run in four shards side by side (GoogleTest deals the cases out).
    if(name IN_LIST ZYK_SHARDED_TESTS)
      foreach(shard RANGE 3)
        add_test(NAME ${name}.${shard} COMMAND ${name} ${filter})
        zyk_test_properties(${name}.${shard} ${ZR_PROPERTIES})
        set_property(TEST ${name}.${shard} APPEND PROPERTY ENVIRONMENT GTEST_TOTAL_SHARDS=4 GTEST_SHARD_INDEX=${shard})
      endforeach()
    else()
      add_test(NAME ${name} COMMAND ${name} ${filter})
      zyk_test_properties(${name} ${ZR_PROPERTIES})
    endif()
  elseif(ZR_LONG)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "-${long_cases}" PROPERTIES ${ZR_PROPERTIES})
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "${long_cases}"
                         PROPERTIES ${ZR_PROPERTIES} LABELS long)
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${ZR_PROPERTIES})
  endif()
endfunction()
