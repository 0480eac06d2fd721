// Computer players. A bot walks the grid along breadth-first paths from cell centre to cell
// centre, goes for the pickups it needs or wanders to far cells, and when it sees an enemy
// along the grid it turns toward it at a limited rate, with a reaction delay and a little
// aiming error, and fires within the weapons' cooldowns like anybody else.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "bots.h"
#include "world/map.h"
#include "world/weapons.h"

namespace {

constexpr int WalkStep = 11;
constexpr int TurnRate = 14;      // degrees per tick
constexpr int SightRange = 1600;  // map units
constexpr int Cells = MapSize * MapSize;

struct TBotMind {
  std::vector<int> Path;  // cells still to walk, the next one last
  int Enemy;
  int LastEnemy;  // the enemy last in sight, and for how many ticks it has been out of it
  int LostFor;
  int LastSeenCell;
  int Reaction;  // ticks before the bot may fire at a newly seen enemy
  int AimError;  // degrees, renewed now and then
  int AimTimer;
  int Strafe;  // -1, 0 or 1
  int StrafeTimer;
  int Stuck;
  int RepathIn;
  int Burst;  // ticks of trigger left in this burst; then a pause of -Burst ticks
};

TBotMind Minds[MaxSlots + 1];
int Dist[Cells];
int Parent[Cells];
int Queue[Cells];  // of the flood; fixed, so that a tick allocates nothing for it

bool Walkable(int cx, int cy) {
  return cx > 0 && cy > 0 && cx < 63 && cy < 63 && !BlockingTiles.Has(Cell(cx, cy));
}

int CellOf(uint16_t x, uint16_t y) {
  return (x / 64) * MapSize + y / 64;
}

// Breadth-first distances from a cell over walkable cells, eight ways, corners not cut.
void FloodFrom(int start) {
  for (int i = 0; i < Cells; ++i) Dist[i] = -1, Parent[i] = -1;
  int tail = 0;
  Queue[tail++] = start;
  Dist[start] = 0;
  for (int head = 0; head < tail; ++head) {
    int c = Queue[head], cx = c / MapSize, cy = c % MapSize;
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy) {
        if (!dx && !dy) continue;
        int nx = cx + dx, ny = cy + dy;
        if (!Walkable(nx, ny)) continue;
        if (dx && dy && (!Walkable(cx + dx, cy) || !Walkable(cx, cy + dy))) continue;
        int n = nx * MapSize + ny;
        if (Dist[n] >= 0) continue;
        Dist[n] = Dist[c] + 1;
        Parent[n] = c;
        Queue[tail++] = n;
      }
  }
}

void PathTo(TBotMind& m, int goal) {
  m.Path.clear();
  for (int c = goal; c >= 0 && Dist[c] > 0; c = Parent[c]) m.Path.push_back(c);
}

bool Wants(const TMatchView& s, char kind) {
  switch (kind) {
    case '0':
    case '1':
      return s.Ammo[0] < 100;
    case '2':
      return s.Ammo[1] < 20;
    case '3':
    case '4':
      return s.Health < 100;
    case '5':
    case '6':
      return s.Armor < 100;
    case '7':
      return !(s.OwnedWeapons >> 3 & 1) || s.Ammo[0] < 100;
    case '8':
      return !(s.OwnedWeapons >> 4 & 1) || s.Ammo[0] < 100;
    case '9':
      return !(s.OwnedWeapons >> 5 & 1) || s.Ammo[1] < 20;
  }
  return false;
}

// A new goal: the nearest pickup worth having, or else some far reachable cell.
void ChooseGoal(const TMatchView& v, const TSeenPlayer& s, TBotMind& m) {
  FloodFrom(CellOf(s.X, s.Y));
  int best = -1, bestCost = 1 << 30;
  for (int i = 1; i <= v.ItemCount; ++i) {
    if (!v.ItemPresent[i] || !Wants(v, Items[i].Kind)) continue;
    int c = int(Items[i].X) * MapSize + int(Items[i].Y);
    if (Dist[c] < 0) continue;
    int cost = Dist[c];
    if (Items[i].Kind >= '3' && Items[i].Kind <= '4' && v.Health < 50) cost /= 3;
    if (cost < bestCost && cost < 30) best = c, bestCost = cost;
  }
  // Nothing worth picking up: every other time, hunt somebody down where they are now.
  if (best < 0 && ServerRandom() % 2 == 0) {
    int enemies[MaxSlots], count = 0;
    for (int i = 1; i <= MaxSlots; ++i) {
      const TSeenPlayer& p = v.Players[i];
      if (i == v.Self || !p.Used || p.State != psAlive || (v.TeamPlay && p.Team == s.Team))
        continue;
      if (Dist[CellOf(p.X, p.Y)] > 0) enemies[count++] = i;
    }
    if (count > 0) {
      const TSeenPlayer& p = v.Players[enemies[ServerRandom() % uint32_t(count)]];
      best = CellOf(p.X, p.Y);
    }
  }
  if (best < 0) {
    for (int tries = 0; tries < 60; ++tries) {
      int c = int(ServerRandom() % Cells);
      if (Dist[c] >= 6) {
        best = c;
        break;
      }
    }
  }
  if (best >= 0) PathTo(m, best);
  m.RepathIn = 200;
}

