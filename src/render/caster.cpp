// The camera and the wall caster: the rays of the view, the walk of every column through the
// grid, and the fill of the frame's columns from what columns.cpp found they show.
#include "render/caster.h"

#include <immintrin.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <type_traits>

#include "render/buffers.h"
#include "render/columns.h"
#include "render/images.h"
#include "shell/state.h"
#include "world/map.h"
#include "world/shots.h"

// Floating-point rule of the renderer: every named quantity is a float, but an expression
// of more than one operation is evaluated in long double and rounded once when stored, so
// the pictures match to the last pixel wherever the rounding decides a row or a column.
// Single operations on two floats are written in float: their one rounding is the same. A
// decimal constant is not a float, though: 0.005 joins an expression as a long double.
// Where double precision gives the same bits for every input, shown beside the code, the
// caster divides in double instead: the x87 division is several times as slow.

namespace {
// The bit trick's first guess at 1 / sqrt(x), which the Newton step then refines.
inline float InverseRootGuess(float x) {
  uint32_t i;
  std::memcpy(&i, &x, sizeof i);
  i = 0x5F3759DFu - (i >> 1);
  float y;
  std::memcpy(&y, &i, sizeof y);
  return y;
}
}  // namespace

float SqrtApprox(float x) {
  const float half = x * 0.5f;
  float y = InverseRootGuess(x);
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

// The grid as the rays read it: one ring of border ('[') round the 64 x 64 cells, so that
// a camera on the grid's outer edge (an unplaced slot sits at 0, 0) still has its rays end,
// and 0 for every cell that is not a wall. Cell (x, y) is WallGrid[(x + 1) * Ring + y + 1].
// Past the ring, one empty cell where a lane whose ray has stopped waits for the walk to end.
constexpr int ParkedCell = Ring * Ring;
uint8_t WallGrid[Ring * Ring + 1];
// The map that WallGrid was made from: it is made again only when the map has changed.
uint8_t WallGridSource[MapSize * MapSize];
bool WallGridMade = false;

// Returns whether it made the grid again.
[[gnu::noinline]] bool FillWallGrid() {
  if (WallGridMade && std::memcmp(WallGridSource, MapGrid, sizeof MapGrid) == 0) return false;
  std::memcpy(WallGridSource, MapGrid, sizeof MapGrid);
  WallGridMade = true;
  std::memset(WallGrid, '[', Ring * Ring);
  WallGrid[ParkedCell] = 0;
  for (int x = 0; x < MapSize; ++x)
    for (int y = 0; y < MapSize; ++y) {
      const uint8_t c = MapGrid[x * MapSize + y];
      WallGrid[(x + 1) * Ring + y + 1] = WallTiles.Has(c) ? c : 0;
    }
  return true;
}

// Four of the frame's columns from their spans: the four texPos run in the lanes of one
// vector, each lane making the same single-precision additions as its column alone.
struct TFourColumns {
  __m128i Start, End;
  __m128 Pos, Step;
  const uint32_t *T0, *T1, *T2, *T3;

  explicit TFourColumns(int x)
      : Start(_mm_load_si128(reinterpret_cast<const __m128i*>(SpanStart + x))),
        End(_mm_load_si128(reinterpret_cast<const __m128i*>(SpanEnd + x))),
        Pos(_mm_load_ps(TexStart + x)),
        Step(_mm_load_ps(TexStep + x)),
        T0(SpanTexels[x]),
        T1(SpanTexels[x + 1]),
        T2(SpanTexels[x + 2]),
        T3(SpanTexels[x + 3]) {}

  // The texels of the four lanes' rows.
  __m128i Texels(__m128i rows) const {
    const uint64_t low = static_cast<uint64_t>(_mm_cvtsi128_si64(rows));
    const uint64_t high = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(rows, rows)));
    const __m128i t01 = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(T0[uint32_t(low)])),
                                           _mm_cvtsi32_si128(static_cast<int>(T1[low >> 32])));
    const __m128i t23 = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(T2[uint32_t(high)])),
                                           _mm_cvtsi32_si128(static_cast<int>(T3[high >> 32])));
    return _mm_unpacklo_epi64(t01, t23);
  }

  // Row y, where a lane may show ceiling, texel or floor: a lane outside its span adds +0
  // to its texPos, which changes nothing, and reads texel 0, which is not shown.
  __m128i Row(int y, __m128i ceilings, __m128i floors) {
    const __m128i yv = _mm_set1_epi32(y);
    const __m128i above = _mm_cmpgt_epi32(Start, yv), below = _mm_cmpgt_epi32(yv, End);
    const __m128i outside = _mm_or_si128(above, below);
    const __m128i texels = Texels(_mm_andnot_si128(outside, _mm_cvttps_epi32(Pos)));
    Pos = _mm_add_ps(Pos, _mm_andnot_ps(_mm_castsi128_ps(outside), Step));
    return _mm_or_si128(_mm_or_si128(_mm_and_si128(above, ceilings), _mm_and_si128(below, floors)),
                        _mm_andnot_si128(outside, texels));
  }

  // A row in which all four lanes show their walls.
  __m128i WallRow() {
    const __m128i texels = Texels(_mm_cvttps_epi32(Pos));
    Pos = _mm_add_ps(Pos, Step);
    return texels;
  }
};

