// Module grids of real codes, made with the encoders the Debian packages ship: libdmtx (DataMatrix),
// libqrencode (QR) and zint (one-dimensional codes). A grid is rows x cols modules, 1 for dark.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace CodeImages {

struct ModuleGrid {
  int rows = 0;
  int cols = 0;
  std::vector<uint8_t> dark; // row order

  bool Dark(int row, int col) const {
    return row >= 0 && row < rows && col >= 0 && col < cols && dark[static_cast<size_t>(row) * cols + col] != 0;
  }
};

// libdmtx; `sizeIndex` picks the symbol size (-2: the smallest square symbol that holds the text,
// 4: 18 x 18). Throws std::runtime_error when the encoder refuses.
ModuleGrid EncodeDataMatrix(const std::string& text, int sizeIndex = -2);
// libqrencode, 8-bit mode, error correction level M (L for texts over 1000 bytes).
ModuleGrid EncodeQR(const std::string& text);
// zint one-dimensional symbologies: a single row of modules.
enum class LinearCode { Code128, Ean13, Code39, Ean8, Interleaved2of5 };
ModuleGrid EncodeLinear(LinearCode code, const std::string& text);

} // namespace CodeImages
