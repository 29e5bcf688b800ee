// An earlier output folder's run manifest on any text: the output folder either refuses to replace
// the folder, saying why, or takes it on; either way everything in it and beside it stays.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <HostError.h>
#include <OutputFolder.h>

#include "../FuzzFile.h"

namespace fs = std::filesystem;

namespace {

// "out" with one step's file; a file beside it that no manifest may reach.
const fs::path& Out() {
  static const fs::path out = [] {
    const fs::path folder = ZykFuzz::ScratchFolder() / "out";
    fs::create_directories(folder / "gen");
    std::ofstream(folder / "gen" / "a.txt") << "a";
    std::ofstream(ZykFuzz::ScratchFolder() / "beside.txt") << "b";
    return folder;
  }();
  return out;
}

bool Intact() {
  std::error_code error;
  return fs::is_regular_file(Out() / "gen" / "a.txt", error) &&
         fs::is_regular_file(ZykFuzz::ScratchFolder() / "beside.txt", error);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path& out = Out();
  ZykFuzz::WriteInput("out/" + std::string(TlPryx::kRunManifestName), data, size);
  try {
    TlPryx::OutputFolder folder(out); // not committed: the staging folder goes again
  } catch (const TlPryx::HostError&) {
  }
  if (!Intact()) std::abort();
  return 0;
}