bool LineOfSight(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) {
  double dx = double(x1) - x0, dy = double(y1) - y0;
  int steps = int(std::hypot(dx, dy) / 16) + 1;
  for (int k = 1; k < steps; ++k) {
    double t = double(k) / steps;
    if (IsWallForShot(uint16_t(x0 + dx * t), uint16_t(y0 + dy * t))) return false;
  }
  return true;
}

int AngleTo(const TSeenPlayer& s, uint16_t x, uint16_t y) {
  double a = std::atan2(double(y) - s.Y, double(x) - s.X) * 57.29578;
  return (int(std::lround(a)) + 360) % 360;
}

int AngleDiff(int to, int from) {
  return ((to - from) % 360 + 540) % 360 - 180;
}

void TurnToward(TSeenPlayer& s, int target) {
  int d = AngleDiff(target, s.Angle);
  if (d > TurnRate) d = TurnRate;
  if (d < -TurnRate) d = -TurnRate;
  s.Angle = uint16_t((s.Angle + d + 360) % 360);
}

// One step toward (tx, ty) at walking speed, sliding along walls like a client does.
bool StepToward(TSeenPlayer& s, double tx, double ty) {
  double dx = tx - s.X, dy = ty - s.Y, len = std::hypot(dx, dy);
  if (len < 1) return false;
  if (len > WalkStep) dx = dx / len * WalkStep, dy = dy / len * WalkStep;
  uint16_t nx = uint16_t(s.X + int(dx)), ny = uint16_t(s.Y + int(dy));
  bool moved = false;
  if (nx != s.X && IsFreeSpot(nx, s.Y)) s.X = nx, moved = true;
  if (ny != s.Y && IsFreeSpot(s.X, ny)) s.Y = ny, moved = true;
  return moved;
}

bool InSight(const TMatchView& v, const TSeenPlayer& s, int i) {
  const TSeenPlayer& p = v.Players[i];
  if (i == v.Self || !p.Used || p.State != psAlive) return false;
  if (v.TeamPlay && p.Team == s.Team) return false;
  return std::hypot(double(p.X) - s.X, double(p.Y) - s.Y) < SightRange &&
         LineOfSight(s.X, s.Y, p.X, p.Y);
}

// The enemy being fought while it stays in sight, otherwise the nearest one in sight.
int FindEnemy(const TMatchView& v, const TSeenPlayer& s, int current) {
  if (current && InSight(v, s, current)) return current;
  int best = 0;
  double bestDist = SightRange;
  for (int i = 1; i <= MaxSlots; ++i) {
    if (!InSight(v, s, i)) continue;
    double d = std::hypot(double(v.Players[i].X) - s.X, double(v.Players[i].Y) - s.Y);
    if (d < bestDist) best = i, bestDist = d;
  }
  return best;
}

uint8_t WeaponFor(const TMatchView& s, double dist) {
  auto usable = [&](uint8_t w) {
    return (s.OwnedWeapons >> w & 1) && s.Ammo[WeaponAmmoKind[w]] > 0;
  };
  if (dist > 700 && usable(5)) return 5;
  for (uint8_t w : {4, 3, 5, 2})
    if (usable(w)) return w;
  return 1;
}

}  // namespace

void BotsReset() {
  for (TBotMind& m : Minds) m = TBotMind{};
}

