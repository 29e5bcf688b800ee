// Opening a TIFF file by its system path (see zApi::SystemPath): on Windows through the wide-character
// open, as the narrow one reads the name in the ANSI code page, which cannot name most folders.
#pragma once
#include <filesystem>
#include <tiffio.h>
#include <zApi/zDefs.h>

namespace Nd::ZykHelper {

// libtiff's open with its options (null: the library's own handlers); null when the file is not opened.
zAPI TIFF* OpenTiffFile(const std::filesystem::path& path, const char* mode, TIFFOpenOptions* options = nullptr);

} // namespace Nd::ZykHelper
