/*
 * Brings each player slot whose State is not 0 up to date: it is placed from the server's
 * snapshot, then posed, and its timers run down. For the own slot a short position history decides
 * whether the local prediction may stand. UpdatePlayers drives this and must place a player first,
 * because the spawn effect and the walking pose use the new position. Poses and effects advance
 * only in calls where AnimPhase is 0.
 */
#include "world/players.h"

#include "audio/sound.h"
#include "shell/state.h"
#include "world/map.h"
#include "world/shots.h"

uint16_t PosHistoryX[HistoryLength];
uint16_t PosHistoryY[HistoryLength];

bool HistoryContains(uint16_t x, uint16_t y) {
  for (int i = 0; i < HistoryLength; ++i)
    if (PosHistoryX[i] == x && PosHistoryY[i] == y) return true;
  return false;
}

void ClearHistory() {
  for (int i = 0; i < HistoryLength; ++i) PosHistoryX[i] = PosHistoryY[i] = 0;
}

void PushHistory(uint16_t x, uint16_t y) {
  // The shift runs upwards from 0, so each entry is read before it is overwritten.
  for (int i = 0; i < HistoryLength - 1; ++i) {
    PosHistoryX[i] = PosHistoryX[i + 1];
    PosHistoryY[i] = PosHistoryY[i + 1];
  }
  PosHistoryX[HistoryLength - 1] = x;
  PosHistoryY[HistoryLength - 1] = y;
}

void ViewSector(uint16_t viewAngle, uint16_t angle, uint8_t& sector, bool& mirror) {
  // A negative remainder is kept and read as a large unsigned value on purpose: it then
  // falls into the last row of the table, like the remainders 339..359.
  const int32_t r = (int32_t(viewAngle) - int32_t(angle) + 450) % 360;
  // 450 is 90 plus a full turn: equal angles give 90 and sector 0, while angles 180 apart give 270
  // and sector 4.
  const uint16_t e = uint16_t(r);
  mirror = false;
  if (e <= 22) {
    sector = 2;
    mirror = true;
  } else if (e <= 67) {
    sector = 1;
    mirror = true;
  } else if (e <= 112) {
    sector = 0;
  } else if (e <= 158) {
    sector = 1;
  } else if (e <= 202) {
    sector = 2;
  } else if (e <= 247) {
    sector = 3;
  } else if (e <= 292) {
    sector = 4;
  } else if (e <= 338) {
    sector = 3;
    mirror = true;
  } else {
    sector = 2;
    mirror = true;
  }
}

namespace {

void PlacePlayer(int i, TClient& c) {
  if (i != SelfIndex) {
    c.X = c.NetX;
    c.Y = c.NetY;
  } else {
    // The own player keeps its prediction while the server echoes one of its recent
    // positions; anything else, or a return to life, is taken from the server at once.
    const bool revived = c.PrevState == 2 && c.State > 2;
    if (!HistoryContains(c.NetX, c.NetY) || revived) {
      c.X = c.NetX;
      c.Y = c.NetY;
      // The server's raw position enters the history before the clamp below, so the same snapshot
      // seen again is found and causes no second reset.
      ClearHistory();
      PushHistory(c.X, c.Y);
    }
  }
  if (c.X < 65) c.X = 65;
  if (c.Y < 65) c.Y = 65;
  if (c.X > 4031) c.X = 4031;
  if (c.Y > 4031) c.Y = 4031;
  c.FX = float((long double)c.X / 64);
  c.FY = float((long double)c.Y / 64);
}

void AnimatePlayer(int i, TClient& c) {
  if (c.State > 2) {
    if (c.AnimX != c.X || c.AnimY != c.Y) {
      c.WalkFrame = uint8_t(c.WalkFrame + 1);
      if (c.WalkFrame == 4) c.WalkFrame = 0;
      c.AnimX = int16_t(c.X);
      c.AnimY = int16_t(c.Y);
    }
    uint8_t s = 0;
    c.Mirror = false;
    ViewSector(ViewAngle, c.Angle, s, c.Mirror);
    // Frames 0..19 are four steps for each of five sectors, 20..24 the firing poses: sector 3 at
    // step 2 is 14, firing 23.
    c.Frame = c.FireTicks == 0 ? uint8_t(4 * s + c.WalkFrame) : uint8_t(20 + s);
  } else if (c.State == 2) {
    // A frame below 25 means the fall has not begun. It is set to 24 and raised to 25 below, so
    // the sound plays once; later calls stop at 29.
    if (c.Frame < 25) {
      c.Frame = 24;
      SoundPlay(SndDeath[c.Team], i);
    }
    if (c.Frame < 29) ++c.Frame;
  }
}

}  // namespace

void UpdatePlayers() {
  for (int i = 1; i <= MaxClients; ++i) {
    TClient& c = Clients[i];
    if (c.State == 0) continue;
    PlacePlayer(i, c);
    if (c.PrevState < 3 && c.State > 2) {
      SpawnEffect(c.FX, c.FY, ekSpawn, 0);
      SoundPlay(SndSpawn, i);
    }
    if (AnimPhase == 0) AnimatePlayer(i, c);
    if (c.FireTicks > 0) --c.FireTicks;
    if (c.Cooldown > 0) --c.Cooldown;
  }
  if (AnimPhase != 0) return;
  for (TEffect& e : Effects) {
    if (e.Frame < 4) ++e.Frame;
    // A hit effect sinks as it ages: a lift of 102 goes to 67, 32, then 0.
    if (e.Kind == ekHit) e.Lift = e.Lift > 35 ? uint8_t(e.Lift - 35) : 0;
  }
}