// Fills rows fromRow..toRow - 1 of the frame's columns x..x+15 from their spans: the rows
// above every span and below every span a whole cache line of the frame at a time, the
// others four columns at a time.
constexpr int FillBlock = 16;
[[gnu::noinline]] void FillColumns(int x, int fromRow, int toRow, uint32_t ceiling,
                                   uint32_t floor) {
  const __m128i ceilings = _mm_set1_epi32(static_cast<int>(ceiling));
  const __m128i floors = _mm_set1_epi32(static_cast<int>(floor));
  const int first =
      std::min(*std::min_element(SpanStart + x, SpanStart + x + FillBlock), ViewHeight);
  const int last =
      std::min(*std::max_element(SpanEnd + x, SpanEnd + x + FillBlock), ViewHeight - 1);
  uint32_t* const top = FrameBits + x;
  for (int y = fromRow; y < first; ++y)
    for (int k = 0; k < FillBlock; k += 4)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(top + y * ViewWidth + k), ceilings);
  for (int y = std::max(last + 1, first); y < toRow; ++y)
    for (int k = 0; k < FillBlock; k += 4)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(top + y * ViewWidth + k), floors);

  for (int g = 0; g < FillBlock; g += 4) {
    TFourColumns c(x + g);
    auto* to = reinterpret_cast<__m128i*>(top + g);
    // The rows a..b that all four show of their walls need no masks.
    const int* s = SpanStart + x + g;
    const int* e = SpanEnd + x + g;
    int a = std::max(std::max(s[0], s[1]), std::max(s[2], s[3]));
    int b = std::min(std::min(std::min(e[0], e[1]), std::min(e[2], e[3])), last);
    if (a > b) a = last + 1, b = last;
    int y = first;
    for (; y < a; ++y) _mm_storeu_si128(to + y * (ViewWidth / 4), c.Row(y, ceilings, floors));
    for (; y <= b; ++y) _mm_storeu_si128(to + y * (ViewWidth / 4), c.WallRow());
    for (; y <= last; ++y) _mm_storeu_si128(to + y * (ViewWidth / 4), c.Row(y, ceilings, floors));
  }
}

// The camera-plane offset of every column: the same 400 values in every frame, because the
// step 0.005 is added to the float of the column before, from -1.
struct TCameraXs {
  float Of[ViewWidth];
  TCameraXs() {
    float cameraX = -1.0f;
    for (float& c : Of) {
      c = cameraX;
      // The step is the exact decimal, not its nearest float: the sum is rounded once.
      cameraX = static_cast<float>(cameraX + 0.005L);
    }
  }
};
const TCameraXs CameraXs;

