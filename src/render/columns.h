// What the two files of the wall caster hand on to each other: caster.cpp walks the grid
// and fills the frame's columns, columns.cpp works out from where each walk stopped what its
// column shows. Not for the rest of the program.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "render/buffers.h"
#include "world/map.h"

// The walks' grid has a ring of border cells round the map: cell (x, y) is at index
// (x + 1) * Ring + y + 1.
constexpr int Ring = MapSize + 2;

// Where each walk stopped: the cell's index in that grid, its character ('A'..'Z', or '['
// for the border) and the side (0: reached by a step in x, 1: in y).
extern int32_t HitCell[ViewWidth];
extern uint8_t HitChar[ViewWidth], HitSide[ViewWidth];

// What a column shows, top to bottom: ceiling above row SpanStart, the texture column from
// SpanStart to SpanEnd (texture row Trunc(texPos), texPos starting at TexStart and growing
// by TexStep from row to row), floor below SpanEnd.
alignas(16) extern int32_t SpanStart[ViewWidth], SpanEnd[ViewWidth];
alignas(16) extern float TexStart[ViewWidth], TexStep[ViewWidth];
extern const uint32_t* SpanTexels[ViewWidth];
// Texel 0 of a texture column that no column shows, for the open border.
extern const uint32_t NoTexels[1];

// From where each ray stopped (or, when nothing was walked, from the camera's own cell
// mapX0, mapY0): each column's distance, its depth into depths, its span and texels, and the
// farthest wall into FarthestWall (which it only raises).
void FinishColumns(bool walked, int mapX0, int mapY0, uint16_t* depths);

// Per lane: to where mask is set, from where it is not.
inline __m128i Blend(__m128i mask, __m128i to, __m128i from) {
  return _mm_or_si128(_mm_and_si128(mask, to), _mm_andnot_si128(mask, from));
}
inline __m128 Blend(__m128i mask, __m128 to, __m128 from) {
  return _mm_castsi128_ps(Blend(mask, _mm_castps_si128(to), _mm_castps_si128(from)));
}
