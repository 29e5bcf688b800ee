// The platform library object: archives may be made while one lives.
#include <atomic>
#include <new>
#include <zOrvex/zFsLib.h>

#include "zFsLib_Detail.h"

namespace {

// Counts library objects alive; atomic so objects made and destroyed on different threads keep the
// count exact.
std::atomic<zSize> liveLibraries{0};

struct zFsLibStruct final : zObjectStruct {
  zFsLibStruct() : zObjectStruct(zKIND_OTHER) { ++liveLibraries; }
  // The count drops however the object is destroyed, so LibraryAlive turns false once the last one
  // goes.
  ~zFsLibStruct() override { --liveLibraries; }
};

} // namespace

bool zFsLibDetail::LibraryAlive() { return liveLibraries.load() > 0; }

zStatus zFsLib_Construct(zFsLib* lib, zAlloc) {
  if (!lib) return zERROR_PARAMETER;
  zFsLibStruct* made = new (std::nothrow) zFsLibStruct();
  if (!made) return zERROR_MEMORY;
  *lib = made;
  return zOK;
}

zBool zFsLib_Is(zObject obj) { return dynamic_cast<zFsLibStruct*>(obj) != nullptr; }
