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
#include "net/packet.h"
#include "wire/wire.h"
#include "world/map.h"

namespace {

// Seeking goes back to the nearest of at most this many places kept in the file, spread
// evenly: a longer recording spaces them wider instead of keeping more.
constexpr size_t MostCheckpoints = 256;
constexpr size_t FirstSpacing = 1024;  // ticks, about half a minute

struct TName {
  bool Known;
  uint8_t Team;
  std::string Name;
};
// A place to seek to: the reader's place before a tick and the names known then.
struct TCheckpoint {
  TRecordingReader::TPlace Place;
  TName Names[MaxSlots + 1];
};

bool Active = false;
bool Broken = false;  // the file changed under the replay: it stays at the last good tick
std::string Path;
TRecordingReader Reader;
size_t Total = 0;       // ticks in the recording, counted when it was loaded
uint32_t UsedMask = 0;  // bit s - 1: the recording has slot s in some tick
std::vector<TCheckpoint> Checkpoints;
size_t Spacing = FirstSpacing;
TRecordedTick Cur;    // the tick the snapshots show; the reader stands after it
TRecordedTick Spare;  // the next one, read before it takes Cur's place
size_t Shown = 0;     // its number
bool Fresh = false;   // its events are still to go out
bool Paused = false;
double Speed = 1, Owed = 0;
TName Names[MaxSlots + 1];
TFrame Out;

void ResetNames() {
  for (TName& n : Names) n = TName{};
  for (const TRosterEntry& r : Reader.Map().Roster) Names[r.Slot] = TName{true, r.Team, r.Name};
}

// The reader has already held the events to the live shapes: slots 1..24, teams 0..3.
void LearnNames(const TRecordedTick& t) {
  for (const std::string& e : t.Events)
    if (uint8_t(e[0]) == evConnected)
      Names[uint8_t(e[1])] = TName{true, uint8_t(e[2]), e.substr(3)};
}

// A fresh map id makes every watcher take the map message again, with the names as they
// stand at the new place; until then the replay waits for them.
void Restart() {
  CurrentMapId = CurrentMapId == 255 ? 1 : uint8_t(CurrentMapId + 1);
}

std::string Clock(size_t ticks) {
  long s = long(ticks * TickMs / 1000);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
  return buf;
}

// Reads the next tick into t; a file that no longer reads as it did when it was loaded
// stops the replay where it is, with one line in the log.
bool ReadNext(TRecordedTick& t) {
  std::string error;
  if (Reader.Next(t, error) == 1) return true;
  if (error.empty()) error = "it is shorter than it was";
  ServerLog("Replay stops: " + Printable(Path) + " changed since it was loaded: " + error);
  Broken = true;
  return false;
}

// Goes to tick target: from the checkpoint before it, reading on; the names of the ticks
// passed (and of the target, when learnTarget) are learnt. When the file fails, the tick
// shown and its names stay as they were.
bool GoTo(size_t target, bool learnTarget) {
  size_t at = target / Spacing;
  const TCheckpoint& c = Checkpoints[at];
  Reader.Seek(c.Place);
  TName was[MaxSlots + 1];
  for (int i = 0; i <= MaxSlots; ++i) was[i] = Names[i], Names[i] = c.Names[i];
  for (size_t i = at * Spacing; i <= target; ++i) {
    if (!ReadNext(Spare)) {
      for (int k = 0; k <= MaxSlots; ++k) Names[k] = was[k];
      return false;
    }
    if (i < target || learnTarget) LearnNames(Spare);
  }
  std::swap(Cur, Spare);
  Shown = target;
  return true;
}

// Moves on by one tick and sends its events; false when the replay is stuck.
bool Play() {
  if (Broken) return false;
  if (!Fresh) {
    if (Shown + 1 >= Total) {
      ServerLog("Replay starts again");
      if (!GoTo(0, false)) return false;
      Restart();
    } else {
      if (!ReadNext(Spare)) return false;
      std::swap(Cur, Spare);
      ++Shown;
    }
  }
  Fresh = false;
  LearnNames(Cur);
  for (const std::string& e : Cur.Events) {
    if (uint8_t(e[0]) == evChat && e[1] == 0)
      SayFromServer(e.substr(2));
    else
      BroadcastEvent(e);
  }
  return true;
}

// Reads the whole file once: it is checked from end to end before anybody watches, its
// ticks counted, the slots it uses found and the checkpoints laid.
bool Scan(std::string& error) {
  Checkpoints.clear();
  Spacing = FirstSpacing;
  Total = 0;
  UsedMask = 0;
  ResetNames();
  std::string why;
  for (;;) {
    if (Total % Spacing == 0) {
      if (Checkpoints.size() == MostCheckpoints) {
        // Every second one goes, and the spacing doubles.
        for (size_t i = 0; i < MostCheckpoints / 2; ++i) Checkpoints[i] = Checkpoints[2 * i];
        Checkpoints.resize(MostCheckpoints / 2);
        Spacing *= 2;
      }
      if (Total % Spacing == 0) {
        Checkpoints.emplace_back();
        Checkpoints.back().Place = Reader.Place();
        for (int i = 0; i <= MaxSlots; ++i) Checkpoints.back().Names[i] = Names[i];
      }
    }
    int r = Reader.Next(Cur, why);
    if (r < 0) {
      error = Path + ": " + why;
      return false;
    }
    if (r == 0) break;
    for (const TFramePlayer& p : Cur.Frame.Players) UsedMask |= 1u << (p.Slot - 1);
    LearnNames(Cur);
    ++Total;
  }
  if (Total == 0) {
    error = Path + ": the recording holds no tick";
    return false;
  }
  return true;
}

}  // namespace

