# Tests of the tool: the output helpers, the tool class driven through the host harness, end-to-end
# replays of simulated recordings through the built library, and the committed `tlpryx info` inventory.
set(profile_sort_tests ${CMAKE_CURRENT_LIST_DIR})

zyk_test(ProfileSortToolTest
  SOURCES ${profile_sort_tests}/OutputGeometryTest.cpp
          ${profile_sort_tests}/ProfileFixtures.cpp
          ${profile_sort_tests}/ProfileSortOutputsTest.cpp
          ${profile_sort_tests}/ProfileSortRoadTest.cpp
          ${profile_sort_tests}/ProfileSortToolTest.cpp
          ${profile_sort_tests}/SurfaceHandOverTest.cpp
          ${profile_sort_tests}/SurfaceMessagePoolTest.cpp
          ${profile_sort_tests}/ToolFixtures.cpp
  LIBS ProfileSortTool TlPryxHost ScanSimulator PipeTestSupport TlTestSupport zApiTestSupport)

# Replaces the global operator new to count allocations, so it is a program of its own.
zyk_test(ProfileSortAllocationTest
  SOURCES ${profile_sort_tests}/SteadyFrameAllocationTest.cpp
  LIBS ProfileSortTool ScanSimulator PipeTestSupport AllocationCounter)

zyk_test(ProfileSortJobTest
  SOURCES ${profile_sort_tests}/ProfileSortJobTest.cpp
  LIBS TlPryxHost HostTestSupport ScanSimulator
  LONG ProfileSort_Job.GatedReplayWritesOneSurfacePerPart)
target_compile_definitions(ProfileSortJobTest PRIVATE PROFILESORT_EXAMPLES_DIR="${PROJECT_SOURCE_DIR}/examples/profilesort"
                                                      PROFILESORT_TESTS_DIR="${profile_sort_tests}")
add_dependencies(ProfileSortJobTest ZykAppProfileSort tlpryx)
