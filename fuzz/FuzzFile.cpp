/*
 * Makes one scratch folder per process on first use, removes it with its contents at exit, and
 * writes each input into it as a named file.
 */
#include "FuzzFile.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace ZykFuzz {

namespace {

struct Folder {
  Folder() {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    std::string pattern = (std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / "zykfuzz-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, so pattern then holds the new folder's path.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder for the fuzz target");
    path = pattern;
  }
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::filesystem::path path;
};

} // namespace

const std::filesystem::path& ScratchFolder() {
  static const Folder folder;
  return folder.path;
}

std::filesystem::path WriteInput(const std::string& name, const uint8_t* data, size_t size) {
  std::filesystem::path path = ScratchFolder() / name;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) throw std::runtime_error("cannot write " + path.string());
  // An empty input writes nothing yet counts as written.
  const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
  if (std::fclose(file) != 0 || !written) throw std::runtime_error("cannot write " + path.string());
  return path;
}

} // namespace ZykFuzz
