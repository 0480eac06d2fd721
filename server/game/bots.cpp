// Computer players. A bot walks the grid along breadth-first paths from cell centre to cell
// centre, goes for the pickups it lacks or explores the part of the map it has not looked
// at for longest. It notices an enemy only
// as a player would: in front of it within the view and not behind a wall, or by a shot
// fired close by or one that hits it. Then it turns toward it at its skill's rate, waits
// its reaction time, and fires in bursts with an aiming error, within the weapons'
// cooldowns like anybody else. It never knows where a player it has not noticed is.
#include "game/bots.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "world/map.h"
#include "world/weapons.h"

// The skill levels. The reaction runs from the first sight of an enemy to the first shot
// at it; the aiming error (degrees either way) grows with the distance, so that a far enemy
// is hit less often; a bot does not fire at an enemy farther than its range; the burst and
// the pause after it last that long and up to half again; "chase" is how often a bot goes
// after an enemy it lost, heard or cannot reach with its fire.
const TBotSkill BotSkills[6] = {
    {},
    {"a first game", 30, 5.0, 0.50, 8, 5, 10, 30, 15},
    {"a newcomer", 23, 4.0, 0.35, 12, 7, 14, 22, 35},
    {"a player who knows the maps", 18, 3.0, 0.25, 16, 9, 16, 18, 55},
    {"a seasoned player", 12, 1.5, 0.12, 22, 12, 24, 10, 75},
    {"the best", 7, 0.5, 0.06, 0, 16, 32, 6, 90},
};

