// The stages of one tick, in their fixed order, without the window: the window's timer runs
// them and then its FPS meter; the benchmark runs them alone.
#pragma once

// AnimPhase steps, then keys, receive, local control, players, sound, send, and the frame
// while the Game page is the active page.
void RunTickStages();
