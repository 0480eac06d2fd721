// Depth-tested, colour-keyed sprites: decorations, pickups, players and effects.
#pragma once

#include <cstdint>

#include "render/images.h"

void DrawSprites();
void DrawSprite(uint8_t lift, const TSpriteImage& image, bool mirror, float x, float y);
