#include "render/frame.h"

#include <emmintrin.h>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/hud.h"
#include "render/images.h"
#include "render/sprites.h"
#include "shell/link.h"
#include "shell/state.h"
#include "world/map.h"
#include "world/shots.h"

// Floating-point rule of the renderer: every named quantity is a float, but an expression
// of more than one operation is evaluated in long double and rounded once when stored, so
// the pictures match to the last pixel wherever the rounding decides a row or a column.
// Single operations on two floats are written in float: their one rounding is the same. A
// decimal constant is not a float, though: 0.005 joins an expression as a long double.

namespace {
uint32_t FrameStore[ViewWidth * ViewHeight];
}  // namespace

uint32_t* FrameBits = FrameStore;
QImage FrameImage;
int32_t PixelIndex[ViewWidth * ViewHeight];
uint16_t DepthBuffer[ViewWidth][ViewHeight + 1];
float FarthestWall;
TViewRect ViewRect;

void InitFrameBuffer() {
  // The image only looks at FrameStore: the caster writes the pixels in place and the
  // window shows them without a copy.
  FrameImage = QImage(reinterpret_cast<uchar*>(FrameStore), ViewWidth, ViewHeight,
                      ViewWidth * int(sizeof(uint32_t)), QImage::Format_RGB32);
  for (int x = 0; x < ViewWidth; ++x)
    for (int y = 0; y < ViewHeight; ++y) PixelIndex[x * ViewHeight + y] = x + y * ViewWidth;
  ViewRect = {0, 0, ViewWidth - 1, ViewHeight - 1};
  PrepareHud();
}

float SqrtApprox(float x) {
  const float half = x * 0.5f;
  uint32_t i;
  std::memcpy(&i, &x, sizeof i);
  i = 0x5F3759DFu - (i >> 1);
  float y;
  std::memcpy(&y, &i, sizeof y);
  y = static_cast<float>(static_cast<long double>(y) *
                         (1.5L - static_cast<long double>(half) * y * y));
  return static_cast<float>(1.0L / y);
}

void UpdateCamera() {
  const TClient& v = Clients[ViewIndex];
  CamX = v.FX;
  CamY = v.FY;
  if (v.State == 2) {
    EyeHeight = static_cast<uint8_t>(std::max(20, EyeHeight - 6));
    RequestTint(0, 4, 4);
  } else {
    EyeHeight = 165;
    if (v.PrevState == 2) TintR = TintG = TintB = 255;
    TintR = static_cast<uint8_t>(std::min(255, TintR + 2));
  }
  TintG = static_cast<uint8_t>(std::min(255, TintG + 2));
  TintB = static_cast<uint8_t>(std::min(255, TintB + 2));
  if (ViewIndex == SelfIndex && v.State != 2)
    ViewAngle = static_cast<uint16_t>(static_cast<int64_t>(LocalAngle));
  else
    ViewAngle = v.Angle;
  const long double radians = static_cast<long double>(ViewAngle) * 0.0174532925L;
  DirX = static_cast<float>(std::cos(radians));
  DirY = static_cast<float>(std::sin(radians));
}

namespace {

// The character of a grid cell, with everything outside the grid read as border wall: a
// camera on the grid's outer edge (an unplaced slot sits at 0, 0) has no wall between it
// and the outside, and its rays must still end.
inline uint8_t CellOrBorder(int x, int y) {
  if (static_cast<unsigned>(x) >= unsigned(MapSize) ||
      static_cast<unsigned>(y) >= unsigned(MapSize))
    return '[';
  return MapGrid[x * MapSize + y];
}

// The caster's own picture, column-major like the textures it copies from.
alignas(16) uint32_t ColumnPixels[ViewWidth][ViewHeight];
static_assert(ViewWidth % 4 == 0 && ViewHeight % 4 == 0);

// Copies the 4 x 4 pixels at from (4 columns of ColumnPixels) to the 4 rows at to.
inline void Transpose4(const uint32_t* from, uint32_t* to) {
  const __m128i c0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  const __m128i c1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + ViewHeight));
  const __m128i c2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 2 * ViewHeight));
  const __m128i c3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 3 * ViewHeight));
  const __m128i t0 = _mm_unpacklo_epi32(c0, c1), t1 = _mm_unpacklo_epi32(c2, c3);
  const __m128i t2 = _mm_unpackhi_epi32(c0, c1), t3 = _mm_unpackhi_epi32(c2, c3);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_unpacklo_epi64(t0, t1));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to + ViewWidth), _mm_unpackhi_epi64(t0, t1));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 2 * ViewWidth), _mm_unpacklo_epi64(t2, t3));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 3 * ViewWidth), _mm_unpackhi_epi64(t2, t3));
}

}  // namespace

TRay LastRays[ViewWidth];

