// Owners of the decoders' C handles: each is destroyed on every path, exceptions included.
#pragma once
#include <memory>
#include <dmtx.h>
#include "ZbarApi.h"

namespace Nd::Tools::Handles {

// Function objects that give std::unique_ptr the matching zbar or libdmtx destroy call for each
// handle type, so each alias below frees its handle when the owner leaves scope; the deleter runs
// only for a non-null handle, since unique_ptr skips it on null.
struct ZbarScannerDelete {
  void operator()(zbar_image_scanner_t* p) const { zbar_image_scanner_destroy(p); }
};
struct ZbarImageDelete {
  void operator()(zbar_image_t* p) const { zbar_image_destroy(p); }
};
// zbar's bare decoder and line scanner are owned apart from the image scanner, for feeding a
// single line of pixels at a time.
struct ZbarDecoderDelete {
  void operator()(zbar_decoder_t* p) const { zbar_decoder_destroy(p); }
};
struct ZbarLineScannerDelete {
  void operator()(zbar_scanner_t* p) const { zbar_scanner_destroy(p); }
};
// libdmtx's destroy calls take the handle's address; each dmtx deleter passes the address of its
// own copy p, so what the call writes back leaves the unique_ptr untouched.
struct DmtxImageDelete {
  void operator()(DmtxImage* p) const { dmtxImageDestroy(&p); }
};
struct DmtxDecodeDelete {
  void operator()(DmtxDecode* p) const { dmtxDecodeDestroy(&p); }
};
struct DmtxRegionDelete {
  void operator()(DmtxRegion* p) const { dmtxRegionDestroy(&p); }
};
struct DmtxMessageDelete {
  void operator()(DmtxMessage* p) const { dmtxMessageDestroy(&p); }
};

using ZbarScanner = std::unique_ptr<zbar_image_scanner_t, ZbarScannerDelete>;
using ZbarImage = std::unique_ptr<zbar_image_t, ZbarImageDelete>;
using ZbarDecoder = std::unique_ptr<zbar_decoder_t, ZbarDecoderDelete>;
using ZbarLineScanner = std::unique_ptr<zbar_scanner_t, ZbarLineScannerDelete>;
using DmtxImagePtr = std::unique_ptr<DmtxImage, DmtxImageDelete>;
using DmtxDecodePtr = std::unique_ptr<DmtxDecode, DmtxDecodeDelete>;
using DmtxRegionPtr = std::unique_ptr<DmtxRegion, DmtxRegionDelete>;
using DmtxMessagePtr = std::unique_ptr<DmtxMessage, DmtxMessageDelete>;

} // namespace Nd::Tools::Handles
