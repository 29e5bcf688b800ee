// The platform's own Windows files use the texts of <zApi/zWinText.h> by their short names.
#pragma once
#include <zApi/zWinText.h>

namespace zapi {
namespace win = ::zApi::win;
} // namespace zapi
