// The rules of a match. Everything here acts on the slot table and the world grid; events
// go out through BroadcastEvent, which only queues them.
#include "game/match.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include "base/base.h"
#include "game/maps.h"
#include "net/events.h"
#include "world/map.h"
#include "world/trace.h"
#include "world/weapons.h"

uint8_t CurrentMapId = 0;
bool TeamPlay = false;
int Intermission = 0;
int ItemCount = 0;
bool ItemPresent[65];
int ItemRespawnIn[65];

namespace {

// Walking speed of the client and how many ticks of it a burst of updates may use.
constexpr int WalkStep = 11;
constexpr int MoveSlackTicks = 4;
// Damage of one hit, by weapon; armour takes half of it while it lasts.
constexpr uint8_t WeaponDamage[MaxWeapon + 1] = {0, 30, 14, 10, 8, 60};
constexpr int MaxHealth = 100, MaxArmor = 100, MaxBullets = 200, MaxRounds = 50;

uint32_t RandomState = 1;

// For the server's own log only; clients name the teams themselves.
const char* const TeamLogNames[4] = {"SS", "Mutants", "Soldiers", "Officers"};

const char* const BotNames[MaxSlots] = {
    "Ansgar", "Brielle", "Corvin",  "Dagny",  "Evander", "Freya", "Gunnar", "Hedda",
    "Ivo",    "Jorun",   "Kasimir", "Liesel", "Marek",   "Nele",  "Oskar",  "Philine",
    "Quirin", "Ronja",   "Sten",    "Tilda",  "Ulf",     "Vreni", "Wendel", "Ylva"};

bool Alive(int i) {
  return Slots[i].Used && Slots[i].State == psAlive;
}

bool Enemies(int a, int b) {
  return !TeamPlay || Slots[a].Team != Slots[b].Team;
}

int TeamFrags(int team) {
  int sum = 0;
  for (int i = 1; i <= MaxSlots; ++i)
    if (Slots[i].Used && Slots[i].Team == team) sum += Slots[i].Frags;
  return sum;
}

uint8_t BestWeapon(int slot) {
  const TSlot& s = Slots[slot];
  for (uint8_t w : {4, 3, 5, 2})
    if ((s.OwnedWeapons >> w & 1) && s.Ammo[WeaponAmmoKind[w]] > 0) return w;
  return 1;
}

void Kill(int victim, int killer, uint8_t weapon) {
  TSlot& v = Slots[victim];
  v.State = psDead;
  v.Health = 0;
  v.RespawnIn = Config.RespawnTicks;
  v.FireHeld = false;
  if (killer != victim && Slots[killer].Frags < 255) ++Slots[killer].Frags;
  BroadcastEvent(Event(evFrag, {weapon, uint8_t(killer), uint8_t(victim)}));
  ServerLog(Printable(Slots[killer].Name) + " > " + WeaponNames[weapon] + " > " +
            Printable(v.Name));
}

void Damage(int victim, int shooter, uint8_t weapon) {
  TSlot& v = Slots[victim];
  v.HurtBy = uint8_t(shooter);
  v.HurtAt = TickCount;
  int dmg = WeaponDamage[weapon];
  int absorbed = std::min<int>(v.Armor, dmg / 2);
  v.Armor = uint8_t(v.Armor - absorbed);
  dmg -= absorbed;
  if (dmg >= v.Health)
    Kill(victim, shooter, weapon);
  else
    v.Health = uint8_t(v.Health - dmg);
}

// The same box the client's tracer uses, on the server's positions, lowest slot first. Like
// the client, it spares a player that the previous snapshot did not show alive.
uint8_t VictimAt(int shooter, uint16_t x, uint16_t y) {
  for (int i = 1; i <= MaxSlots; ++i) {
    if (i == shooter || !Alive(i) || !Slots[i].ShownAlive || !Enemies(shooter, i)) continue;
    const TSlot& p = Slots[i];
    if (uint16_t(x - 30) < p.X && p.X < uint16_t(x + 30) && uint16_t(y - 30) < p.Y &&
        p.Y < uint16_t(y + 30))
      return uint8_t(i);
  }
  return 0;
}

// The hits of one tick, applied once every shot of the tick has been traced: two players
// who fire at each other in the same tick both hit, whatever their slot numbers.
struct THit {
  uint8_t Victim, Shooter, Weapon;
};
THit Hits[MaxSlots];
int HitCount = 0;

void Fire(int slot) {
  TSlot& s = Slots[slot];
  uint8_t w = s.Weapon;
  if (w != 1) {
    uint8_t& ammo = s.Ammo[WeaponAmmoKind[w]];
    if (ammo == 0) {
      SelectWeapon(slot, BestWeapon(slot));
      return;
    }
    --ammo;
  }
  s.Cooldown = WeaponCooldown[w];
  s.FiredThisTick = true;
  s.ShotAt = TickCount;
  s.FiredWeapon = w;
  TTraceResult r = MarchShot(s.X, s.Y, s.Angle, ShotSpread(w, TickWord), w,
                             [slot](uint16_t px, uint16_t py) { return VictimAt(slot, px, py); });
  if (r.End == teVictim && r.Victim >= 1 && r.Victim <= MaxSlots && HitCount < MaxSlots)
    Hits[HitCount++] = THit{r.Victim, uint8_t(slot), w};
  if (s.Weapon != 1 && s.Ammo[WeaponAmmoKind[s.Weapon]] == 0) SelectWeapon(slot, BestWeapon(slot));
}

// Gives the pickup of kind k to slot; false when the slot has no use for it, so that it
// stays on the floor.
bool GivePickup(int slot, char kind) {
  TSlot& s = Slots[slot];
  auto add = [](uint8_t& v, int amount, int cap) {
    if (v >= cap) return false;
    v = uint8_t(std::min(cap, v + amount));
    return true;
  };
  auto weapon = [&](uint8_t w, uint8_t bullets, uint8_t kindIndex) {
    bool had = s.OwnedWeapons >> w & 1;
    bool more = add(s.Ammo[kindIndex], bullets, kindIndex ? MaxRounds : MaxBullets);
    if (had && !more) return false;
    s.OwnedWeapons = uint8_t(s.OwnedWeapons | 1 << w);
    if (!had && (s.Weapon < w || s.Weapon == 5 || s.Weapon == 1)) SelectWeapon(slot, w);
    return true;
  };
  switch (kind) {
    case '0':
      return add(s.Ammo[0], 8, MaxBullets);  // bullet clip
    case '1':
      return add(s.Ammo[0], 25, MaxBullets);  // box of bullets
    case '2':
      return add(s.Ammo[1], 5, MaxRounds);  // rifle rounds
    case '3':
      return add(s.Health, 10, MaxHealth);  // small medkit
    case '4':
      return add(s.Health, 25, MaxHealth);  // large medkit
    case '5':
      return add(s.Armor, 50, MaxArmor);  // armour vest
    case '6':
      return add(s.Armor, 20, MaxArmor);  // helmet
    case '7':
      return weapon(3, 16, 0);  // mp40
    case '8':
      return weapon(4, 30, 0);  // chaingun
    case '9':
      return weapon(5, 5, 1);  // rifle
  }
  return false;
}

void TouchPickups(int slot) {
  const TSlot& s = Slots[slot];
  for (int i = 1; i <= ItemCount; ++i) {
    if (!ItemPresent[i]) continue;
    int ix = int(Items[i].X * 64), iy = int(Items[i].Y * 64);
    if (std::abs(ix - s.X) < 32 && std::abs(iy - s.Y) < 32 && GivePickup(slot, Items[i].Kind)) {
      ItemPresent[i] = false;
      ItemRespawnIn[i] = Config.ItemRespawnTicks;
    }
  }
}

void CheckWin() {
  if (Config.ScoreLimit == 0 || Intermission > 0) return;
  if (TeamPlay) {
    for (int t = 0; t < 4; ++t) {
      if (TeamFrags(t) >= Config.ScoreLimit) {
        BroadcastEvent(Event(evTeamWins, {uint8_t(t)}));
        ServerLog(std::string(TeamLogNames[t]) + " team wins");
        Intermission = Config.IntermissionTicks;
        return;
      }
    }
    return;
  }
  for (int i = 1; i <= MaxSlots; ++i) {
    if (Slots[i].Used && Slots[i].Frags >= Config.ScoreLimit) {
      BroadcastEvent(Event(evPlayerWins, {uint8_t(i)}));
      ServerLog(Printable(Slots[i].Name) + " wins");
      Intermission = Config.IntermissionTicks;
      return;
    }
  }
}

// Players on a side of a team game (teams 0 and 1), spectators aside.
int SideCount(int team, int except) {
  int n = 0;
  for (int i = 1; i <= MaxSlots; ++i)
    n += i != except && Slots[i].Used && Slots[i].State != psSpectator && Slots[i].Team == team;
  return n;
}

uint8_t SmallerSide(int except) {
  return SideCount(1, except) < SideCount(0, except) ? 1 : 0;
}

// A bot about to respawn on a side two or more players larger than the other changes side;
// clients learn its new team from a connect event, the one event that carries a team.
void BalanceAtRespawn(int slot) {
  TSlot& s = Slots[slot];
  if (!TeamPlay || !s.Bot) return;
  uint8_t side = s.Team;
  if (side > 1)
    side = SmallerSide(slot);
  else if (SideCount(side, 0) - SideCount(1 - side, 0) >= 2)
    side = uint8_t(1 - side);
  if (side == s.Team) return;
  s.Team = side;
  BroadcastEvent(Event(evConnected, {uint8_t(slot), side}, s.Name));
  ServerLog(Printable(s.Name) + " changes to the " + TeamLogNames[side] + " to even the sides");
}

}  // namespace