// The grid walk of every column, set up for all columns before any walks: sideX, sideY and
// the step lengths, and how far the cell index moves for a step in x and in y.
alignas(16) float WalkSideX[ViewWidth], WalkSideY[ViewWidth];
alignas(16) float WalkDeltaX[ViewWidth], WalkDeltaY[ViewWidth];
alignas(16) int32_t WalkStrideX[ViewWidth], WalkStrideY[ViewWidth];

// Lane masks of four lanes, by bit.
struct TLaneMasks {
  __m128i Of[16];
  TLaneMasks() {
    for (int bits = 0; bits < 16; ++bits)
      Of[bits] =
          _mm_set_epi32(bits & 8 ? -1 : 0, bits & 4 ? -1 : 0, bits & 2 ? -1 : 0, bits & 1 ? -1 : 0);
  }
};
const TLaneMasks LaneMasks;

template <typename T>
inline __m128 Gather(const T* from, const int* columns) {
  if constexpr (std::is_floating_point_v<T>)
    return _mm_set_ps(from[columns[3]], from[columns[2]], from[columns[1]], from[columns[0]]);
  else
    return _mm_castsi128_ps(
        _mm_set_epi32(from[columns[3]], from[columns[2]], from[columns[1]], from[columns[0]]));
}

// Walks the grid for all columns from the cell start, eight at a time in the lanes of two
// vectors. Each lane makes the same single-precision additions and comparisons as a column
// walked by itself (a lane that does not step adds +0, which leaves the same number). A lane
// whose ray stops takes up the next column not yet walked, or, when none is left, parks on
// the empty cell past the ring with no stride: the common step, in which no ray stops,
// tests one byte per lane and takes no other branch.
[[gnu::noinline]] void WalkColumns(int start) {
  constexpr int Lanes = 8;
  // Lanes 0..3 in the first vector of each pair, 4..7 in the second; the cell indices
  // and their strides, all below 32768, in the eight halves of one vector.
  __m128 sideX[2], sideY[2], deltaX[2], deltaY[2];
  __m128i strideX, strideY, cell = _mm_set1_epi16(static_cast<short>(start));
  for (int v = 0; v < 2; ++v) {
    sideX[v] = _mm_load_ps(WalkSideX + 4 * v);
    sideY[v] = _mm_load_ps(WalkSideY + 4 * v);
    deltaX[v] = _mm_load_ps(WalkDeltaX + 4 * v);
    deltaY[v] = _mm_load_ps(WalkDeltaY + 4 * v);
  }
  strideX = _mm_packs_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(WalkStrideX)),
                            _mm_load_si128(reinterpret_cast<const __m128i*>(WalkStrideX + 4)));
  strideY = _mm_packs_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(WalkStrideY)),
                            _mm_load_si128(reinterpret_cast<const __m128i*>(WalkStrideY + 4)));
  int column[Lanes];
  for (int k = 0; k < Lanes; ++k) column[k] = k;
  int next = Lanes, walking = Lanes;
  for (;;) {
    const __m128 alongX0 = _mm_cmplt_ps(sideX[0], sideY[0]);
    const __m128 alongX1 = _mm_cmplt_ps(sideX[1], sideY[1]);
    sideX[0] = _mm_add_ps(sideX[0], _mm_and_ps(alongX0, deltaX[0]));
    sideY[0] = _mm_add_ps(sideY[0], _mm_andnot_ps(alongX0, deltaY[0]));
    sideX[1] = _mm_add_ps(sideX[1], _mm_and_ps(alongX1, deltaX[1]));
    sideY[1] = _mm_add_ps(sideY[1], _mm_andnot_ps(alongX1, deltaY[1]));
    const __m128i alongX = _mm_packs_epi32(_mm_castps_si128(alongX0), _mm_castps_si128(alongX1));
    cell = _mm_add_epi16(cell, Blend(alongX, strideX, strideY));
    alignas(16) uint16_t cells[Lanes];
    _mm_store_si128(reinterpret_cast<__m128i*>(cells), cell);
    const unsigned any = WallGrid[cells[0]] | WallGrid[cells[1]] | WallGrid[cells[2]] |
                         WallGrid[cells[3]] | WallGrid[cells[4]] | WallGrid[cells[5]] |
                         WallGrid[cells[6]] | WallGrid[cells[7]];
    if (any == 0) continue;

    const int steps = _mm_movemask_ps(alongX0) | _mm_movemask_ps(alongX1) << 4;
    int stopped = 0, parked = 0;
    for (int k = 0; k < Lanes; ++k) {
      const uint8_t hit = WallGrid[cells[k]];
      if (hit == 0) continue;
      int& col = column[k];
      HitCell[col] = cells[k];
      HitChar[col] = hit;
      HitSide[col] = (steps >> k & 1) ? 0 : 1;
      if (next < ViewWidth) {
        col = next++;
        stopped |= 1 << k;
      } else {
        parked |= 1 << k;
        --walking;
      }
    }
    if (walking == 0) return;
    if (stopped != 0) {
      for (int v = 0; v < 2; ++v) {
        const int lanes = stopped >> 4 * v & 0xF;
        if (lanes == 0) continue;
        const __m128i m = LaneMasks.Of[lanes];
        const int* cols = column + 4 * v;
        sideX[v] = Blend(m, Gather(WalkSideX, cols), sideX[v]);
        sideY[v] = Blend(m, Gather(WalkSideY, cols), sideY[v]);
        deltaX[v] = Blend(m, Gather(WalkDeltaX, cols), deltaX[v]);
        deltaY[v] = Blend(m, Gather(WalkDeltaY, cols), deltaY[v]);
      }
      const __m128i m = _mm_packs_epi32(LaneMasks.Of[stopped & 0xF], LaneMasks.Of[stopped >> 4]);
      const __m128i toX = _mm_packs_epi32(_mm_castps_si128(Gather(WalkStrideX, column)),
                                          _mm_castps_si128(Gather(WalkStrideX, column + 4)));
      const __m128i toY = _mm_packs_epi32(_mm_castps_si128(Gather(WalkStrideY, column)),
                                          _mm_castps_si128(Gather(WalkStrideY, column + 4)));
      strideX = Blend(m, toX, strideX);
      strideY = Blend(m, toY, strideY);
      cell = Blend(m, _mm_set1_epi16(static_cast<short>(start)), cell);
    }
    if (parked != 0) {
      const __m128i m = _mm_packs_epi32(LaneMasks.Of[parked & 0xF], LaneMasks.Of[parked >> 4]);
      strideX = _mm_andnot_si128(m, strideX);
      strideY = _mm_andnot_si128(m, strideY);
      cell = Blend(m, _mm_set1_epi16(static_cast<short>(ParkedCell)), cell);
    }
  }
}

