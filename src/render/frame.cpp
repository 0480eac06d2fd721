/*
 * Calls the drawing stages in sequence; they communicate through shared buffers.
 */
#include "render/frame.h"

#include "render/buffers.h"
#include "render/caster.h"
#include "render/hud.h"
#include "render/sprites.h"
#include "shell/link.h"

void InitFrameBuffer() {
  InitBuffers();
  PrepareHud();
}

void RenderFrame() {
  UpdateCamera();
  CastWalls();
  DrawSprites();
  WindowLink()->SetHudVisible(false);
  // Also masks the view with the tint, so sprites must already be drawn.
  DrawHud();
  WindowLink()->SetHudVisible(true);
  WindowLink()->FrameChanged();
}
