# zyk_platform_library(Name SOURCES...): one stand-in shared library with its folder as include root.
function(zyk_platform_library name)
  add_library(${name} SHARED ${ARGN})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()

# zyk_tool_library(Name SOURCES...): a plug-in tool library ZykApp<Name>; exports only its C entry points.
function(zyk_tool_library name)
  add_library(ZykApp${name} SHARED ${ARGN})
  set_target_properties(ZykApp${name} PROPERTIES PREFIX "lib" CXX_VISIBILITY_PRESET hidden
                        VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# zyk_test(Name SOURCES... LIBS ...): one GoogleTest program registered with CTest.
function(zyk_test name)
  cmake_parse_arguments(ZT "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ZT_SOURCES})
  target_link_libraries(${name} PRIVATE ${ZT_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "ZYK_BIN_DIR=${CMAKE_BINARY_DIR}/bin")
endfunction()
