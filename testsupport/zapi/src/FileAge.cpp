#include <zApiTest/FileAge.h>

namespace zApiTest {

void SetAge(const std::filesystem::path& path, std::chrono::seconds age) {
  std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - age);
}

} // namespace zApiTest
