// The one writer of the manager's files: a hidden temporary file beside the target, named for what it
// holds, synced and renamed over the target on Commit. A writer dropped before Commit leaves nothing.
#pragma once
#include <string>
#include <string_view>

namespace TlAddOn {

class WholeFileWriter {
public:
  WholeFileWriter() = default;
  WholeFileWriter(const WholeFileWriter&) = delete;
  WholeFileWriter& operator=(const WholeFileWriter&) = delete;
  ~WholeFileWriter();

  bool Open(const std::string& target);
  bool Write(const void* data, size_t size);
  bool Commit();

private:
  std::string target_;
  std::string temp_;
  int fd_ = -1;
  bool failed_ = false;
};

// Writes `bytes` as the whole of `path`.
bool WriteWholeFile(const std::string& path, std::string_view bytes);

} // namespace TlAddOn