void EvenSidesForHuman() {
  if (!TeamPlay) return;
  for (;;) {
    const int larger = SideCount(0, 0) - SideCount(1, 0);
    // Moving one player changes the difference by two: a difference of one stays.
    if (std::abs(larger) < 2) return;
    const uint8_t from = larger > 0 ? 0 : 1, to = uint8_t(1 - from);
    // A dead bot first, which changes nothing but its colours until it respawns; else the
    // last bot to have come, as for making room.
    int pick = 0, pickScore = -1;
    for (int i = 1; i <= MaxSlots; ++i) {
      const TSlot& p = Slots[i];
      if (!p.Used || !p.Bot || p.State == psSpectator || p.Team != from) continue;
      const int score = (p.State == psDead ? 100 : 0) + p.BotNumber;
      if (score > pickScore) pick = i, pickScore = score;
    }
    if (pick == 0) return;  // the larger side is all humans, who keep their side
    TSlot& s = Slots[pick];
    s.Team = to;
    BroadcastEvent(Event(evConnected, {uint8_t(pick), to}, s.Name));
    ServerLog(Printable(s.Name) + " changes to the " + TeamLogNames[to] + " to even the sides");
    // A living bot starts afresh in its new side's part of the map rather than among the
    // players who were its team mates a moment ago.
    if (s.State == psAlive) SpawnPlayer(pick);
  }
}

