// This user's own data folder and whether a folder takes new files, the POSIX way.
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include <zApi/zPath.h>

#include "BoundedText.h"
#include "NativePath.h"
#include "WriteProbe.h"

namespace {

bool IsAbsoluteUserFolder(const char* path) { return path != nullptr && path[0] == '/'; }

} // namespace

zStatus zDirectory_UserData(char* out, zSize capacity) {
  return zapi::Guard([&] {
    // The XDG convention: its variable when it names an absolute folder, else ~/.local/share.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); IsAbsoluteUserFolder(xdg))
      return zapi::PutText(out, capacity, xdg);
    const char* home = std::getenv("HOME");
    if (!IsAbsoluteUserFolder(home)) return zapi::Refuse(out, capacity, zERROR_UNAVAILABLE);
    std::string folder = home;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (folder != "/") folder += '/';
    return zapi::PutText(out, capacity, folder + ".local/share");
  });
}

zBool zDirectory_IsWritable(const char* path) {
  // Permission bits do not tell: root passes over them, a read-only mount or an immutable folder does
  // not show in them. A new file that can be made is the answer.
  return zapi::IsWritableByProbe(path, static_cast<long>(::getpid()), [](const std::string& probe) {
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return errno == EEXIST ? zapi::Probe::Taken : zapi::Probe::Failed;
    ::close(fd);
    ::unlink(probe.c_str());
    return zapi::Probe::Made;
  });
}
