#include "render/sprites.h"

#include <emmintrin.h>
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "render/buffers.h"
#include "shell/state.h"
#include "world/map.h"

// Every pixel is tested against the depth buffer that the caster filled, and a drawn pixel
// lowers it, so nearer things win whatever the order. The strict tests make the earlier of
// two equally deep sprites stay in front.

namespace {

using LD = long double;

// The sprite pass walks the frame row by row, along which DepthBuffer's entries lie 301
// apart. So the pass works on a copy stored by rows, made from DepthBuffer tile by tile of
// 8 x 8 pixels as the sprites reach them, and the copied tiles in the columns of drawn
// sprites are copied back when the pass ends, so that outside the pass the two say the same.
// A view with a few sprites copies little: only the tiles of their rectangles where the walls
// let them show (a near player spans every band, but not every column). The copy holds
// every depth with its top bit flipped, and so do the walls' depths here: SSE2 compares
// 16-bit lanes as signed numbers only, and flipped depths compare as signed in the order the
// depths have as unsigned ones.
alignas(16) uint16_t DepthRows[ViewHeight][ViewWidth];
alignas(16) uint16_t Walls[ViewWidth];
constexpr int BandRows = 8, Bands = (ViewHeight + BandRows - 1) / BandRows;
constexpr uint16_t Flip = 0x8000;

// For every tile, a depth that no depth of the tile exceeds: a sprite at least that deep has
// nothing to draw in the tile. Made with the tile's copy, and made again after a sprite has
// drawn in the tile; 0 while the tile is not copied (see MayShow). WallLimit holds the
// (flipped) largest wall depth of a tile's columns.
constexpr int Tile = 8, TileColumns = ViewWidth / Tile;
static_assert(Tile == BandRows && ViewWidth % Tile == 0 && TileColumns <= 64);
uint16_t TileLimit[Bands][TileColumns];
alignas(16) int16_t WallLimit[TileColumns + 8];  // read eight at a time
// Bit t of a band's entry: tile t of the band is settled for the pass (Copied), by a copy
// (Filled) or as hidden by its walls (see MayShow).
uint64_t Copied[Bands], Filled[Bands];
uint64_t DrawnTiles;  // bit t: a sprite drawn in this pass has columns in tile t

// The texture column of column x0 + k and the texture row of row y0 + k of a sprite.
struct TStep {
  int32_t Column, Row;
};

// Copies the 8 x 8 block at from, whose 8 lines lie fromStride apart, to the 8 lines at to,
// toStride apart, line i of to made of element i of each line of from, with the top bit of
// every element flipped.
// With Largest, returns the largest element (flipped) in every lane.
template <bool Largest>
inline __m128i Transpose8(const uint16_t* from, ptrdiff_t fromStride, uint16_t* to,
                          ptrdiff_t toStride) {
  const __m128i flip = _mm_set1_epi16(static_cast<short>(Flip));
  __m128i c[8];
  for (int i = 0; i < 8; ++i)
    c[i] = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i * fromStride)),
                         flip);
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
  if (!Largest) return _mm_setzero_si128();
  __m128i m = _mm_max_epi16(_mm_max_epi16(_mm_max_epi16(c[0], c[1]), _mm_max_epi16(c[2], c[3])),
                            _mm_max_epi16(_mm_max_epi16(c[4], c[5]), _mm_max_epi16(c[6], c[7])));
  m = _mm_max_epi16(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(1, 0, 3, 2)));
  m = _mm_max_epi16(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(2, 3, 0, 1)));
  return _mm_max_epi16(m, _mm_shufflelo_epi16(m, _MM_SHUFFLE(2, 3, 0, 1)));
}

