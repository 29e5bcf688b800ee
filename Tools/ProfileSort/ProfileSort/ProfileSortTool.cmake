# The tool class (input road, outputs, parameter refresh) and the plug-in library that registers it.
add_library(ProfileSortTool STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ArrayView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DifferenceSurface.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OutputGeometry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProfileSort.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProfileSortOutputs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProfileSortRoad.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SurfaceMessagePool.cpp)
target_include_directories(ProfileSortTool PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(ProfileSortTool PUBLIC ProfileSortCore ProfileSortAlgoUtils NdZykHelper TlPipe TlVision zOrvex
                                             NdVision TlApi zApi)
set_target_properties(ProfileSortTool PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

zyk_tool_library(ProfileSort ${CMAKE_CURRENT_LIST_DIR}/ProfileSortPlugin.cpp)
target_link_libraries(ZykAppProfileSort PRIVATE ProfileSortTool NdZykHelperEntry)

include(${CMAKE_CURRENT_LIST_DIR}/tests/ProfileSortToolTests.cmake)
