// How far a step's writer is with the files it makes of surfaces, point clouds and meshes, for the
// terminal's progress line while a large output is written after its input set has run. Work counts
// in rows (a PLY file counts one): a message is expected when it is queued, so that the total is
// known before the writer takes it, and each file reports its rows as its encoder puts them out.
// Files of text (.jsonl, .json) are not counted: their lines cost little each. From any thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace TlPryx {

// The files a message becomes and the rows they hold.
struct WriteWork {
  size_t files = 0;
  uint64_t rows = 0;
};

class WriteProgress {
public:
  struct State {
    size_t files = 0; // known: given to the writer, or queued for it
    size_t filesDone = 0;
    uint64_t rows = 0;
    uint64_t rowsDone = 0;
    std::vector<std::string> writing; // the files being written now, in the order they began
  };

  // A file being written; it counts as done when Done is called, and as abandoned otherwise.
  class File {
  public:
    struct Entry {
      std::string name;
      uint64_t rows;
      uint64_t done;
    };
    File(WriteProgress& progress, std::list<Entry>::iterator entry) : progress_(progress), entry_(entry) {}
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();
    void Rows(uint64_t done); // of the file's rows, so far
    void Done();

  private:
    WriteProgress& progress_;
    std::list<Entry>::iterator entry_;
    bool ended_ = false;
  };

  // `changed` is called (outside any lock, from the writing thread) whenever rows or files are done.
  explicit WriteProgress(std::function<void()> changed = {});
  WriteProgress(const WriteProgress&) = delete;
  WriteProgress& operator=(const WriteProgress&) = delete;

  // A message queued for the writer.
  void Expect(const WriteWork& work);
  // A message the writer takes: what was expected of it is not counted again.
  void Arrive(const WriteWork& work);
  // What arrived makes no file after all (a cloud of null points): done.
  void Skip(const WriteWork& work);
  // A file of `rows` rows begins (its rows are part of what arrived).
  std::unique_ptr<File> Begin(std::string name, uint64_t rows);

  State Now() const;

private:
  void Changed() const;

  std::function<void()> changed_;
  mutable std::mutex mutex_;
  State totals_;               // `writing` unused: the names are in active_
  WriteWork expected_;         // queued, not yet arrived
  std::list<File::Entry> active_;
};

} // namespace TlPryx