// The largest (flipped) depth of the tile of DepthRows in band, from column x.
int16_t LargestInTile(int band, int x) {
  const int top = band * BandRows;
  const auto line = [x](int y) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(&DepthRows[y][x]));
  };
  __m128i m = line(top);
  if (top + BandRows <= ViewHeight) {
    m = _mm_max_epi16(
        _mm_max_epi16(_mm_max_epi16(m, line(top + 1)), _mm_max_epi16(line(top + 2), line(top + 3))),
        _mm_max_epi16(_mm_max_epi16(line(top + 4), line(top + 5)),
                      _mm_max_epi16(line(top + 6), line(top + 7))));
  } else {
    for (int y = top + 1; y < ViewHeight; ++y) m = _mm_max_epi16(m, line(y));
  }
  m = _mm_max_epi16(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(1, 0, 3, 2)));
  m = _mm_max_epi16(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(2, 3, 0, 1)));
  m = _mm_max_epi16(m, _mm_shufflelo_epi16(m, _MM_SHUFFLE(2, 3, 0, 1)));
  return static_cast<int16_t>(_mm_cvtsi128_si32(m));
}

// Copies the tiles of band whose bits tiles has to DepthRows, with their limits.
void CopyTilesToRows(int band, uint64_t tiles) {
  const int top = band * BandRows;
  if (top + BandRows <= ViewHeight) {
    for (; tiles != 0; tiles &= tiles - 1) {
      const int t = __builtin_ctzll(tiles), x = t * Tile;
      TileLimit[band][t] = static_cast<uint16_t>(
          _mm_cvtsi128_si32(Transpose8<true>(&DepthBuffer[x][top], ViewHeight + 1,
                                             &DepthRows[top][x], ViewWidth)) ^
          Flip);
    }
    return;
  }
  for (; tiles != 0; tiles &= tiles - 1) {
    const int t = __builtin_ctzll(tiles), x = t * Tile;
    for (int y = top; y < ViewHeight; ++y)
      for (int i = x; i < x + Tile; ++i) DepthRows[y][i] = DepthBuffer[i][y] ^ Flip;
    TileLimit[band][t] = static_cast<uint16_t>(LargestInTile(band, x) ^ Flip);
  }
}

void CopyTilesToDepths(int band, uint64_t tiles) {
  const int top = band * BandRows;
  if (top + BandRows <= ViewHeight) {
    for (; tiles != 0; tiles &= tiles - 1) {
      const int x = __builtin_ctzll(tiles) * Tile;
      Transpose8<false>(&DepthRows[top][x], ViewWidth, &DepthBuffer[x][top], ViewHeight + 1);
    }
    return;
  }
  for (; tiles != 0; tiles &= tiles - 1) {
    const int x = __builtin_ctzll(tiles) * Tile;
    for (int y = top; y < ViewHeight; ++y)
      for (int i = x; i < x + Tile; ++i) DepthBuffer[i][y] = DepthRows[y][i] ^ Flip;
  }
}

void CopyWalls() {
  for (int x = 0; x < ViewWidth; ++x) Walls[x] = DepthBuffer[x][ViewHeight] ^ Flip;
  for (int t = 0; t < TileColumns; ++t) {
    __m128i m = _mm_load_si128(reinterpret_cast<const __m128i*>(Walls + t * Tile));
    m = _mm_max_epi16(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(1, 0, 3, 2)));
    m = _mm_max_epi16(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(2, 3, 0, 1)));
    m = _mm_max_epi16(m, _mm_shufflelo_epi16(m, _MM_SHUFFLE(2, 3, 0, 1)));
    WallLimit[t] = static_cast<int16_t>(_mm_cvtsi128_si32(m));
  }
}

// Only the copied tiles in the columns of drawn sprites may differ from DepthBuffer.
void CopyRowsBack() {
  for (int band = 0; band < Bands; ++band) {
    if (Copied[band] == 0) continue;
    if (const uint64_t drawn = Filled[band] & DrawnTiles; drawn != 0)
      CopyTilesToDepths(band, drawn);
    std::fill_n(TileLimit[band], TileColumns, 0);
    Copied[band] = Filled[band] = 0;
  }
  DrawnTiles = 0;
}

// The camera's part of the projection, the same for every sprite of a frame.
float InverseDeterminant() {
  return static_cast<float>(1.0L / (LD(PlaneX) * DirY - LD(DirX) * PlaneY));
}

