// The program's two streams: progress lines to the output, failure lines to the error stream. Every
// line ends with a line end that also flushes, so the manager and the log see each line at once.
#pragma once
#include <string_view>

namespace TlZykUtil {

void Out(std::string_view line);
void Err(std::string_view line);

} // namespace TlZykUtil
