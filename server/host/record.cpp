// The recording format. Most ticks of a match change little: a walking player moves by
// about the same step as in the tick before, so positions are coded against that guess
// and a player whose entry matches the guess costs nothing but a bit in a mask.
#include "host/record.h"

#include <ctime>
#include <fstream>
#include <sstream>

#include "base/bytes.h"
#include "net/rle.h"

namespace {

// Flags of a tick record.
constexpr uint8_t tfRoster = 1;   // a 3-byte mask of the slots present follows
constexpr uint8_t tfItems = 2;    // a count and the pickups whose presence flipped
constexpr uint8_t tfEvents = 4;   // a word count and the event strings
constexpr uint8_t tfPlayers = 8;  // a 3-byte mask of the slots whose entries follow
constexpr uint8_t tfTick = 16;    // the tick word, when it is not the last one plus one

// The entry header: bits 0-1 the state minus one; bit 2 frags and bit 3 ping follow; bits
// 4-5 the position (0 as guessed, 1 two signed bytes off the guess, 2 two words); bits 6-7
// the facing (0 kept, 1 a signed byte of turn, 2 a word). A weapon byte ends entries of
// state 4.
constexpr uint8_t ehFrags = 4, ehPing = 8;
constexpr int PosGuessed = 0, PosNudged = 1, PosAbsolute = 2;
constexpr int AngleKept = 0, AngleTurned = 1, AngleAbsolute = 2;

void PutMask(std::string& b, uint32_t mask) {
  b += char(mask & 255);
  b += char(mask >> 8 & 255);
  b += char(mask >> 16 & 255);
}

// Slot s (1..24) is bit s - 1 of a mask.
uint32_t SlotBit(int slot) {
  return 1u << (slot - 1);
}

}  // namespace

void TRecordingEncoder::Begin(const TRecordedMap& map) {
  Bytes.append(RecordingMagic, 4);
  Bytes += char(RecordingVersion);
  Bytes += char(map.MapId);
  PutString(Bytes, map.Name);
  for (const std::string& row : map.Rows) PutString(Bytes, RleEncode(row));
  Bytes += char(map.ScoreLimit);
  Bytes += char(map.Teams ? 1 : 0);
  Bytes += char(map.Roster.size());
  for (const TRosterEntry& r : map.Roster) {
    Bytes += char(r.Slot);
    Bytes += char(r.Team);
    PutString(Bytes, r.Name);
  }
  for (TTrack& t : Track) t = TTrack{};
  Items = 0;
  NextTick = 0;
  First = true;
}

