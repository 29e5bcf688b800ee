/*
 * Counts a step writer's files and rows under one mutex, so that Now can be read from any thread
 * while the writer works. Expect raises the totals as soon as a message is queued. Arrive settles
 * that expectation so nothing is counted twice. Begin adds a live entry whose partial rows Now
 * adds to the done figures, until Done moves its rows into the totals or the File's destructor
 * drops it. The changed callback always runs after the lock is released.
 */
#include "WriteProgress.h"

#include <algorithm>

namespace TlPryx {

WriteProgress::WriteProgress(std::function<void()> changed) : changed_(std::move(changed)) {}

void WriteProgress::Changed() const {
  if (changed_) changed_();
}

void WriteProgress::Expect(const WriteWork& work) {
  if (work.files == 0) return;
  std::lock_guard lock(mutex_);
  expected_.files += work.files;
  expected_.rows += work.rows;
  totals_.files += work.files;
  totals_.rows += work.rows;
}

void WriteProgress::Arrive(const WriteWork& work) {
  if (work.files == 0) return;
  std::lock_guard lock(mutex_);
  // Only what was expected is settled, and the excess is added to the totals. With 2 files and 100
  // rows expected, an arrival of 3 files and 150 rows leaves nothing expected and adds 1 file and
  // 50 rows.
  const size_t files = std::min(expected_.files, work.files);
  const uint64_t rows = std::min(expected_.rows, work.rows);
  expected_.files -= files;
  expected_.rows -= rows;
  totals_.files += work.files - files;
  totals_.rows += work.rows - rows;
}

void WriteProgress::Skip(const WriteWork& work) {
  if (work.files == 0) return;
  {
    std::lock_guard lock(mutex_);
    totals_.filesDone += work.files;
    totals_.rowsDone += work.rows;
  }
  Changed();
}

std::unique_ptr<WriteProgress::File> WriteProgress::Begin(std::string name, uint64_t rows) {
  std::list<File::Entry>::iterator entry;
  {
    std::lock_guard lock(mutex_);
    entry = active_.insert(active_.end(), {std::move(name), rows, 0});
  }
  Changed();
  return std::make_unique<File>(*this, entry);
}

void WriteProgress::File::Rows(uint64_t done) {
  {
    std::lock_guard lock(progress_.mutex_);
    // Clamped so that a file never shows more rows done than it holds.
    entry_->done = std::min(done, entry_->rows);
  }
  progress_.Changed();
}

void WriteProgress::File::Done() {
  {
    std::lock_guard lock(progress_.mutex_);
    ++progress_.totals_.filesDone;
    // All of the file's rows count as done here, and erasing its entry keeps Now from adding its
    // partial count on top.
    progress_.totals_.rowsDone += entry_->rows;
    progress_.active_.erase(entry_);
    ended_ = true;
  }
  progress_.Changed();
}

WriteProgress::File::~File() {
  if (ended_) return;
  std::lock_guard lock(progress_.mutex_);
  progress_.active_.erase(entry_); // abandoned: its rows stay to do
}

WriteProgress::State WriteProgress::Now() const {
  std::lock_guard lock(mutex_);
  State state = totals_;
  for (const File::Entry& file : active_) {
    state.rowsDone += file.done;
    state.writing.push_back(file.name);
  }
  return state;
}

} // namespace TlPryx