void CastWalls() {
  const int mapX0 = static_cast<int>(CamX), mapY0 = static_cast<int>(CamY);
  FarthestWall = 0.0f;
  PlaneX = -DirY * PlaneScale;
  PlaneY = DirX * PlaneScale;
  float cameraX = -1.0f;

  // A camera inside a wall cell (a spectator may fly there) sees out of it.
  const bool camInGrid = static_cast<unsigned>(mapX0) < unsigned(MapSize) &&
                         static_cast<unsigned>(mapY0) < unsigned(MapSize);
  uint8_t saved = 0;
  if (camInGrid) {
    saved = Cell(mapX0, mapY0);
    if (WallTiles.Has(saved)) Cell(mapX0, mapY0) = ' ';
  }

  const uint32_t ceiling = CeilingColor, floor = FloorColor;
  for (int col = 0; col < ViewWidth; ++col) {
    float rayDirX = static_cast<float>(static_cast<long double>(PlaneX) * cameraX + DirX);
    float rayDirY = static_cast<float>(static_cast<long double>(PlaneY) * cameraX + DirY);
    if (rayDirY == 0.0f) rayDirY = 0.00001f;
    if (rayDirX == 0.0f) rayDirX = 0.00001f;
    LastRays[col] = {cameraX, rayDirX, rayDirY};
    int mapX = mapX0, mapY = mapY0;
    const float sqX = rayDirX * rayDirX, sqY = rayDirY * rayDirY;
    const float deltaX = SqrtApprox(static_cast<float>(static_cast<long double>(sqY) / sqX + 1));
    const float deltaY = SqrtApprox(static_cast<float>(static_cast<long double>(sqX) / sqY + 1));
    int stepX, stepY;
    float sideX, sideY;
    if (rayDirX < 0) {
      stepX = -1;
      sideX = static_cast<float>((static_cast<long double>(CamX) - mapX) * deltaX);
    } else {
      stepX = 1;
      sideX = static_cast<float>((static_cast<long double>(mapX) + 1 - CamX) * deltaX);
    }
    if (rayDirY < 0) {
      stepY = -1;
      sideY = static_cast<float>((static_cast<long double>(CamY) - mapY) * deltaY);
    } else {
      stepY = 1;
      sideY = static_cast<float>((static_cast<long double>(mapY) + 1 - CamY) * deltaY);
    }

    int side = 0;
    uint8_t hit = CellOrBorder(mapX, mapY);
    while (!WallTiles.Has(hit)) {
      if (sideX < sideY) {
        sideX += deltaX;
        mapX += stepX;
        side = 0;
      } else {
        sideY += deltaY;
        mapY += stepY;
        side = 1;
      }
      hit = CellOrBorder(mapX, mapY);
    }

    float dist;
    if (side == 1)
      dist =
          static_cast<float>((static_cast<long double>(mapY) - CamY + (1 - stepY) / 2) / rayDirY);
    else
      dist =
          static_cast<float>((static_cast<long double>(mapX) - CamX + (1 - stepX) / 2) / rayDirX);
    if (dist < 0.001L) dist = 0.001f;
    if (dist > FarthestWall) FarthestWall = dist;
    const int S = static_cast<int>(static_cast<long double>(EyeHeight) / dist * 1.25L);
    const uint16_t depth = static_cast<uint16_t>(static_cast<int64_t>(dist * 100.0L));
    DepthBuffer[col][ViewHeight] = depth;

    std::fill_n(DepthBuffer[col], ViewHeight, depth);
    uint32_t* pixels = ColumnPixels[col];
    if (hit == '[') {
      // The border is open space: sky and ground meet at the horizon row.
      std::fill_n(pixels, 151, ceiling);
      std::fill_n(pixels + 151, ViewHeight - 151, floor);
    } else {
      const TWallTexture& T = WallTextures[hit];
      const int V = static_cast<int>(300.0L / dist);
      const int top = 150 - V + S;
      const int bottom = std::min(top + V, ViewHeight - 1);
      const int first = std::max(top, 0);
      float wallX = side == 1 ? static_cast<float>(CamX + static_cast<long double>(dist) * rayDirX)
                              : static_cast<float>(CamY + static_cast<long double>(dist) * rayDirY);
      wallX = wallX - static_cast<float>(static_cast<int64_t>(wallX));
      int texX = static_cast<int>(static_cast<long double>(T.Width) * wallX);
      if ((side == 1 && rayDirY > 0) || (side == 0 && rayDirX < 0)) texX = T.Width - texX - 1;
      const float texStep = static_cast<float>(T.Height) / static_cast<float>(V + 1);
      float texPos = top < 0 ? static_cast<float>(-top) * texStep : 0.0f;
      const uint32_t* texels = side == 1 ? T.DarkPixels[texX] : T.Pixels[texX];
      const int ceilingEnd = std::min(first, ViewHeight);
      const int wallEnd = std::max(bottom, first - 1);
      std::fill_n(pixels, ceilingEnd, ceiling);
      for (int y = ceilingEnd; y <= wallEnd; ++y) {
        pixels[y] = texels[static_cast<int>(texPos)];
        texPos = texPos + texStep;
      }
      std::fill_n(pixels + wallEnd + 1, ViewHeight - 1 - wallEnd, floor);
    }
    // The step is the exact decimal, not its nearest float: the sum is rounded once.
    cameraX = static_cast<float>(cameraX + 0.005L);
  }

  if (camInGrid) Cell(mapX0, mapY0) = saved;

  // The columns were drawn into a column-major picture, where each column is one run of
  // memory; the frame is stored by rows. Copying it over in small square blocks keeps both
  // sides in cache, where writing the frame a column at a time would touch a new cache line
  // and, every few pixels, a new page with every pixel.
  constexpr int Block = 16;
  uint32_t* const frame = FrameBits;
  for (int x0 = 0; x0 < ViewWidth; x0 += Block)
    for (int y0 = 0; y0 < ViewHeight; y0 += Block) {
      const int x1 = std::min(x0 + Block, ViewWidth), y1 = std::min(y0 + Block, ViewHeight);
      for (int x = x0; x < x1; x += 4)
        for (int y = y0; y < y1; y += 4) Transpose4(&ColumnPixels[x][y], frame + y * ViewWidth + x);
    }
}

void RenderFrame() {
  UpdateCamera();
  CastWalls();
  DrawSprites();
  WindowLink()->SetHudVisible(false);
  DrawHud();
  WindowLink()->SetHudVisible(true);
  WindowLink()->FrameChanged();
}
