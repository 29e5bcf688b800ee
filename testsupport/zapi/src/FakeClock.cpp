#include <zApiTest/FakeClock.h>

#include <zApi/zClock.h>

namespace zApiTest {

FakeClock::FakeClock(z64u startMicroseconds) : now_(startMicroseconds) { zTimer_SetClock(&FakeClock::Read, this); }

FakeClock::~FakeClock() { zTimer_SetClock(nullptr, nullptr); }

z64u FakeClock::Read(void* self) { return static_cast<FakeClock*>(self)->Now(); }

} // namespace zApiTest
