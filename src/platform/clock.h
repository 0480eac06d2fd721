// The system's millisecond count: monotonic, 32 bits, wrapping about every 49.7 days.
#pragma once

#include <cstdint>

uint32_t GetTickCount();
// Replaces the clock (tests drive time by hand); nullptr restores the system clock.
void SetTickSource(uint32_t (*source)());
