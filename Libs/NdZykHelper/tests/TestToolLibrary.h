// The test tool library, loaded the way the host loads a tool library.
#pragma once
#include <dlfcn.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace NdTest {

// Lets unique_ptr close a dlopen handle, and skips the close when the handle is null.
struct DlCloser {
  void operator()(void* handle) const noexcept {
    if (handle) dlclose(handle);
  }
};

class TestToolLibrary {
public:
  // The library is looked for in ZYK_BIN_DIR, or in the current directory when that is not set.
  // RTLD_NOW resolves every symbol at load, so an unresolved one fails here. RTLD_LOCAL keeps the
  // library's symbols from resolving for libraries loaded later.
  TestToolLibrary() {
    const char* bin = std::getenv("ZYK_BIN_DIR");
    path_ = std::string(bin ? bin : ".") + "/libZykAppTestTool.so";
    handle_.reset(dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL));
  }
  bool Loaded() const { return handle_ != nullptr; }
  // dlerror returns the last error and clears it, so only the first call after a failure carries
  // text.
  std::string Error() const {
    const char* why = dlerror();
    return path_ + ": " + (why ? why : "no error text");
  }
  void* Symbol(const char* name) const { return handle_ ? dlsym(handle_.get(), name) : nullptr; }
  // Answers null when the symbol is missing or the library did not load; otherwise the pointer is
  // cast to the caller's function type unchecked.
  template <class F> F Entry(const char* name) const { return reinterpret_cast<F>(Symbol(name)); }

private:
  std::string path_;
  std::unique_ptr<void, DlCloser> handle_;
};

using HostVersionFn = const char* (*)();
using SetHostInfoFn = int (*)(const std::string&);
using CreateFn = int (*)(void**);
using CreatePluginLibFn = int (*)(void*);

// Sets an environment variable for one scope.
class ScopedEnv {
public:
  // Overwrites any existing value, and the destructor unsets the variable rather than restoring
  // it. Only the name pointer is kept, so the name must outlive this object.
  ScopedEnv(const char* name, const char* value) : name_(name) { setenv(name, value, 1); }
  ~ScopedEnv() { unsetenv(name_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
  const char* name_;
};

} // namespace NdTest
