#include "world/map.h"

namespace {

// Builds a 32-byte character set from up to two inclusive ranges at compile time.
constexpr TTileSet MakeTileSet(uint8_t first, uint8_t last, uint8_t first2 = 1, uint8_t last2 = 0) {
  TTileSet set{};
  for (int c = first; c <= last; ++c) set.Bits[c >> 3] |= uint8_t(1u << (c & 7));
  for (int c = first2; c <= last2; ++c) set.Bits[c >> 3] |= uint8_t(1u << (c & 7));
  return set;
}

constexpr bool OnBorder(int x, int y) {
  return x == 0 || y == 0 || x == MapSize - 1 || y == MapSize - 1;
}

// Cell lookup by map units; a unit beyond the grid (possible only for centres the
// movement code never asks about) reads as blocking rather than past the array.
bool CornerBlocks(uint16_t px, uint16_t py) {
  const unsigned cx = px / 64u, cy = py / 64u;
  if (cx >= unsigned(MapSize) || cy >= unsigned(MapSize)) return true;
  return BlockingTiles.Has(MapGrid[cx * MapSize + cy]);
}

}  // namespace

uint8_t MapGrid[MapSize * MapSize];

constexpr TTileSet BlockingTilesValue = MakeTileSet('A', '[', 'e', 'z');
constexpr TTileSet WallTilesValue = MakeTileSet('A', '[');
constexpr TTileSet DecorTilesValue = MakeTileSet('a', 'z');
constexpr TTileSet ItemTilesValue = MakeTileSet('0', '9');
static_assert(BlockingTilesValue.Has('[') && BlockingTilesValue.Has('e') &&
              !BlockingTilesValue.Has('d') && !BlockingTilesValue.Has(' '));
static_assert(WallTilesValue.Has('A') && WallTilesValue.Has('[') && !WallTilesValue.Has('z'));

const TTileSet BlockingTiles = BlockingTilesValue;
const TTileSet WallTiles = WallTilesValue;
const TTileSet DecorTiles = DecorTilesValue;
const TTileSet ItemTiles = ItemTilesValue;

TStaticObject Statics[MaxStatics + 1];
TItem Items[MaxItems + 1];
TEffect Effects[MaxEffects];
uint32_t FloorColor, CeilingColor;

void ResetWorld() {
  for (int x = 0; x < MapSize; ++x)
    for (int y = 0; y < MapSize; ++y) Cell(x, y) = OnBorder(x, y) ? '[' : ' ';
  for (int s = 1; s <= MaxStatics; ++s) Statics[s] = TStaticObject{0.0f, 0.0f, 0};
  for (int n = 1; n <= MaxItems; ++n) Items[n] = TItem{'1', false, 0.0f, 0.0f};
  for (TEffect& e : Effects) e = TEffect{0.0f, 0.0f, 8, 0, 0};
  FloorColor = 0x767676;    // grey 118
  CeilingColor = 0x4E4E4E;  // grey 78
}

void ScanMapObjects() {
  for (int s = 1; s <= MaxStatics; ++s) Statics[s].Kind = 0;
  int s = 1, n = 1;
  // x-major order: the server numbers the pickups the same way.
  for (int x = 0; x < MapSize; ++x) {
    for (int y = 0; y < MapSize; ++y) {
      const uint8_t c = Cell(x, y);
      if (s <= MaxStatics && DecorTiles.Has(c)) {
        Statics[s] = TStaticObject{float(x + 0.5L), float(y + 0.5L), char(c)};
        ++s;
      }
      if (n <= MaxItems && ItemTiles.Has(c)) {
        Items[n].Kind = char(c);
        Items[n].X = float(x + 0.5L);
        Items[n].Y = float(y + 0.5L);
        ++n;
      }
      // The object is recorded first, so a pickup on the edge still keeps its number.
      if (OnBorder(x, y) && !WallTiles.Has(c)) Cell(x, y) = '[';
    }
  }
}

bool IsWallForShot(uint16_t x, uint16_t y) {
  const unsigned cx = x / 64u, cy = y / 64u;
  // The last row and column are border, and a shot that went below zero wraps up here.
  if (cx >= 63 || cy >= 63) return true;
  return WallTiles.Has(MapGrid[cx * MapSize + cy]);
}

bool IsFreeSpot(uint16_t x, uint16_t y) {
  const uint16_t left = uint16_t(x - 15), right = uint16_t(x + 15);
  const uint16_t top = uint16_t(y - 15), bottom = uint16_t(y + 15);
  if (CornerBlocks(left, top)) return false;
  if (CornerBlocks(left, bottom)) return false;
  if (CornerBlocks(right, bottom)) return false;
  if (CornerBlocks(right, top)) return false;
  return true;
}
