/*
 * Turns a fired shot into what the client shows and plays. TraceShot marches it from the shooter's
 * server position and asks FindShotVictim at each point. The ending then becomes a wall puff, a
 * hit effect with a pain sound, or a screen tint if the viewed player was struck. Effects share
 * one fixed pool.
 */
#include "world/shots.h"

#include <algorithm>

#include "audio/sound.h"
#include "shell/state.h"
#include "world/map.h"
#include "world/trace.h"
#include "world/weapons.h"

void SpawnEffect(float x, float y, uint8_t kind, uint8_t lift) {
  for (TEffect& e : Effects) {
    // Frames 0..3 are still playing; 4 marks an entry free for reuse.
    if (e.Frame < 4) continue;
    e.X = x;
    e.Y = y;
    e.Lift = lift;
    e.Frame = 0;
    e.Kind = kind;
    return;
  }
  // Every entry is on screen: this effect is simply not shown.
}

void RequestTint(uint8_t red, uint8_t green, uint8_t blue) {
  // Tints add up but stop at 129: green at 255 less 80 is 175, and a second such hit gives 129,
  // not 95.
  TintR = uint8_t(std::max(129, int(TintR) - int(red)));
  TintG = uint8_t(std::max(129, int(TintG) - int(green)));
  TintB = uint8_t(std::max(129, int(TintB) - int(blue)));
}

uint8_t FindShotVictim(uint16_t x, uint16_t y, uint8_t shooter) {
  const uint16_t left = uint16_t(x - 30), right = uint16_t(x + 30);
  const uint16_t top = uint16_t(y - 30), bottom = uint16_t(y + 30);
  for (int i = 1; i <= MaxClients; ++i) {
    // The march starts at the shooter's own position, so without this test he could be his own
    // victim.
    if (i == shooter) continue;
    const TClient& c = Clients[i];
    // PrevState: the previous snapshot is the one the shot was fired into.
    if (c.PrevState <= 2) continue;
    // The bounds are strict: 29 units off on an axis still hits, 30 misses. With several players
    // in reach, the lowest slot wins.
    if (!(left < c.NetX && c.NetX < right && top < c.NetY && c.NetY < bottom)) continue;
    if (TeamGame && c.Team == Clients[shooter].Team) continue;
    return uint8_t(i);
  }
  return 0;
}

void TraceShot(uint8_t shooter) {
  const TClient& s = Clients[shooter];
  const uint8_t w = s.Weapon;
  const int spread = ShotSpread(w, ServerTick);
  // Heard however the shot ends.
  SoundPlay(SndWeapon[w], shooter);
  const TTraceResult r =
      MarchShot(s.NetX, s.NetY, s.Angle, spread, w,
                [shooter](uint16_t px, uint16_t py) { return FindShotVictim(px, py, shooter); });
  const uint8_t lift = uint8_t(102 + FpsFrames);
  switch (r.End) {
    case teWall:
      // One step back, so the puff stands in front of the wall face.
      SpawnEffect(float(((long double)r.FX - r.StepX) / 64),
                  float(((long double)r.FY - r.StepY) / 64), ekWallHit, lift);
      break;
    case teVictim:
      if (r.Victim == ViewIndex) {
        RequestTint(0, WeaponFlash[w], WeaponFlash[w]);
      } else {
        SpawnEffect(float((long double)r.FX / 64), float((long double)r.FY / 64), ekHit, lift);
        SoundPlay(SndPain[Clients[r.Victim].Team], r.Victim);
      }
      break;
    case teRange:
      break;
  }
}
