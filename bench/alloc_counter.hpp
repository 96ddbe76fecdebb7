#pragma once

#include <cstdint>

namespace bench {

// Heap allocations made so far by this process (every form of operator new), counted by the replacement
// operators in alloc_counter.cpp. Read it before and after the work to measure.
std::uint64_t AllocationCount();

}  // namespace bench
