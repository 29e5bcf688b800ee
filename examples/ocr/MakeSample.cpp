// Writes the bundled OCR sample: ocrMakeSample OUT.tif. The committed sample.tif was made with it:
// "LOT 42A7" raised 0.25 mm on a tilted plane with noise and a few missing points, 0.04 mm pitch;
// ocr.json's region covers the text.
#include <cstdio>
#include <exception>
#include <fstream>
#include <ocrtext/TextSurface.h>

#include "SurfaceImage.h"
#include "SurfaceTiff.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ocrMakeSample OUT.tif\n");
    return 1;
  }
  try {
    OcrText::TextSurfaceSpec spec;
    spec.text = "LOT 42A7";
    spec.nullFraction = 0.01;
    spec.seed = 2026;
    const OcrText::TextSurface s = OcrText::RenderTextSurface(spec);
    TlPryx::SurfaceImage image;
    image.width = s.width;
    image.length = s.length;
    image.heights = s.heights;
    image.offset = s.offset;
    image.scale = s.scale;
    const auto bytes = TlPryx::EncodeSurfaceTiff(image);
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::fprintf(stderr, "ocrMakeSample: cannot write %s\n", argv[1]);
      return 1;
    }
    std::printf("%u x %u points, text box %u %u %u %u\n", s.width, s.length, s.textBox[0], s.textBox[1],
                s.textBox[2], s.textBox[3]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ocrMakeSample: %s\n", e.what());
    return 1;
  }
  return 0;
}
