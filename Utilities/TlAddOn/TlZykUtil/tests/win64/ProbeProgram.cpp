// A program the tests start on Windows where they start shell scripts on POSIX systems; the name it
// is copied under says what it does:
//   record  writes its arguments to args.txt, one a line, and its working folder to cwd.txt; exits 7
//   talk    reads its input to the end, then writes far more than a pipe holds to both streams; exits 3
//   slow    waits a second, then writes "done" to finished.txt; exits 0
//   handles takes pairs of a handle's number and a file name; exits with the count of those numbers
//           that are, in it, handles of files so named (handles it inherited)
//   any other name exits 2 (an unpacker that fails)
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <cstdlib>
#include <cwchar>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

// The arguments reach the program as they were given: no wildcard is expanded to file names.
extern "C" {
int _dowildcard = 0;
}

int main(int argc, char** argv) {
  const std::string role = argc > 0 ? std::filesystem::path(argv[0]).stem().string() : std::string();
  if (role == "record") {
    std::ofstream args("args.txt", std::ios::binary);
    for (int i = 1; i < argc; ++i) args << argv[i] << '\n';
    std::ofstream("cwd.txt", std::ios::binary) << std::filesystem::current_path().string() << '\n';
    return 7;
  }
  if (role == "talk") {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    while (std::getchar() != EOF) {
    }
    std::printf("first out\n");
    std::fprintf(stderr, "first err\n");
    for (int i = 0; i < 3000; ++i) {
      std::printf("line %d of a long story\n", i);
      std::fprintf(stderr, "error %d of a long story\n", i);
    }
    std::printf("last out\n");
    std::fprintf(stderr, "last err\n");
    return 3;
  }
  if (role == "handles") {
    int inherited = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
      const auto handle = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(std::strtoull(argv[i], nullptr, 10)));
      wchar_t path[1024];
      const DWORD length = GetFinalPathNameByHandleW(handle, path, 1024, FILE_NAME_NORMALIZED);
      if (length == 0 || length >= 1024) continue;
      const std::wstring named(path, length), name = std::filesystem::path(argv[i + 1]).wstring();
      inherited += named.size() >= name.size() && named.compare(named.size() - name.size(), name.size(), name) == 0;
    }
    return inherited;
  }
  if (role == "slow") {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::ofstream("finished.txt", std::ios::binary) << "done\n";
    return 0;
  }
  return 2;
}