bool ReplayLoad(const std::string& path, std::string& error) {
  ReplayStop();
  Path = path;
  uint64_t most = uint64_t(Config.ReplayMaxMiB) << 20;
  if (!Reader.Open(path, most, error) || !Scan(error)) {
    error = Printable(error);
    ReplayStop();
    return false;
  }
  const TRecordedMap& rec = Reader.Map();
  TMapFile map;
  map.Name = rec.Name;
  map.Teams = rec.Teams;
  for (int y = 0; y < 64; ++y) map.Rows[y] = rec.Rows[y];
  // The same bound as a map file's: the map message must fit one packet with its roster.
  if (EncodedMapSize(map) + 4 + 24 * 35 > PacketSize) {
    error = Printable(path) + ": the recorded map needs too many bytes on the wire";
    ReplayStop();
    return false;
  }
  Rotation = {map};
  MapIndex = 0;
  Config.ScoreLimit = rec.ScoreLimit;
  Config.MaxPlayers = MaxSlots;
  TeamPlay = rec.Teams;
  CurrentMapId = rec.MapId;
  Intermission = 0;
  Paused = Broken = false;
  Speed = 1;
  Owed = 0;
  Active = true;
  if (!GoTo(0, false)) {
    error = Printable(path) + ": changed while it was read";
    ReplayStop();
    return false;
  }
  Fresh = true;
  TickWord = Cur.Frame.Tick;
  int free = 0;
  for (int s = 1; s <= MaxSlots; ++s) free += !(UsedMask >> (s - 1) & 1);
  ServerLog("Replaying " + Printable(path) + ": " + Printable(rec.Name) + ", " + Clock(Total) +
            ", " + std::to_string(free) + " slot(s) for watchers");
  return true;
}

bool Replaying() {
  return Active;
}

void ReplayStop() {
  Active = false;
  Reader.Close();
  Checkpoints.clear();
  Checkpoints.shrink_to_fit();
  Cur = Spare = TRecordedTick{};
  Total = 0;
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
    for (; Owed >= 1; Owed -= 1) played |= Play();
  }
  // A tick shown again must not fire again: the client would trace the same shot twice.
  const TFrame& shown = Cur.Frame;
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
  for (const TFramePlayer& p : Cur.Frame.Players) {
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
  if (Broken) return "the recording changed since it was loaded; start the replay again";
  size_t target = size_t(std::min(seconds * 1000 / TickMs, double(Total - 1)));
  if (!GoTo(target, true)) return "the recording changed since it was loaded";
  Fresh = false;
  Owed = 0;
  Restart();
  return "replay at " + Clock(Shown) + " of " + Clock(Total);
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
  return Clock(Shown) + " of " + Clock(Total) + ", speed " + speed + (Paused ? ", paused" : "");
}
