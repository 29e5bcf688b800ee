// Makes a file or folder look as if it had been made and last changed `age` ago, as a leftover of an
// earlier run is. (MinGW's std::filesystem sets no folder's time on Windows: the system's own call.)
#pragma once
#include <chrono>
#include <filesystem>

namespace zApiTest {

// Throws std::runtime_error when the time cannot be set.
void SetAge(const std::filesystem::path& path, std::chrono::seconds age);

} // namespace zApiTest
