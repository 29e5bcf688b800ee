#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <zApi/zParallel.h>

namespace {

struct Share {
  zSize worker, begin, end;
};

// Records each share and counts how often each index is visited.
struct Recorder {
  explicit Recorder(zSize count) : visits(count) {}
  std::vector<std::atomic<int>> visits;
  std::mutex lock;
  std::vector<Share> shares;

  static zStatus Run(zParallelArgs args) {
    auto* self = static_cast<Recorder*>(zParallelArgs_Context(args));
    for (zSize i = zParallelArgs_Begin(args); i < zParallelArgs_End(args); ++i) self->visits[i]++;
    std::lock_guard guard(self->lock);
    self->shares.push_back({zParallelArgs_Worker(args), zParallelArgs_Begin(args), zParallelArgs_End(args)});
    return zOK;
  }
};

TEST(zApi_Parallel, ContiguousSharesCoverTheRangeExactlyOnce) {
  const zSize pool = zParallel_ThreadCount();
  ASSERT_GE(pool, 2u);
  struct Case {
    zSize count, workers, expectedShares;
  };
  const Case cases[] = {
      {1000, 0, pool},            // one share per pool thread
      {1000, 2, 2},               // the caller's limit
      {1000, pool + 5, pool},     // never more than the pool
      {1, 0, 1},                  // fewer items than threads: no empty share
      {pool - 1, 0, pool - 1},
      {7, 3, std::min<zSize>(3, pool)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "count " << c.count << ", workers " << c.workers);
    Recorder recorder(c.count);
    ASSERT_EQ(zParallel_Execute(&Recorder::Run, &recorder, c.count, c.workers), zOK);
    for (zSize i = 0; i < c.count; ++i) ASSERT_EQ(recorder.visits[i].load(), 1) << "index " << i;
    std::sort(recorder.shares.begin(), recorder.shares.end(),
              [](const Share& a, const Share& b) { return a.worker < b.worker; });
    ASSERT_EQ(recorder.shares.size(), c.expectedShares);
    zSize next = 0, smallest = c.count, largest = 0;
    for (zSize i = 0; i < recorder.shares.size(); ++i) {
      const Share& share = recorder.shares[i];
      EXPECT_EQ(share.worker, i);
      EXPECT_EQ(share.begin, next); // share order follows index order
      EXPECT_LT(share.begin, share.end);
      smallest = std::min(smallest, share.end - share.begin);
      largest = std::max(largest, share.end - share.begin);
      next = share.end;
    }
    EXPECT_EQ(next, c.count);
    EXPECT_LE(largest - smallest, 1u); // balanced
  }
}

TEST(zApi_Parallel, CountZeroRunsNothing) {
  Recorder recorder(0);
  EXPECT_EQ(zParallel_Execute(&Recorder::Run, &recorder, 0, 0), zOK);
  EXPECT_TRUE(recorder.shares.empty());
  EXPECT_EQ(zParallel_Execute(nullptr, nullptr, 10, 0), zERROR_PARAMETER);
  EXPECT_EQ(zParallelArgs_Begin(nullptr), 0u);
  EXPECT_EQ(zParallelArgs_End(nullptr), 0u);
  EXPECT_EQ(zParallelArgs_Context(nullptr), nullptr);
}

// Share statuses: share i answers failures[i] (1 when outside the list).
struct Failing {
  std::vector<zStatus> failures;
  std::atomic<int> ran{0};
  static zStatus Run(zParallelArgs args) {
    auto* self = static_cast<Failing*>(zParallelArgs_Context(args));
    self->ran++;
    const zSize worker = zParallelArgs_Worker(args);
    return worker < self->failures.size() ? self->failures[worker] : zOK;
  }
};

TEST(zApi_Parallel, AnswersTheFirstFailureInShareOrderAndRunsEveryShare) {
  // Three shares, or two where the pool has two threads (a two-processor machine): the third
  // share's failure then has no share to come from.
  const zSize shares = std::min<zSize>(3, zParallel_ThreadCount());
  struct Case {
    std::vector<zStatus> failures;
    zStatus expected, expectedOfTwo;
  };
  const Case cases[] = {
      {{zOK, -5, zOK}, -5, -5},
      {{zOK, zERROR_RANGE, zFAIL}, zERROR_RANGE, zERROR_RANGE},
      {{zOK, zOK, zFAIL}, zFAIL, zOK},
      {{2, zOK, zOK}, 2, 2}, // every value but 1 is a failure
      {{zOK, zOK, zOK}, zOK, zOK},
  };
  for (const Case& c : cases) {
    Failing failing;
    failing.failures = c.failures;
    EXPECT_EQ(zParallel_Execute(&Failing::Run, &failing, 300, 3), shares == 3 ? c.expected : c.expectedOfTwo);
    EXPECT_EQ(failing.ran.load(), static_cast<int>(shares));
  }
}

// The last share fails at once; the first fails only after that, so time order and share order differ.
struct LateFirstFailure {
  std::atomic<bool> lastFailed{false};
  zSize shares = 0;
  static zStatus Run(zParallelArgs args) {
    auto* self = static_cast<LateFirstFailure*>(zParallelArgs_Context(args));
    const zSize worker = zParallelArgs_Worker(args);
    if (worker + 1 == self->shares) {
      self->lastFailed = true;
      return -22;
    }
    if (worker == 0) {
      // Bounded, so that a runner that serialises shares cannot hang the test.
      for (int i = 0; i < 2000 && !self->lastFailed; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return -11;
    }
    return zOK;
  }
};

TEST(zApi_Parallel, FirstFailureIsByShareNotByTime) {
  LateFirstFailure job;
  job.shares = zParallel_ThreadCount();
  EXPECT_EQ(zParallel_Execute(&LateFirstFailure::Run, &job, 1000, 0), -11);
}

TEST(zApi_Parallel, ExceptionsBecomeFailuresAndStayOnTheirThread) {
  struct Throwing {
    std::atomic<int> ran{0};
    static zStatus Run(zParallelArgs args) {
      auto* self = static_cast<Throwing*>(zParallelArgs_Context(args));
      self->ran++;
      if (zParallelArgs_Worker(args) == 1) throw std::runtime_error("worker failed");
      if (zParallelArgs_Worker(args) == 0) throw 42; // not even a standard exception
      return zOK;
    }
  } throwing;
  EXPECT_EQ(zParallel_Execute(&Throwing::Run, &throwing, 10, 2), zFAIL);
  EXPECT_EQ(throwing.ran.load(), 2);
}

TEST(zApi_Parallel, NestedCallsFromWorkersRunInline) {
  struct Nested {
    std::atomic<int> inner{0};
    static zStatus Inner(zParallelArgs args) {
      auto* self = static_cast<Nested*>(zParallelArgs_Context(args));
      self->inner += static_cast<int>(zParallelArgs_End(args) - zParallelArgs_Begin(args));
      return zOK;
    }
    static zStatus Outer(zParallelArgs args) {
      auto* self = static_cast<Nested*>(zParallelArgs_Context(args));
      zStatus status = zOK;
      for (zSize i = zParallelArgs_Begin(args); i < zParallelArgs_End(args) && status == zOK; ++i)
        status = zParallel_Execute(&Nested::Inner, self, 50, 0);
      return status;
    }
  } nested;
  // More outer shares than the pool has threads would deadlock a pool that blocks its workers.
  ASSERT_EQ(zParallel_Execute(&Nested::Outer, &nested, 40, 0), zOK);
  EXPECT_EQ(nested.inner.load(), 40 * 50);
}

TEST(zApi_Parallel, CallersOnSeveralThreadsShareThePool) {
  std::vector<std::thread> callers;
  std::atomic<int> good{0};
  for (int t = 0; t < 4; ++t) {
    callers.emplace_back([&good] {
      for (int round = 0; round < 20; ++round) {
        Recorder recorder(500);
        if (zParallel_Execute(&Recorder::Run, &recorder, 500, 0) != zOK) return;
        for (auto& visit : recorder.visits) {
          if (visit.load() != 1) return;
        }
      }
      good++;
    });
  }
  for (std::thread& caller : callers) caller.join();
  EXPECT_EQ(good.load(), 4);
}

// The pool's size is fixed at first use, so each setting is tried in a fresh process (the
// thread-safe death-test style re-runs this test alone).
TEST(zApi_ParallelDeathTest, PoolSizeFollowsTheEnvironmentOnlyWhenValid) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const zSize fallback = std::max<zSize>(2, std::thread::hardware_concurrency());
  struct Case {
    const char* value;
    zSize expected;
  };
  const Case cases[] = {{"3", 3}, {"1", 1}, {"256", 256}, {"0", fallback}, {"257", fallback},
                        {"-4", fallback}, {"4x", fallback}, {"", fallback}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ASSERT_EQ(setenv("ZAPI_THREADS", c.value, 1), 0);
    const zSize expected = c.expected;
    EXPECT_EXIT(
        {
          Recorder recorder(1000);
          const bool spread = zParallel_Execute(&Recorder::Run, &recorder, 1000, 0) == zOK &&
                              recorder.shares.size() == std::min<zSize>(expected, 1000);
          std::exit(zParallel_ThreadCount() == expected && spread ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
  }
  unsetenv("ZAPI_THREADS");
}

} // namespace
