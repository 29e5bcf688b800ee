// The host exception: where it was thrown, the status and the operation that failed.
#pragma once
#include <exception>
#include <string>
#include <zApi/zDefs.h>

namespace Tl {

class zAPI Exception : public std::exception {
public:
  Exception(int line, const char* file, zStatus status, const char* origin, std::string text = {});
  Exception(const Exception&) = default;
  Exception& operator=(const Exception&) = default;
  // Out of line, so that the type's vtable and typeinfo live once, in TlApi.
  ~Exception() override;

  zStatus Status() const noexcept { return status_; }
  int Line() const noexcept { return line_; }
  const std::string& File() const noexcept { return file_; }
  const std::string& Origin() const noexcept { return origin_; }
  const std::string& Text() const noexcept { return text_; }
  const char* what() const noexcept override { return what_.c_str(); }

  // Writes the exception (status and text) to the host log at the internal error level. `flags` is
  // kept for the callers' sake (they pass 0) and changes nothing. Never throws: it runs in catch blocks.
  static void LogException(const Exception& e, int flags);
  // Writes where the exception came from (file, line, origin) to the host log. Never throws.
  static void LogBackTrace(const Exception& e);

private:
  int line_;
  std::string file_;
  zStatus status_;
  std::string origin_;
  std::string text_;
  std::string what_;
};

} // namespace Tl

// Throws Tl::Exception at this line; the origin is the qualified function name.
#define TL_THROW(status, origin) throw ::Tl::Exception(__LINE__, __FILE__, (status), (origin))
#define TL_THROW_TEXT(status, origin, text) \
  throw ::Tl::Exception(__LINE__, __FILE__, (status), (origin), (text))
// Tests a platform status at once: anything but 1 throws.
#define TL_CHECK(expr, origin)                                                         \
  do {                                                                                 \
    const zStatus tlCheckStatus_ = (expr);                                             \
    if (tlCheckStatus_ != zOK) throw ::Tl::Exception(__LINE__, __FILE__, tlCheckStatus_, (origin)); \
  } while (0)
