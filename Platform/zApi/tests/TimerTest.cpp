/*
 * Tests zTimer_Now, which answers microseconds, and FakeClock, which sets and advances what it
 * answers only while the fake lives.
 */
#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <zApi/zTimer.h>
#include <zApiTest/FakeClock.h>

namespace {

TEST(zApi_Timer, SystemClockIsMonotonicMicroseconds) {
  const z64u first = zTimer_Now();
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  const z64u second = zTimer_Now();
  // 2 milliseconds slept are at least 2000 microseconds.
  EXPECT_GE(second - first, 2000u); // at least the time slept, in microseconds
}

TEST(zApi_Timer, FakeClockControlsTimeWhileItLives) {
  const z64u before = zTimer_Now();
  {
    zApiTest::FakeClock clock(5000);
    EXPECT_EQ(zTimer_Now(), 5000u);
    clock.Advance(1500);
    EXPECT_EQ(zTimer_Now(), 6500u);
    clock.Set(42);
    EXPECT_EQ(zTimer_Now(), 42u);
  }
  EXPECT_GE(zTimer_Now(), before); // the system clock is back
}

} // namespace