// Every entry of a column's group of DepthBuffer is the column's wall depth. The groups
// lie one after the other, so they are written in one run of 16-byte (with AVX2 32-byte)
// stores; the last store of a group reaches into the next one, which its own stores then
// write over.
constexpr int DepthGroup = ViewHeight + 1;

[[gnu::target("avx2"), gnu::noinline]] void FillDepthsWide(const uint16_t* depths) {
  uint16_t* to = &DepthBuffer[0][0];
  for (int col = 0; col < ViewWidth; ++col, to += DepthGroup) {
    const __m256i v = _mm256_set1_epi16(static_cast<short>(depths[col]));
    const int end = col + 1 < ViewWidth ? DepthGroup : DepthGroup - 16;
    for (int k = 0; k < end; k += 16) _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + k), v);
    if (col + 1 == ViewWidth)
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + DepthGroup - 16), v);
  }
}

[[gnu::noinline]] void FillDepths(const uint16_t* depths) {
  if (WideVectors()) return FillDepthsWide(depths);
  uint16_t* to = &DepthBuffer[0][0];
  for (int col = 0; col < ViewWidth; ++col, to += DepthGroup) {
    const __m128i v = _mm_set1_epi16(static_cast<short>(depths[col]));
    const int end = col + 1 < ViewWidth ? DepthGroup : DepthGroup - 8;
    for (int k = 0; k < end; k += 8) _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k), v);
    if (col + 1 == ViewWidth) _mm_storeu_si128(reinterpret_cast<__m128i*>(to + DepthGroup - 8), v);
  }
}

