#include "render/sprites.h"

#include <emmintrin.h>
#include <algorithm>
#include <cstddef>

#include "render/frame.h"
#include "shell/state.h"
#include "world/map.h"

// Sprites are not sorted: every pixel is tested against the depth buffer that the caster
// filled, and a drawn pixel lowers it, so nearer things win whatever the order. The strict
// tests make the earlier of two equally deep sprites stay in front.

namespace {

using LD = long double;

// The sprite pass walks the frame row by row, along which DepthBuffer's entries lie 301
// apart. So the pass works on a copy stored by rows, made from DepthBuffer band by band of
// eight rows as the sprites reach them and copied back when the pass ends, so that outside
// the pass the two say the same. Most sprites keep near the horizon: the bands above and
// below it are not copied at all.
alignas(16) uint16_t DepthRows[ViewHeight][ViewWidth];
constexpr int BandRows = 8, Bands = (ViewHeight + BandRows - 1) / BandRows;
bool BandCopied[Bands];

// The columns x0.. of the sprite being drawn: their texture columns and whether their wall
// lets the sprite show (all ones) or hides it (0); and the texture row of each frame row.
const uint32_t* DrawTexels[ViewWidth];
alignas(16) uint16_t DrawOpen[ViewWidth];
int DrawRows[ViewHeight];

// Copies the 8 x 8 block at from, whose 8 lines lie fromStride apart, to the 8 lines at to,
// toStride apart, line i of to made of element i of each line of from.
inline void Transpose8(const uint16_t* from, ptrdiff_t fromStride, uint16_t* to,
                       ptrdiff_t toStride) {
  __m128i c[8];
  for (int i = 0; i < 8; ++i)
    c[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i * fromStride));
  const __m128i a0 = _mm_unpacklo_epi16(c[0], c[1]), a1 = _mm_unpackhi_epi16(c[0], c[1]);
  const __m128i a2 = _mm_unpacklo_epi16(c[2], c[3]), a3 = _mm_unpackhi_epi16(c[2], c[3]);
  const __m128i a4 = _mm_unpacklo_epi16(c[4], c[5]), a5 = _mm_unpackhi_epi16(c[4], c[5]);
  const __m128i a6 = _mm_unpacklo_epi16(c[6], c[7]), a7 = _mm_unpackhi_epi16(c[6], c[7]);
  const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
  const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
  const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
  const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
  const __m128i lines[8] = {_mm_unpacklo_epi64(b0, b4), _mm_unpackhi_epi64(b0, b4),
                            _mm_unpacklo_epi64(b1, b5), _mm_unpackhi_epi64(b1, b5),
                            _mm_unpacklo_epi64(b2, b6), _mm_unpackhi_epi64(b2, b6),
                            _mm_unpacklo_epi64(b3, b7), _mm_unpackhi_epi64(b3, b7)};
  for (int i = 0; i < 8; ++i)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i * toStride), lines[i]);
}

static_assert(ViewWidth % 8 == 0);

void CopyBandToRows(int band) {
  const int top = band * BandRows;
  if (top + BandRows <= ViewHeight) {
    for (int x = 0; x < ViewWidth; x += 8)
      Transpose8(&DepthBuffer[x][top], ViewHeight + 1, &DepthRows[top][x], ViewWidth);
    return;
  }
  for (int y = top; y < ViewHeight; ++y)
    for (int x = 0; x < ViewWidth; ++x) DepthRows[y][x] = DepthBuffer[x][y];
}

void CopyBandToDepths(int band) {
  const int top = band * BandRows;
  if (top + BandRows <= ViewHeight) {
    for (int x = 0; x < ViewWidth; x += 8)
      Transpose8(&DepthRows[top][x], ViewWidth, &DepthBuffer[x][top], ViewHeight + 1);
    return;
  }
  for (int y = top; y < ViewHeight; ++y)
    for (int x = 0; x < ViewWidth; ++x) DepthBuffer[x][y] = DepthRows[y][x];
}

// Rows y0..y1 of DepthRows say what DepthBuffer says, or what the pass has drawn since.
void NeedRows(int y0, int y1) {
  for (int band = y0 / BandRows; band <= y1 / BandRows; ++band)
    if (!BandCopied[band]) {
      CopyBandToRows(band);
      BandCopied[band] = true;
    }
}

void CopyRowsBack() {
  for (int band = 0; band < Bands; ++band)
    if (BandCopied[band]) {
      CopyBandToDepths(band);
      BandCopied[band] = false;
    }
}

// The camera's part of the projection, the same for every sprite of a frame.
float InverseDeterminant() {
  return static_cast<float>(1.0L / (LD(PlaneX) * DirY - LD(DirX) * PlaneY));
}

