// What each column of the frame shows, from where its ray stopped. The rule of the renderer
// (see caster.cpp) makes these numbers in long double; here they are made in double, four
// columns at a time, wherever that is sure to give the same bits, and in long double where
// it may not.
#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/buffers.h"
#include "render/columns.h"
#include "render/images.h"
#include "shell/state.h"

int32_t HitCell[ViewWidth];
uint8_t HitChar[ViewWidth], HitSide[ViewWidth];
alignas(16) int32_t SpanStart[ViewWidth], SpanEnd[ViewWidth];
alignas(16) float TexStart[ViewWidth], TexStep[ViewWidth];
const uint32_t* SpanTexels[ViewWidth];
const uint32_t NoTexels[1] = {0};

namespace {

// From where each ray stopped: its distance, the column's depth and what the column shows.
// Three of a column's numbers in double precision where that gives the same result as the
// long double of the rule, and in long double where it may not:
// - With the camera's coordinates free of bits below 2^-43, map - cam + k is exact in both,
//   so the distance is one quotient rounded to float. A quotient of a numerator of at most
//   52 bits by a float lies on a float midpoint or at least 2^-51 of itself away from every
//   one, farther than double's rounding error: both round to the same float.
// - Trunc(300 / dist) is an integer quotient exactly or lies 2^-24 or more from every
//   integer: the same in both.
// - Trunc(eye / dist * 1.25) lies 2^-24 or more from every integer unless it is one, and
//   then the two roundings before the truncation decide it: a result within 2^-30 of an
//   integer is made again in long double.
inline float WallDistance(bool plain, int map, float cam, int step, float rayDir) {
  if (plain) return static_cast<float>((double(map) - cam + (1 - step) / 2) / rayDir);
  return static_cast<float>((static_cast<long double>(map) - cam + (1 - step) / 2) / rayDir);
}

inline int LowerEdge(bool plain, uint8_t eye, float dist) {
  if (plain) {
    const double s = double(eye) / dist * 1.25;
    const double fraction = s - double(static_cast<int64_t>(s));
    if (fraction > 0x1p-30 && fraction < 1 - 0x1p-30) return static_cast<int>(s);
  }
  return static_cast<int>(static_cast<long double>(eye) / dist * 1.25L);
}

// cam + dist * rayDir, rounded once to float from its exact value in long double. In double
// the product is exact too and the sum is rounded once: the nearest double to the sum rounds
// to the same float as the nearest long double does unless it lies on a midpoint between
// two floats (or beyond the range of normal floats), and then the sum is made in long double.
inline float CrossingPoint(float cam, float dist, float rayDir) {
  const double sum = cam + double(dist) * rayDir;
  uint64_t bits;
  std::memcpy(&bits, &sum, sizeof bits);
  const bool midpoint = (bits & 0x1FFFFFFF) == 0x10000000;
  if (!midpoint && std::fabs(sum) >= 0x1p-126 && std::fabs(sum) < 0x1p127)
    return static_cast<float>(sum);
  return static_cast<float>(cam + static_cast<long double>(dist) * rayDir);
}

// True when x has no bits below 2^-43, so that an integer of -1..65 less x is exact in double.
inline bool NoTinyBits(float x) {
  return x == 0.0f || (std::fabs(x) >= 0x1p-20f && std::fabs(x) < 64.5f);
}

// What column col shows, from its distance.
inline void FinishColumn(int col, bool walked, bool plain, float dist, uint16_t* depths) {
  const float rayDirX = LastRays[col].DirX, rayDirY = LastRays[col].DirY;
  const bool ySide = walked && HitSide[col] == 1;
  const uint8_t hit = walked ? HitChar[col] : '[';
  if (dist > FarthestWall) FarthestWall = dist;
  const int S = LowerEdge(plain, EyeHeight, dist);
  // A float times 100 is exact in double.
  depths[col] = static_cast<uint16_t>(static_cast<int64_t>(dist * 100.0));
  if (hit == '[') {
    // The border is open space: sky and ground meet at the horizon row.
    SpanStart[col] = 151;
    SpanEnd[col] = 150;
    TexStart[col] = TexStep[col] = 0.0f;
    SpanTexels[col] = NoTexels;
  } else {
    const TWallTexture& T = WallTextures[hit];
    const int V = static_cast<int>(300.0 / dist);
    const int top = 150 - V + S;
    const int bottom = std::min(top + V, ViewHeight - 1);
    const int first = std::max(top, 0);
    float wallX = CrossingPoint(ySide ? CamX : CamY, dist, ySide ? rayDirX : rayDirY);
    wallX = wallX - static_cast<float>(static_cast<int64_t>(wallX));
    // A 16-bit integer times a float is exact in double.
    int texX = static_cast<int>(double(T.Width) * wallX);
    if (ySide ? rayDirY > 0 : rayDirX < 0) texX = T.Width - texX - 1;
    const float texStep = static_cast<float>(T.Height) / static_cast<float>(V + 1);
    SpanStart[col] = std::min(first, ViewHeight);
    SpanEnd[col] = std::max(bottom, first - 1);
    TexStart[col] = top < 0 ? static_cast<float>(-top) * texStep : 0.0f;
    TexStep[col] = texStep;
    SpanTexels[col] = (ySide ? T.DarkPixels : T.Pixels)[texX];
  }
}

inline __m128i Min32(__m128i a, __m128i b) {
  return Blend(_mm_cmpgt_epi32(a, b), b, a);
}
inline __m128i Max32(__m128i a, __m128i b) {
  return Blend(_mm_cmpgt_epi32(a, b), a, b);
}
// The two int32 of the low half of each, as four.
inline __m128i Truncate(__m128d low, __m128d high) {
  return _mm_unpacklo_epi64(_mm_cvttpd_epi32(low), _mm_cvttpd_epi32(high));
}
inline __m128d Low(__m128 v) {
  return _mm_cvtps_pd(v);
}
inline __m128d High(__m128 v) {
  return _mm_cvtps_pd(_mm_movehl_ps(v, v));
}
inline __m128d Low(__m128i v) {
  return _mm_cvtepi32_pd(v);
}
inline __m128d High(__m128i v) {
  return _mm_cvtepi32_pd(_mm_unpackhi_epi64(v, v));
}

// FinishColumn for columns col..col + 3 of a walk from a camera without tiny bits, the four in
// the lanes of vectors, each lane making the same operations in the same precision as the
// column alone. Returns the lanes (by bit) whose column needs FinishColumn itself: a border
// hit, or a number near enough to a rounding or truncation that only the rule's own
// expression decides it.
int FinishFour(int col, const float* dists, uint16_t* depths, __m128& farthest) {
  const __m128 dist = _mm_loadu_ps(dists + col);
  farthest = _mm_max_ps(farthest, dist);
  const __m128d d0 = Low(dist), d1 = High(dist);
  int redo = 0;
  alignas(16) int32_t width[4], height[4];
  for (int k = 0; k < 4; ++k) {
    const uint8_t hit = HitChar[col + k];
    redo |= (hit == '[') << k;
    const TWallTexture& T = WallTextures[hit == '[' ? 'A' : hit];
    width[k] = T.Width, height[k] = T.Height;
  }
  // LowerEdge: redone unless the quotient lies well inside its integer's interval.
  const __m128d eye = _mm_set1_pd(double(EyeHeight)), scale = _mm_set1_pd(1.25);
  const __m128d s0 = _mm_mul_pd(_mm_div_pd(eye, d0), scale);
  const __m128d s1 = _mm_mul_pd(_mm_div_pd(eye, d1), scale);
  const __m128i S = Truncate(s0, s1);
  const __m128d f0 = _mm_sub_pd(s0, Low(S)), f1 = _mm_sub_pd(s1, High(S));
  const __m128d near = _mm_set1_pd(0x1p-30), far = _mm_set1_pd(1 - 0x1p-30);
  const __m128d sureS0 = _mm_and_pd(_mm_cmpgt_pd(f0, near), _mm_cmplt_pd(f0, far));
  const __m128d sureS1 = _mm_and_pd(_mm_cmpgt_pd(f1, near), _mm_cmplt_pd(f1, far));
  redo |= ~(_mm_movemask_pd(sureS0) | _mm_movemask_pd(sureS1) << 2) & 0xF;
  // The depth, and the wall's rows: a distance of 20000 or more is redone, its product may
  // not fit 32 bits.
  redo |= _mm_movemask_ps(_mm_cmpge_ps(dist, _mm_set1_ps(20000.0f)));
  const __m128d hundred = _mm_set1_pd(100.0), three = _mm_set1_pd(300.0);
  const __m128i depth = Truncate(_mm_mul_pd(d0, hundred), _mm_mul_pd(d1, hundred));
  const __m128i V = Truncate(_mm_div_pd(three, d0), _mm_div_pd(three, d1));
  const __m128i top = _mm_add_epi32(_mm_sub_epi32(_mm_set1_epi32(150), V), S);
  const __m128i bottom = Min32(_mm_add_epi32(top, V), _mm_set1_epi32(ViewHeight - 1));
  const __m128i first = Max32(top, _mm_setzero_si128());
  // CrossingPoint: redone where the sum lies on a midpoint or outside the normal floats.
  const __m128i ySide = _mm_cmpeq_epi32(
      _mm_set_epi32(HitSide[col + 3], HitSide[col + 2], HitSide[col + 1], HitSide[col]),
      _mm_set1_epi32(1));
  const TRay* r = LastRays + col;
  const __m128 dirX = _mm_set_ps(r[3].DirX, r[2].DirX, r[1].DirX, r[0].DirX);
  const __m128 dirY = _mm_set_ps(r[3].DirY, r[2].DirY, r[1].DirY, r[0].DirY);
  const __m128 cam = Blend(ySide, _mm_set1_ps(CamX), _mm_set1_ps(CamY));
  const __m128 along = Blend(ySide, dirX, dirY);
  const __m128d sum0 = _mm_add_pd(Low(cam), _mm_mul_pd(d0, Low(along)));
  const __m128d sum1 = _mm_add_pd(High(cam), _mm_mul_pd(d1, High(along)));
  const __m128i lowBits = _mm_castps_si128(
      _mm_shuffle_ps(_mm_castpd_ps(sum0), _mm_castpd_ps(sum1), _MM_SHUFFLE(2, 0, 2, 0)));
  const __m128i midpoint = _mm_cmpeq_epi32(_mm_and_si128(lowBits, _mm_set1_epi32(0x1FFFFFFF)),
                                           _mm_set1_epi32(0x10000000));
  const __m128d absMask = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
  const __m128d small = _mm_set1_pd(0x1p-126), large = _mm_set1_pd(0x1p127);
  const __m128d abs0 = _mm_and_pd(sum0, absMask), abs1 = _mm_and_pd(sum1, absMask);
  const int normal =
      _mm_movemask_pd(_mm_and_pd(_mm_cmpge_pd(abs0, small), _mm_cmplt_pd(abs0, large))) |
      _mm_movemask_pd(_mm_and_pd(_mm_cmpge_pd(abs1, small), _mm_cmplt_pd(abs1, large))) << 2;
  redo |= (_mm_movemask_ps(_mm_castsi128_ps(midpoint)) | ~normal) & 0xF;
  __m128 wallX = _mm_movelh_ps(_mm_cvtpd_ps(sum0), _mm_cvtpd_ps(sum1));
  // Its fraction: redone beyond 2^30, where the truncation would not fit 32 bits.
  redo |=
      _mm_movemask_ps(_mm_cmpge_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), wallX), _mm_set1_ps(0x1p30f)));
  wallX = _mm_sub_ps(wallX, _mm_cvtepi32_ps(_mm_cvttps_epi32(wallX)));
  const __m128i W = _mm_load_si128(reinterpret_cast<const __m128i*>(width));
  __m128i texX = Truncate(_mm_mul_pd(Low(W), Low(wallX)), _mm_mul_pd(High(W), High(wallX)));
  const __m128 zero = _mm_setzero_ps();
  const __m128i mirrored = Blend(ySide, _mm_castps_si128(_mm_cmpgt_ps(dirY, zero)),
                                 _mm_castps_si128(_mm_cmplt_ps(dirX, zero)));
  texX = Blend(mirrored, _mm_sub_epi32(_mm_sub_epi32(W, texX), _mm_set1_epi32(1)), texX);
  const __m128 H = _mm_cvtepi32_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(height)));
  const __m128 texStep = _mm_div_ps(H, _mm_cvtepi32_ps(_mm_add_epi32(V, _mm_set1_epi32(1))));
  _mm_store_si128(reinterpret_cast<__m128i*>(SpanStart + col),
                  Min32(first, _mm_set1_epi32(ViewHeight)));
  _mm_store_si128(reinterpret_cast<__m128i*>(SpanEnd + col),
                  Max32(bottom, _mm_sub_epi32(first, _mm_set1_epi32(1))));
  const __m128i above = _mm_cmplt_epi32(top, _mm_setzero_si128());
  const __m128 start =
      _mm_mul_ps(_mm_cvtepi32_ps(_mm_sub_epi32(_mm_setzero_si128(), top)), texStep);
  _mm_store_ps(TexStart + col, _mm_and_ps(_mm_castsi128_ps(above), start));
  _mm_store_ps(TexStep + col, texStep);
  alignas(16) int32_t depthOf[4], texXOf[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(depthOf), depth);
  _mm_store_si128(reinterpret_cast<__m128i*>(texXOf), texX);
  for (int k = 0; k < 4; ++k) {
    depths[col + k] = static_cast<uint16_t>(depthOf[k]);
    const uint8_t hit = HitChar[col + k];
    if (redo >> k & 1) continue;
    const TWallTexture& T = WallTextures[hit];
    SpanTexels[col + k] = (HitSide[col + k] == 1 ? T.DarkPixels : T.Pixels)[texXOf[k]];
  }
  return redo;
}

