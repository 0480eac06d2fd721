// Playing a recording to unchanged clients. The watchers sit in slots that the recording
// never uses, as spectators, so that their spectate keys spy through the recorded players;
// everything else they are sent comes from the recording: the map, the players and pickups
// of each tick, and the events in batches as usual.
#include <cmath>
#include <cstdio>

#include "base/slots.h"
#include "game/maps.h"
#include "game/match.h"
#include "host/hosting.h"
#include "net/events.h"
#include "wire/wire.h"
#include "world/map.h"

namespace {

bool Active = false;
TRecording Rec;
uint32_t UsedMask = 0;  // bit s - 1: the recording has slot s in some tick
size_t Next = 0;        // the tick to play next
size_t Shown = 0;       // the tick the snapshots show
bool Paused = false;
double Speed = 1, Owed = 0;
struct TName {
  bool Known;
  uint8_t Team;
  std::string Name;
};
TName Names[MaxSlots + 1];
TFrame Out;

void ResetNames() {
  for (TName& n : Names) n = TName{};
  for (const TRosterEntry& r : Rec.Map.Roster)
    if (r.Slot >= 1 && r.Slot <= MaxSlots) Names[r.Slot] = TName{true, r.Team, r.Name};
}

void LearnNames(const TRecordedTick& t) {
  for (const std::string& e : t.Events)
    if (e.size() >= 3 && uint8_t(e[0]) == evConnected && uint8_t(e[1]) >= 1 &&
        uint8_t(e[1]) <= MaxSlots)
      Names[uint8_t(e[1])] = TName{true, std::min<uint8_t>(uint8_t(e[2]), 3), e.substr(3)};
}

// A fresh map id makes every watcher take the map message again, with the names as they
// stand at the new place; until then the replay waits for them.
void Restart() {
  CurrentMapId = CurrentMapId == 255 ? 1 : uint8_t(CurrentMapId + 1);
}

void Play() {
  if (Next >= Rec.Ticks.size()) {
    ServerLog("Replay starts again");
    Next = 0;
    ResetNames();
    Restart();
  }
  const TRecordedTick& t = Rec.Ticks[Next];
  LearnNames(t);
  for (const std::string& e : t.Events) {
    if (e.size() >= 2 && uint8_t(e[0]) == evChat && e[1] == 0)
      SayFromServer(e.substr(2));
    else
      BroadcastEvent(e);
  }
  Shown = Next++;
}

std::string Clock(size_t ticks) {
  long s = long(ticks * TickMs / 1000);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
  return buf;
}

}  // namespace

bool ReplayLoad(const std::string& path, std::string& error) {
  TRecording rec;
  if (!ReadRecordingFile(path, rec, error)) return false;
  if (rec.Ticks.empty()) {
    error = path + ": the recording holds no tick";
    return false;
  }
  Rec = std::move(rec);
  UsedMask = 0;
  for (const TRecordedTick& t : Rec.Ticks)
    for (const TFramePlayer& p : t.Frame.Players)
      if (p.Slot >= 1 && p.Slot <= MaxSlots) UsedMask |= 1u << (p.Slot - 1);
  TMapFile map;
  map.Name = Rec.Map.Name;
  map.Teams = Rec.Map.Teams;
  for (int y = 0; y < 64; ++y) map.Rows[y] = Rec.Map.Rows[y];
  Rotation = {map};
  MapIndex = 0;
  Config.ScoreLimit = Rec.Map.ScoreLimit;
  Config.MaxPlayers = MaxSlots;
  TeamPlay = Rec.Map.Teams;
  CurrentMapId = Rec.Map.MapId ? Rec.Map.MapId : 1;
  Intermission = 0;
  Next = Shown = 0;
  Paused = false;
  Speed = 1;
  Owed = 0;
  ResetNames();
  Active = true;
  TickWord = Rec.Ticks[0].Frame.Tick;
  int free = 0;
  for (int s = 1; s <= MaxSlots; ++s) free += !(UsedMask >> (s - 1) & 1);
  ServerLog("Replaying " + path + ": " + Rec.Map.Name + ", " + Clock(Rec.Ticks.size()) + ", " +
            std::to_string(free) + " slot(s) for watchers");
  return true;
}

