#include "render/sprites.h"

#include <algorithm>
#include <cstddef>

#include "render/frame.h"
#include "shell/state.h"
#include "world/map.h"

// Sprites are not sorted: every pixel is tested against the depth buffer that the caster
// filled, and a drawn pixel lowers it, so nearer things win whatever the order. The strict
// tests make the earlier of two equally deep sprites stay in front.

namespace {
// The visible columns of the sprite being drawn, their texture columns, and the texture row
// of each frame row.
// (ptrdiff_t, so that the pixel stores are not taken to alias them.)
ptrdiff_t DrawColumns[ViewWidth];
const uint32_t* DrawTexels[ViewWidth];
ptrdiff_t DrawRows[ViewHeight];
}  // namespace

void DrawSprite(uint8_t lift, const TSpriteImage& image, bool mirror, float x, float y) {
  using LD = long double;
  const float dx = x - CamX, dy = y - CamY;
  const float invDet = static_cast<float>(1.0L / (LD(PlaneX) * DirY - LD(DirX) * PlaneY));
  const float depth = static_cast<float>((-LD(PlaneY) * dx + LD(PlaneX) * dy) * invDet);
  if (depth <= 0.01L || depth >= FarthestWall) return;
  const float across = static_cast<float>((LD(DirY) * dx - LD(DirX) * dy) * invDet);

  const int h = static_cast<int>(LD(int(EyeHeight) - int(lift)) / depth * 1.25L);
  const int screenX = static_cast<int>((LD(across) / depth + 1) * 200);
  const int bottom = h + 150;
  const int spriteW = static_cast<int>(LD(image.Width) / depth * 25 / 6) + 1;
  const int half = spriteW / 2;
  const int spriteH = static_cast<int>(LD(image.Height) / depth * 4.6875L) + 1;
  if (screenX <= -half || screenX >= half + ViewWidth || bottom <= 0 ||
      bottom >= spriteH + ViewHeight)
    return;

  const uint16_t sdepth = static_cast<uint16_t>(static_cast<int64_t>(depth * 100.0L));
  const int x0 = std::max(screenX - half, 0);
  const int x1 = std::min(screenX + half - 1, ViewWidth - 1);
  const int y0 = std::max(bottom - spriteH, 0);
  const int y1 = std::min(bottom - 1, ViewHeight - 1);
  float stepU = static_cast<float>(image.Width) / static_cast<float>(spriteW);
  const float stepV = static_cast<float>(image.Height) / static_cast<float>(spriteH);
  float u = screenX - half < 0 ? static_cast<float>(half - screenX) * stepU : 0.0f;
  if (mirror) {
    stepU = -stepU;
    u = static_cast<float>(LD(image.Width) - u - 1);
  }
  const float vStart = bottom - spriteH < 0 ? static_cast<float>(spriteH - bottom) * stepV : 0.0f;
  if (x1 < x0) return;

  // Every column walks the same texture rows and every row the same texture columns, so
  // both are worked out once; u and v advance by the same additions as a column-by-column
  // walk would make. The columns whose wall hides the sprite drop out here.
  const uint32_t key = image.Pixels[0][0];
  int columns = 0;
  for (int col = x0; col <= x1; ++col) {
    if (sdepth < DepthBuffer[col][ViewHeight]) {
      DrawColumns[columns] = col;
      DrawTexels[columns] = image.Pixels[static_cast<int>(u)];
      ++columns;
    }
    u = u + stepU;
  }
  float v = vStart;
  for (int row = y0; row <= y1; ++row) {
    DrawRows[row] = static_cast<int>(v);
    v = v + stepV;
  }

  // Pixels go out in bands of columns, a band row by row: the frame is stored by rows, and a
  // plain column walk would touch a new cache line and often a new page with every pixel.
  constexpr int Band = 16;
  for (int first = 0; first < columns; first += Band) {
    const int last = std::min(first + Band, columns);
    for (int row = y0; row <= y1; ++row) {
      const ptrdiff_t texRow = DrawRows[row];
      uint32_t* frameRow = FrameBits + row * ViewWidth;
      for (int k = first; k < last; ++k) {
        const ptrdiff_t col = DrawColumns[k];
        uint16_t& d = DepthBuffer[col][row];
        if (sdepth < d) {
          const uint32_t p = DrawTexels[k][texRow];
          if (p != key) {
            frameRow[col] = p;
            d = sdepth;
          }
        }
      }
    }
  }
}

void DrawSprites() {
  for (int i = 1; i <= MaxStatics; ++i)
    if (Statics[i].Kind != 0) {
      const TSpriteImage& img = DecorImages[static_cast<uint8_t>(Statics[i].Kind)];
      DrawSprite(img.Lift, img, false, Statics[i].X, Statics[i].Y);
    }
  for (int i = 1; i <= MaxItems; ++i)
    if (Items[i].Present) {
      const TSpriteImage& img = ItemImages[static_cast<uint8_t>(Items[i].Kind)];
      DrawSprite(img.Lift, img, false, Items[i].X, Items[i].Y);
    }
  for (int i = 1; i <= MaxClients; ++i)
    if (i != ViewIndex && Clients[i].State > 1) {
      const TSpriteImage& img = SkinImages[Clients[i].Team][Clients[i].Frame];
      DrawSprite(img.Lift, img, Clients[i].Mirror, Clients[i].FX, Clients[i].FY);
    }
  for (int e = 0; e < MaxEffects; ++e)
    if (Effects[e].Frame < 4)
      DrawSprite(Effects[e].Lift, EffectImages[Effects[e].Kind][Effects[e].Frame], false,
                 Effects[e].X, Effects[e].Y);
}
