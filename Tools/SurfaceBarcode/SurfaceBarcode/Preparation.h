// Image preparation before the searches, the choice of searches and their order.
#pragma once
#include <cstdint>
#include <string>
#include <NdVision/HeightImage.h>
#include <zApi/zObject.h>
#include "BarcodeTypes.h"
#include "CodeSearch.h"
#include "Deadline.h"
#include "MatTemplated.h"

namespace Nd::Tools::Barcode {

void SelectSearches(int32_t codeType, SearchFlags& flags);

// Square pixels, subsampling, mirror, threshold, polarity; with `dot` the three dot-peen images.
// A scale that is zero or not finite is refused (Tl::Exception -997); absolute scales are used. A
// prepared image above the matrices' pixel cap is refused (zERROR_RANGE) instead of allocated.
void PrepareImages(const zPoint3d64f& scale, const CodeSettings& settings, Nd::Vision::MatTemplatedz8u& decode,
                   Nd::Vision::MatTemplatedz8u& location, Nd::Vision::MatTemplatedz8u& dotDecode,
                   Nd::Vision::MatTemplatedz8u& dotSecond, bool dot);

int32_t MapZbarSymbolType(int32_t zbarType);

// Whether the 1-D and QR scans (zbar, which reads dark bars and modules on light ground) see the marks
// light on dark: they stand clearly on one side of the part, above it without ReversePolarity or below
// it with. Clearly: at least a thousandth of the points beyond the noise there, and ten times the
// other side's.
bool MarksLightOnDark(const Nd::Vision::HeightGreyMap& map, bool reversePolarity);

struct PreparedImages {
  Nd::Vision::MatTemplatedz8u decode, location, dotDecode, dotSecond;
};

// The searches the flags allow, in their order, until one reads a code. The DataMatrix search and the
// QR tiles each stop once they spent their share of `timeoutMs` (0: no limit), counted over every call
// given the same `budgets` (without, all of it in this call): the DataMatrix search the share of what
// is left that `budgets` gives this look, the tiles (which look once) all that is left. When nothing
// was read and one of them ran out of time, TimeUp names it.
SearchKind RunSearches(CodeSearch& search, const SearchFlags& flags, int32_t codeType, int32_t timeoutMs,
                       PreparedImages& images, std::string& text, zArrayList locations, int32_t& symbolType,
                       SearchBudgets* budgets = nullptr);

} // namespace Nd::Tools::Barcode
