// Bullet's heap blocks, kept for reuse. Bullet makes and frees small blocks whenever two
// objects begin or stop overlapping (the per-pair algorithms around a compound shape,
// their child lists); a steady game should ask the system for no memory per frame. Once
// kept, small blocks (512 bytes and under) come from a pool that only grows; larger ones
// go to the system as before. Blocks Bullet got before the pool was in place are still
// given back to the system. Bullet runs on one thread here, and so does the pool.
#pragma once

#include <cstddef>

namespace Dravik {

// Routes Bullet's allocations through the pool from now on (idempotent). The physics
// world calls it before it makes anything.
void KeepBulletMemory();

// Bullet's requests for memory since the pool was in place, and those of them it met
// with memory it did not have free already (a new block, or a large one).
size_t BulletAllocations();
size_t BulletFreshAllocations();

} // namespace Dravik
