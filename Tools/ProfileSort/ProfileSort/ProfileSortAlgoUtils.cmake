# The numeric helpers of the profile sort (estimates, clustering, jitter, gap fill, smoothing); the
# tool library links them, so they keep hidden visibility like the rest of the tool.
add_library(ProfileSortAlgoUtils STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Clustering.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Estimators.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GapFill.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Jitter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RowChecks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Smoothing.cpp)
target_include_directories(ProfileSortAlgoUtils PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(ProfileSortAlgoUtils PUBLIC NdVision TlApi zApi)
set_target_properties(ProfileSortAlgoUtils PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

file(GLOB profile_sort_algo_utils_tests CONFIGURE_DEPENDS
     ${CMAKE_CURRENT_LIST_DIR}/tests/ProfileSortAlgoUtils*Test.cpp)
zyk_test(ProfileSortAlgoUtilsTest
  SOURCES ${profile_sort_algo_utils_tests}
  LIBS ProfileSortAlgoUtils TlTestSupport)
# Their file-local null constants share a name: compiled on their own, not in one batch.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/tests/ProfileSortAlgoUtilsEstimatorsTest.cpp
                            ${CMAKE_CURRENT_LIST_DIR}/tests/ProfileSortAlgoUtilsFiltersTest.cpp
                            PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
