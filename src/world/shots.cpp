#include "world/shots.h"

void SpawnEffect(float, float, uint8_t, uint8_t) {}
void RequestTint(uint8_t, uint8_t, uint8_t) {}
uint8_t FindShotVictim(uint16_t, uint16_t, uint8_t) { return 0; }
void TraceShot(uint8_t) {}
