// Windows: arguments from the wide command line, libraries searched only in safe folders, and console
// output as wide text.
#include <zApi/zProgram.h>

#include <cstring>
#include <iostream>
#include <memory>
#include <streambuf>
#include <windows.h>

#include <shellapi.h>

#include "WinText.h"

namespace zapi {

namespace {

// Standard output or error on a console. The console shows bytes in its own code page (the OEM one,
// not UTF-8), so the program's UTF-8 text goes to it as wide text; a character cut by the buffer's end
// waits there for its remaining bytes.
class ConsoleBuffer final : public std::streambuf {
public:
  explicit ConsoleBuffer(HANDLE console) : console_(console) { setp(buffer_, buffer_ + sizeof buffer_); }

protected:
  int_type overflow(int_type c) override {
    if (!WriteHeld()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return WriteHeld() ? 0 : -1; }

private:
  bool WriteHeld() {
    const std::string_view held(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    const std::size_t whole = zApi::CompleteUtf8Length(held);
    const bool written = Write(held.substr(0, whole));
    const std::size_t rest = held.size() - whole; // at most three bytes
    std::memmove(buffer_, buffer_ + whole, rest);
    setp(buffer_, buffer_ + sizeof buffer_);
    pbump(static_cast<int>(rest));
    return written;
  }

  bool Write(std::string_view text) {
    if (text.empty()) return true;
    // UTF-16 never takes more units than UTF-8 takes bytes; malformed bytes show as U+FFFD.
    std::wstring wide(text.size(), L'\0');
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                                           static_cast<int>(wide.size()));
    if (length <= 0) return false;
    const wchar_t* at = wide.data();
    DWORD left = static_cast<DWORD>(length);
    while (left > 0) {
      DWORD written = 0;
      if (!WriteConsoleW(console_, at, left, &written, nullptr) || written == 0) return false;
      at += written;
      left -= written;
    }
    return true;
  }

  HANDLE console_;
  char buffer_[1024];
};

void WriteConsolesAsText() {
  struct Stream {
    std::ostream* stream;
    DWORD handle;
  };
  for (const Stream& s : {Stream{&std::cout, STD_OUTPUT_HANDLE}, Stream{&std::cerr, STD_ERROR_HANDLE},
                          Stream{&std::clog, STD_ERROR_HANDLE}}) {
    const HANDLE handle = GetStdHandle(s.handle);
    DWORD mode = 0;
    if (!handle || handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) continue;
    s.stream->flush();
    // The stream writes through it until the process ends, after every static has gone.
    s.stream->rdbuf(new ConsoleBuffer(handle));
  }
}

} // namespace

} // namespace zapi

namespace zApi {

std::vector<std::string> StartProgram(int argc, char** argv) {
  // Not the current folder, not PATH: a library planted where the user works is never loaded.
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  zapi::WriteConsolesAsText();
  int count = 0;
  const auto release = [](wchar_t** p) { LocalFree(p); };
  const std::unique_ptr<wchar_t*, decltype(release)> wide(CommandLineToArgvW(GetCommandLineW(), &count), release);
  if (!wide) return argc > 0 && argv ? std::vector<std::string>(argv, argv + argc) : std::vector<std::string>();
  std::vector<std::string> out;
  out.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) out.push_back(zapi::win::Utf8(wide.get()[i])); // "" stays ""
  return out;
}

std::string EnvironmentText(const char* name) {
  const std::wstring wideName = name ? zapi::win::Wide(name) : std::wstring();
  if (wideName.empty()) return {};
  std::wstring value(256, L'\0');
  for (;;) {
    const DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) return {};
    if (length < value.size()) {
      value.resize(length);
      return zapi::win::Utf8(value);
    }
    value.resize(length); // the size asked for, terminator included
  }
}

} // namespace zApi
