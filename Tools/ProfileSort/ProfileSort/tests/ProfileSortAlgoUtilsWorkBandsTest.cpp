#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>
#include <gtest/gtest.h>
#include <Tl/Exception.h>
#include <zApi/zParallel.h>

#include "WorkBands.h"

namespace Nd::Tools {
namespace {

struct Band {
  size_t first, end, worker;
};

// What the bodies saw: every band, and whether two threads ever held one worker number at once.
struct Log {
  explicit Log(size_t count, size_t workers) : visits(count), busy(workers) {}
  std::vector<std::atomic<int>> visits;
  std::vector<std::atomic<int>> busy;
  std::atomic<bool> workerShared{false};
  std::mutex lock;
  std::vector<Band> bands;

  zStatus Record(size_t first, size_t end, size_t worker) {
    if (worker >= busy.size()) return zERROR_PARAMETER;
    if (busy[worker].fetch_add(1) != 0) workerShared = true;
    for (size_t i = first; i < end; ++i) visits[i]++;
    std::this_thread::yield(); // gives another thread the chance to take the same number, were it free
    busy[worker].fetch_sub(1);
    std::lock_guard guard(lock);
    bands.push_back({first, end, worker});
    return zOK;
  }
};

TEST(ProfileSort_WorkBands, EveryItemOnceInBandsOfTheGivenSizeOnDistinctWorkers) {
  const size_t pool = zParallel_ThreadCount();
  struct Case {
    size_t count, band, workers;
  };
  const Case cases[] = {
      {10, 3, 4},           // bands that do not divide the items: the last is shorter
      {1, 149, 4},          // one item, one band
      {3, 1, pool + 5},     // more workers than bands
      {1000, 7, pool},      // many bands per worker
      {12, 4, 1},           // one worker takes them all, in order
      {5, 0, 2},            // a band of 0 items means 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " items, bands of " << c.band << ", " << c.workers << " workers");
    const size_t band = c.band == 0 ? 1 : c.band;
    const size_t bands = (c.count + band - 1) / band;
    Log log(c.count, std::min(c.workers, bands));
    ASSERT_EQ(ExecuteInBands(c.count, c.band, c.workers,
                             [&](size_t first, size_t end, size_t worker) { return log.Record(first, end, worker); }),
              zOK);
    for (size_t i = 0; i < c.count; ++i) ASSERT_EQ(log.visits[i].load(), 1) << "item " << i;
    EXPECT_FALSE(log.workerShared);
    ASSERT_EQ(log.bands.size(), bands);
    for (const Band& b : log.bands) {
      EXPECT_EQ(b.first % band, 0u);
      EXPECT_EQ(b.end, std::min(c.count, b.first + band));
    }
    if (c.workers == 1) {
      for (size_t k = 0; k < log.bands.size(); ++k) EXPECT_EQ(log.bands[k].first, k * band);
    }
  }
  EXPECT_EQ(ExecuteInBands(0, 4, 4, [](size_t, size_t, size_t) -> zStatus { return zFAIL; }), zOK);
}

// The worker holding the first band is stalled until every other band is done: the other workers,
// the calling thread among them, must take the rest without it.
TEST(ProfileSort_WorkBands, OthersTakeTheRestWhileOneWorkerIsStalled) {
  const size_t workers = std::min<size_t>(4, zParallel_ThreadCount());
  ASSERT_GE(workers, 2u);
  constexpr size_t kBands = 40;
  std::atomic<size_t> done{0};
  std::atomic<bool> stalledUntilTheRestWasDone{false};
  const auto body = [&](size_t first, size_t, size_t) {
    if (first == 0) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (done.load() < kBands - 1 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      stalledUntilTheRestWasDone = done.load() == kBands - 1;
    }
    done++;
    return zOK;
  };
  ASSERT_EQ(ExecuteInBands(kBands, 1, workers, body), zOK);
  EXPECT_EQ(done.load(), kBands);
  EXPECT_TRUE(stalledUntilTheRestWasDone);
}

TEST(ProfileSort_WorkBands, AFailureStopsTheBandsAndIsTheAnswer) {
  struct Case {
    const char* name;
    std::function<zStatus()> fail;
    zStatus expected;
  };
  const Case cases[] = {
      {"status", [] { return zERROR_MEMORY; }, zERROR_MEMORY},
      {"Tl exception", []() -> zStatus { TL_THROW(zERROR_PARAMETER, "test"); }, zERROR_PARAMETER},
      {"other exception", []() -> zStatus { throw std::runtime_error("x"); }, zFAIL},
  };
  for (const Case& c : cases) {
    for (const size_t workers : {size_t{1}, static_cast<size_t>(zParallel_ThreadCount())}) {
      SCOPED_TRACE(testing::Message() << c.name << ", " << workers << " workers");
      std::atomic<size_t> after{0};
      std::atomic<bool> failed{false};
      const auto body = [&](size_t first, size_t, size_t) -> zStatus {
        if (failed) after++;
        if (first == 0) {
          failed = true;
          return c.fail();
        }
        return zOK;
      };
      EXPECT_EQ(ExecuteInBands(1000, 1, workers, body), c.expected);
      // On one worker nothing runs after the failure; with more, bands already taken still finish.
      if (workers == 1) {
        EXPECT_EQ(after.load(), 0u);
      }
    }
  }
}

} // namespace
} // namespace Nd::Tools
