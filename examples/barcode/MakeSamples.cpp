// Writes the bundled barcode surfaces: barcodeMakeSamples FOLDER. The committed dm_engraved.tif (a
// DataMatrix engraved into a tilted, noisy height map with dropouts) and qr_raised.tif (a raised QR
// code) were made with it; barcode.json reads them.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <codes/CodeSurfaces.h>
#include "SurfaceMessages.h"
#include "SurfaceTiff.h"

namespace {

void Write(const std::filesystem::path& file, const Tl::Object& surface) {
  const auto bytes = TlPryx::EncodeSurfaceTiff(TlPryx::SurfaceFromMessage(surface.Get()));
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: barcodeMakeSamples FOLDER\n");
    return 1;
  }
  try {
    using namespace CodeImages;
    const std::filesystem::path folder(argv[1]);
    SurfaceSpec dm;
    dm.cols = dm.rows = 240;
    dm.offset = {10.0, 20.0, 0.0};
    dm.scale = {0.05, 0.05, 0.001};
    dm.baseHeight = 2.0;
    dm.depth = 0.08;
    dm.engraved = true;
    dm.tiltX = 0.01;
    dm.noise = 0.006;
    dm.dropouts = 0.005;
    dm.seed = 7;
    Write(folder / "dm_engraved.tif",
          MakeCodeSurface(CodeLayout{EncodeDataMatrix("SN 2026-0042 LOT B7"), 16.0, 26.0, 0.35, 0, 12}, dm));

    SurfaceSpec qr = dm;
    qr.engraved = false;
    qr.depth = 0.1;
    qr.tiltX = 0;
    qr.dropouts = 0;
    qr.seed = 8;
    Write(folder / "qr_raised.tif",
          MakeCodeSurface(CodeLayout{EncodeQR("https://example.test/part/42"), 16.0, 26.0, 0.35}, qr));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "barcodeMakeSamples: %s\n", e.what());
    return 1;
  }
  return 0;
}