// The bot works on a copy of itself, turned and moved as it decides, and proposes the
// result as its input; the match then checks it like a client's.
TPlayerInput BotThink(const TMatchView& v) {
  TSeenPlayer s = v.Players[v.Self];
  TBotMind& m = Minds[v.Self];
  TPlayerInput in{s.Angle, false, 0, s.X, s.Y};
  auto done = [&] {
    in.Angle = s.Angle;
    in.X = s.X;
    in.Y = s.Y;
    return in;
  };
  if (s.State != psAlive) {
    m.Path.clear();
    m.Enemy = m.LastEnemy = 0;
    return in;
  }
  if (--m.AimTimer <= 0) {
    m.AimError = int(ServerRandom() % 9) - 4;
    m.AimTimer = 10 + int(ServerRandom() % 20);
  }
  int enemy = FindEnemy(v, s, m.Enemy);
  if (enemy == 0 && m.Enemy != 0) {
    // Out of sight behind a corner: go after it, and know it again when it shows up.
    m.LastEnemy = m.Enemy;
    m.LostFor = 0;
    m.Enemy = 0;
    m.Path.clear();
    if (v.Players[m.LastEnemy].State == psAlive) {
      FloodFrom(CellOf(s.X, s.Y));
      PathTo(m, m.LastSeenCell);
      m.RepathIn = 60;
    }
  } else if (enemy == 0) {
    ++m.LostFor;
  } else if (enemy != m.Enemy) {
    bool again = enemy == m.LastEnemy && m.LostFor < 40;
    m.Enemy = enemy;
    if (!again) {
      m.Reaction = 10 + int(ServerRandom() % 12);
      m.Burst = 20 + int(ServerRandom() % 25);
    }
  }
  if (enemy) m.LastSeenCell = CellOf(v.Players[enemy].X, v.Players[enemy].Y);
  double dist = 0;
  uint8_t weapon0 = v.Weapon, weapon = weapon0;
  if (enemy) {
    const TSeenPlayer& e = v.Players[enemy];
    dist = std::hypot(double(e.X) - s.X, double(e.Y) - s.Y);
    uint8_t weapon = WeaponFor(v, dist);
    if (weapon != weapon0) in.Weapon = weapon;
    int want = (AngleTo(s, e.X, e.Y) + m.AimError + 360) % 360;
    TurnToward(s, want);
    if (m.Reaction > 0) --m.Reaction;
    // Bursts with breathers in between give the other side a chance to answer.
    if (m.Burst > 0 && --m.Burst == 0) m.Burst = -(8 + int(ServerRandom() % 14));
    if (m.Burst < 0 && ++m.Burst == 0) m.Burst = 20 + int(ServerRandom() % 25);
    bool inReach = weapon != 1 || dist < 48;
    in.Fire = m.Reaction == 0 && m.Burst >= 0 && inReach && std::abs(AngleDiff(want, s.Angle)) <= 6;
  }

  // Movement: close in with the knife or from afar, side-step at fighting range, or walk
  // the path.
  bool moved = false;
  if (enemy && (weapon == 1 || dist > 600)) {
    if (--m.RepathIn <= 0 || m.Path.empty()) {
      FloodFrom(CellOf(s.X, s.Y));
      PathTo(m, CellOf(v.Players[enemy].X, v.Players[enemy].Y));
      m.RepathIn = 15;
    }
  } else if (enemy) {
    if (--m.StrafeTimer <= 0 || m.Strafe == 0) {
      m.Strafe = ServerRandom() % 2 ? 1 : -1;
      m.StrafeTimer = 15 + int(ServerRandom() % 30);
    }
    double a = (s.Angle + 90 * m.Strafe) * 0.0174532925;
    moved = StepToward(s, s.X + std::cos(a) * 40, s.Y + std::sin(a) * 40);
    if (!moved) m.Strafe = -m.Strafe;
    return done();
  }
  if (m.Path.empty() || --m.RepathIn <= 0) ChooseGoal(v, s, m);
  if (m.Path.empty()) return done();
  int next = m.Path.back();
  double tx = (next / MapSize) * 64 + 32, ty = (next % MapSize) * 64 + 32;
  if (std::hypot(tx - s.X, ty - s.Y) <= WalkStep) {
    m.Path.pop_back();
    m.Stuck = 0;
  }
  moved = StepToward(s, tx, ty);
  if (!enemy) TurnToward(s, AngleTo(s, uint16_t(tx), uint16_t(ty)));
  if (moved) {
    m.Stuck = 0;
  } else if (++m.Stuck > 8) {
    m.Path.clear();
    m.Stuck = 0;
  }
  return done();
}
