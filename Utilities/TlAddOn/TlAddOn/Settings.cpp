#include "Settings.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <strings.h>
#include <vector>
#include <zApi/zLock.h>
#include <zApi/zSystemPath.h>

#include "WholeFile.h"

namespace fs = std::filesystem;

namespace TlAddOn {

namespace {

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

bool Same(const std::string& a, const std::string& b) { return ::strcasecmp(a.c_str(), b.c_str()) == 0; }

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::istringstream in(ReadWholeFile(path).value_or(std::string()));
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// "[name]" gives name; other lines give nothing.
bool SectionName(const std::string& line, std::string& name) {
  const std::string text = Trim(line);
  if (text.size() < 2 || text.front() != '[' || text.back() != ']') return false;
  name = Trim(text.substr(1, text.size() - 2));
  return true;
}

bool KeyValue(const std::string& line, std::string& key, std::string& value) {
  const size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  key = Trim(line.substr(0, eq));
  value = Trim(line.substr(eq + 1));
  return !key.empty();
}

// Takes the lock file ".<name>.lock" beside the settings file (beside the file a link leads to),
// waiting while another manager holds it.
bool LockBeside(const std::string& path, zApi::HeldLock& lock) {
  try {
    std::error_code error;
    fs::path real = fs::weakly_canonical(zApi::SystemPath(path), error);
    if (error) real = zApi::SystemPath(path);
    const fs::path lockFile = real.parent_path() / zApi::SystemPath("." + zApi::PathText(real.filename()) + ".lock");
    // Settings are kept in a regular file only: no lock file is made beside a device or a FIFO.
    const fs::file_status status = fs::status(real, error);
    if (fs::exists(status) && !fs::is_regular_file(status)) return false;
    const fs::path guarded = fs::exists(status) ? real : real.parent_path();
    return lock.LockFile(zApi::PathText(lockFile), zApi::PathText(guarded)) == zOK;
  } catch (...) {
    return false;
  }
}

} // namespace

Settings::Settings(std::string path, std::string section) : path_(std::move(path)), section_(std::move(section)) {}

std::string Settings::Read(const std::string& key) const {
  bool inSection = false;
  for (const std::string& line : ReadLines(path_)) {
    std::string name, k, v;
    if (SectionName(line, name)) {
      inSection = Same(name, section_);
    } else if (inSection && KeyValue(line, k, v) && Same(k, key)) {
      if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
      return v.size() <= kMaxValue ? v : std::string();
    }
  }
  return {};
}

bool Settings::Write(const std::string& key, const std::string& value) const {
  if (value.find_first_of("\r\n") != std::string::npos || key.find_first_of("=\r\n[]") != std::string::npos)
    return false;
  // The read, the change and the write under the file's lock: two managers saving at once both keep
  // their setting.
  zApi::HeldLock lock;
  if (!LockBeside(path_, lock)) return false;
  std::vector<std::string> lines = ReadLines(path_);
  const std::string entry = key + "=" + value;
  bool inSection = false, done = false;
  long sectionEnd = -1; // the line after the section's last line
  for (size_t i = 0; i < lines.size() && !done; ++i) {
    std::string name, k, v;
    if (SectionName(lines[i], name)) {
      inSection = Same(name, section_);
      if (inSection) sectionEnd = static_cast<long>(i) + 1;
    } else if (inSection) {
      if (KeyValue(lines[i], k, v) && Same(k, key)) {
        lines[i] = entry;
        done = true;
      } else if (!Trim(lines[i]).empty()) {
        sectionEnd = static_cast<long>(i) + 1;
      }
    }
  }
  if (!done) {
    if (sectionEnd < 0) {
      lines.push_back("[" + section_ + "]");
      lines.push_back(entry);
    } else {
      lines.insert(lines.begin() + sectionEnd, entry);
    }
  }
  std::ostringstream text;
  for (const std::string& line : lines) text << line << "\n";
  // A settings file kept elsewhere behind a link stays there.
  return WriteWholeFile(path_, text.str(), true);
}

std::string EnsureTrailingBackslash(const std::string& folder) {
  return (!folder.empty() && folder.back() == '/') ? folder : folder + "/";
}

} // namespace TlAddOn
