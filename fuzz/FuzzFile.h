// The readers under test take file paths: each input is written to one file per process, in a folder
// made at start and removed at exit.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace ZykFuzz {

// A private folder for this process (below TMPDIR), removed with its contents at exit.
const std::filesystem::path& ScratchFolder();

// Writes the input to `name` in the scratch folder, replacing what was there; answers its path.
std::filesystem::path WriteInput(const std::string& name, const uint8_t* data, size_t size);

} // namespace ZykFuzz
