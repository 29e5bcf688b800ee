// "tar --force-local -C <folder> -xvf <file>": the archive program the injector runs beside itself.
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include <zApi/zProgram.h>
#include <zApi/zWholeFile.h>

#include "PlainTar.h"
#include "TarSystem.h"

namespace {

int Fail(const std::string& text) {
  std::cerr << "tar: " << text << '\n';
  return 2;
}

} // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args = zApi::StartProgram(argc, argv);
  if (!args.empty()) args.erase(args.begin()); // the program's own name
  // Killed with the injector: an unpacker left running would go on filling a folder that the next run
  // removes as left over.
  if (!zApi::EndWithParent()) return Fail("the calling program has gone");
  // Member names are UTF-8. On POSIX systems libarchive passes them between its forms through the
  // locale, where "C" holds ASCII only; Windows has no UTF-8 locale, and names go wide there.
  if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "");
  PlainTar::System::PrepareOutput();
  const PlainTar::ParsedOptions parsed = PlainTar::ParseArguments(args);
  if (!parsed.error.empty()) return Fail(parsed.error);
  const PlainTar::Options& o = parsed.options;
  const char* limitText = std::getenv(PlainTar::kMaxBytesVariable);
  const auto limit = PlainTar::MaxBytes(limitText);
  if (!limit) return Fail(std::string(PlainTar::kMaxBytesVariable) + " is not a byte count: " + limitText);

  // Opened before changing folder, so that a relative archive path means what the caller meant.
  const int fd = PlainTar::System::OpenArchive(o.archive);
  if (fd < 0) return Fail("cannot open " + o.archive + ": " + std::strerror(errno));
  if (!o.directory.empty() && PlainTar::System::EnterFolder(o.directory) != 0) {
    const int error = errno;
    PlainTar::System::CloseArchive(fd);
    return Fail("cannot enter " + o.directory + ": " + std::strerror(error));
  }
  const std::string failed = PlainTar::ExtractInto(fd, *limit, o.list ? &std::cout : nullptr);
  PlainTar::System::CloseArchive(fd);
  std::cout.flush();
  if (!failed.empty()) return Fail(o.archive + ": " + failed);
  return std::cout ? 0 : Fail("cannot write the listing");
}