// Some expressions of the rule are made in double, which is faster, and the long double
// is made only where the two could round to different floats: the double's error is a few
// units in its last place, the long double's far less, so when the double lies more than
// 32 of its units from every midpoint between two floats, both round to the float nearest
// the exact value. NearestFloat says whether r lies so far (and among the normal floats)
// and gives its float.
inline bool NearestFloat(double r, float& f) {
  uint64_t bits;
  std::memcpy(&bits, &r, sizeof bits);
  // The low 29 bits of the significand are those below a float's: a midpoint has 1 and 28 0s.
  const int64_t fromMidpoint = int64_t(bits & 0x1FFFFFFF) - 0x10000000;
  f = static_cast<float>(r);
  return (fromMidpoint > 32 || fromMidpoint < -32) && std::fabs(r) >= 0x1p-126 &&
         std::fabs(r) < 0x1p127;
}

// SqrtApprox with its two steps in double where that is sure to give the same float (it
// gives SqrtApprox's bits for every one of the 2^32 floats).
inline float SqrtApproxFast(float x) {
  const float half = x * 0.5f;
  const float y = InverseRootGuess(x);
  float newton, root;
  if (!NearestFloat(double(y) * (1.5 - double(half) * y * y), newton) ||
      !NearestFloat(1.0 / newton, root))
    return SqrtApprox(x);
  return root;
}

// PlaneX or PlaneY times cameraX plus DirX or DirY, as the rule makes it.
inline float RayComponent(float plane, float cameraX, float dir) {
  float f;
  if (NearestFloat(double(plane) * cameraX + dir, f)) return f;
  return static_cast<float>(static_cast<long double>(plane) * cameraX + dir);
}

// The length of the ray between two grid lines across the other axis: SqrtApprox(sq2 / sq1 + 1).
inline float StepLength(float sq1, float sq2) {
  float f;
  if (!NearestFloat(double(sq2) / sq1 + 1, f))
    f = static_cast<float>(static_cast<long double>(sq2) / sq1 + 1);
  return SqrtApproxFast(f);
}

// The rays of all columns and their step lengths, which depend on the view's direction
// alone: made again only when it has turned.
float RaysDirX, RaysDirY;
bool RaysMade = false;

[[gnu::noinline]] void SetUpRays() {
  if (RaysMade && std::memcmp(&RaysDirX, &DirX, sizeof DirX) == 0 &&
      std::memcmp(&RaysDirY, &DirY, sizeof DirY) == 0)
    return;
  RaysDirX = DirX;
  RaysDirY = DirY;
  RaysMade = true;
  for (int col = 0; col < ViewWidth; ++col) {
    const float cameraX = CameraXs.Of[col];
    float rayDirX = RayComponent(PlaneX, cameraX, DirX);
    float rayDirY = RayComponent(PlaneY, cameraX, DirY);
    if (rayDirY == 0.0f) rayDirY = 0.00001f;
    if (rayDirX == 0.0f) rayDirX = 0.00001f;
    LastRays[col] = {cameraX, rayDirX, rayDirY};
    const float sqX = rayDirX * rayDirX, sqY = rayDirY * rayDirY;
    WalkDeltaX[col] = StepLength(sqX, sqY);
    WalkDeltaY[col] = StepLength(sqY, sqX);
    WalkStrideX[col] = rayDirX < 0 ? -Ring : Ring;
    WalkStrideY[col] = rayDirY < 0 ? -1 : 1;
  }
}

// Where the walks start: the ray lengths to the first grid line in x and in y.
[[gnu::noinline]] void SetUpSides(int mapX0, int mapY0) {
  for (int col = 0; col < ViewWidth; ++col) {
    const float deltaX = WalkDeltaX[col], deltaY = WalkDeltaY[col];
    if (WalkStrideX[col] < 0)
      WalkSideX[col] = static_cast<float>((static_cast<long double>(CamX) - mapX0) * deltaX);
    else
      WalkSideX[col] = static_cast<float>((static_cast<long double>(mapX0) + 1 - CamX) * deltaX);
    if (WalkStrideY[col] < 0)
      WalkSideY[col] = static_cast<float>((static_cast<long double>(CamY) - mapY0) * deltaY);
    else
      WalkSideY[col] = static_cast<float>((static_cast<long double>(mapY0) + 1 - CamY) * deltaY);
  }
}

