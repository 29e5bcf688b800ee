// Module grids from libdmtx, libqrencode and zint.
#include "codes/CodeEncoders.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <dmtx.h>
#include <qrencode.h>
#include <zint.h>

namespace CodeImages {

ModuleGrid EncodeDataMatrix(const std::string& text, int sizeIndex) {
  // dmtxEncodeDestroy takes the address of the pointer, so the deleter is a lambda that passes its
  // own copy's address. The unique_ptr frees the encoder on every throw below.
  std::unique_ptr<DmtxEncode, void (*)(DmtxEncode*)> enc(dmtxEncodeCreate(), [](DmtxEncode* e) { dmtxEncodeDestroy(&e); });
  if (!enc) throw std::runtime_error("dmtxEncodeCreate failed");
  // One pixel per module and no margin make the image exactly the symbol, so its width and height
  // are the module counts.
  dmtxEncodeSetProp(enc.get(), DmtxPropModuleSize, 1);
  dmtxEncodeSetProp(enc.get(), DmtxPropMarginSize, 0);
  dmtxEncodeSetProp(enc.get(), DmtxPropSizeRequest, sizeIndex);
  // Copied because the encoder takes a non-const buffer.
  std::string data = text;
  if (dmtxEncodeDataMatrix(enc.get(), static_cast<int>(data.size()), reinterpret_cast<unsigned char*>(data.data())) !=
      DmtxPass)
    throw std::runtime_error("libdmtx refused the text");
  const DmtxImage* img = enc->image;
  ModuleGrid g;
  g.cols = img->width;
  g.rows = img->height;
  // Only the first byte of each pixel is read, and a value below 128 counts as dark.
  g.dark.resize(static_cast<size_t>(g.rows) * g.cols);
  // The encoder's buffer holds the rows top first.
  for (int r = 0; r < g.rows; ++r)
    for (int c = 0; c < g.cols; ++c)
      g.dark[static_cast<size_t>(r) * g.cols + c] =
          img->pxl[static_cast<size_t>(r) * img->rowSizeBytes + static_cast<size_t>(c) * img->bytesPerPixel] < 128;
  return g;
}

ModuleGrid EncodeQR(const std::string& text) {
  // Level L carries the most data per symbol, so long texts drop to it. Version 0 in the call
  // below lets the library pick the smallest symbol that fits.
  const QRecLevel level = text.size() > 1000 ? QR_ECLEVEL_L : QR_ECLEVEL_M;
  std::unique_ptr<QRcode, void (*)(QRcode*)> q(
      QRcode_encodeData(static_cast<int>(text.size()), reinterpret_cast<const unsigned char*>(text.data()), 0, level),
      QRcode_free);
  if (!q) throw std::runtime_error("libqrencode refused the text");
  ModuleGrid g;
  g.rows = g.cols = q->width;
  g.dark.resize(static_cast<size_t>(g.rows) * g.cols);
  // Each libqrencode byte keeps other flags in its upper bits, so only the low bit is taken as
  // dark.
  for (size_t i = 0; i < g.dark.size(); ++i) g.dark[i] = q->data[i] & 1;
  return g;
}

ModuleGrid EncodeLinear(LinearCode code, const std::string& text) {
  std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> s(ZBarcode_Create(), ZBarcode_Delete);
  if (!s) throw std::runtime_error("ZBarcode_Create failed");
  // Ean13 and Ean8 share zint's EAN symbology, and zint tells them apart by how many digits it
  // gets.
  switch (code) {
  case LinearCode::Code128: s->symbology = BARCODE_CODE128; break;
  case LinearCode::Ean13: s->symbology = BARCODE_EANX; break;
  case LinearCode::Code39: s->symbology = BARCODE_CODE39; break;
  case LinearCode::Ean8: s->symbology = BARCODE_EANX; break;
  case LinearCode::Interleaved2of5: s->symbology = BARCODE_C25INTER; break;
  }
  s->show_hrt = 0;
  s->scale = 0.5f; // one pixel per module
  std::string data = text;
  // zint returns codes below 5 for warnings and 5 or more for errors, so a warning still yields a
  // symbol.
  if (ZBarcode_Encode(s.get(), reinterpret_cast<unsigned char*>(data.data()), static_cast<int>(data.size())) >= 5)
    throw std::runtime_error(std::string("zint refused the text: ") + s->errtxt);
  if (ZBarcode_Buffer(s.get(), 0) >= 5) throw std::runtime_error(std::string("zint raster: ") + s->errtxt);
  ModuleGrid g;
  g.rows = 1;
  g.cols = s->bitmap_width;
  g.dark.resize(static_cast<size_t>(g.cols));
  // The bitmap holds three bytes per pixel. Its middle row crosses every bar, and only the first
  // byte of each pixel is read.
  const int row = s->bitmap_height / 2;
  for (int c = 0; c < g.cols; ++c) {
    const unsigned char* p = s->bitmap + (static_cast<size_t>(row) * s->bitmap_width + c) * 3;
    g.dark[static_cast<size_t>(c)] = p[0] < 128;
  }
  // Only the bars: the raster's own margins differ left and right.
  const auto first = std::find(g.dark.begin(), g.dark.end(), 1);
  const auto last = std::find(g.dark.rbegin(), g.dark.rend(), 1).base();
  // After the trim the grid starts and ends on a bar, so column 0 is dark.
  g.dark = std::vector<uint8_t>(first, last);
  g.cols = static_cast<int>(g.dark.size());
  return g;
}

} // namespace CodeImages
