// The number of calls of the global operator new so far, in a program that links AllocationCounter
// (it replaces operator new and delete for the whole program).
#pragma once
#include <cstdint>

namespace ZykTest {
uint64_t Allocations();
} // namespace ZykTest
