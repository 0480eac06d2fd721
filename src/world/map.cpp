#include "world/map.h"

uint8_t MapGrid[MapSize * MapSize];
const TTileSet BlockingTiles{}, WallTiles{}, DecorTiles{}, ItemTiles{};
TStaticObject Statics[MaxStatics + 1];
TItem Items[MaxItems + 1];
TEffect Effects[MaxEffects];
uint32_t FloorColor = 0x767676, CeilingColor = 0x4E4E4E;

void ResetWorld() {}
void ScanMapObjects() {}
bool IsWallForShot(uint16_t, uint16_t) { return false; }
bool IsFreeSpot(uint16_t, uint16_t) { return true; }
