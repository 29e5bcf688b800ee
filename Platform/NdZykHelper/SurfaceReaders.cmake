# The surface decoders of the support library (TIFF, BMP/PNG intensity, srf/sur, pcd), in their own
# library so that tools link them apart from the tool support base.
find_package(TIFF REQUIRED)
find_package(PNG REQUIRED)
find_package(ZLIB REQUIRED)
# Deflated TIFF strips are decoded with libdeflate, as libtiff does, straight into the surface.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)

# The rule every TIFF height map reader applies before it sizes anything from a file's claim; the
# host's reader links it too.
add_library(NdZykTiffClaim STATIC src/tiffclaim/TiffClaim.cpp)
target_include_directories(NdZykTiffClaim PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(NdZykTiffClaim PUBLIC TIFF::TIFF)

zyk_platform_library(NdZykHelperReaders
  src/readers/IntensityImage.cpp
  src/readers/PcdDecode.cpp
  src/readers/SrfCodec.cpp
  src/readers/SurfaceRecord.cpp
  src/readers/TiffDecode.cpp
  src/readers/TiffFile.cpp
  src/readers/CountKernels.cpp)
# TIFF is public: OpenTiffFile hands out libtiff's handle.
target_link_libraries(NdZykHelperReaders PUBLIC TlApi zApi TIFF::TIFF PRIVATE NdZykTiffClaim PNG::PNG ZLIB::ZLIB PkgConfig::LIBDEFLATE)
# The decoders never look at floating-point exception flags: without them the compiler may compare and
# select many samples side by side (the values are the same).
target_compile_options(NdZykHelperReaders PRIVATE -fno-trapping-math)

# The persistence tool family and the workspace store.
zyk_platform_library(NdZykHelperPersistence src/persistence/PersistenceTool.cpp src/persistence/WorkspaceStore.cpp)
target_link_libraries(NdZykHelperPersistence PUBLIC TlCommon TlApi zApi)

zyk_test(NdZykHelperReadersTest SOURCES tests/SurfaceReadersTest.cpp
         LIBS NdZykHelperReaders SurfaceFileFixtures zApi ProgramRunSupport
         LONG NdZykHelper_Tiff.LoadsEveryCodecAndPredictorPastTheFirstBudget)
# The claim check linked into the test program, so that its allocations are counted on every system.
zyk_test(NdZykTiffClaimTest SOURCES tests/TiffClaimTest.cpp
         LIBS NdZykTiffClaim NdZykHelperReaders SurfaceFileFixtures zApi ProgramRunSupport AllocationCounter)
target_compile_definitions(NdZykHelperReadersTest PRIVATE HOSTILE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/hostile")
