#include "render/buffers.h"

namespace {
uint32_t FrameStore[ViewWidth * ViewHeight];
}  // namespace

uint32_t* FrameBits = FrameStore;
QImage FrameImage;
int32_t PixelIndex[ViewWidth * ViewHeight];
uint16_t DepthBuffer[ViewWidth][ViewHeight + 1];
float FarthestWall;
uint16_t WallDepths[ViewWidth];
TViewRect ViewRect;
TRay LastRays[ViewWidth];

bool WideVectors() {
  static const bool wide =
      __builtin_cpu_supports("avx2") && qEnvironmentVariableIsEmpty("VORLEN_NO_AVX2");
  return wide;
}

void InitBuffers() {
  // The image only looks at FrameStore: the caster writes the pixels in place and the
  // window shows them without a copy.
  FrameImage = QImage(reinterpret_cast<uchar*>(FrameStore), ViewWidth, ViewHeight,
                      ViewWidth * int(sizeof(uint32_t)), QImage::Format_RGB32);
  for (int x = 0; x < ViewWidth; ++x)
    for (int y = 0; y < ViewHeight; ++y) PixelIndex[x * ViewHeight + y] = x + y * ViewWidth;
  ViewRect = {0, 0, ViewWidth - 1, ViewHeight - 1};
}
