/*
 * Reads back a run's captured stream files into its result and removes their folder with the
 * object.
 */
#include "Capture.h"

#include <fstream>
#include <sstream>
#include <system_error>

namespace ZykTest {
namespace {

std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

} // namespace

// The error_code overload keeps a failed removal from throwing out of the destructor.
Capture::~Capture() {
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

ProgramRun Capture::Result(int exitCode) const { return {exitCode, ReadAll(out), ReadAll(err), false}; }

} // namespace ZykTest
