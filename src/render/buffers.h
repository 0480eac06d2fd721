// The 400 x 300 frame and what every drawing stage shares: the pixels, their index and
// depth tables, the view rectangle and what the wall caster leaves for the stages after it.
// The caster (caster.h), the sprites (sprites.h) and the overlay (hud.h) read and write
// these; RenderFrame (frame.h) runs the stages in turn. This header includes no stage.
#pragma once

#include <QImage>
#include <cstdint>

constexpr int ViewWidth = 400, ViewHeight = 300;

extern uint32_t* FrameBits;  // 400 x 300, row by row, 0x00RRGGBB
extern QImage FrameImage;    // the same memory, shown by Image1
extern int32_t PixelIndex[ViewWidth * ViewHeight];
extern uint16_t DepthBuffer[ViewWidth][ViewHeight + 1];  // [col][300] is the wall depth
extern float FarthestWall;
// Each column's wall depth from the last CastWalls, which wrote it to all 301 entries of the
// column's group of DepthBuffer (the sprites may since have lowered some of them there).
extern uint16_t WallDepths[ViewWidth];
struct TViewRect {
  int Left, Top, Right, Bottom;
};
extern TViewRect ViewRect;

// The ray of every column of the last CastWalls: the camera-plane offset of the column and
// the direction that was cast (after a zero component was nudged off zero).
struct TRay {
  float CameraX, DirX, DirY;
};
extern TRay LastRays[ViewWidth];

// Whether the routines that have an AVX2 form use it: the processor has AVX2 and the
// environment does not set VORLEN_NO_AVX2 (which tests use to check the SSE forms too). Both
// forms give the same pixels and depths.
bool WideVectors();

// Points FrameImage at the frame's pixels, fills PixelIndex and sets ViewRect to the whole
// view; the first half of InitFrameBuffer.
void InitBuffers();
