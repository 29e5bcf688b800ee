// The names of the files a run writes, kept on disk as the run goes, a name a line, rather than in
// memory: a step of a million input sets writes millions of files. The list lives in the staging
// folder under a hidden name no step can have, and goes when it does (or at the end of the run).
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "AtomicFile.h"

namespace TlPryx {

class RunFileList {
public:
  // Creates the list in `folder`; HostError when it cannot.
  explicit RunFileList(const std::filesystem::path& folder);
  RunFileList(const RunFileList&) = delete;
  RunFileList& operator=(const RunFileList&) = delete;

  // `name` must not hold a line break (file names of steps and outputs never do).
  void Add(std::string_view name);
  uint64_t Count() const { return count_; }
  // Hands every name added, in order, to `each`; HostError when the list cannot be read back.
  void ForEach(const std::function<void(std::string_view)>& each);
  // Removes the list from the folder (before the folder is published).
  void Remove();

private:
  void Flush();

  std::filesystem::path path_;
  std::unique_ptr<StagedFile> file_; // never closed: removed with the list
  std::string buffer_;
  uint64_t count_ = 0;
};

} // namespace TlPryx
