// The live side of the hosting kit: the frame every client's snapshot is built from, the
// recording of it, map rosters and the server's own chat lines.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "base/slots.h"
#include "game/maps.h"
#include "game/match.h"
#include "host/hosting.h"
#include "net/events.h"
#include "wire/delivery.h"

namespace {

// Fills one frame per tick from the slots and writes it, with that tick's events, to a file opened
// anew at each map start. OnBroadcast and SayFromServer queue events in Pending, and RecordTick
// encodes them with the frame and empties the queue. RecorderStart only sets the folder, so no
// file exists until OnMapStarted runs. MapRoster and SayFromServer share SayerSlot: the roster
// tells a client which slot is the server's, and chat lines to that client then carry that slot.
constexpr int FlushTicks = 33;

bool Recording = false;
std::string Dir;
std::string Path;
FILE* File = nullptr;
TRecordingEncoder Encoder;
std::vector<std::string> Pending;
uint32_t MapStartTick = 0;
TFrame Live;

// The free slot that each client (by its own slot) was told is called "Server"; 0 when
// there is none, or a player has taken it since.
uint8_t SayerSlot[MaxSlots + 1];

// Slot 0 fails the range test, so a cleared SayerSlot entry makes the callers choose again.
bool FreeForServerName(int slot) {
  return slot >= 1 && slot <= MaxSlots && !Slots[slot].Used &&
         !(Replaying() && ReplayUsesSlot(slot));
}

int HighestFreeForServerName() {
  for (int i = MaxSlots; i >= 1; --i)
    if (FreeForServerName(i)) return i;
  return 0;
}

// Writes the encoder's bytes, not the events in Pending. A short write closes the file and nulls
// File, so callers must test File again afterwards.
void WritePending() {
  if (File == nullptr || Encoder.Bytes.empty()) return;
  if (std::fwrite(Encoder.Bytes.data(), 1, Encoder.Bytes.size(), File) != Encoder.Bytes.size()) {
    ServerLog("Recording stopped: cannot write " + Path + ": " + std::strerror(errno));
    std::fclose(File);
    File = nullptr;
  }
  Encoder.Bytes.clear();
}

void CloseFile() {
  if (File == nullptr) return;
  WritePending();
  if (File != nullptr) std::fclose(File);
  File = nullptr;
}

void OpenFile() {
  const TMapFile& map = Rotation[MapIndex];
  std::string name = RecordingFileName(std::time(nullptr), map.Name);
  std::filesystem::path target = std::filesystem::path(Dir) / name;
  std::error_code ec;
  // A taken name gets a number in place of its last five characters, ".vrec": "a.vrec" becomes
  // "a-2.vrec", then "a-3.vrec".
  for (int n = 2; std::filesystem::exists(target, ec); ++n)
    target = std::filesystem::path(Dir) /
             (name.substr(0, name.size() - 5) + "-" + std::to_string(n) + ".vrec");
  Path = target.string();
  // With "x" the open fails if the file exists, so one created since the check above is not
  // overwritten.
  File = std::fopen(Path.c_str(), "wbx");
  if (File == nullptr) {
    ServerLog("Cannot record into " + Path + ": " + std::strerror(errno));
    Path.clear();
    return;
  }
  TRecordedMap m;
  m.MapId = CurrentMapId;
  m.Name = map.Name;
  for (int y = 0; y < 64; ++y) m.Rows[y] = map.Rows[y];
  m.ScoreLimit = Config.ScoreLimit;
  m.Teams = TeamPlay;
  for (int i = 1; i <= MaxSlots; ++i)
    if (Slots[i].Used) m.Roster.push_back(TRosterEntry{uint8_t(i), Slots[i].Team, Slots[i].Name});
  Encoder = TRecordingEncoder{};
  Encoder.Begin(m);
  WritePending();
  ServerLog("Recording into " + Path);
}

}  // namespace

