// An environment variable set (or, for nullptr, unset) for a test's time, then as it was.
#pragma once
#include <cstdlib>
#include <optional>
#include <string>

#include <zApi/zProgram.h>

namespace zApiTest {

class ScopedVariable {
public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    // The old value as UTF-8, as it is set again: the narrow getenv answers in Windows's ANSI code page.
    if (std::getenv(name)) old_ = zApi::EnvironmentText(name);
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ScopedVariable(const char* name, const std::string& value) : ScopedVariable(name, value.c_str()) {}
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;
  ~ScopedVariable() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

private:
  const char* name_;
  std::optional<std::string> old_;
};

} // namespace zApiTest
