// Surface files as tlpryx reads and writes them, on every system: TIFF codecs read back, and files
// streamed through a small buffer hold the bytes the encoders give.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <surfacefiles/SurfaceFiles.h>
#include <host/HostTestSupport.h>
#include "ByteSink.h"
#include "HostError.h"
#include "OutputWriter.h"
#include "PreviewPng.h"
#include "SurfaceSrf.h"
#include "SurfaceTiff.h"

namespace {

using namespace TlPryx;
using namespace TlPryxTest;

std::vector<uint8_t> FileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every codec this libtiff writes, on surfaces that pack thousands of times smaller and on one that
// hardly packs: each reads back as written. Flat zstd and LZMA strips pack far beyond any ratio a
// reader could assume for a codec.
TEST(TlPryx_SurfaceTiff, ReadsEveryCodecOnFlatNoisyAndNullSurfaces) {
  TempDir dir;
  SurfaceFiles::EachCodecSurface(
      dir / "codec.tif", [&](const SurfaceFiles::TiffCodec& codec, const SurfaceFiles::CodecSurface& surface) {
        SCOPED_TRACE(std::string(codec.name) + ", " + surface.name);
        try {
          EXPECT_TRUE(ReadSurfaceTiff(dir / "codec.tif").heights == surface.heights);
        } catch (const HostError& e) {
          ADD_FAILURE() << e.what();
        }
      });
}

// Surfaces past the 16 MiB of samples decoded before their memory is taken, in rows wider than the
// decoder's first try and in rows whose strip the 16 MiB end inside: each codec, with and without the
// predictor, reads back as written. A predictor undoes its differences by whole rows only.
TEST(TlPryx_SurfaceTiff, ReadsEveryCodecAndPredictorPastTheFirstBudget) {
  TempDir dir;
  const auto check = [&](const std::string& shape, const SurfaceFiles::TiffCodec& codec, const std::string& predictor,
                         const SurfaceFiles::TiffSpec& spec) {
    SCOPED_TRACE(shape + ", " + codec.name + ", " + predictor);
    const std::vector<int16_t> written(spec.samples.begin(), spec.samples.end());
    try {
      EXPECT_TRUE(ReadSurfaceTiff(dir / "large.tif").heights == written);
    } catch (const HostError& e) {
      ADD_FAILURE() << e.what();
    }
  };
  SurfaceFiles::EachLargeSurface(dir / "large.tif", 16, check);
}

// The files are streamed as they are encoded, through a buffer far smaller than a large surface's
// files: they hold the bytes the encoders give whole, the TIFF's header filled in after its strips
// left the buffer, in a staged folder as in a published one.
TEST(TlPryx_SurfaceFiles, StreamedFilesHoldTheEncodersBytes) {
  SurfaceImage surface;
  surface.width = 900;
  surface.length = 800;
  uint32_t state = 99;
  for (size_t i = 0; i < surface.PointCount(); ++i) {
    state = state * 1664525u + 1013904223u;
    surface.heights.push_back(i % 97 == 0 ? kNullHeight : static_cast<int16_t>(state >> 18));
    surface.intensities.push_back(static_cast<uint8_t>(state >> 24));
  }
  surface.offset = {1.5, -2.0, 0.25};
  surface.scale = {0.01, 0.02, 0.001};
  for (const FileMode mode : {FileMode::Atomic, FileMode::Staged}) {
    TempDir dir;
    WriteSurfaceFiles(dir.Path(), "S_0", surface, mode);
    const std::vector<uint8_t> tiff = FileBytes(dir / "S_0.tif");
    EXPECT_GT(tiff.size(), size_t{1} << 20) << "larger than the buffer";
    EXPECT_TRUE(tiff == EncodeSurfaceTiff(surface));
    EXPECT_TRUE(FileBytes(dir / "S_0.intensity.tif") == EncodeIntensityTiff(surface));
    EXPECT_TRUE(FileBytes(dir / "S_0.png") == EncodePreviewPng(surface));
    EXPECT_TRUE(FileBytes(dir / "S_0.srf") == EncodeSurfaceSrf(surface));
  }
}

// Writes anywhere in a file being streamed: over bytes already written out, across the buffer's
// start, and past the end, whose gap holds zeros.
TEST(TlPryx_FileSink, WritesAtAnyPositionAsMemoryDoes) {
  TempDir dir;
  const std::vector<uint8_t> big((size_t{1} << 20) + 5, 7);
  const auto writes = [&](ByteSink& sink) {
    sink.Append(std::vector<uint8_t>{1, 2, 3, 4});
    sink.Append(big); // leaves the buffer
    sink.WriteAt(2, std::vector<uint8_t>{9, 9});
    sink.WriteAt(big.size() + 2, std::vector<uint8_t>{5, 5, 5, 5}); // across the buffer's start
    sink.WriteAt(sink.Size() + 3, std::vector<uint8_t>{6});
  };
  MemorySink memory;
  writes(memory);
  for (const bool staged : {false, true}) {
    FileSink file(dir / (staged ? "staged.bin" : "whole.bin"), staged, nullptr);
    writes(file);
    EXPECT_EQ(file.Size(), memory.Size());
    file.Commit();
  }
  const std::vector<uint8_t> expected = memory.Take();
  EXPECT_EQ(expected[2], 9);
  EXPECT_EQ(expected[expected.size() - 2], 0);
  for (const char* name : {"staged.bin", "whole.bin"}) EXPECT_TRUE(FileBytes(dir / name) == expected) << name;
}

} // namespace
