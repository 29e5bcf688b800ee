// Whether a folder takes new files, told the only sure way: by making one. The systems differ only in
// how a probe file is made and removed.
#pragma once
#include <atomic>
#include <string>

#include <zApi/zPath.h>

#include "BoundedText.h"
#include "NativePath.h"

namespace zapi {

enum class Probe { Made, Taken, Failed };

// `make(probePath)` makes the probe file and removes it again: Made, Taken when the name exists,
// Failed otherwise.
template <class Make>
zBool IsWritableByProbe(const char* path, long processId, Make make) {
  static std::atomic<unsigned> counter{0};
  const zStatus status = Guard([&] {
    std::string native;
    if (zStatus s = NativePath(path, native); s != zOK) return s;
    if (native.empty()) return zERROR_PARAMETER;
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string probe = native + "/.zapi-write-probe-" + std::to_string(processId) + "-" +
                                std::to_string(counter.fetch_add(1));
      const Probe made = make(probe);
      if (made == Probe::Made) return zOK;
      if (made == Probe::Failed) return zERROR_IO;
    }
    return zERROR_IO;
  });
  return status == zOK ? 1 : 0;
}

} // namespace zapi
