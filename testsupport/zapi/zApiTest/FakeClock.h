// Replaces zApi's clock while it lives; the time moves only when the test says so.
// One fake clock at a time: its destructor restores the system clock.
#pragma once
#include <atomic>

#include <zApi/zTimer.h>

namespace zApiTest {

class FakeClock {
public:
  explicit FakeClock(z64u startMicroseconds = 0);
  ~FakeClock();
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  void Set(z64u microseconds) { now_.store(microseconds); }
  void Advance(z64u microseconds) { now_.fetch_add(microseconds); }
  z64u Now() const { return now_.load(); }

private:
  static z64u Read(void* self);
  std::atomic<z64u> now_;
};

} // namespace zApiTest