// Everything besides the grid that the walks and the columns are made from: the camera's
// position, direction and eye height and the wall textures' sizes, bit for bit. A camera
// that stands still, as an idle player's does while others move, sees the same walls frame
// after frame: their spans, depths and farthest distance are then kept from the frame
// before, and only the pixels and depths are written again.
constexpr int ColumnsKeyLength = 5 + ('Z' - 'A' + 1);
uint32_t ColumnsKey[ColumnsKeyLength];
bool ColumnsMade = false;
float ColumnsFarthest;

// Whether the inputs are those of the last columns made (or, when not, notes them).
bool SameColumns(bool gridChanged) {
  uint32_t key[ColumnsKeyLength];
  std::memcpy(key, &CamX, 4);
  std::memcpy(key + 1, &CamY, 4);
  std::memcpy(key + 2, &DirX, 4);
  std::memcpy(key + 3, &DirY, 4);
  key[4] = EyeHeight;
  for (int c = 'A'; c <= 'Z'; ++c)
    key[5 + c - 'A'] = uint32_t(WallTextures[c].Width) << 16 | WallTextures[c].Height;
  if (ColumnsMade && !gridChanged && std::memcmp(key, ColumnsKey, sizeof key) == 0) return true;
  std::memcpy(ColumnsKey, key, sizeof key);
  return false;
}

}  // namespace

void CastWalls() {
  const int mapX0 = static_cast<int>(CamX), mapY0 = static_cast<int>(CamY);
  FarthestWall = 0.0f;
  PlaneX = -DirY * PlaneScale;
  PlaneY = DirX * PlaneScale;

  const bool gridChanged = FillWallGrid();
  if (SameColumns(gridChanged)) {
    FarthestWall = ColumnsFarthest;
  } else {
    // A camera inside a wall cell (a spectator may fly there) sees out of it.
    const bool camInGrid = static_cast<unsigned>(mapX0) < unsigned(MapSize) &&
                           static_cast<unsigned>(mapY0) < unsigned(MapSize);
    const int camCell = (mapX0 + 1) * Ring + mapY0 + 1;
    SetUpRays();
    SetUpSides(mapX0, mapY0);
    // The camera's own cell is tested first and never stops a ray in the grid. A camera
    // outside the grid, or on its ring, looks at the border at once.
    if (camInGrid) {
      const uint8_t saved = WallGrid[camCell];
      WallGrid[camCell] = 0;
      WalkColumns(camCell);
      WallGrid[camCell] = saved;
    }
    FinishColumns(camInGrid, mapX0, mapY0, WallDepths);
    ColumnsFarthest = FarthestWall;
    ColumnsMade = true;
  }
  FillDepths(WallDepths);

  // The rows that are ceiling or floor across the whole view lie together in the frame:
  // the library fills them with the widest stores the machine has.
  int first = ViewHeight, last = -1;
  for (int col = 0; col < ViewWidth; ++col) {
    first = std::min(first, SpanStart[col]);
    last = std::max(last, std::min(SpanEnd[col], ViewHeight - 1));
  }
  last = std::max(last, first - 1);
  static_assert(sizeof(wchar_t) == sizeof(uint32_t));
  std::wmemset(reinterpret_cast<wchar_t*>(FrameBits), static_cast<wchar_t>(CeilingColor),
               size_t(first) * ViewWidth);
  std::wmemset(reinterpret_cast<wchar_t*>(FrameBits + (last + 1) * ViewWidth),
               static_cast<wchar_t>(FloorColor), size_t(ViewHeight - 1 - last) * ViewWidth);
  static_assert(ViewWidth % FillBlock == 0);
  for (int x = 0; x < ViewWidth; x += FillBlock)
    FillColumns(x, first, last + 1, CeilingColor, FloorColor);
}
