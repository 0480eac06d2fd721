// Placement, reconciliation and animation of the player slots, and the own-position history.
#pragma once

#include <cstdint>

constexpr int HistoryLength = 25;
extern uint16_t PosHistoryX[HistoryLength];  // [24] newest, [0] oldest
extern uint16_t PosHistoryY[HistoryLength];

bool HistoryContains(uint16_t x, uint16_t y);
void ClearHistory();
void PushHistory(uint16_t x, uint16_t y);

// View sector 0..4 and mirror flag for a player facing angle seen with viewAngle.
void ViewSector(uint16_t viewAngle, uint16_t angle, uint8_t& sector, bool& mirror);

void UpdatePlayers();
