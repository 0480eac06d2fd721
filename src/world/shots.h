// Shots, transient effects and the screen-tint request.
#pragma once

#include <cstdint>

enum : uint8_t { ekHit = 0, ekWallHit = 1, ekSpawn = 2 };

void SpawnEffect(float x, float y, uint8_t kind, uint8_t lift);
void RequestTint(uint8_t red, uint8_t green, uint8_t blue);
uint8_t FindShotVictim(uint16_t x, uint16_t y, uint8_t shooter);
void TraceShot(uint8_t shooter);
