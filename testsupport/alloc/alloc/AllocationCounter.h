// The number of calls of the global operator new so far, in a program that links AllocationCounter
// (it replaces operator new and delete for the whole program).
#pragma once
#include <cstdint>

namespace ZykTest {
uint64_t Allocations();
// The largest single request since the program started or since ResetLargestAllocation, in bytes.
// Requests of a shared library count where the loader lets the program's operator new replace the
// library's (ELF systems); on Windows a DLL keeps its own, so count code linked into the program.
uint64_t LargestAllocation();
void ResetLargestAllocation();
} // namespace ZykTest
