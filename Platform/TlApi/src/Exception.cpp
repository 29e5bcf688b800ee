/*
 * Exception records where and why an operation failed: the line, the file, a status, the origin
 * and an optional text. The message returned as what_ is composed once, in the constructor, from
 * the stored copies. The two static helpers report an exception through Logging::Tl_Log at
 * internal-error level and swallow anything that logging throws.
 */
#include <Tl/Exception.h>

#include <Tl/Logging.h>

namespace Tl {

namespace {

std::string OrEmpty(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

// "Origin failed with status -997 (file.cpp:12): text"
std::string Compose(const std::string& origin, zStatus status, const std::string& file, int line,
                    const std::string& text) {
  std::string what = origin.empty() ? std::string("operation") : origin;
  what += " failed with status " + std::to_string(status) + " (" + (file.empty() ? "?" : file) + ":" +
          std::to_string(line) + ")";
  if (!text.empty()) what += ": " + text;
  return what;
}

} // namespace

// A null file or origin is stored as empty text, so Compose and the accessors never see null.
Exception::Exception(int line, const char* file, zStatus status, const char* origin, std::string text)
    : line_(line), file_(OrEmpty(file)), status_(status), origin_(OrEmpty(origin)), text_(std::move(text)),
      what_(Compose(origin_, status_, file_, line_, text_)) {}

// The flags argument is ignored. The ": text" part is logged only when the text is non-empty.
void Exception::LogException(const Exception& e, int /*flags*/) {
  try {
    if (e.Text().empty())
      Logging::Tl_Log(e.Line(), e.File().c_str(), Logging::LevelInternalError, e.Origin().c_str(),
                      "Exception with status %d", static_cast<int>(e.Status()));
    else
      Logging::Tl_Log(e.Line(), e.File().c_str(), Logging::LevelInternalError, e.Origin().c_str(),
                      "Exception with status %d: %s", static_cast<int>(e.Status()), e.Text().c_str());
  } catch (...) {
    // Logging is the last thing a failing entry point does; there is nowhere left to report to.
  }
}

void Exception::LogBackTrace(const Exception& e) {
  try {
    Logging::Tl_Log(e.Line(), e.File().c_str(), Logging::LevelInternalError, e.Origin().c_str(),
                    "Thrown at %s:%d in %s", e.File().c_str(), e.Line(), e.Origin().c_str());
  } catch (...) {
  }
}

Exception::~Exception() = default;

} // namespace Tl
