// The server's fixed sizes, which every room and the bots' view are built on. Includes
// nothing, so that the bots' view (game/view.h) can hold it and still reach nothing else.
#pragma once

constexpr int MaxSlots = 24;
constexpr int TickMs = 30;