namespace {

constexpr int WalkStep = 11;
constexpr int SightRange = 1600;  // map units: beyond 25 cells a player is a speck
constexpr int HalfView = 50;      // degrees either side: the player's 80 and a margin
constexpr int HearRange = 512;    // a shot within 8 cells is heard, walls or not
constexpr int AlertTicks = 45;    // how long a bot looks toward what it heard or felt
constexpr int FireCone = 6;       // degrees off its aim at which it still pulls the trigger
constexpr int Cells = MapSize * MapSize;

struct TBotMind {
  uint32_t Life;          // the life these plans belong to
  std::vector<int> Path;  // cells still to walk, the next one last
  int Enemy;              // the enemy being fought, in sight
  int LastEnemy;          // the enemy last in sight, and for how many ticks it has been out of it
  int LostFor;
  int LastSeenCell;
  bool Chase;      // rolled for each new enemy from the skill's chase
  bool ClosingIn;  // walking up to an enemy out of its reach
  int Reaction;    // ticks before the bot may fire at a newly seen enemy
  int AimError;    // degrees, renewed now and then
  int AimTimer;
  int Strafe;  // -1, 0 or 1
  int StrafeTimer;
  int Stuck;
  int RepathIn;
  int Burst;     // ticks of trigger left in this burst; then a pause of -Burst ticks
  int AlertFor;  // ticks left of looking toward (AlertX, AlertY)
  uint16_t AlertX, AlertY;
};

TBotMind Minds[MaxSlots + 1];
int Dist[Cells];
int Parent[Cells];
int Queue[Cells];  // of the flood; fixed, so that a tick allocates nothing for it

// When each bot last looked at each cell, by the count of bot decisions: the cells around
// it that no wall hides.
uint32_t Looked[MaxSlots + 1][Cells];
uint32_t Now;

int Roll(int base) {  // base and up to half again
  return base + int(ServerRandom() % uint32_t(base / 2 + 1));
}

bool Walkable(int cx, int cy) {
  return cx > 0 && cy > 0 && cx < 63 && cy < 63 && !BlockingTiles.Has(Cell(cx, cy));
}

int CellOf(uint16_t x, uint16_t y) {
  return (x / 64) * MapSize + y / 64;
}

// The eight steps, and for each cell of the map in play which of them it allows: onto a
// walkable cell, and diagonally only where neither corner is cut. Made on the first flood
// after BotsReset, which every new map brings.
constexpr int StepDx[8] = {-1, -1, -1, 0, 0, 1, 1, 1}, StepDy[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
uint8_t Moves[Cells];
bool MovesReady = false;

void MakeMoves() {
  for (int c = 0; c < Cells; ++c) {
    int cx = c / MapSize, cy = c % MapSize;
    Moves[c] = 0;
    for (int k = 0; k < 8; ++k) {
      int dx = StepDx[k], dy = StepDy[k];
      if (!Walkable(cx + dx, cy + dy)) continue;
      if (dx && dy && (!Walkable(cx + dx, cy) || !Walkable(cx, cy + dy))) continue;
      Moves[c] = uint8_t(Moves[c] | 1 << k);
    }
  }
  MovesReady = true;
}

// Breadth-first distances from a cell over walkable cells, eight ways, corners not cut;
// -1 where it did not reach. With a goal it stops once the goal is reached, which is all
// that a path to it needs.
void FloodFrom(int start, int goal = -1) {
  if (!MovesReady) MakeMoves();
  std::fill(Dist, Dist + Cells, -1);  // Parent is read only along reached cells
  int tail = 0;
  Queue[tail++] = start;
  Dist[start] = 0;
  for (int head = 0; head < tail; ++head) {
    int c = Queue[head];
    if (c == goal) return;
    for (int k = 0, moves = Moves[c]; moves; ++k, moves >>= 1) {
      if (!(moves & 1)) continue;
      int n = c + StepDx[k] * MapSize + StepDy[k];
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

// What a bot goes out of its way for: what it lacks, not what would merely top it up, so
// that a well-stocked bot goes looking for a fight instead of making the rounds.
bool Wants(const TMatchView& s, char kind) {
  switch (kind) {
    case '0':
    case '1':
      return s.Ammo[0] < 60;
    case '2':
      return s.Ammo[1] < 10;
    case '3':
    case '4':
      return s.Health < 80;
    case '5':
    case '6':
      return s.Armor < 50;
    case '7':
      return !(s.OwnedWeapons >> 3 & 1) || s.Ammo[0] < 60;
    case '8':
      return !(s.OwnedWeapons >> 4 & 1) || s.Ammo[0] < 60;
    case '9':
      return !(s.OwnedWeapons >> 5 & 1) || s.Ammo[1] < 10;
  }
  return false;
}

// A new goal: the nearest pickup worth having, or else some far reachable cell. Where the
// enemies are it does not know.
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
  // Nothing to fetch: explore. Of the reachable cells, the one the bot has not looked at
  // for the longest time, the nearest of equals, so that in time it looks everywhere.
  if (best < 0) {
    uint32_t oldest = 0;
    for (int c = 0; c < Cells; ++c) {
      if (Dist[c] < 3) continue;
      uint32_t age = Now - Looked[v.Self][c] + 1;
      if (age > oldest || (age == oldest && Dist[c] < Dist[best])) best = c, oldest = age;
    }
  }
  if (best >= 0) PathTo(m, best);
  m.RepathIn = 200;
}

int AngleTo(const TSeenPlayer& s, uint16_t x, uint16_t y) {
  double a = std::atan2(double(y) - s.Y, double(x) - s.X) * 57.29578;
  return (int(std::lround(a)) + 360) % 360;
}

int AngleDiff(int to, int from) {
  return ((to - from) % 360 + 540) % 360 - 180;
}

void TurnToward(TSeenPlayer& s, int target, int rate) {
  int d = AngleDiff(target, s.Angle);
  if (d > rate) d = rate;
  if (d < -rate) d = -rate;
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

// Within HalfView of the facing: by the cosine, squared, to spare the arc tangent and the
// root that bots would otherwise take some thousand times a tick.
bool InView(const TSeenPlayer& s, uint16_t x, uint16_t y) {
  struct TTable {
    double Cos[360], Sin[360], CosHalfViewSquared;
    TTable() {
      for (int a = 0; a < 360; ++a)
        Cos[a] = std::cos(a * 0.0174532925), Sin[a] = std::sin(a * 0.0174532925);
      CosHalfViewSquared = std::pow(std::cos(HalfView * 0.0174532925), 2);
    }
  };
  static const TTable t;
  double dx = double(x) - s.X, dy = double(y) - s.Y;
  double along = dx * t.Cos[s.Angle % 360] + dy * t.Sin[s.Angle % 360];
  return along >= 0 && along * along >= t.CosHalfViewSquared * (dx * dx + dy * dy);
}

void LookAround(int slot, const TSeenPlayer& s) {
  constexpr int Near = 2, Far = 8;
  int cx = s.X / 64, cy = s.Y / 64;
  ++Now;
  // The whole view every fourth decision, the bots taking turns, and what is close by always.
  int radius = (Now + uint32_t(slot)) % 4 == 0 ? Far : Near;
  for (int x = std::max(1, cx - radius); x <= std::min(62, cx + radius); ++x)
    for (int y = std::max(1, cy - radius); y <= std::min(62, cy + radius); ++y) {
      if (!Walkable(x, y)) continue;
      uint16_t px = uint16_t(x * 64 + 32), py = uint16_t(y * 64 + 32);
      bool close = std::abs(x - cx) <= Near && std::abs(y - cy) <= Near;
      if (!close && !InView(s, px, py)) continue;
      if (ClearLine(s.X, s.Y, px, py)) Looked[slot][x * MapSize + y] = Now;
    }
}

bool IsEnemy(const TMatchView& v, const TSeenPlayer& s, int i) {
  const TSeenPlayer& p = v.Players[i];
  return i != v.Self && p.Used && p.State == psAlive && !(v.TeamPlay && p.Team == s.Team);
}

double DistanceTo(const TSeenPlayer& s, const TSeenPlayer& p) {
  return std::hypot(double(p.X) - s.X, double(p.Y) - s.Y);
}

// In sight: near enough and no wall between; a new enemy must also be within the view.
bool InSight(const TMatchView& v, const TSeenPlayer& s, int i, bool mustFace) {
  if (!IsEnemy(v, s, i)) return false;
  const TSeenPlayer& p = v.Players[i];
  if (DistanceTo(s, p) >= SightRange) return false;
  if (mustFace && !InView(s, p.X, p.Y)) return false;
  return ClearLine(s.X, s.Y, p.X, p.Y);
}

// The enemy being fought while it stays in sight, otherwise the nearest one in view.
int FindEnemy(const TMatchView& v, const TSeenPlayer& s, int current) {
  if (current && InSight(v, s, current, false)) return current;
  int best = 0;
  double bestDist = SightRange;
  for (int i = 1; i <= MaxSlots; ++i) {
    if (!InSight(v, s, i, true)) continue;
    double d = DistanceTo(s, v.Players[i]);
    if (d < bestDist) best = i, bestDist = d;
  }
  return best;
}

// The enemy that just hit the bot, else the nearest one heard firing; 0 for none.
int Noticed(const TMatchView& v, const TSeenPlayer& s) {
  if (v.HurtBy >= 1 && v.HurtBy <= MaxSlots && IsEnemy(v, s, v.HurtBy)) return v.HurtBy;
  int best = 0;
  double bestDist = HearRange;
  for (int i = 1; i <= MaxSlots; ++i) {
    if (!IsEnemy(v, s, i) || !v.Players[i].Fired) continue;
    double d = DistanceTo(s, v.Players[i]);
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
  MovesReady = false;
  for (TBotMind& m : Minds) m = TBotMind{};
  for (auto& cells : Looked)
    for (uint32_t& t : cells) t = 0;
  Now = 0;
}

// The bot works on a copy of itself, turned and moved as it decides, and proposes the
// result as its input; the match then checks it like a client's.
TPlayerInput BotThink(const TMatchView& v) {
  TSeenPlayer s = v.Players[v.Self];
  TBotMind& m = Minds[v.Self];
  const TBotSkill& k = BotSkills[v.Skill >= 1 && v.Skill <= 5 ? v.Skill : 2];
  TPlayerInput in{s.Angle, false, 0, s.X, s.Y};
  auto done = [&] {
    in.Angle = s.Angle;
    in.X = s.X;
    in.Y = s.Y;
    return in;
  };
  if (s.State != psAlive) return in;
  LookAround(v.Self, s);
  if (m.Life != v.Life) {  // a new life knows nothing of the last one
    m = TBotMind{};
    m.Life = v.Life;
  }
  int enemy = FindEnemy(v, s, m.Enemy);
  if (enemy == 0 && m.Enemy != 0) {
    // Out of sight behind a corner: go after it if it is a chaser or was on its way to it
    // anyway, and know it again when it shows up.
    m.LastEnemy = m.Enemy;
    m.LostFor = 0;
    m.Enemy = 0;
    m.Path.clear();
    if ((m.Chase || m.ClosingIn) && v.Players[m.LastEnemy].State == psAlive) {
      FloodFrom(CellOf(s.X, s.Y), m.LastSeenCell);
      PathTo(m, m.LastSeenCell);
      m.RepathIn = 60;
    }
  } else if (enemy == 0) {
    ++m.LostFor;
  } else if (enemy != m.Enemy) {
    bool again = enemy == m.LastEnemy && m.LostFor < 40;
    m.Enemy = enemy;
    m.AlertFor = 0;
    if (!again) {
      m.Reaction = Roll(k.ReactionTicks);
      m.Burst = Roll(k.BurstTicks);
      m.AimTimer = 0;
      m.Chase = int(ServerRandom() % 100) < k.Chase;
    }
  }
  if (enemy == 0) {
    // A shot close by or a hit: look that way, and perhaps go and see.
    int heard = Noticed(v, s);
    if (heard != 0) {
      const TSeenPlayer& h = v.Players[heard];
      if (m.AlertFor == 0 && int(ServerRandom() % 100) < k.Chase &&
          !ClearLine(s.X, s.Y, h.X, h.Y)) {
        FloodFrom(CellOf(s.X, s.Y), CellOf(h.X, h.Y));
        PathTo(m, CellOf(h.X, h.Y));
        m.RepathIn = 60;
      }
      m.AlertFor = AlertTicks;
      m.AlertX = h.X;
      m.AlertY = h.Y;
    }
  }
  if (enemy) m.LastSeenCell = CellOf(v.Players[enemy].X, v.Players[enemy].Y);
  double dist = 0;
  uint8_t weapon = v.Weapon;
  if (enemy) {
    const TSeenPlayer& e = v.Players[enemy];
    dist = DistanceTo(s, e);
    uint8_t best = WeaponFor(v, dist);
    if (best != weapon) in.Weapon = weapon = best;
    if (--m.AimTimer <= 0) {
      int spread = int(std::lround(k.AimError + k.AimErrorPerCell * dist / 64));
      m.AimError = int(ServerRandom() % uint32_t(2 * spread + 1)) - spread;
      m.AimTimer = 10 + int(ServerRandom() % 20);
    }
    int want = (AngleTo(s, e.X, e.Y) + m.AimError + 360) % 360;
    TurnToward(s, want, k.TurnRate);
    // Bursts with breathers in between give the other side a chance to answer; the first
    // burst starts when the reaction time is over.
    if (m.Reaction > 0) {
      --m.Reaction;
    } else {
      if (m.Burst > 0 && --m.Burst == 0) m.Burst = -Roll(k.PauseTicks);
      if (m.Burst < 0 && ++m.Burst == 0) m.Burst = Roll(k.BurstTicks);
    }
    bool inReach = weapon == 1 ? dist < 48 : k.FireRange == 0 || dist <= k.FireRange * 64;
    in.Fire = m.Reaction == 0 && m.Burst >= 0 && inReach &&
              std::abs(AngleDiff(want, s.Angle)) <= FireCone;
  } else if (m.AlertFor > 0) {
    --m.AlertFor;
    TurnToward(s, AngleTo(s, m.AlertX, m.AlertY), k.TurnRate);
  }

  // Movement: close in with the knife or from beyond its range, side-step at fighting
  // range, or walk the path.
  int closeIn = k.FireRange == 0 ? 600 : std::min(600, k.FireRange * 48);
  m.ClosingIn = enemy && (weapon == 1 || dist > closeIn);
  if (m.ClosingIn) {
    if (--m.RepathIn <= 0 || m.Path.empty()) {
      int goal = CellOf(v.Players[enemy].X, v.Players[enemy].Y);
      FloodFrom(CellOf(s.X, s.Y), goal);
      PathTo(m, goal);
      m.RepathIn = 15;
    }
  } else if (enemy) {
    if (--m.StrafeTimer <= 0 || m.Strafe == 0) {
      m.Strafe = ServerRandom() % 2 ? 1 : -1;
      m.StrafeTimer = 15 + int(ServerRandom() % 30);
    }
    double a = (s.Angle + 90 * m.Strafe) * 0.0174532925;
    if (!StepToward(s, s.X + std::cos(a) * 40, s.Y + std::sin(a) * 40)) m.Strafe = -m.Strafe;
    return done();
  }
  if (m.Path.empty() || (!m.ClosingIn && --m.RepathIn <= 0)) ChooseGoal(v, s, m);
  if (m.Path.empty()) return done();
  int next = m.Path.back();
  double tx = (next / MapSize) * 64 + 32, ty = (next % MapSize) * 64 + 32;
  if (std::hypot(tx - s.X, ty - s.Y) <= WalkStep) {
    m.Path.pop_back();
    m.Stuck = 0;
  }
  bool moved = StepToward(s, tx, ty);
  if (!enemy && m.AlertFor == 0) TurnToward(s, AngleTo(s, uint16_t(tx), uint16_t(ty)), 14);
  if (moved) {
    m.Stuck = 0;
  } else if (++m.Stuck > 8) {
    m.Path.clear();
    m.Stuck = 0;
  }
  return done();
}

namespace {

std::string Fixed(double v, int decimals) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

constexpr int SkillColumnCount = 8;
const char* const SkillHeads[SkillColumnCount] = {"level",        "reaction", "aim error",
                                                  "fires within", "turns",    "burst / pause",
                                                  "chases",       "meant for"};

// The columns of one level as the README and the help page show them, or in the short form
// of the help text.
std::vector<std::string> SkillColumns(int level, bool brief = false) {
  const TBotSkill& k = BotSkills[level];
  auto seconds = [](int ticks) { return Fixed(ticks * TickMs / 1000.0, 2); };
  const char* space = brief ? "" : " ";
  return {std::to_string(level) + (level == DefaultBotSkill ? " (default)" : ""),
          seconds(k.ReactionTicks) + " s",
          Fixed(k.AimError, 1) + space + "+" + space + Fixed(k.AimErrorPerCell, 2) + "/cell" +
              (brief ? "" : " deg"),
          k.FireRange ? std::to_string(k.FireRange) + " cells" : "all in sight",
          std::to_string(k.TurnRate * 1000 / TickMs) + (brief ? "/s" : " deg/s"),
          seconds(k.BurstTicks) + space + "/" + space + seconds(k.PauseTicks) + " s",
          std::to_string(k.Chase) + " %",
          k.MeantFor};
}

// Rows of cells, each cell between before and after, each row between open and close.
std::string SkillTable(const char* open, const char* before, const char* after, const char* close,
                       bool heads) {
  std::string text;
  auto row = [&](const std::vector<std::string>& cols) {
    text += open;
    for (const std::string& c : cols) text += before + c + after;
    text += close;
  };
  if (heads) row(std::vector<std::string>(SkillHeads, SkillHeads + SkillColumnCount));
  for (int level = 1; level <= 5; ++level) row(SkillColumns(level));
  return text;
}

}  // namespace

// Fits 80 columns: short cells, and the "meant for" column as a paragraph under the table.
std::string BotSkillHelp() {
  static const int widths[SkillColumnCount - 1] = {12, 9, 15, 13, 8, 13, 0};
  static const char* const heads[SkillColumnCount - 1] = {
      "level", "reaction", "aim (deg)", "fires within", "turns", "burst/pause", "chases"};
  std::string text;
  auto line = [&](const std::vector<std::string>& cols) {
    std::string l = "  ";
    for (int c = 0; c < SkillColumnCount - 1; ++c) {
      std::string cell = cols[size_t(c)];
      if (widths[c]) cell.resize(size_t(std::max<int>(widths[c], int(cell.size()) + 1)), ' ');
      l += cell;
    }
    text += l + "\n";
  };
  line(std::vector<std::string>(heads, heads + SkillColumnCount - 1));
  for (int level = 1; level <= 5; ++level) line(SkillColumns(level, true));
  std::string meant = "Meant for:";
  for (int level = 1; level <= 5; ++level)
    meant +=
        " " + std::to_string(level) + " " + BotSkills[level].MeantFor + (level < 5 ? "," : ".");
  // Wrapped at the last space before the 78th column.
  while (meant.size() > 76) {
    size_t cut = meant.rfind(' ', 76);
    text += "  " + meant.substr(0, cut) + "\n";
    meant = meant.substr(cut + 1);
  }
  return text + "  " + meant + "\n";
}

std::string BotSkillMarkdown() {
  std::string text = SkillTable("|", " ", " |", "\n", true);
  size_t firstLine = text.find('\n') + 1;
  std::string rule = "|";
  for (int c = 0; c < SkillColumnCount; ++c) rule += "---|";
  return text.insert(firstLine, rule + "\n");
}

std::string BotSkillHtml() {
  return SkillTable("<tr>", "<td>", "</td>", "</tr>\n", false);
}