// Walks the cells that the segment crosses, one by one (so that it misses no corner that a
// sampled trace could step over); a wall in any of them blocks the line.
bool ClearLine(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) {
  int cx = x0 / 64, cy = y0 / 64;
  const int ex = x1 / 64, ey = y1 / 64;
  const double dx = double(x1) - x0, dy = double(y1) - y0;
  const int sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
  constexpr double Never = 1e30;
  const double deltaX = dx != 0 ? 64 / std::abs(dx) : Never;
  const double deltaY = dy != 0 ? 64 / std::abs(dy) : Never;
  double nextX = dx != 0 ? (sx > 0 ? (cx + 1) * 64.0 - x0 : x0 - cx * 64.0) / std::abs(dx) : Never;
  double nextY = dy != 0 ? (sy > 0 ? (cy + 1) * 64.0 - y0 : y0 - cy * 64.0) / std::abs(dy) : Never;
  while (cx != ex || cy != ey) {
    if (nextX < nextY) {
      nextX += deltaX;
      cx += sx;
    } else {
      nextY += deltaY;
      cy += sy;
    }
    if (cx < 0 || cy < 0 || cx >= 63 || cy >= 63) return false;
    if (WallTiles.Has(MapGrid[cx * MapSize + cy])) return false;
    if (nextX > 1 && nextY > 1) break;  // rounding: the end cell is reached
  }
  return true;
}

uint8_t SideFor(uint8_t asked, int slot) {
  if (!TeamPlay || asked < 2) return asked;
  return SmallerSide(slot);
}

uint32_t ServerRandom() {
  // xorshift32: small, fast and the same sequence for the same seed.
  uint32_t x = RandomState;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return RandomState = x;
}