// A sprite as it falls on the frame: its columns x0..x1 and rows y0..y1, the texture
// position at the first of them and the steps, and its depth.
struct TPlaced {
  const TSpriteImage* Image;
  float U, StepU, VStart, StepV;
  int X0, X1, Y0, Y1;
  uint16_t Depth;
  const TStep* Steps;  // Steps[k] for k up to the larger of its column and row counts
};

// Projects a sprite; false when it shows nowhere. The projection needs no pixel, so a frame
// projects all its sprites before drawing any: their long divisions then overlap.
bool Place(float invDet, uint8_t lift, const TSpriteImage& image, bool mirror, float x, float y,
           TPlaced& placed) {
  const float dx = x - CamX, dy = y - CamY;
  const float depth = static_cast<float>((-LD(PlaneY) * dx + LD(PlaneX) * dy) * invDet);
  if (depth <= 0.01L || depth >= FarthestWall) return false;
  const float across = static_cast<float>((LD(DirY) * dx - LD(DirX) * dy) * invDet);

  const int h = static_cast<int>(LD(int(EyeHeight) - int(lift)) / depth * 1.25L);
  const int screenX = static_cast<int>((LD(across) / depth + 1) * 200);
  const int bottom = h + 150;
  const int spriteW = static_cast<int>(LD(image.Width) / depth * 25 / 6) + 1;
  const int half = spriteW / 2;
  const int spriteH = static_cast<int>(LD(image.Height) / depth * 4.6875L) + 1;
  if (screenX <= -half || screenX >= half + ViewWidth || bottom <= 0 ||
      bottom >= spriteH + ViewHeight)
    return false;

  placed.Image = &image;
  placed.Depth = static_cast<uint16_t>(static_cast<int64_t>(depth * 100.0L));
  placed.X0 = std::max(screenX - half, 0);
  placed.X1 = std::min(screenX + half - 1, ViewWidth - 1);
  placed.Y0 = std::max(bottom - spriteH, 0);
  placed.Y1 = std::min(bottom - 1, ViewHeight - 1);
  float stepU = static_cast<float>(image.Width) / static_cast<float>(spriteW);
  placed.StepV = static_cast<float>(image.Height) / static_cast<float>(spriteH);
  float u = screenX - half < 0 ? static_cast<float>(half - screenX) * stepU : 0.0f;
  if (mirror) {
    stepU = -stepU;
    u = static_cast<float>(LD(image.Width) - u - 1);
  }
  placed.U = u;
  placed.StepU = stepU;
  placed.VStart = bottom - spriteH < 0 ? static_cast<float>(spriteH - bottom) * placed.StepV : 0.0f;
  return placed.X1 >= placed.X0;
}

// Every column of a sprite walks the same texture rows and every row the same texture
// columns, so both are worked out once, as a column-by-column walk would make them: u and
// v advance by single additions. Each addition waits for the one before, so the walks of
// four sprites run side by side, u and v of each in lanes of their own. A walk goes on
// past its end to the longest of the four; what it writes there is not read.
TStep Steps[4 * ViewWidth];
TStep Discarded[ViewWidth];

int Walk(const TPlaced& placed) {
  return std::max(placed.X1 - placed.X0, placed.Y1 - placed.Y0) + 1;
}

// Walks the sprites *group[0..count - 1], count 4 at most, into Steps.
void WalkFour(TPlaced* const* group, int count) {
  int walk = 0;
  for (int q = 0; q < count; ++q) walk = std::max(walk, Walk(*group[q]));
  float start[8] = {}, step[8] = {};
  TStep* lanes[4] = {Discarded, Discarded, Discarded, Discarded};
  for (int q = 0; q < count; ++q) {
    const TPlaced& p = *group[q];
    start[2 * q] = p.U, start[2 * q + 1] = p.VStart;
    step[2 * q] = p.StepU, step[2 * q + 1] = p.StepV;
    group[q]->Steps = lanes[q] = Steps + q * walk;
  }
  __m128 a = _mm_loadu_ps(start), b = _mm_loadu_ps(start + 4);
  const __m128 stepA = _mm_loadu_ps(step), stepB = _mm_loadu_ps(step + 4);
  for (int k = 0; k < walk; ++k) {
    const __m128 ta = _mm_castsi128_ps(_mm_cvttps_epi32(a));
    const __m128 tb = _mm_castsi128_ps(_mm_cvttps_epi32(b));
    _mm_storel_pi(reinterpret_cast<__m64*>(lanes[0] + k), ta);
    _mm_storeh_pi(reinterpret_cast<__m64*>(lanes[1] + k), ta);
    _mm_storel_pi(reinterpret_cast<__m64*>(lanes[2] + k), tb);
    _mm_storeh_pi(reinterpret_cast<__m64*>(lanes[3] + k), tb);
    a = _mm_add_ps(a, stepA);
    b = _mm_add_ps(b, stepB);
  }
}

