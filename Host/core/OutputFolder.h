// The output folder of a run, written as a whole: files go into a hidden staging folder beside it,
// which takes the output folder's place at Commit. Without Commit nothing is left behind, not even
// the parent folders made for it. An existing output folder is replaced only when tlpryx wrote it (it
// holds the run manifest) or it is empty.
#pragma once
#include <filesystem>
#include <vector>

namespace TlPryx {

inline constexpr const char* kRunManifestName = "tlpryx-run.json";

class OutputFolder {
public:
  explicit OutputFolder(std::filesystem::path target);
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;
  ~OutputFolder();

  const std::filesystem::path& Target() const { return target_; }
  const std::filesystem::path& Staging() const { return staging_; }
  void Commit();

private:
  std::filesystem::path target_;
  std::filesystem::path staging_;
  std::vector<std::filesystem::path> madeParents_; // outermost first
  bool committed_ = false;
};

} // namespace TlPryx