void MatchSeed(uint32_t seed) {
  RandomState = seed ? seed : uint32_t(std::time(nullptr)) | 1;
}

void StartMap() {
  const TMapFile& map = Rotation[MapIndex];
  ResetWorld();
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) Cell(x, y) = uint8_t(map.Rows[y][x]);
  // The pickups are counted before the scan repairs the border, in the scan's own order.
  ItemCount = 0;
  for (int x = 0; x < 64; ++x)
    for (int y = 0; y < 64; ++y)
      if (ItemTiles.Has(Cell(x, y)) && ItemCount < MaxItems) ++ItemCount;
  ScanMapObjects();
  for (int i = 1; i <= MaxItems; ++i) {
    ItemPresent[i] = i <= ItemCount;
    ItemRespawnIn[i] = 0;
  }
  CurrentMapId = CurrentMapId == 255 ? 1 : uint8_t(CurrentMapId + 1);
  TeamPlay = Config.ForceTeams || map.Teams;
  Intermission = 0;
  // A team game has two sides. Humans keep the side they asked for, or join the smaller
  // one; bots even the sides out. Outside team games every player wears its own colours.
  for (int i = 1; i <= MaxSlots; ++i)
    if (Slots[i].Used) Slots[i].Team = TeamPlay ? 255 : Slots[i].AskedTeam;
  if (TeamPlay) {
    for (int i = 1; i <= MaxSlots; ++i)
      if (Slots[i].Used && !Slots[i].Bot) Slots[i].Team = SideFor(Slots[i].AskedTeam, i);
    for (int i = 1; i <= MaxSlots; ++i)
      if (Slots[i].Used && Slots[i].Bot) Slots[i].Team = SmallerSide(i);
  }
  for (int i = 1; i <= MaxSlots; ++i) {
    TSlot& s = Slots[i];
    if (!s.Used) continue;
    s.Frags = 0;
    if (s.State != psSpectator) SpawnPlayer(i);
  }
  ServerLog("Map " + std::to_string(MapIndex + 1) + "/" + std::to_string(Rotation.size()) + ": " +
            map.Name + (TeamPlay ? " (teams)" : "") + ", id " + std::to_string(CurrentMapId));
}

