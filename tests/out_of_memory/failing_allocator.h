// A global allocator for tests that can be told to fail: the n-th allocation
// from a given moment throws std::bad_alloc (or answers null for the nothrow
// forms), once; every other allocation goes to the system's.
#pragma once

#include <cstdint>

namespace basic_test {

// Counts allocations from now on; the `n`-th of them (from 1) fails. 0 only
// counts.
void fail_allocation(std::uint64_t n);
// Stops failing and counting.
void stop_failing();
// Allocations counted since the last fail_allocation.
std::uint64_t allocations_counted();
// Whether the allocation that was to fail did.
bool allocation_failed();

}  // namespace basic_test
