// The screen tint, the heads-up overlay and the scoreboard.
#pragma once

#include <QColor>
#include <QImage>
#include <cstdint>
#include <string>

// The 320 x 120 overlay that Image3 shows over the lower half of the view; white is clear.
// A painter stays open on it for the whole run: read it (or take a .copy()), never write it.
extern QImage HudImage;
extern QColor HudFontColor;
extern uint32_t HudRevision;  // counts the times the overlay was drawn anew
extern const char* const TeamTags[4];
extern uint8_t TeamFrags[4];

void PrepareHud();  // the overlay preparation, last step of InitFrameBuffer
void DrawHud();
void UpdateScoreboard();
