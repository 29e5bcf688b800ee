// zbar's C interface; in C++ its header puts it into the namespace zbar.
#pragma once
#include <zbar.h>

namespace Nd::Tools {
using namespace ::zbar;
}
