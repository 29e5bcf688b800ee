// The program's two streams: progress lines to the output, failure lines to the error stream. Every
// line ends with a line end that also flushes, so the manager and the log see each line at once.
#pragma once
#include <exception>
#include <string>
#include <string_view>
#include <Tl/Exception.h>

namespace TlZykUtil {

void Out(std::string_view line);
void Err(std::string_view line);
// A path as the system's users read it: with its own separator ("C:\\Data\\fw.dat" on Windows).
std::string Shown(std::string path);

// An exception's text for the run's last line, its reason first: "cannot unpack ...: the unpacker
// failed with exit status 2 (TlZykUtil_Untar_ZykApp failed with status -994 (Untar.cpp:45))". The
// origin, status and place follow in brackets; an exception without a text gives them alone.
std::string ReasonFirst(const Tl::Exception& e);

// Runs one mode: 0 when `body` returns; when it throws, `failure` followed by the exception's text
// (reason first) on the error stream, and 1. No exception leaves it.
template <class Body>
int RunMode(std::string_view failure, Body&& body) {
  try {
    body();
    return 0;
  } catch (const Tl::Exception& e) {
    Err(std::string(failure) + ReasonFirst(e));
  } catch (const std::exception& e) {
    Err(std::string(failure) + e.what());
  } catch (...) {
    Err(std::string(failure) + "unknown");
  }
  return 1;
}

} // namespace TlZykUtil
