// Match recordings: what a spectator receives from one map, tick by tick, in a compact file
// that the server itself can play back to unchanged clients. The layout is described in
// docs/RECORDING.md; this header holds the records both sides work with
// (with the frame of a tick, base/frame.h).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/frame.h"

constexpr char RecordingMagic[4] = {'V', 'R', 'E', 'C'};
constexpr uint8_t RecordingVersion = 1;

// The map message of a recorded map, with the roster as it stood when the map began.
struct TRecordedMap {
  uint8_t MapId = 1;
  std::string Name;
  std::string Rows[64];  // Rows[y], 64 cells each, as the map file has them
  uint8_t ScoreLimit = 0;
  bool Teams = false;
  std::vector<TRosterEntry> Roster;
};

// One tick of a recording: its snapshot and the game events broadcast since the tick
// before (each event one wire string).
struct TRecordedTick {
  TFrame Frame;
  std::vector<std::string> Events;
};

struct TRecording {
  TRecordedMap Map;
  std::vector<TRecordedTick> Ticks;
};

// Encodes recordings as they are played. Each Add* appends to Bytes; the caller writes
// them out when it likes (the file stays readable after any whole tick).
class TRecordingEncoder {
 public:
  void Begin(const TRecordedMap& map);
  void AddTick(const TFrame& frame, const std::vector<std::string>& events);
  std::string Bytes;

 private:
  // What the decoder knows of a slot: its last entry, its last known place and facing
  // (kept while it is dead) and the last tick's motion, from which the next place is guessed.
  struct TTrack {
    bool Present;
    TFramePlayer Last;
    int Kx, Ky, Ka, Vx, Vy;
  };
  TTrack Track[25]{};
  uint64_t Items = 0;
  uint16_t NextTick = 0;
  bool First = true;
};

// Reads a whole recording; false with the reason in error. A file cut short inside its
// last tick (a server that was killed) keeps every whole tick before the cut.
bool DecodeRecording(const std::string& bytes, TRecording& out, std::string& error);
bool ReadRecordingFile(const std::string& path, TRecording& out, std::string& error);

// The file name for a map started at the given time: "2026-12-20_08-18-10_arena.vrec",
// with every byte of the map name outside [A-Za-z0-9_-] turned into '_'.
std::string RecordingFileName(long long unixTime, const std::string& mapName);