void SelectWeapon(int slot, uint8_t weapon) {
  TSlot& s = Slots[slot];
  if (weapon < 1 || weapon > MaxWeapon || !(s.OwnedWeapons >> weapon & 1)) return;
  if (weapon != 1 && s.Ammo[WeaponAmmoKind[weapon]] == 0) return;
  s.Weapon = weapon;
}
// Of random free floor cells, the first few that no living enemy can see, and of those the
// farthest from the enemies; in a team game a cell in the team's own part of the map comes
// first (the west half for the first team, the east half for the second, the north and
// the south for the others). Where no random cell is hidden, every cell is tried before
// the farthest of those in sight is taken. Never within a player's box of another player.
void SpawnPlayer(int slot) {
  constexpr int EnoughHidden = 12, EnoughSeen = 24, RandomTries = 400;
  TSlot& s = Slots[slot];
  int bestX = 0, bestY = 0, hidden = 0, seen = 0, lastSeer = 0;
  long bestScore = -1;
  auto consider = [&](int cx, int cy) {
    uint16_t x = uint16_t(cx * 64 + 32), y = uint16_t(cy * 64 + 32);
    if (Cell(cx, cy) != ' ' || !IsFreeSpot(x, y)) return;
    long nearest = 1L << 30;
    for (int i = 1; i <= MaxSlots; ++i) {
      if (i == slot || !Alive(i)) continue;
      long dx = long(Slots[i].X) - x, dy = long(Slots[i].Y) - y;
      if (std::abs(dx) < 64 && std::abs(dy) < 64) return;  // inside or touching a player
      if (TeamPlay && Slots[i].Team == s.Team) continue;
      nearest = std::min(nearest, dx * dx + dy * dy);
    }
    // The enemy that saw the last cell most likely sees this one too: it is asked first.
    auto sees = [&](int i) {
      return i != slot && Alive(i) && !(TeamPlay && Slots[i].Team == s.Team) &&
             ClearLine(Slots[i].X, Slots[i].Y, x, y);
    };
    bool inSight = lastSeer != 0 && sees(lastSeer);
    for (int i = 1; i <= MaxSlots && !inSight; ++i)
      if (i != lastSeer && sees(i)) inSight = true, lastSeer = i;
    if (inSight && (hidden > 0 || seen >= EnoughSeen)) return;
    ++(inSight ? seen : hidden);
    bool home = s.Team == 0 ? cx < 32 : s.Team == 1 ? cx >= 32 : s.Team == 2 ? cy < 32 : cy >= 32;
    long score = (inSight ? 0 : 1L << 42) + (TeamPlay && home ? 1L << 40 : 0) + nearest;
    if (score > bestScore) {
      bestScore = score;
      bestX = x;
      bestY = y;
    }
  };
  for (int tries = 0; tries < RandomTries && hidden < EnoughHidden; ++tries)
    consider(1 + int(ServerRandom() % 62), 1 + int(ServerRandom() % 62));
  if (hidden == 0) {
    int start = int(ServerRandom() % (62 * 62));
    for (int k = 0; k < 62 * 62 && hidden < EnoughHidden; ++k) {
      int idx = (start + k) % (62 * 62);
      consider(1 + idx % 62, 1 + idx / 62);
    }
  }
  if (bestScore < 0) {  // a crowded map: the first floor cell will do
    for (int cx = 1; cx < 63 && bestScore < 0; ++cx)
      for (int cy = 1; cy < 63 && bestScore < 0; ++cy)
        if (Cell(cx, cy) == ' ') {
          bestX = cx * 64 + 32;
          bestY = cy * 64 + 32;
          bestScore = 0;
        }
  }
  s.X = uint16_t(bestX ? bestX : 96);
  s.Y = uint16_t(bestY ? bestY : 96);
  s.Angle = uint16_t(ServerRandom() % 4 * 90);
  s.State = psAlive;
  s.Health = MaxHealth;
  s.Armor = 0;
  s.Ammo[0] = 24;
  s.Ammo[1] = 0;
  s.OwnedWeapons = 1 << 1 | 1 << 2;
  s.Weapon = 2;
  s.Cooldown = 0;
  s.RespawnIn = 0;
  s.MoveBudget = WalkStep * MoveSlackTicks;
  s.FireHeld = false;
  ++s.Lives;
}

bool TryMove(int slot, uint16_t x, uint16_t y) {
  TSlot& s = Slots[slot];
  // Outside 16..4047 the player's box would leave the grid.
  if (x < 16 || x > 4047 || y < 16 || y > 4047) return false;
  double dist = std::hypot(double(x) - s.X, double(y) - s.Y);
  if (dist > s.MoveBudget || !IsFreeSpot(x, y)) return false;
  s.MoveBudget -= int(std::ceil(dist));
  s.X = x;
  s.Y = y;
  return true;
}

int AddBot() {
  int slot = FreeSlot();
  if (slot == 0) return 0;
  // The lowest number not in use: a bot that made room for a human comes back as itself.
  bool taken[MaxSlots] = {};
  for (const TSlot& p : Slots)
    if (p.Used && p.Bot) taken[p.BotNumber] = true;
  int number = 0;
  while (taken[number]) ++number;
  TSlot& s = Slots[slot];
  s = TSlot{};
  s.Used = true;
  s.Bot = true;
  s.BotNumber = uint8_t(number);
  s.Name = "Bot ";
  s.Name += BotNames[number];
  s.AskedTeam = uint8_t(number % 4);
  s.Team = TeamPlay ? SmallerSide(slot) : s.AskedTeam;
  const std::vector<uint8_t>& skills = Config.BotSkills;
  s.Skill = skills.empty() ? 2 : std::clamp<uint8_t>(skills[size_t(number) % skills.size()], 1, 5);
  s.LastHeard = TickCount;
  SpawnPlayer(slot);
  BroadcastEvent(Event(evConnected, {uint8_t(slot), s.Team}, s.Name));
  ServerLog(Printable(s.Name) + " (skill " + std::to_string(s.Skill) + ") joins in slot " +
            std::to_string(slot));
  return slot;
}

void KeepBots() {
  int bots = 0;
  for (const TSlot& p : Slots) bots += p.Used && p.Bot;
  while (bots < Config.Bots && AddBot() != 0) ++bots;
}

