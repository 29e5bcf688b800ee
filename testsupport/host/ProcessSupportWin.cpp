// Loaded libraries on Windows: the module handle of a loaded library, without loading it.
#include <host/HostTestSupport.h>

#include <windows.h>

namespace fs = std::filesystem;

namespace TlPryxTest {

bool IsLibraryLoaded(const fs::path& library) {
  return GetModuleHandleW(fs::absolute(library).wstring().c_str()) != nullptr;
}

} // namespace TlPryxTest
