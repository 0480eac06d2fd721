/*
 * Walks a shot through the map in equal steps until a wall, a victim or the end of its range.
 * Spread comes from the server tick, not a random source, so equal inputs give equal paths.
 */
#include "world/trace.h"

#include <cmath>

#include "world/map.h"
#include "world/weapons.h"

int ShotSpread(uint8_t weapon, uint16_t serverTick) {
  const int p = WeaponSpread[weapon];
  if (p <= 0) return 0;
  return int(serverTick % (2 * p)) - p;
}

TTraceResult MarchShot(uint16_t x, uint16_t y, uint16_t angle, int spread, uint8_t weapon,
                       const std::function<uint8_t(uint16_t px, uint16_t py)>& victimAt) {
  // Adding 360 keeps the remainder from going negative: angle 0 with spread -4 gives 356.
  const int dir = (int(angle) + spread + 360) % 360;
  // Each quantity is rounded to single as it is stored, so client and server see the
  // very same points however the compiler would otherwise keep them.
  const float theta = float((long double)dir * 0.0174532925L);
  const uint8_t step = WeaponStep[weapon];
  const float stepX = float(std::cos((long double)theta) * step);
  const float stepY = float(std::sin((long double)theta) * step);

  TTraceResult result{teRange, 0, float(x), float(y), stepX, stepY};
  uint16_t travelled = 0;
  uint16_t px = x, py = y;
  for (;;) {
    if (IsWallForShot(px, py)) {
      result.End = teWall;
      return result;
    }
    const uint8_t v = victimAt(px, py);
    if (v != 0) {
      result.End = teVictim;
      result.Victim = v;
      return result;
    }
    travelled = uint16_t(travelled + step);
    result.FX = float((long double)result.FX + stepX);
    result.FY = float((long double)result.FY + stepY);
    // Only the tested point is cut to whole units; the float sum keeps its fractions for the next
    // step.
    px = uint16_t((long long)result.FX);
    py = uint16_t((long long)result.FY);
    // Checked before the new point is tested: the knife, with step 8 and range 49, tests 0 to 48
    // and stops at 56.
    if (travelled > WeaponRange[weapon]) return result;
  }
}
