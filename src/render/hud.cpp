#include "render/hud.h"

QImage HudImage;
QColor HudFontColor;
const char* const TeamTags[4] = {"", "", "", ""};
uint8_t TeamFrags[4];

void PrepareHud() {}
void DrawHud() {}
void UpdateScoreboard() {}