// The tiles of the sprite's columns.
uint64_t Range(const TPlaced& placed) {
  return (uint64_t(2) << (placed.X1 / Tile)) - (uint64_t(1) << (placed.X0 / Tile));
}

// The sprite's tiles where a wall of its columns lets it show.
uint64_t OpenTiles(const TPlaced& placed) {
  const __m128i nearest = _mm_set1_epi16(static_cast<short>(placed.Depth ^ Flip));
  const int t0 = placed.X0 / Tile, t1 = placed.X1 / Tile;
  uint64_t open = 0;
  for (int t = t0; t <= t1; t += 8) {
    const __m128i walls = _mm_loadu_si128(reinterpret_cast<const __m128i*>(WallLimit + t));
    const __m128i lets = _mm_packs_epi16(_mm_cmpgt_epi16(walls, nearest), _mm_setzero_si128());
    open |= uint64_t(_mm_movemask_epi8(lets)) << t;
  }
  return open & Range(placed);
}

// Copies the depths of the sprite's tiles where its walls let it show; false when every
// depth there is already at most the sprite's, so that it has nothing to draw (and never will
// have in this pass). The sprites of a pass come nearest first: the walls of a tile that hide
// one sprite hide all that come after it, so such a tile is settled uncopied, with limit 0,
// for the rest of the pass (Draw skips the columns whose walls hide its sprite).
bool MayShow(const TPlaced& placed) {
  const uint64_t range = Range(placed);
  const int first = placed.Y0 / BandRows, last = placed.Y1 / BandRows;
  uint64_t missing = 0;
  for (int band = first; band <= last; ++band) missing |= range & ~Copied[band];
  if (missing != 0) {
    const uint64_t open = OpenTiles(placed);
    for (int band = first; band <= last; ++band)
      if (const uint64_t tiles = range & ~Copied[band]; tiles != 0) {
        if (tiles & open) {
          CopyTilesToRows(band, tiles & open);
          Filled[band] |= tiles & open;
        }
        Copied[band] |= tiles;
      }
  }
  const int t0 = placed.X0 / Tile, t1 = placed.X1 / Tile;
  for (int band = first; band <= last; ++band)
    for (int t = t0; t <= t1; ++t)
      if (TileLimit[band][t] > placed.Depth) return true;
  return false;
}

