# The Windows build of the engine: the test seam finds its recorder through the program's export table.
list(FILTER topo_sources EXCLUDE REGEX "/src/SeamRecorder\\.cpp$")
list(APPEND topo_sources ${CMAKE_CURRENT_LIST_DIR}/SeamRecorderWin.cpp)
# windows.h stays out of the engine's other sources.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/SeamRecorderWin.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
