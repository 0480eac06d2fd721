#include "render/frame.h"

static uint32_t FrameStore[ViewWidth * ViewHeight];
uint32_t* FrameBits = FrameStore;
QImage FrameImage;
int32_t PixelIndex[ViewWidth * ViewHeight];
uint16_t DepthBuffer[ViewWidth][ViewHeight + 1];
float FarthestWall;
TViewRect ViewRect;

void InitFrameBuffer() {}
void RenderFrame() {}
void UpdateCamera() {}
void CastWalls() {}
float SqrtApprox(float x) { return x; }