bool Replaying() {
  return Active;
}

void ReplayStop() {
  Active = false;
  Rec = TRecording{};
  UsedMask = 0;
}

bool ReplayUsesSlot(int slot) {
  return Active && slot >= 1 && slot <= MaxSlots && (UsedMask >> (slot - 1) & 1);
}

int ReplayFreeSlot() {
  for (int i = 1; i <= MaxSlots; ++i)
    if (!Slots[i].Used && !ReplayUsesSlot(i)) return i;
  return 0;
}

void ReplayTick() {
  ++TickCount;
  bool watching = false;
  for (int i = 1; i <= MaxSlots; ++i) {
    if (!Slots[i].Used) continue;
    Slots[i].FiredThisTick = false;
    if (DropIfSilent(i)) continue;
    watching |= Slots[i].Delivery.MapConfirmed && Slots[i].Delivery.ShownMapId == CurrentMapId;
  }
  bool played = false;
  if (watching && !Paused) {
    Owed += Speed;
    for (; Owed >= 1; Owed -= 1) {
      Play();
      played = true;
    }
  }
  // A tick shown again must not fire again: the client would trace the same shot twice.
  const TFrame& shown = Rec.Ticks[Shown].Frame;
  Out.Tick = shown.Tick;
  Out.Items = shown.Items;
  Out.Players.clear();
  size_t r = 0;
  for (int i = 1; i <= MaxSlots; ++i) {
    for (; r < shown.Players.size() && shown.Players[r].Slot <= i; ++r) {
      if (shown.Players[r].Slot != i) continue;
      TFramePlayer p = shown.Players[r];
      if (!played && p.State == 4) p.State = 3, p.Weapon = 0;
      Out.Players.push_back(p);
    }
    const TSlot& w = Slots[i];
    if (w.Used && !ReplayUsesSlot(i))
      Out.Players.push_back(TFramePlayer{uint8_t(i), 1, uint8_t(w.Ping + 1), 0, 0, 0, 0, 0});
  }
  TickWord = Out.Tick;
  SendToClients(Out);
}

std::vector<TStatusPlayer> ReplayPlayers() {
  std::vector<TStatusPlayer> list;
  if (!Active) return list;
  for (const TFramePlayer& p : Rec.Ticks[Shown].Frame.Players) {
    const TName& n = Names[p.Slot];
    list.push_back(
        TStatusPlayer{p.Slot, n.Team, p.Frags, p.Ping, std::min<uint8_t>(p.State, 3), n.Name});
  }
  return list;
}

std::string ReplayPause() {
  Paused = !Paused;
  return Paused ? "replay paused at " + Clock(Shown) : "replay goes on from " + Clock(Shown);
}

std::string ReplaySeek(double seconds) {
  if (!(seconds >= 0)) return "seek wants seconds from the start, 0 or more";
  size_t target = size_t(std::min(seconds * 1000 / TickMs, double(Rec.Ticks.size() - 1)));
  ResetNames();
  for (size_t i = 0; i <= target; ++i) LearnNames(Rec.Ticks[i]);
  Shown = target;
  Next = target + 1;
  Owed = 0;
  Restart();
  return "replay at " + Clock(Shown) + " of " + Clock(Rec.Ticks.size());
}

std::string ReplaySpeed(double factor) {
  if (!(factor >= 0.1 && factor <= 16)) return "speed wants a factor from 0.1 to 16";
  Speed = factor;
  char buf[48];
  std::snprintf(buf, sizeof buf, "replay speed %g", factor);
  return buf;
}

std::string ReplayPosition() {
  char speed[32];
  std::snprintf(speed, sizeof speed, "%g", Speed);
  return Clock(Shown) + " of " + Clock(Rec.Ticks.size()) + ", speed " + speed +
         (Paused ? ", paused" : "");
}
