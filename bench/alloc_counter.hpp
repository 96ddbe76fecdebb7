#pragma once

#include <cstdint>

namespace bench {

// Heap allocations made so far by this process (every form of operator new), counted by the replacement
// operators in alloc_counter.cpp. Read it before and after the work to measure. Bullet's blocks are counted
// too: the physics service hands Bullet its blocks from free lists that take new memory from operator new
// (platform/common/bullet_physics.cpp), so every block Bullet gets from the heap passes through here.
std::uint64_t AllocationCount();

}  // namespace bench