// Draws a sprite whose tiles are copied and whose steps are walked.
void Draw(const TPlaced& placed) {
  const TSpriteImage& image = *placed.Image;
  const int x0 = placed.X0, y0 = placed.Y0;
  const int columns = placed.X1 - x0 + 1;
  const TStep* const steps = placed.Steps;
  const int y1 = placed.Y1;
  DrawnTiles |= Range(placed);

  // Eight columns at a time, one tile wide, down the rows, without a branch per pixel: a
  // pixel is drawn where its wall lets the sprite show, the sprite is nearer than its depth
  // and the texel is not the key. A column whose wall hides the sprite, or that lies beside
  // the sprite, gets the largest depth as its threshold, which no depth exceeds, and texture
  // column 0.
  const uint16_t sdepth = placed.Depth;
  const int16_t nearest = static_cast<int16_t>(sdepth ^ Flip);
  const __m128i near = _mm_set1_epi16(nearest);
  const __m128i closed = _mm_set1_epi16(0x7FFF);
  const __m128i keys = _mm_set1_epi32(static_cast<int>(image.Pixels[0][0]));
  const __m128i depths = near;
  const __m128i lanes = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
  const __m128i width = _mm_set1_epi16(static_cast<short>(columns));
  for (int bx = x0 & -Tile; bx <= placed.X1; bx += Tile) {
    const int s = bx - x0;  // the sprite's column at the block's first
    const __m128i k = _mm_add_epi16(lanes, _mm_set1_epi16(static_cast<short>(s)));
    const __m128i inside =
        _mm_andnot_si128(_mm_cmplt_epi16(k, _mm_setzero_si128()), _mm_cmplt_epi16(k, width));
    const __m128i walls = _mm_load_si128(reinterpret_cast<const __m128i*>(Walls + bx));
    const __m128i open = _mm_and_si128(_mm_cmpgt_epi16(walls, near), inside);
    if (_mm_movemask_epi8(open) == 0) continue;
    const __m128i threshold =
        _mm_or_si128(_mm_and_si128(open, near), _mm_andnot_si128(open, closed));
    const uint32_t* c[8];
    if (s >= 0 && s + 8 <= columns) {
      for (int j = 0; j < 8; ++j) c[j] = image.Pixels[steps[s + j].Column];
    } else {
      for (int j = 0; j < 8; ++j) c[j] = image.Pixels[0];
      for (int j = std::max(0, -s), end = std::min(8, columns - s); j < end; ++j)
        c[j] = image.Pixels[steps[s + j].Column];
    }
    const uint32_t *const c0 = c[0], *const c1 = c[1], *const c2 = c[2], *const c3 = c[3];
    const uint32_t *const c4 = c[4], *const c5 = c[5], *const c6 = c[6], *const c7 = c[7];
    // Band by band: rows row..end, in the tile whose limit is at limit.
    uint16_t* limit = &TileLimit[y0 / BandRows][bx / Tile];
    uint32_t* frame = FrameBits + y0 * ViewWidth + bx;
    uint16_t* depth = DepthRows[y0] + bx;
    const TStep* step = steps;
    for (int row = y0, end = std::min(y1, y0 | (BandRows - 1));;) {
      // Pixels already covered by something nearer (or by the wall) need no texels.
      const int count = end - row + 1;
      if (*limit > sdepth) {
        bool drawn = false;
        for (int r = 0; r < count; ++r) {
          const __m128i d = _mm_load_si128(reinterpret_cast<const __m128i*>(depth + r * ViewWidth));
          const __m128i nearer = _mm_cmpgt_epi16(d, threshold);
          if (_mm_movemask_epi8(nearer) == 0) continue;
          drawn = true;
          const ptrdiff_t t = step[r].Row;
          const auto texel = [t](const uint32_t* column) {
            return _mm_cvtsi32_si128(static_cast<int>(column[t]));
          };
          const __m128i p0 = _mm_unpacklo_epi64(_mm_unpacklo_epi32(texel(c0), texel(c1)),
                                                _mm_unpacklo_epi32(texel(c2), texel(c3)));
          const __m128i p1 = _mm_unpacklo_epi64(_mm_unpacklo_epi32(texel(c4), texel(c5)),
                                                _mm_unpacklo_epi32(texel(c6), texel(c7)));
          const __m128i draw0 =
              _mm_andnot_si128(_mm_cmpeq_epi32(p0, keys), _mm_unpacklo_epi16(nearer, nearer));
          const __m128i draw1 =
              _mm_andnot_si128(_mm_cmpeq_epi32(p1, keys), _mm_unpackhi_epi16(nearer, nearer));
          __m128i* const to = reinterpret_cast<__m128i*>(frame + r * ViewWidth);
          const __m128i old0 = _mm_loadu_si128(to), old1 = _mm_loadu_si128(to + 1);
          _mm_storeu_si128(to,
                           _mm_or_si128(_mm_and_si128(draw0, p0), _mm_andnot_si128(draw0, old0)));
          _mm_storeu_si128(to + 1,
                           _mm_or_si128(_mm_and_si128(draw1, p1), _mm_andnot_si128(draw1, old1)));
          // The 32-bit lanes of draw are all ones or all zeros: packing keeps them.
          const __m128i draw16 = _mm_packs_epi32(draw0, draw1);
          _mm_store_si128(reinterpret_cast<__m128i*>(depth + r * ViewWidth),
                          _mm_or_si128(_mm_and_si128(draw16, depths), _mm_andnot_si128(draw16, d)));
        }
        if (drawn) *limit = static_cast<uint16_t>(LargestInTile(row / BandRows, bx) ^ Flip);
      }
      if (end == y1) break;
      frame += count * ViewWidth, depth += count * ViewWidth, step += count;
      row = end + 1, end = std::min(y1, end + BandRows), limit += TileColumns;
    }
  }
}

