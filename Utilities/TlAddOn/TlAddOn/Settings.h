// The manager's settings file ("./Default.ini"): keys of one section, read and written as text.
#pragma once
#include <string>

namespace TlAddOn {

class Settings {
public:
  explicit Settings(std::string path = "./Default.ini", std::string section = "Main");

  // The value of `key` (section and key names compare without regard to case); empty when absent
  // or longer than the 255 characters a value may hold.
  std::string Read(const std::string& key) const;
  // Sets `key`, keeping every other line of the file; false when the value holds a line break or the
  // file cannot be written.
  bool Write(const std::string& key, const std::string& value) const;

  static constexpr size_t kMaxValue = 255;

private:
  std::string path_;
  std::string section_;
};

// A folder with a trailing separator.
std::string EnsureTrailingBackslash(const std::string& folder);

} // namespace TlAddOn
