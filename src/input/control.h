// The keyboard sampler and local control.
#pragma once

#include <cstdint>

extern uint8_t KeyHold[256];  // 0 up, 1 pressed this tick, n held n ticks, at most 255
extern uint8_t MoveCode;

void SampleKeys();
void LocalControl();
void HandleGameKeys();
void MoveLocalPlayer();
void CycleSpyView();
void MouseTurn();
