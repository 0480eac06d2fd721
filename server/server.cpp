// The server's protocol and game rules. Single-threaded: every message is built or parsed
// in the one packet buffer from start to end before the next one.
#include "server.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "net/events.h"
#include "net/packet.h"
#include "net/protocol.h"
#include "net/rle.h"
#include "world/map.h"
#include "world/trace.h"
#include "world/weapons.h"

TServerConfig Config;
TSlot Slots[MaxSlots + 1];
std::vector<TMapFile> Rotation;
int MapIndex = 0;
uint8_t CurrentMapId = 0;
bool TeamPlay = false;
uint16_t TickWord = 0;
uint32_t TickCount = 0;
int Intermission = 0;
int ItemCount = 0;
bool ItemPresent[65];
int ItemRespawnIn[65];
int ServerSocket = -1;

namespace {

// Walking speed of the client and how many ticks of it a burst of updates may use.
constexpr int WalkStep = 11;
constexpr int MoveSlackTicks = 4;
// Damage of one hit, by weapon; armour takes half of it while it lasts.
constexpr uint8_t WeaponDamage[MaxWeapon + 1] = {0, 30, 14, 10, 8, 60};
constexpr int MaxHealth = 100, MaxArmor = 100, MaxBullets = 200, MaxRounds = 50;
constexpr size_t MaxBatchBytes = 4000;
constexpr size_t MaxQueuedEvents = 1024;

uint32_t RandomState = 1;

// For the server's own log only; clients name the teams themselves.
const char* const TeamLogNames[4] = {"SS", "Mutants", "Soldiers", "Officers"};

const char* const BotNames[MaxSlots] = {
    "Ansgar", "Brielle", "Corvin",  "Dagny",  "Evander", "Freya", "Gunnar", "Hedda",
    "Ivo",    "Jorun",   "Kasimir", "Liesel", "Marek",   "Nele",  "Oskar",  "Philine",
    "Quirin", "Ronja",   "Sten",    "Tilda",  "Ulf",     "Vreni", "Wendel", "Ylva"};

std::string PeerText(const sockaddr_in& peer) {
  char buf[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &peer.sin_addr, buf, sizeof buf);
  return std::string(buf) + ":" + std::to_string(ntohs(peer.sin_port));
}

// Names and chat come from the network; the operator's terminal gets no control bytes.
std::string Printable(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (uint8_t(c) < 32 || uint8_t(c) == 127) c = '?';
  return out;
}

bool SamePeer(const sockaddr_in& a, const sockaddr_in& b) {
  return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

int FindSlot(const sockaddr_in& peer) {
  for (int i = 1; i <= MaxSlots; ++i)
    if (Slots[i].Used && !Slots[i].Bot && SamePeer(Slots[i].Peer, peer)) return i;
  return 0;
}

int UsedSlots() {
  int n = 0;
  for (int i = 1; i <= MaxSlots; ++i) n += Slots[i].Used;
  return n;
}

int FreeSlot() {
  if (UsedSlots() >= Config.MaxPlayers) return 0;
  for (int i = 1; i <= MaxSlots; ++i)
    if (!Slots[i].Used) return i;
  return 0;
}

void SendTo(const sockaddr_in& peer) {
  if (ServerSocket < 0) return;
  sendto(ServerSocket, &Packet[1], PacketPos - 1, 0, reinterpret_cast<const sockaddr*>(&peer),
         sizeof peer);
}

void SendCode(const sockaddr_in& peer, uint8_t code) {
  PacketReset();
  WriteByte(code);
  SendTo(peer);
}

std::string Event(uint8_t kind, std::initializer_list<uint8_t> bytes,
                  const std::string& text = "") {
  std::string e(1, char(kind));
  for (uint8_t b : bytes) e += char(b);
  return e + text;
}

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

void FreeSlotState(int slot) {
  Slots[slot] = TSlot{};
}

// The cell rows as the map file has them: the border is repaired by each side itself, after
// it has numbered the pickups that lie on it.
void WriteMapMessage(int slot) {
  TSlot& s = Slots[slot];
  // The client restarts its event numbering with this message; a batch it has not applied
  // goes back into the queue and is sent again under a new number once the map is in.
  if (s.InFlightSeq != 0) {
    s.Queue.insert(s.Queue.begin(), s.InFlight.begin(), s.InFlight.end());
    s.InFlight.clear();
    s.InFlightSeq = 0;
  }
  s.BatchSeq = 0;
  const TMapFile& map = Rotation[MapIndex];
  PacketReset();
  WriteByte(msgMap);
  WriteByte(CurrentMapId);
  WriteWord(s.BatchSeq);
  WriteString(map.Name);
  for (const std::string& row : map.Rows) WriteString(RleEncode(row));
  WriteByte(Config.ScoreLimit);
  WriteByte(TeamPlay ? 1 : 0);
  WriteByte(uint8_t(UsedSlots()));
  for (int i = 1; i <= MaxSlots; ++i) {
    if (!Slots[i].Used) continue;
    WriteByte(uint8_t(i));
    WriteByte(Slots[i].Team);
    WriteString(Slots[i].Name);
  }
  SendTo(s.Peer);
  s.MapSentTick = TickWord;
  s.MapSentId = CurrentMapId;
  s.MapSentAt = TickCount;
}

void SendEvents(int slot) {
  TSlot& s = Slots[slot];
  if (!s.MapConfirmed) return;
  if (s.InFlightSeq == 0 && !s.Queue.empty()) {
    if (s.BatchSeq == 65535) {
      // The numbers have run out on this map: a fresh map message restarts them.
      s.MapConfirmed = false;
      WriteMapMessage(slot);
      return;
    }
    size_t n = 0, bytes = 0;
    while (n < s.Queue.size() && n < MaxEventsPerBatch &&
           bytes + s.Queue[n].size() + 1 <= MaxBatchBytes)
      bytes += s.Queue[n++].size() + 1;
    s.InFlight.assign(s.Queue.begin(), s.Queue.begin() + long(n));
    s.Queue.erase(s.Queue.begin(), s.Queue.begin() + long(n));
    s.InFlightSeq = ++s.BatchSeq;
  }
  if (s.InFlightSeq == 0) return;
  PacketReset();
  WriteByte(msgEvents);
  WriteWord(s.InFlightSeq);
  WriteByte(uint8_t(s.InFlight.size()));
  for (const std::string& e : s.InFlight) WriteString(e);
  SendTo(s.Peer);
}

void SendSnapshot(int slot) {
  const TSlot& self = Slots[slot];
  PacketReset();
  WriteByte(msgSnapshot);
  WriteWord(TickWord);
  WriteByte(CurrentMapId);
  WriteByte(uint8_t(UsedSlots()));
  for (int i = 1; i <= MaxSlots; ++i) {
    const TSlot& p = Slots[i];
    if (!p.Used) continue;
    uint8_t state = p.State;
    if (state == psAlive && p.FiredThisTick) state = 4;
    WriteByte(uint8_t(i));
    WriteByte(state);
    WriteByte(p.Bot ? 1 : uint8_t(p.Ping + 1));
    if (state >= 2) WriteByte(p.Frags);
    if (state >= 3) {
      WriteWord(p.X);
      WriteWord(p.Y);
      WriteWord(p.Angle);
    }
    if (state == 4) WriteByte(p.FiredWeapon);
  }
  int present = 0;
  for (int i = 1; i <= ItemCount; ++i) present += ItemPresent[i];
  WriteByte(uint8_t(present));
  for (int i = 1; i <= ItemCount; ++i)
    if (ItemPresent[i]) WriteByte(uint8_t(i));
  WriteByte(uint8_t(slot));
  WriteByte(self.Health);
  WriteByte(self.Armor);
  WriteByte(self.Ammo[0]);
  WriteByte(self.Ammo[1]);
  WriteByte(self.Weapon);
  SendTo(self.Peer);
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
  // Bots even out the first two teams of a team game; humans keep the team they asked for.
  if (TeamPlay) {
    int count[2] = {0, 0};
    for (int i = 1; i <= MaxSlots; ++i)
      if (Slots[i].Used && !Slots[i].Bot && Slots[i].Team < 2) ++count[Slots[i].Team];
    for (int i = 1; i <= MaxSlots; ++i) {
      if (!Slots[i].Used || !Slots[i].Bot) continue;
      Slots[i].Team = count[1] < count[0] ? 1 : 0;
      ++count[Slots[i].Team];
    }
  }
  BotsReset();
  for (int i = 1; i <= MaxSlots; ++i) {
    TSlot& s = Slots[i];
    if (!s.Used) continue;
    s.Frags = 0;
    s.MapConfirmed = false;
    if (s.State != psSpectator) SpawnPlayer(i);
  }
  ServerLog("Map " + std::to_string(MapIndex + 1) + "/" + std::to_string(Rotation.size()) + ": " +
            map.Name + (TeamPlay ? " (teams)" : "") + ", id " + std::to_string(CurrentMapId));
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

void HandleConnect(const sockaddr_in& peer) {
  uint8_t version = ReadByte();
  std::string name = ReadString();
  uint8_t team = std::min<uint8_t>(ReadByte(), 3);
  if (version != ProtocolVersion) {
    PacketReset();
    WriteByte(msgWrongVersion);
    WriteByte(ProtocolVersion);
    SendTo(peer);
    ServerLog(PeerText(peer) + " speaks protocol " + std::to_string(version) + ", refused");
    return;
  }
  int slot = FindSlot(peer);
  if (slot != 0) {  // a retry: the first snapshot has not reached it yet
    Slots[slot].LastHeard = TickCount;
    return;
  }
  slot = FreeSlot();
  if (slot == 0) {
    SendCode(peer, msgServerFull);
    ServerLog(PeerText(peer) + " refused: server full");
    return;
  }
  if (name.size() > 32) name.resize(32);
  if (name.empty()) name = "Player" + std::to_string(slot);
  TSlot& s = Slots[slot];
  s = TSlot{};
  s.Used = true;
  s.Peer = peer;
  s.Name = name;
  s.Team = team;
  s.LastHeard = TickCount;
  SpawnPlayer(slot);
  BroadcastEvent(Event(evConnected, {uint8_t(slot), team}, name));
  ServerLog(Printable(name) + " connected from " + PeerText(peer) + " into slot " +
            std::to_string(slot));
}

void HandleUpdate(int slot) {
  TSlot& s = Slots[slot];
  uint16_t echo = ReadWord();
  uint16_t angle = ReadWord();
  uint8_t action = ReadByte();
  uint16_t mx = ReadWord();
  uint16_t my = ReadWord();
  uint16_t seq = ReadWord();
  uint16_t lag = uint16_t(TickWord - echo);
  if (lag < 1000) s.Ping = uint8_t(std::min(253, (lag * TickMs + 16) / 33));
  if (s.InFlightSeq != 0 && seq >= s.InFlightSeq) {
    s.InFlight.clear();
    s.InFlightSeq = 0;
  }
  s.AckSeq = seq;
  // An update that answers a snapshot sent after the last map message, without asking for
  // the map, shows that the client holds the map; its event number then has to be the map
  // message's 0. A client that kept the map but not the message (a fresh numbering for the
  // same map) gets the message again.
  if (!s.MapConfirmed && action != 15 && s.MapSentId == CurrentMapId &&
      int16_t(echo - s.MapSentTick) >= 0) {
    if (seq == 0)
      s.MapConfirmed = true;
    else
      s.MapWanted = true;
  }
  s.Angle = angle % 360;
  s.FireHeld = action == 10;
  if (action >= 1 && action <= 5) SelectWeapon(slot, action);
  if (action == 15) s.MapWanted = true;
  if (action == 11) {
    if (s.State == psSpectator) {
      SpawnPlayer(slot);
      BroadcastEvent(Event(evJoined, {uint8_t(slot)}));
      ServerLog(Printable(s.Name) + " joins the game");
    } else {
      s.State = psSpectator;
      s.FireHeld = false;
      s.Health = MaxHealth;  // a client moves only while its health is not 0
      BroadcastEvent(Event(evLeft, {uint8_t(slot)}));
      ServerLog(Printable(s.Name) + " spectates");
    }
    return;
  }
  if (s.State == psAlive && (mx != s.X || my != s.Y)) TryMove(slot, mx, my);
}

}  // namespace

uint32_t ServerRandom() {
  // xorshift32: small, fast and the same sequence for the same seed.
  uint32_t x = RandomState;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return RandomState = x;
}

void ServerLog(const std::string& line) {
  if (Config.Quiet) return;
  std::time_t now = std::time(nullptr);
  char stamp[16];
  std::strftime(stamp, sizeof stamp, "%H:%M:%S", std::localtime(&now));
  std::printf("[%s] %s\n", stamp, line.c_str());
  std::fflush(stdout);
}

void BroadcastEvent(const std::string& event) {
  for (int i = 1; i <= MaxSlots; ++i) {
    TSlot& s = Slots[i];
    if (!s.Used || s.Bot) continue;
    // A client that never takes its map never acknowledges: keep only the newest lines.
    if (s.Queue.size() >= MaxQueuedEvents) s.Queue.erase(s.Queue.begin());
    s.Queue.push_back(event);
  }
}

void SelectWeapon(int slot, uint8_t weapon) {
  TSlot& s = Slots[slot];
  if (weapon < 1 || weapon > MaxWeapon || !(s.OwnedWeapons >> weapon & 1)) return;
  if (weapon != 1 && s.Ammo[WeaponAmmoKind[weapon]] == 0) return;
  s.Weapon = weapon;
}

void SpawnPlayer(int slot) {
  // Of a few random free floor cells, the one farthest from everybody alive. In a team
  // game each team first looks in its own part of the map: the west half for the first
  // team, the east half for the second, the north and the south for the others.
  int bestX = 0, bestY = 0;
  long bestScore = -1;
  uint8_t team = Slots[slot].Team;
  for (int tries = 0, found = 0; tries < 400 && found < 8; ++tries) {
    int cx = 1 + int(ServerRandom() % 62), cy = 1 + int(ServerRandom() % 62);
    uint16_t x = uint16_t(cx * 64 + 32), y = uint16_t(cy * 64 + 32);
    if (Cell(cx, cy) != ' ' || !IsFreeSpot(x, y)) continue;
    bool home = team == 0 ? cx < 32 : team == 1 ? cx >= 32 : team == 2 ? cy < 32 : cy >= 32;
    if (TeamPlay && tries < 300 && !home) continue;
    ++found;
    long nearest = 1L << 30;
    for (int i = 1; i <= MaxSlots; ++i) {
      if (i == slot || !Alive(i)) continue;
      long dx = Slots[i].X - x, dy = Slots[i].Y - y;
      nearest = std::min(nearest, dx * dx + dy * dy);
    }
    if (nearest > bestScore) {
      bestScore = nearest;
      bestX = x;
      bestY = y;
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
  TSlot& s = Slots[slot];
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
  TSlot& s = Slots[slot];
  s = TSlot{};
  s.Used = true;
  s.Bot = true;
  s.Name = std::string("Bot ") + BotNames[(slot - 1) % MaxSlots];
  s.Team = uint8_t((slot - 1) % 4);
  s.LastHeard = TickCount;
  SpawnPlayer(slot);
  return slot;
}

bool ServerInit(const TServerConfig& config) {
  Config = config;
  RandomState = config.Seed ? config.Seed : uint32_t(std::time(nullptr)) | 1;
  for (TSlot& s : Slots) s = TSlot{};
  Rotation.clear();
  for (const std::string& file : config.MapFiles) {
    TMapFile map;
    std::string error;
    if (LoadMapFile(file, map, error))
      Rotation.push_back(map);
    else
      ServerLog("Map skipped: " + error);
  }
  if (Rotation.empty()) {
    ServerLog("No map to play");
    return false;
  }
  TickWord = 0;
  TickCount = 0;
  MapIndex = 0;
  CurrentMapId = 0;
  for (int i = 0; i < config.Bots; ++i)
    if (AddBot() == 0) break;
  StartMap();
  return true;
}

uint16_t ServerOpen() {
  ServerSocket = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (ServerSocket < 0) {
    ServerLog(std::string("Cannot open a UDP socket: ") + std::strerror(errno));
    return 0;
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  addr.sin_port = htons(Config.Port);
  if (bind(ServerSocket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ServerLog("Cannot listen on UDP port " + std::to_string(Config.Port) + ": " +
              std::strerror(errno));
    ServerClose();
    return 0;
  }
  socklen_t len = sizeof addr;
  getsockname(ServerSocket, reinterpret_cast<sockaddr*>(&addr), &len);
  return ntohs(addr.sin_port);
}

void ServerClose() {
  if (ServerSocket >= 0) close(ServerSocket);
  ServerSocket = -1;
}

void ServerPoll() {
  while (ServerSocket >= 0) {
    PacketReset();
    sockaddr_in from{};
    socklen_t fromLen = sizeof from;
    ssize_t n = recvfrom(ServerSocket, &Packet[1], PacketSize, MSG_TRUNC,
                         reinterpret_cast<sockaddr*>(&from), &fromLen);
    if (n < 0) {
      // A refused earlier send is reported here; anything else ends the draining.
      if (errno == EINTR || errno == ECONNREFUSED) continue;
      return;
    }
    if (n == 0 || n > PacketSize || from.sin_family != AF_INET) continue;
    ServerHandleDatagram(int(n), from);
  }
}

void ServerHandleDatagram(int len, const sockaddr_in& peer) {
  if (len <= 0) return;
  PacketPos = 1;
  uint8_t code = ReadByte();
  if (code == msgConnect) {
    HandleConnect(peer);
    return;
  }
  int slot = FindSlot(peer);
  if (code == msgDisconnect) {
    if (slot == 0) return;
    BroadcastEvent(Event(evDisconnected, {uint8_t(slot)}));
    ServerLog(Printable(Slots[slot].Name) + " disconnected");
    FreeSlotState(slot);
    return;
  }
  if (code != msgUpdate && code != msgChat) return;
  if (slot == 0) {  // the address is not, or no longer, in the game
    SendCode(peer, msgReconnect);
    return;
  }
  Slots[slot].LastHeard = TickCount;
  if (code == msgUpdate) {
    HandleUpdate(slot);
    return;
  }
  std::string text = ReadString();
  if (text.size() > 80) text.resize(80);
  BroadcastEvent(Event(evChat, {uint8_t(slot)}, text));
  ServerLog(Printable(Slots[slot].Name) + ": " + Printable(text));
}

void ServerTick() {
  ++TickCount;
  ++TickWord;
  uint32_t timeoutTicks = uint32_t(Config.TimeoutSeconds) * 1000 / TickMs;
  for (int i = 1; i <= MaxSlots; ++i) {
    TSlot& s = Slots[i];
    if (!s.Used) continue;
    s.FiredThisTick = false;
    if (!s.Bot && TickCount - s.LastHeard > timeoutTicks) {
      BroadcastEvent(Event(evTimeout, {uint8_t(i)}));
      ServerLog(Printable(s.Name) + " timed out");
      FreeSlotState(i);
      continue;
    }
    s.MoveBudget = std::min(s.MoveBudget + WalkStep, WalkStep * MoveSlackTicks);
    if (s.Cooldown > 0) --s.Cooldown;
    if (s.State == psDead && --s.RespawnIn <= 0) SpawnPlayer(i);
  }
  for (int i = 1; i <= MaxSlots; ++i)
    if (Slots[i].Used && Slots[i].Bot) BotThink(i);
  if (Intermission == 0) {
    for (int i = 1; i <= MaxSlots; ++i)
      if (Alive(i) && Slots[i].FireHeld && Slots[i].Cooldown == 0) Fire(i);
    for (int h = 0; h < HitCount; ++h)
      if (Alive(Hits[h].Victim)) Damage(Hits[h].Victim, Hits[h].Shooter, Hits[h].Weapon);
    HitCount = 0;
    CheckWin();
  } else if (--Intermission == 0) {
    MapIndex = (MapIndex + 1) % int(Rotation.size());
    StartMap();
  }
  for (int i = 1; i <= MaxSlots; ++i)
    if (Alive(i)) TouchPickups(i);
  for (int i = 1; i <= ItemCount; ++i)
    if (!ItemPresent[i] && --ItemRespawnIn[i] <= 0) ItemPresent[i] = true;
  for (int i = 1; i <= MaxSlots; ++i) {
    TSlot& s = Slots[i];
    if (!s.Used || s.Bot) continue;
    if (s.MapWanted && (s.MapSentId != CurrentMapId || TickCount - s.MapSentAt >= 2)) {
      WriteMapMessage(i);
      s.MapConfirmed = false;
    }
    s.MapWanted = false;
    SendEvents(i);
    SendSnapshot(i);
  }
  for (TSlot& s : Slots) s.ShownAlive = s.Used && s.State == psAlive;
}

void ServerShutdown() {
  for (int i = 1; i <= MaxSlots; ++i)
    if (Slots[i].Used && !Slots[i].Bot) SendCode(Slots[i].Peer, msgReconnect);
  ServerClose();
}
