// zParallel_Execute over a fixed pool of threads created on first use.
//
// [0, count) is cut into contiguous shares; the caller's thread runs the first share and then claims
// every share that no pool thread has started, so a busy pool never stalls a caller. A share goes to
// whoever claims it first: a pool thread that takes a share from the queue but is preempted before it
// claims it, holds up nothing, and drops the share when it runs again. A share that
// throws answers zFAIL: an exception must not unwind through the pool thread (that would end the
// process) and the C callers could not catch it anyway. A call made from inside a share runs all of
// its shares inline on that thread, so nested calls cannot wait on a pool they occupy.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <zApi/zParallel.h>

struct zParallelArgsStruct {
  zSize begin;
  zSize end;
  zSize worker;
  void* context;
};

namespace {

thread_local int tSharesRunning = 0; // shares on this thread's stack

struct Job {
  zParallelFn fn = nullptr;
  void* context = nullptr;
  std::vector<zSize> bounds; // share i is [bounds[i], bounds[i + 1])
  struct Slot {
    zStatus status = zFAIL;
    std::atomic<bool> claimed{false}; // someone runs the share
  };
  std::unique_ptr<Slot[]> slots; // per share; one allocation, as the statuses alone took
  zSize shares = 0;
  std::mutex lock;
  std::condition_variable finished;
  zSize remaining = 0;

  zSize Shares() const { return shares; }
  // True for the one caller that gets to run `share`.
  bool Claim(zSize share) noexcept { return !slots[share].claimed.exchange(true, std::memory_order_acq_rel); }
};

zStatus RunShare(Job& job, zSize share) noexcept {
  zParallelArgsStruct args{job.bounds[share], job.bounds[share + 1], share, job.context};
  ++tSharesRunning;
  zStatus status = zFAIL;
  try {
    status = job.fn(&args);
  } catch (...) {
    status = zFAIL;
  }
  --tSharesRunning;
  return status;
}

void RunAndReport(Job& job, zSize share) noexcept {
  const zStatus status = RunShare(job, share);
  std::lock_guard guard(job.lock);
  job.slots[share].status = status;
  if (--job.remaining == 0) job.finished.notify_all();
}

class Pool {
public:
  explicit Pool(zSize threads) {
    for (zSize i = 0; i < threads; ++i) {
      try {
        std::thread([this] { Loop(); }).detach();
      } catch (...) {
        break; // fewer threads only slow things down: callers take back what nobody runs
      }
    }
  }

  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  // Queues shares [first, last) of `job`; answers the end of what could be queued.
  zSize Post(const std::shared_ptr<Job>& job, zSize first, zSize last) noexcept {
    zSize share = first;
    {
      std::lock_guard guard(lock_);
      try {
        for (; share < last; ++share) queue_.emplace_back(job, share);
      } catch (...) {
      }
    }
    // One sleeper per share: a pool thread woken for nothing would take a core from one with work.
    for (zSize i = first; i < share; ++i) wake_.notify_one();
    return share;
  }

private:
  using Task = std::pair<std::shared_ptr<Job>, zSize>;

  void Loop() {
    for (;;) {
      Task task;
      {
        std::unique_lock guard(lock_);
        wake_.wait(guard, [this] { return !queue_.empty(); });
        task = std::move(queue_.front());
        queue_.pop_front();
      }
      if (task.first->Claim(task.second)) RunAndReport(*task.first, task.second);
    }
  }

  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<Task> queue_;
};

// The pool lives until the process ends and is never destroyed: on Windows a library's static objects
// go after the system has ended every other thread, and joining those would wait forever.
Pool& ThePool() {
  static Pool* const pool = new Pool(zParallel_ThreadCount());
  return *pool;
}

zStatus FirstFailure(const Job& job) {
  for (zSize share = 0; share < job.shares; ++share) {
    const zStatus status = job.slots[share].status;
    if (status != zOK) return status;
  }
  return zOK;
}

} // namespace

namespace {

// ZAPI_THREADS, a whole number from 1 to kMaxThreads, sets the pool's size (to measure or to share a
// machine); anything else leaves the default of one thread per processor, at least two.
constexpr zSize kMaxThreads = 256;

zSize ChosenThreadCount() noexcept {
  if (const char* text = std::getenv("ZAPI_THREADS"); text && *text) {
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (errno == 0 && *end == '\0' && text[0] != '-' && value >= 1 && value <= kMaxThreads) return value;
  }
  return std::max<zSize>(2, std::thread::hardware_concurrency());
}

} // namespace

zSize zParallel_ThreadCount(void) {
  static const zSize count = ChosenThreadCount();
  return count;
}

zStatus zParallel_Execute(zParallelFn fn, void* context, zSize count, zSize workers) {
  if (!fn) return zERROR_PARAMETER;
  if (count == 0) return zOK;
  const zSize threads = zParallel_ThreadCount();
  const zSize shares = std::min({workers == 0 ? threads : workers, threads, count});

  std::shared_ptr<Job> job;
  try {
    job = std::make_shared<Job>();
    job->bounds.resize(shares + 1);
    job->slots = std::make_unique<Job::Slot[]>(shares);
    job->shares = shares;
  } catch (...) {
    return zERROR_MEMORY;
  }
  job->fn = fn;
  job->context = context;
  job->remaining = shares;
  const zSize base = count / shares, extra = count % shares;
  for (zSize i = 0; i < shares; ++i) job->bounds[i + 1] = job->bounds[i] + base + (i < extra ? 1 : 0);

  if (shares == 1 || tSharesRunning > 0) {
    for (zSize i = 0; i < shares; ++i) job->slots[i].status = RunShare(*job, i);
    return FirstFailure(*job);
  }

  Pool& pool = ThePool();
  const zSize posted = pool.Post(job, 1, shares);
  // Share 0 and the shares that could not be queued are the caller's alone: nobody else can claim them.
  for (zSize i = posted; i < shares; ++i) RunAndReport(*job, i);
  RunAndReport(*job, 0);
  for (zSize share = 1; share < posted; ++share) {
    if (job->Claim(share)) RunAndReport(*job, share);
  }

  std::unique_lock guard(job->lock);
  job->finished.wait(guard, [&] { return job->remaining == 0; });
  return FirstFailure(*job);
}

zSize zParallelArgs_Begin(zParallelArgs args) { return args ? args->begin : 0; }
zSize zParallelArgs_End(zParallelArgs args) { return args ? args->end : 0; }
void* zParallelArgs_Context(zParallelArgs args) { return args ? args->context : nullptr; }
zSize zParallelArgs_Worker(zParallelArgs args) { return args ? args->worker : 0; }
