// Microsecond clock with a replaceable source.
#include <atomic>
#include <mutex>
#include <time.h>

#include <zApi/zClock.h>

namespace {

struct ClockSlot {
  std::mutex lock;
  zClockFn clock = nullptr;
  void* context = nullptr;
  std::atomic<bool> replaced{false}; // lets the system clock path skip the lock
};

ClockSlot& Slot() {
  static ClockSlot slot;
  return slot;
}

z64u SystemMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<z64u>(now.tv_sec) * 1000000u + static_cast<z64u>(now.tv_nsec) / 1000u;
}

} // namespace

z64u zTimer_Now(void) {
  ClockSlot& slot = Slot();
  if (!slot.replaced.load(std::memory_order_acquire)) return SystemMicroseconds();
  std::lock_guard guard(slot.lock);
  return slot.clock ? slot.clock(slot.context) : SystemMicroseconds();
}

void zTimer_SetClock(zClockFn clock, void* context) {
  ClockSlot& slot = Slot();
  std::lock_guard guard(slot.lock);
  slot.clock = clock;
  slot.context = clock ? context : nullptr;
  slot.replaced.store(clock != nullptr, std::memory_order_release);
}