// From where each ray stopped: its distance, the column's depth and what the column shows.
}  // namespace

void FinishColumns(bool walked, int mapX0, int mapY0, uint16_t* depths) {
  const bool plain = NoTinyBits(CamX) && NoTinyBits(CamY);
  // The distances first, all columns apart from each other, so that their divisions overlap.
  alignas(16) float dists[ViewWidth];
  for (int col = 0; col < ViewWidth; ++col) {
    const float rayDirX = LastRays[col].DirX, rayDirY = LastRays[col].DirY;
    const int stepX = rayDirX < 0 ? -1 : 1, stepY = rayDirY < 0 ? -1 : 1;
    int mapX = mapX0, mapY = mapY0;
    bool ySide = false;
    if (walked) {
      mapX = HitCell[col] / Ring - 1;
      mapY = HitCell[col] % Ring - 1;
      ySide = HitSide[col] == 1;
    }
    // The face's axis picks the numbers without a branch: which side is hit is a coin toss
    // from column to column.
    const float dist = WallDistance(plain && walked, ySide ? mapY : mapX, ySide ? CamY : CamX,
                                    ySide ? stepY : stepX, ySide ? rayDirY : rayDirX);
    // No float lies between 0.001 and its nearest float, so this is dist < 0.001.
    dists[col] = dist < 0.001f ? 0.001f : dist;
  }
  if (!walked || !plain) {
    for (int col = 0; col < ViewWidth; ++col) FinishColumn(col, walked, plain, dists[col], depths);
    return;
  }
  __m128 farthest = _mm_setzero_ps();
  for (int col = 0; col < ViewWidth; col += 4)
    for (int redo = FinishFour(col, dists, depths, farthest); redo != 0; redo &= redo - 1) {
      const int k = col + __builtin_ctz(redo);
      FinishColumn(k, walked, plain, dists[k], depths);
    }
  farthest = _mm_max_ps(farthest, _mm_movehl_ps(farthest, farthest));
  farthest = _mm_max_ss(farthest, _mm_shuffle_ps(farthest, farthest, 1));
  FarthestWall = std::max(FarthestWall, _mm_cvtss_f32(farthest));
}