// Every sprite of a frame, placed before any is drawn, in the order of the design.
constexpr int MaxPlaced = MaxStatics + MaxItems + MaxClients + MaxEffects;
TPlaced Placed[MaxPlaced];

}  // namespace

void DrawSprite(uint8_t lift, const TSpriteImage& image, bool mirror, float x, float y) {
  TPlaced* const placed = Placed;
  CopyWalls();
  if (Place(InverseDeterminant(), lift, image, mirror, x, y, *placed) && MayShow(*placed)) {
    WalkFour(&placed, 1);
    Draw(*placed);
  }
  CopyRowsBack();
}

void DrawSprites() {
  const float invDet = InverseDeterminant();
  int n = 0;
  for (int i = 1; i <= MaxStatics; ++i)
    if (Statics[i].Kind != 0) {
      const TSpriteImage& img = DecorImages[static_cast<uint8_t>(Statics[i].Kind)];
      n += Place(invDet, img.Lift, img, false, Statics[i].X, Statics[i].Y, Placed[n]);
    }
  for (int i = 1; i <= MaxItems; ++i)
    if (Items[i].Present) {
      const TSpriteImage& img = ItemImages[static_cast<uint8_t>(Items[i].Kind)];
      n += Place(invDet, img.Lift, img, false, Items[i].X, Items[i].Y, Placed[n]);
    }
  for (int i = 1; i <= MaxClients; ++i)
    if (i != ViewIndex && Clients[i].State > 1) {
      const TSpriteImage& img = SkinImages[Clients[i].Team][Clients[i].Frame];
      n += Place(invDet, img.Lift, img, Clients[i].Mirror, Clients[i].FX, Clients[i].FY, Placed[n]);
    }
  for (int e = 0; e < MaxEffects; ++e)
    if (Effects[e].Frame < 4)
      n += Place(invDet, Effects[e].Lift, EffectImages[Effects[e].Kind][Effects[e].Frame], false,
                 Effects[e].X, Effects[e].Y, Placed[n]);
  // A pixel ends up with the nearest sprite that shows there, the earliest of equally near
  // ones, whatever the order the sprites are drawn in. Drawn nearest first (and in their own
  // order where equally near), no pixel is drawn twice, and most sprites of a crowded view
  // are found hidden by nearer ones before anything is worked out for their pixels.
  uint32_t order[MaxPlaced];
  static_assert(MaxPlaced <= 0x10000);
  for (int i = 0; i < n; ++i) order[i] = uint32_t(Placed[i].Depth) << 16 | uint32_t(i);
  std::sort(order, order + n);
  CopyWalls();
  // Four sprites that may still show are walked, then drawn unless those drawn before them
  // hide them by now, and so on.
  for (int next = 0; next < n;) {
    TPlaced* group[4];
    int members = 0;
    for (; members < 4 && next < n; ++next) {
      TPlaced& placed = Placed[order[next] & 0xFFFF];
      if (MayShow(placed)) group[members++] = &placed;
    }
    WalkFour(group, members);
    for (int q = 0; q < members; ++q)
      if (q == 0 || MayShow(*group[q])) Draw(*group[q]);
  }
  CopyRowsBack();
}
