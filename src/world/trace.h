// The shot tracer's march, on its own: no players, no effects, no sound. The client's
// TraceShot and the server's hit test both walk a shot with it.
#pragma once

#include <cstdint>
#include <functional>

// -p..p-1 degrees from the tick word for a weapon with spread p; 0 without spread.
int ShotSpread(uint8_t weapon, uint16_t serverTick);

enum TTraceEnd : uint8_t { teRange = 0, teWall = 1, teVictim = 2 };

struct TTraceResult {
  TTraceEnd End;
  uint8_t Victim;      // the slot met, when End is teVictim
  float FX, FY;        // the float tracer point where the march ended, map units
  float StepX, StepY;  // one step of this shot, map units
};

// Marches the shot of weapon (1..5) from (x, y) facing angle + spread degrees, testing
// IsWallForShot and then victimAt at each point; victimAt answers the slot hit there or 0.
TTraceResult MarchShot(uint16_t x, uint16_t y, uint16_t angle, int spread, uint8_t weapon,
                       const std::function<uint8_t(uint16_t px, uint16_t py)>& victimAt);
