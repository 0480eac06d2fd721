// How the calling thread asks the kernel's scheduler to treat it.
#pragma once

#include <cstdint>

// The slice a thread of the client asks for: short, so that a tick that wakes while other
// programs keep every CPU busy is run soon, not after their slices (several ms). In ns.
constexpr uint64_t ShortSliceNs = 500 * 1000;

// Asks for ShortSliceNs for the calling thread; the threads it starts later inherit it.
// Its nice value stays; a thread under another policy than the normal one (the user chose
// batch, idle or real-time) is left as it is, and so is one that already has a shorter
// slice. A kernel that knows no slices for normal threads ignores the request. Returns
// whether the kernel took it.
bool AskForShortSlice();
