/*
 * Appends names to a staged file in blocks of about 64 KiB and keeps only the count in memory.
 * ForEach flushes the pending block before reading the file back, and it expects exactly as many
 * lines as were added.
 */
#include "RunFileList.h"

#include <fstream>

#include <zApi/zSystemPath.h>

#include "HostError.h"

namespace TlPryx {
namespace {

constexpr size_t kListBlock = 64 * 1024;

} // namespace

RunFileList::RunFileList(const std::filesystem::path& folder)
    : path_(folder / ".tlpryx-run.files"), file_(std::make_unique<StagedFile>(path_)) {}

void RunFileList::Add(std::string_view name) {
  // After Remove there is no staged file, so a later name has nowhere to go.
  if (!file_) throw HostError("the list of files written was removed");
  if (name.find('\n') != std::string_view::npos) throw HostError("the file name " + Quoted(name) + " holds a line break");
  buffer_.append(name);
  buffer_ += '\n';
  ++count_;
  if (buffer_.size() >= kListBlock) Flush();
}

void RunFileList::Flush() {
  if (buffer_.empty()) return;
  file_->Write(buffer_);
  buffer_.clear();
}

void RunFileList::Remove() {
  file_.reset();
  buffer_.clear();
}

void RunFileList::ForEach(const std::function<void(std::string_view)>& each) {
  Flush();
  std::ifstream in(path_, std::ios::binary);
  std::string line;
  uint64_t read = 0;
  // Reading stops at count_ lines even if the file holds more.
  while (read < count_ && std::getline(in, line)) {
    each(line);
    ++read;
  }
  if (read != count_) throw HostError("cannot read back the list of files written in " + Quoted(zApi::PathText(path_.parent_path())));
}

} // namespace TlPryx