void DrawSpriteRows(float invDet, uint8_t lift, const TSpriteImage& image, bool mirror, float x,
                    float y) {
  const float dx = x - CamX, dy = y - CamY;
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
  // walk would make. A column whose wall hides the sprite stays closed.
  const uint32_t key = image.Pixels[0][0];
  const int columns = x1 - x0 + 1;
  for (int k = 0; k < columns; ++k) {
    DrawOpen[k] = sdepth < DepthBuffer[x0 + k][ViewHeight] ? 0xFFFF : 0;
    DrawTexels[k] = image.Pixels[static_cast<int>(u)];
    u = u + stepU;
  }
  NeedRows(y0, y1);
  float v = vStart;
  for (int row = y0; row <= y1; ++row) {
    DrawRows[row] = static_cast<int>(v);
    v = v + stepV;
  }

  // Four pixels at a time along each row, without a branch per pixel: a pixel is drawn
  // where its column is open, the sprite is nearer than its depth (unsigned: the sign bits
  // are flipped for the signed compare) and the texel is not the key.
  const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
  const __m128i near = _mm_xor_si128(_mm_set1_epi16(static_cast<short>(sdepth)), flip);
  const __m128i keys = _mm_set1_epi32(static_cast<int>(key));
  const __m128i depths = _mm_set1_epi16(static_cast<short>(sdepth));
  const int quads = columns & ~3;
  for (int row = y0; row <= y1; ++row) {
    const int texRow = DrawRows[row];
    uint32_t* const frameRow = FrameBits + row * ViewWidth + x0;
    uint16_t* const depthRow = DepthRows[row] + x0;
    for (int k = 0; k < quads; k += 4) {
      const __m128i d = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(depthRow + k));
      const __m128i open = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(DrawOpen + k));
      const __m128i nearer = _mm_and_si128(_mm_cmplt_epi16(near, _mm_xor_si128(d, flip)), open);
      // Pixels already covered by something nearer (or by the wall) need no texels.
      if ((_mm_movemask_epi8(nearer) & 0xFF) == 0) continue;
      const __m128i p = _mm_set_epi32(
          static_cast<int>(DrawTexels[k + 3][texRow]), static_cast<int>(DrawTexels[k + 2][texRow]),
          static_cast<int>(DrawTexels[k + 1][texRow]), static_cast<int>(DrawTexels[k][texRow]));
      const __m128i draw =
          _mm_andnot_si128(_mm_cmpeq_epi32(p, keys), _mm_unpacklo_epi16(nearer, nearer));
      if (_mm_movemask_epi8(draw) == 0) continue;
      __m128i* const to = reinterpret_cast<__m128i*>(frameRow + k);
      const __m128i old = _mm_loadu_si128(to);
      _mm_storeu_si128(to, _mm_or_si128(_mm_and_si128(draw, p), _mm_andnot_si128(draw, old)));
      // The 32-bit lanes of draw are all ones or all zeros: packing keeps them.
      const __m128i draw16 = _mm_packs_epi32(draw, draw);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(depthRow + k),
                       _mm_or_si128(_mm_and_si128(draw16, depths), _mm_andnot_si128(draw16, d)));
    }
    for (int k = quads; k < columns; ++k)
      if (DrawOpen[k] && sdepth < depthRow[k]) {
        const uint32_t p = DrawTexels[k][texRow];
        if (p != key) {
          frameRow[k] = p;
          depthRow[k] = sdepth;
        }
      }
  }
}

}  // namespace

void DrawSprite(uint8_t lift, const TSpriteImage& image, bool mirror, float x, float y) {
  DrawSpriteRows(InverseDeterminant(), lift, image, mirror, x, y);
  CopyRowsBack();
}

void DrawSprites() {
  const float invDet = InverseDeterminant();
  for (int i = 1; i <= MaxStatics; ++i)
    if (Statics[i].Kind != 0) {
      const TSpriteImage& img = DecorImages[static_cast<uint8_t>(Statics[i].Kind)];
      DrawSpriteRows(invDet, img.Lift, img, false, Statics[i].X, Statics[i].Y);
    }
  for (int i = 1; i <= MaxItems; ++i)
    if (Items[i].Present) {
      const TSpriteImage& img = ItemImages[static_cast<uint8_t>(Items[i].Kind)];
      DrawSpriteRows(invDet, img.Lift, img, false, Items[i].X, Items[i].Y);
    }
  for (int i = 1; i <= MaxClients; ++i)
    if (i != ViewIndex && Clients[i].State > 1) {
      const TSpriteImage& img = SkinImages[Clients[i].Team][Clients[i].Frame];
      DrawSpriteRows(invDet, img.Lift, img, Clients[i].Mirror, Clients[i].FX, Clients[i].FY);
    }
  for (int e = 0; e < MaxEffects; ++e)
    if (Effects[e].Frame < 4)
      DrawSpriteRows(invDet, Effects[e].Lift, EffectImages[Effects[e].Kind][Effects[e].Frame],
                     false, Effects[e].X, Effects[e].Y);
  CopyRowsBack();
}