int MakeRoomForHuman(uint8_t asked, const std::string& name) {
  // The last bot to have come, of the side the human will play on where there is one, so
  // that the sides stay as they were.
  uint8_t side = SideFor(asked, 0);
  int pick = 0, pickScore = -1;
  for (int i = 1; i <= MaxSlots; ++i) {
    const TSlot& p = Slots[i];
    if (!p.Used || !p.Bot) continue;
    int score = (TeamPlay && p.Team == side ? 100 : 0) + p.BotNumber;
    if (score > pickScore) pick = i, pickScore = score;
  }
  if (pick == 0) return 0;
  BroadcastEvent(Event(evDisconnected, {uint8_t(pick)}));
  ServerLog(Printable(Slots[pick].Name) + " leaves to make room for " + Printable(name));
  Slots[pick] = TSlot{};
  return pick;
}

void ToggleSpectator(int slot) {
  TSlot& s = Slots[slot];
  if (s.State == psSpectator) {
    SpawnPlayer(slot);
    BroadcastEvent(Event(evJoined, {uint8_t(slot)}));
    ServerLog(Printable(s.Name) + " joins the game");
    if (!s.Bot) EvenSidesForHuman();
  } else {
    s.State = psSpectator;
    s.FireHeld = false;
    s.Health = MaxHealth;  // a client moves only while its health is not 0
    BroadcastEvent(Event(evLeft, {uint8_t(slot)}));
    ServerLog(Printable(s.Name) + " spectates");
  }
}

void ApplyInput(int slot, const TPlayerInput& input) {
  TSlot& s = Slots[slot];
  s.Angle = input.Angle % 360;
  s.FireHeld = input.Fire;
  if (input.Weapon != 0) SelectWeapon(slot, input.Weapon);
  if (s.State == psAlive && (input.X != s.X || input.Y != s.Y)) TryMove(slot, input.X, input.Y);
}

void ViewMatch(int slot, TMatchView& view) {
  view.TeamPlay = TeamPlay;
  view.Players[0] = TSeenPlayer{};
  for (int i = 1; i <= MaxSlots; ++i) {
    const TSlot& p = Slots[i];
    bool fired = p.ShotAt != 0 && TickCount - p.ShotAt <= 1;
    view.Players[i] = TSeenPlayer{p.Used, p.Team, p.State, fired, p.X, p.Y, p.Angle};
  }
  const TSlot& s = Slots[slot];
  view.Self = slot;
  view.Skill = s.Skill;
  view.Life = s.Lives;
  view.HurtBy = TickCount - s.HurtAt <= 1 ? s.HurtBy : 0;
  view.Health = s.Health;
  view.Armor = s.Armor;
  view.Ammo[0] = s.Ammo[0];
  view.Ammo[1] = s.Ammo[1];
  view.Weapon = s.Weapon;
  view.OwnedWeapons = s.OwnedWeapons;
  view.ItemCount = ItemCount;
  for (int i = 0; i <= MaxItems; ++i) view.ItemPresent[i] = ItemPresent[i];
}

void MatchSlotTick(int slot) {
  TSlot& s = Slots[slot];
  s.MoveBudget = std::min(s.MoveBudget + WalkStep, WalkStep * MoveSlackTicks);
  if (s.Cooldown > 0) --s.Cooldown;
  if (s.State == psDead && --s.RespawnIn <= 0) {
    BalanceAtRespawn(slot);
    SpawnPlayer(slot);
  }
}

bool MatchStep() {
  bool newMap = false;
  if (Intermission == 0) {
    for (int i = 1; i <= MaxSlots; ++i)
      if (Alive(i) && Slots[i].FireHeld && Slots[i].Cooldown == 0) Fire(i);
    for (int h = 0; h < HitCount; ++h)
      if (Alive(Hits[h].Victim)) Damage(Hits[h].Victim, Hits[h].Shooter, Hits[h].Weapon);
    HitCount = 0;
    CheckWin();
  } else if (--Intermission == 0) {
    AdvanceRotation();
    StartMap();
    newMap = true;
  }
  for (int i = 1; i <= MaxSlots; ++i)
    if (Alive(i)) TouchPickups(i);
  for (int i = 1; i <= ItemCount; ++i)
    if (!ItemPresent[i] && --ItemRespawnIn[i] <= 0) ItemPresent[i] = true;
  return newMap;
}

void MatchEndTick() {
  for (TSlot& s : Slots) s.ShownAlive = s.Used && s.State == psAlive;
}
