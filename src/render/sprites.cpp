#include "render/sprites.h"

void DrawSprites() {}
void DrawSprite(uint8_t, const TSpriteImage&, bool, float, float) {}
