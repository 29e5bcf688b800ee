// Loaded libraries on POSIX systems: dlopen without loading.
#include <host/HostTestSupport.h>

#include <dlfcn.h>

namespace fs = std::filesystem;

namespace TlPryxTest {

bool IsLibraryLoaded(const fs::path& library) {
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!handle) return false;
  dlclose(handle);
  return true;
}

} // namespace TlPryxTest
