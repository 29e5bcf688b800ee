// What the unpacker program asks of the system: its arguments, its archive and its folder by UTF-8
// names, and a listing written byte for byte. TarSystemPosix.cpp and TarSystemWin.cpp answer it.
#pragma once
#include <string>
#include <vector>

namespace PlainTar::System {

// The archive opened for reading; -1 with errno set.
int OpenArchive(const std::string& path);
int CloseArchive(int fd);
// Makes `path` the working folder: 0, or -1 with errno set.
int EnterFolder(const std::string& path);
// The output streams write "\n" as it is, so that the listing reads the same everywhere.
void PrepareOutput();

} // namespace PlainTar::System
