// The 64 x 64 map grid, its tile sets, the objects on it and the two grid queries.
// Nothing here knows about the client's players: the server uses it too.
#pragma once

#include <cstdint>

constexpr int MapSize = 64;

// Cell (x, y) is MapGrid[x * 64 + y]: the 64 cells of one x lie together.
extern uint8_t MapGrid[MapSize * MapSize];
inline uint8_t& Cell(int x, int y) {
  return MapGrid[x * MapSize + y];
}

// A 256-member set of characters, one bit per code (bit c mod 8 of byte c div 8).
struct TTileSet {
  uint8_t Bits[32];
  constexpr bool Has(uint8_t c) const { return (Bits[c >> 3] >> (c & 7)) & 1; }
};
extern const TTileSet BlockingTiles;  // 'A'..'[' and 'e'..'z'
extern const TTileSet WallTiles;      // 'A'..'['
extern const TTileSet DecorTiles;     // 'a'..'z'
extern const TTileSet ItemTiles;      // '0'..'9'

struct TStaticObject {
  float X;
  float Y;
  char Kind;  // 'a'..'z'; 0 marks an empty entry
};
struct TItem {
  char Kind;  // '0'..'9'
  bool Present;
  float X;
  float Y;
};
struct TEffect {
  float X;
  float Y;
  uint8_t Frame;  // 0..3 shown, 4 or more free
  uint8_t Kind;   // ekHit, ekWallHit, ekSpawn
  uint8_t Lift;
};

constexpr int MaxStatics = 128, MaxItems = 64, MaxEffects = 64;
extern TStaticObject Statics[MaxStatics + 1];  // 1..128, entry 0 unused
extern TItem Items[MaxItems + 1];              // 1..64, entry 0 unused
extern TEffect Effects[MaxEffects];            // 0..63
extern uint32_t FloorColor, CeilingColor;      // 0x00RRGGBB

void ResetWorld();
void ScanMapObjects();
bool IsWallForShot(uint16_t x, uint16_t y);
bool IsFreeSpot(uint16_t x, uint16_t y);
