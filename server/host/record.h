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

// Most events one tick may hold, in a recording and in what is read back: more than a
// client's queue of events takes would be lost on the way to it anyway.
constexpr size_t MaxTickEvents = 1024;

// Reads a recording as it is played: a 64 KiB buffer of the file, the decoder's state and one
// tick at a time, so that memory does not grow with the file's length. The file is outside input:
// every value is held to what the live server sends (slots, states, pings 1..254, places on
// the map, facings 0..359, weapons 1..5, pickups 1..64, events of the known kinds with
// their slots, teams and weapons in range). A value out of range is refused with its byte
// offset; names are cut to 32 bytes without control bytes and chat to 80 without NUL, as
// live. A tick cut short by the end of the file ends the recording before it.
class TRecordingReader {
 public:
  // What the decoder knows of a slot: as the encoder's track (see TRecordingEncoder).
  struct TTrack {
    TFramePlayer Last;
    int Kx, Ky, Ka, Vx, Vy;
  };
  // A place in the recording to come back to: the byte offset of a tick and the decoder's
  // state before it (about 800 bytes).
  struct TPlace {
    uint64_t Offset = 0;
    TTrack Track[25]{};  // by slot, 1..24, entry 0 unused
    uint32_t Present = 0;
    uint64_t Items = 0;
    uint16_t Tick = 0;
  };

  // Opens a regular file of at most maxBytes (a folder, FIFO or device is refused without
  // waiting on it) and reads its map; false with "path: why" in error.
  bool Open(const std::string& path, uint64_t maxBytes, std::string& error);
  // The same for bytes in memory, which must outlive the reader.
  bool OpenBytes(const std::string& bytes, std::string& error);
  void Close();
  TRecordingReader() = default;
  TRecordingReader(const TRecordingReader&) = delete;  // it owns the file
  ~TRecordingReader() { Close(); }

  const TRecordedMap& Map() const { return Header; }
  // The next tick: 1 read into t, 0 the end of the recording, -1 damage (error says what and
  // at which byte; the path is not in it).
  int Next(TRecordedTick& t, std::string& error);
  // Where the next tick starts, and a return there (to a place of this same file).
  TPlace Place() const;
  void Seek(const TPlace& place);

 private:
  bool Fill();
  uint8_t Byte();
  uint16_t Word();
  std::string Str();
  uint32_t Mask();
  uint64_t Offset() const { return BufStart + Pos; }
  bool ReadHeader(std::string& error);

  int Fd = -1;
  const std::string* Mem = nullptr;
  uint64_t Size = 0;  // bytes read at most: the file's size when it was opened
  std::vector<uint8_t> Buf;
  uint64_t BufStart = 0;
  size_t Pos = 0, Len = 0;
  bool Short = false;  // a read ran past the end
  TRecordedMap Header;
  TPlace State;
};

// Reads a whole recording into memory (tests and tools; the replay reads as it plays); false
// with the reason in error. A file cut short inside its last tick (a server that was killed)
// keeps every whole tick before the cut.
bool DecodeRecording(const std::string& bytes, TRecording& out, std::string& error);
bool ReadRecordingFile(const std::string& path, TRecording& out, std::string& error);

// The file name for a map started at the given time: "2026-12-20_08-18-10_arena.vrec",
// with every byte of the map name outside [A-Za-z0-9_-] turned into '_'.
std::string RecordingFileName(long long unixTime, const std::string& mapName);
