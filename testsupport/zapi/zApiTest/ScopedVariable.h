// An environment variable set (or, for nullptr, unset) for a test's time, then as it was.
#pragma once
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include <zApi/zProgram.h>

namespace zApiTest {

class ScopedVariable {
public:
  ScopedVariable(std::string name, const char* value) : name_(std::move(name)) {
    // The old value as UTF-8, as it is set again: the narrow getenv answers in Windows's ANSI code page.
    if (std::getenv(name_.c_str())) old_ = zApi::EnvironmentText(name_.c_str());
    if (value) setenv(name_.c_str(), value, 1);
    else unsetenv(name_.c_str());
  }
  ScopedVariable(std::string name, const std::string& value) : ScopedVariable(std::move(name), value.c_str()) {}
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;
  ~ScopedVariable() {
    if (old_) setenv(name_.c_str(), old_->c_str(), 1);
    else unsetenv(name_.c_str());
  }

private:
  std::string name_;
  std::optional<std::string> old_;
};

} // namespace zApiTest
