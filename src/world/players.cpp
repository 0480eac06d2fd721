#include "world/players.h"

uint16_t PosHistoryX[HistoryLength];
uint16_t PosHistoryY[HistoryLength];

bool HistoryContains(uint16_t, uint16_t) { return false; }
void ClearHistory() {}
void PushHistory(uint16_t, uint16_t) {}
void ViewSector(uint16_t, uint16_t, uint8_t& sector, bool& mirror) {
  sector = 0;
  mirror = false;
}
void UpdatePlayers() {}