void TRecordingEncoder::AddTick(const TFrame& frame, const std::vector<std::string>& events) {
  uint32_t present = 0;
  for (const TFramePlayer& p : frame.Players)
    if (p.Slot >= 1 && p.Slot <= 24) present |= SlotBit(p.Slot);
  uint32_t before = 0;
  for (int s = 1; s <= 24; ++s)
    if (Track[s].Present) before |= SlotBit(s);

  std::string body;
  uint32_t changed = 0;
  for (const TFramePlayer& p : frame.Players) {
    if (p.Slot < 1 || p.Slot > 24) continue;
    TTrack& t = Track[p.Slot];
    if (!t.Present) t = TTrack{true, TFramePlayer{p.Slot, 1, 0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 0};
    const TFramePlayer& last = t.Last;
    bool placed = p.State >= 3;
    int gx = t.Kx + t.Vx, gy = t.Ky + t.Vy;
    int pos = PosGuessed, angle = AngleKept;
    if (placed && (p.X != gx || p.Y != gy)) {
      int dx = p.X - gx, dy = p.Y - gy;
      pos = dx >= -128 && dx <= 127 && dy >= -128 && dy <= 127 ? PosNudged : PosAbsolute;
    }
    int turn = (int(p.Angle) - int(t.Ka) + 540) % 360 - 180;
    if (placed && p.Angle != t.Ka)
      angle =
          turn >= -128 && turn <= 127 && p.Angle < 360 && t.Ka < 360 ? AngleTurned : AngleAbsolute;
    bool frags = p.State >= 2 && p.Frags != last.Frags;
    bool ping = p.Ping != last.Ping;
    bool same = p.State == last.State && !frags && !ping && pos == PosGuessed &&
                angle == AngleKept && (p.State != 4 || p.Weapon == last.Weapon);
    if (placed) {
      t.Vx = p.X - t.Kx;
      t.Vy = p.Y - t.Ky;
      if (pos == PosAbsolute) t.Vx = t.Vy = 0;
      t.Kx = p.X;
      t.Ky = p.Y;
      t.Ka = p.Angle;
    } else {
      t.Vx = t.Vy = 0;
    }
    // Frags of a spectator are not on the wire: the next state that shows them must carry
    // them again, so the remembered value follows what the decoder can know.
    TFramePlayer seen = p;
    if (p.State < 2) seen.Frags = last.Frags;
    t.Last = seen;
    if (same) continue;
    changed |= SlotBit(p.Slot);
    uint8_t head = uint8_t((p.State - 1) & 3);
    if (frags) head |= ehFrags;
    if (ping) head |= ehPing;
    head = uint8_t(head | pos << 4 | angle << 6);
    body += char(head);
    if (frags) body += char(p.Frags);
    if (ping) body += char(p.Ping);
    if (pos == PosNudged) {
      body += char(int8_t(p.X - gx));
      body += char(int8_t(p.Y - gy));
    } else if (pos == PosAbsolute) {
      PutWord(body, p.X);
      PutWord(body, p.Y);
    }
    if (angle == AngleTurned) body += char(int8_t(turn));
    if (angle == AngleAbsolute) PutWord(body, p.Angle);
    if (p.State == 4) body += char(p.Weapon);
  }
  for (int s = 1; s <= 24; ++s)
    if (!(present & SlotBit(s))) Track[s].Present = false;

  uint8_t flags = 0;
  if (present != before || First) flags |= tfRoster;
  uint64_t flipped = frame.Items ^ Items;
  if (flipped) flags |= tfItems;
  if (!events.empty()) flags |= tfEvents;
  if (changed) flags |= tfPlayers;
  if (frame.Tick != NextTick || First) flags |= tfTick;
  Bytes += char(flags);
  if (flags & tfTick) PutWord(Bytes, frame.Tick);
  if (flags & tfRoster) PutMask(Bytes, present);
  if (flags & tfItems) {
    int n = 0;
    for (int i = 0; i < 64; ++i) n += int(flipped >> i & 1);
    Bytes += char(n);
    for (int i = 0; i < 64; ++i)
      if (flipped >> i & 1) Bytes += char(i + 1);
  }
  if (flags & tfEvents) {
    size_t n = events.size() > 65535 ? 65535 : events.size();
    PutWord(Bytes, uint16_t(n));
    for (size_t i = 0; i < n; ++i) PutString(Bytes, events[i]);
  }
  if (flags & tfPlayers) {
    PutMask(Bytes, changed);
    Bytes += body;
  }
  Items = frame.Items;
  NextTick = uint16_t(frame.Tick + 1);
  First = false;
}

bool DecodeRecording(const std::string& bytes, TRecording& out, std::string& error) {
  out = TRecording{};
  TByteReader in{bytes};
  if (bytes.size() < 5 || bytes.compare(0, 4, RecordingMagic, 4) != 0) {
    error = "not a Vorlen recording";
    return false;
  }
  in.P = 4;
  uint8_t version = in.Byte();
  if (version != RecordingVersion) {
    error = "recording format " + std::to_string(version) + ", this server reads format " +
            std::to_string(RecordingVersion);
    return false;
  }
  TRecordedMap& map = out.Map;
  map.MapId = in.Byte();
  map.Name = in.Str();
  for (std::string& row : map.Rows) {
    row = RleDecode(in.Str());
    row.resize(64, ' ');
  }
  map.ScoreLimit = in.Byte();
  map.Teams = in.Byte() != 0;
  int roster = in.Byte();
  for (int i = 0; i < roster; ++i) {
    TRosterEntry r;
    r.Slot = in.Byte();
    r.Team = in.Byte();
    r.Name = in.Str();
    map.Roster.push_back(r);
  }
  if (in.Short || map.MapId == 0) {
    error = "the recording ends inside its map";
    return false;
  }

  struct TTrack {
    TFramePlayer Last;
    int Kx, Ky, Ka, Vx, Vy;
  };
  TTrack track[25]{};
  uint32_t present = 0;
  uint64_t items = 0;
  uint16_t tick = 0;
  while (in.P < bytes.size()) {
    TRecordedTick t;
    uint8_t flags = in.Byte();
    if (flags & ~uint8_t(tfRoster | tfItems | tfEvents | tfPlayers | tfTick)) {
      error = "damaged recording: unknown tick flags at byte " + std::to_string(in.P - 1);
      return false;
    }
    if (flags & tfTick) tick = in.Word();
    if (flags & tfRoster) {
      uint32_t now = in.Mask() & 0xFFFFFF;
      for (int s = 1; s <= 24; ++s)
        if ((now & SlotBit(s)) && !(present & SlotBit(s)))
          track[s] = TTrack{TFramePlayer{uint8_t(s), 1, 0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 0};
      present = now;
    }
    if (flags & tfItems) {
      int n = in.Byte();
      for (int i = 0; i < n; ++i) {
        uint8_t k = in.Byte();
        if (k >= 1 && k <= 64) items ^= uint64_t(1) << (k - 1);
      }
    }
    if (flags & tfEvents) {
      int n = in.Word();
      for (int i = 0; i < n && !in.Short; ++i) t.Events.push_back(in.Str());
    }
    uint32_t changed = flags & tfPlayers ? in.Mask() & present : 0;
    for (int s = 1; s <= 24; ++s) {
      if (!(present & SlotBit(s))) continue;
      TTrack& k = track[s];
      TFramePlayer p = k.Last;
      int pos = PosGuessed, angle = AngleKept;
      if (changed & SlotBit(s)) {
        uint8_t head = in.Byte();
        p.State = uint8_t((head & 3) + 1);
        if (head & ehFrags) p.Frags = in.Byte();
        if (head & ehPing) p.Ping = in.Byte();
        pos = head >> 4 & 3;
        angle = head >> 6 & 3;
        int gx = k.Kx + k.Vx, gy = k.Ky + k.Vy;
        if (pos == PosNudged) {
          int dx = int8_t(in.Byte()), dy = int8_t(in.Byte());
          p.X = uint16_t(gx + dx);
          p.Y = uint16_t(gy + dy);
        } else if (pos == PosAbsolute) {
          p.X = in.Word();
          p.Y = in.Word();
        }
        if (angle == AngleTurned) p.Angle = uint16_t((k.Ka + int8_t(in.Byte()) + 360) % 360);
        if (angle == AngleAbsolute) p.Angle = in.Word();
        if (p.State == 4) p.Weapon = in.Byte();
      }
      bool placed = p.State >= 3;
      if (placed) {
        if (pos == PosGuessed) {
          p.X = uint16_t(k.Kx + k.Vx);
          p.Y = uint16_t(k.Ky + k.Vy);
        }
        if (angle == AngleKept) p.Angle = uint16_t(k.Ka);
        k.Vx = pos == PosAbsolute ? 0 : p.X - k.Kx;
        k.Vy = pos == PosAbsolute ? 0 : p.Y - k.Ky;
        k.Kx = p.X;
        k.Ky = p.Y;
        k.Ka = p.Angle;
      } else {
        k.Vx = k.Vy = 0;
      }
      k.Last = p;
      TFramePlayer shown = p;
      if (shown.State < 4) shown.Weapon = 0;
      if (shown.State < 3) shown.X = shown.Y = shown.Angle = 0;
      if (shown.State < 2) shown.Frags = 0;
      t.Frame.Players.push_back(shown);
    }
    if (in.Short) break;  // the file was cut inside this tick
    t.Frame.Tick = tick;
    t.Frame.Items = items;
    out.Ticks.push_back(std::move(t));
    tick = uint16_t(tick + 1);
  }
  return true;
}

bool ReadRecordingFile(const std::string& path, TRecording& out, std::string& error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    error = path + ": cannot open";
    return false;
  }
  std::stringstream s;
  s << f.rdbuf();
  if (!DecodeRecording(s.str(), out, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

std::string RecordingFileName(long long unixTime, const std::string& mapName) {
  std::time_t t = std::time_t(unixTime);
  std::tm local{};
  localtime_r(&t, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
  std::string name = mapName.empty() ? "map" : mapName;
  for (char& c : name) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '-';
    if (!ok) c = '_';
  }
  return std::string(stamp) + "_" + name + ".vrec";
}
