/*
 * POSIX answers: system calls take the UTF-8 names as bytes, and output needs no preparing.
 */
#include "TarSystem.h"

#include <fcntl.h>
#include <unistd.h>

namespace PlainTar::System {

int OpenArchive(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }
int CloseArchive(int fd) { return ::close(fd); }
int EnterFolder(const std::string& path) { return ::chdir(path.c_str()); }
void PrepareOutput() {}

} // namespace PlainTar::System