// Returns the one shared frame, which the next call overwrites.
const TFrame& SnapshotFrame() {
  Live.Tick = TickWord;
  Live.Players.clear();
  for (int i = 1; i <= MaxSlots; ++i) {
    const TSlot& s = Slots[i];
    if (!s.Used) continue;
    TFramePlayer p{uint8_t(i), s.State, uint8_t(s.Bot ? 1 : s.Ping + 1), 0, 0, 0, 0, 0};
    // State 4 is a living player who fired this tick. The state decides which fields are filled:
    // frags from 2, position from 3, weapon only at 4; the rest stay 0.
    if (p.State == psAlive && s.FiredThisTick) p.State = 4;
    if (p.State >= 2) p.Frags = s.Frags;
    if (p.State >= 3) {
      p.X = s.X;
      p.Y = s.Y;
      p.Angle = s.Angle;
    }
    if (p.State == 4) p.Weapon = s.FiredWeapon;
    Live.Players.push_back(p);
  }
  Live.Items = 0;
  // Item 1 is bit 0 and item 64 is bit 63; later items have no bit.
  for (int i = 1; i <= ItemCount && i <= 64; ++i)
    if (ItemPresent[i]) Live.Items |= uint64_t(1) << (i - 1);
  return Live;
}

std::vector<TRosterEntry> MapRoster(int forSlot) {
  std::vector<TRosterEntry> roster;
  std::vector<TStatusPlayer> recorded;
  if (Replaying()) recorded = ReplayPlayers();
  size_t r = 0;
  for (int i = 1; i <= MaxSlots; ++i) {
    if (Slots[i].Used) roster.push_back(TRosterEntry{uint8_t(i), Slots[i].Team, Slots[i].Name});
    // This merge relies on the recorded players being in ascending slot order. A live player hides
    // a recorded one in the same slot.
    for (; r < recorded.size() && recorded[r].Slot <= i; ++r)
      if (recorded[r].Slot == i && !Slots[i].Used)
        roster.push_back(TRosterEntry{uint8_t(i), recorded[r].Team, recorded[r].Name});
  }
  uint8_t& sayer = SayerSlot[forSlot];
  if (!FreeForServerName(sayer)) sayer = uint8_t(HighestFreeForServerName());
  if (sayer != 0) roster.push_back(TRosterEntry{sayer, 0, "Server"});
  return roster;
}

bool RecorderStart(const std::string& dir, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (!std::filesystem::is_directory(dir, ec)) {
    error = dir + " is no folder that can be made";
    return false;
  }
  Dir = dir;
  Recording = true;
  return true;
}

void RecorderStop() {
  CloseFile();
  Recording = false;
  Path.clear();
  Pending.clear();
  for (uint8_t& s : SayerSlot) s = 0;
}

void OnMapStarted() {
  // Set even when nothing is recorded, because MapTicks counts from it too.
  MapStartTick = TickCount;
  if (!Recording) return;
  CloseFile();
  OpenFile();
}

void OnBroadcast(const std::string& event) {
  if (event.size() >= 2 && uint8_t(event[0]) == evConnected)
    for (uint8_t& s : SayerSlot)
      if (s == uint8_t(event[1])) s = 0;
  if (Recording && Pending.size() < MaxTickEvents) Pending.push_back(event);
}

void RecordTick(const TFrame& frame) {
  if (File != nullptr) {
    Encoder.AddTick(frame, Pending);
    WritePending();
    // Counted from the map's start: a map begun at tick 100 flushes at 133, 166 and so on.
    if (File != nullptr && (TickCount - MapStartTick) % FlushTicks == 0) std::fflush(File);
  }
  // Emptied without an open file too, or old events would land in a later recording's first tick.
  Pending.clear();
}

std::string RecordingPath() {
  return File != nullptr ? Path : "";
}

uint32_t MapTicks() {
  return TickCount - MapStartTick;
}

// Returns how many human clients could not be sent the line because no slot was free to carry the
// name. The text is cut to 80 bytes.
int SayFromServer(const std::string& line) {
  std::string text = line.substr(0, 80);
  int missed = 0;
  for (int i = 1; i <= MaxSlots; ++i) {
    TSlot& s = Slots[i];
    if (!s.Used || s.Bot) continue;
    uint8_t& sayer = SayerSlot[i];
    if (!FreeForServerName(sayer)) {
      // The name went to a player: a fresh map message names another free slot.
      sayer = uint8_t(HighestFreeForServerName());
      if (sayer == 0) {
        ++missed;
        continue;
      }
      RefreshMap(i);
    }
    QueueEvent(i, Event(evChat, {sayer}, text));
  }
  // Recorded under slot 0, which no player has: a replay says it under its own free slot.
  if (Recording && Pending.size() < MaxTickEvents) Pending.push_back(Event(evChat, {0}, text));
  ServerLog("Server: " + Printable(text));
  return missed;
}
