// The injector's unpacker on any bytes as a tool package: whatever it unpacks stays inside its folder,
// holds nothing but regular files and folders, and stays within the size limit.
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

#include "../FuzzFile.h"
#include "PlainTar.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kLimit = std::uint64_t{1} << 20;

// Opens up folders unpacked without permissions, so that the tree can go.
void Remove(const fs::path& root) {
  std::error_code ec;
  fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_directory(ec) && !it->is_symlink(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(root, ec);
  if (fs::exists(fs::symlink_status(root, ec))) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path input = ZykFuzz::WriteInput("package.tar", data, size);
  const fs::path out = ZykFuzz::ScratchFolder() / "out";
  Remove(out);
  fs::create_directory(out);
  // Anything written beside the output folder would show up here.
  const auto countBeside = [] {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(ZykFuzz::ScratchFolder())) n += e.path().filename() != "out";
    return n;
  };
  const size_t before = countBeside();

  const int fd = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) std::abort();
  const fs::path home = fs::current_path();
  fs::current_path(out);
  const std::string failure = PlainTar::ExtractInto(fd, kLimit, nullptr);
  fs::current_path(home);
  ::close(fd);

  std::uint64_t total = 0;
  std::error_code ec;
  fs::permissions(out, fs::perms::owner_all, fs::perm_options::add, ec);
  for (auto it = fs::recursive_directory_iterator(out, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const fs::file_status status = it->symlink_status(ec);
    if (fs::is_directory(status)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    } else if (fs::is_regular_file(status)) {
      total += fs::file_size(it->path(), ec);
    } else {
      std::abort(); // a link, device or FIFO got through
    }
  }
  if (total > kLimit) std::abort();
  if (countBeside() != before) std::abort();
  (void)failure;
  Remove(out);
  return 0;
}
