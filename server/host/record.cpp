// The recording format. Most ticks of a match change little: a walking player moves by
// about the same step as in the tick before, so positions are coded against that guess
// and a player whose entry matches the guess costs nothing but a bit in a mask.
#include "host/record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "base/bytes.h"
#include "game/maps.h"
#include "net/events.h"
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

// Low byte first, the order in which TRecordingReader::Mask puts it together again: slots 1 and 24
// give the bytes 1, 0, 128.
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

// Writes the fields in exactly the order ReadHeader takes them back, then clears the state, so
// that one encoder can serve map after map. Bytes is appended to and not emptied; that is left to
// the caller. First makes the next tick carry its roster mask and tick word whatever they hold.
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

// The entries are collected in body first, because the flags and the mask of changed slots stand
// before them in the file and are known only after the loop. Next reads entries by rising slot
// number, so frame.Players must come in that order, one entry to a slot. Whatever this does to a
// track, Next must do to its own in the same way, or the guesses of the two part from there on.
void TRecordingEncoder::AddTick(const TFrame& frame, const std::vector<std::string>& events) {
  uint32_t present = 0;
  for (const TFramePlayer& p : frame.Players)
    if (p.Slot >= 1 && p.Slot <= 24) present |= SlotBit(p.Slot);
  // Taken before the loop below, which marks new slots as present in Track.
  uint32_t before = 0;
  for (int s = 1; s <= 24; ++s)
    if (Track[s].Present) before |= SlotBit(s);

  std::string body;
  uint32_t changed = 0;
  for (const TFramePlayer& p : frame.Players) {
    if (p.Slot < 1 || p.Slot > 24) continue;
    TTrack& t = Track[p.Slot];
    // A slot that comes into the game starts from the same blank entry that Next gives it. Its
    // ping of 0 is below what the reader accepts, so a player with a valid ping differs from it
    // and gets an entry at once.
    if (!t.Present) t = TTrack{true, TFramePlayer{p.Slot, 1, 0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 0};
    const TFramePlayer& last = t.Last;
    bool placed = p.State >= 3;
    // The guess repeats the last step. Known x 100 after a step of 5 gives 105; a player found at
    // 107 is coded as the byte 2, the step becomes 7 and the next guess is 114.
    int gx = t.Kx + t.Vx, gy = t.Ky + t.Vy;
    int pos = PosGuessed, angle = AngleKept;
    if (placed && (p.X != gx || p.Y != gy)) {
      int dx = p.X - gx, dy = p.Y - gy;
      // Both offsets must fit a signed byte; one that does not sends both coordinates as words.
      pos = dx >= -128 && dx <= 127 && dy >= -128 && dy <= 127 ? PosNudged : PosAbsolute;
    }
    // The shorter way round, -180 to 179: from 350 to 10 degrees is (10 - 350 + 540) % 360 - 180 =
    // 20. Turns outside -128..127 go out as a word below, and so do angles of 360 or more, for
    // which this sum does not hold.
    int turn = (int(p.Angle) - int(t.Ka) + 540) % 360 - 180;
    if (placed && p.Angle != t.Ka)
      angle =
          turn >= -128 && turn <= 127 && p.Angle < 360 && t.Ka < 360 ? AngleTurned : AngleAbsolute;
    bool frags = p.State >= 2 && p.Frags != last.Frags;
    bool ping = p.Ping != last.Ping;
    // The weapon counts in state 4 alone. One that changed in a lower state is not lost: the step
    // up to state 4 is itself a change, and its entry always ends with the weapon byte.
    bool same = p.State == last.State && !frags && !ping && pos == PosGuessed &&
                angle == AngleKept && (p.State != 4 || p.Weapon == last.Weapon);
    if (placed) {
      t.Vx = p.X - t.Kx;
      t.Vy = p.Y - t.Ky;
      // A jump is no motion to carry on: after going from 100 to 2000 the next guess is 2000, not
      // 3900. Next drops the step in the same case.
      if (pos == PosAbsolute) t.Vx = t.Vy = 0;
      t.Kx = p.X;
      t.Ky = p.Y;
      t.Ka = p.Angle;
    } else {
      // Kx, Ky and Ka stay as they are, so a player who is placed again is guessed to be at the
      // last known spot, standing still.
      t.Vx = t.Vy = 0;
    }
    // Frags of a spectator are not on the wire: the next state that shows them must carry
    // them again, so the remembered value follows what the decoder can know.
    TFramePlayer seen = p;
    if (p.State < 2) seen.Frags = last.Frags;
    t.Last = seen;
    // Only now may an unchanged player be skipped: the track above has to move on for this one
    // too, since the reader moves its own by the guess.
    if (same) continue;
    changed |= SlotBit(p.Slot);
    // States 1 to 4 are stored as 0 to 3, to fit two bits.
    uint8_t head = uint8_t((p.State - 1) & 3);
    if (frags) head |= ehFrags;
    if (ping) head |= ehPing;
    head = uint8_t(head | pos << 4 | angle << 6);
    body += char(head);
    if (frags) body += char(p.Frags);
    if (ping) body += char(p.Ping);
    if (pos == PosNudged) {
      // gx and gy still hold the guess made before the track was updated, which is the one the
      // reader adds these bytes to.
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
  // A slot that left loses its mark, so whoever takes it next starts from the blank entry and not
  // from the old player's place and frags.
  for (int s = 1; s <= 24; ++s)
    if (!(present & SlotBit(s))) Track[s].Present = false;

  uint8_t flags = 0;
  if (present != before || First) flags |= tfRoster;
  // Only differences are written, and the reader flips the same bits: pickups 1 and 3 present
  // before, 2 and 3 now, gives the numbers 1 and 2.
  uint64_t flipped = frame.Items ^ Items;
  if (flipped) flags |= tfItems;
  if (!events.empty()) flags |= tfEvents;
  if (changed) flags |= tfPlayers;
  if (frame.Tick != NextTick || First) flags |= tfTick;
  // A tick in which everything went as guessed is this one byte, 0.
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
    // The reader refuses a tick with more events than this, so the surplus is dropped to keep the
    // file playable.
    size_t n = events.size() > MaxTickEvents ? MaxTickEvents : events.size();
    PutWord(Bytes, uint16_t(n));
    for (size_t i = 0; i < n; ++i) PutString(Bytes, events[i]);
  }
  if (flags & tfPlayers) {
    PutMask(Bytes, changed);
    Bytes += body;
  }
  Items = frame.Items;
  // The cast wraps 65535 to 0, as the reader's own count does at the end of Next.
  NextTick = uint16_t(frame.Tick + 1);
  First = false;
}

// --- Reading ---------------------------------------------------------------------------

namespace {

constexpr size_t ReadChunk = 64 * 1024;
constexpr size_t MaxNameBytes = 32, MaxChatBytes = 80;
constexpr int MapUnits = 64 * 64;  // positions lie on the map: 64 cells of 64 units

// A name as the live server lets it be: no control bytes, at most 32 bytes.
std::string NameInRange(const std::string& s) {
  // Dropped bytes do not count towards the 32; bytes from 128 up pass, so UTF-8 names are kept,
  // though the cut may fall inside a character.
  std::string out;
  for (char c : s)
    if (uint8_t(c) >= 32 && uint8_t(c) != 127 && out.size() < MaxNameBytes) out += c;
  return out;
}

std::string At(const char* what, uint64_t offset) {
  return std::string("damaged recording: ") + what + " at byte " + std::to_string(offset);
}

bool IsSlot(uint8_t s) {
  return s >= 1 && s <= 24;
}

// Checks one event against the shapes the live server sends and brings its text into range;
// returns what is wrong, or nullptr.
const char* CheckEvent(std::string& e) {
  if (e.empty()) return "an empty event";
  uint8_t kind = uint8_t(e[0]);
  // The length is part of the test, so an event that is too short is refused instead of being read
  // past its end.
  auto slotAt = [&](size_t i) { return i < e.size() && IsSlot(uint8_t(e[i])); };
  switch (kind) {
    case evConnected: {
      if (!slotAt(1) || e.size() < 3) return "a connect event without its slot";
      if (uint8_t(e[2]) > 3) return "a team out of range";
      std::string name = NameInRange(e.substr(3));
      // A name with nothing left of it is replaced by the slot's: "Player7" for slot 7.
      if (name.empty()) name = "Player" + std::to_string(uint8_t(e[1]));
      e.resize(3);
      e += name;
      return nullptr;
    }
    case evChat: {
      if (e.size() < 2 || !(e[1] == 0 || IsSlot(uint8_t(e[1]))))
        return "a chat event without its slot";
      std::string text = e.substr(2);
      // NULs go before the cut, so they do not use up any of the 80 bytes.
      std::erase(text, '\0');
      if (text.size() > MaxChatBytes) text.resize(MaxChatBytes);
      e.resize(2);
      e += text;
      return nullptr;
    }
    case evDisconnected:
    case evTimeout:
    case evJoined:
    case evLeft:
    case evPlayerWins:
      return e.size() == 2 && slotAt(1) ? nullptr : "a player event without its one slot";
    case evFrag:
      return e.size() == 4 && e[1] >= 1 && e[1] <= 5 && slotAt(2) && slotAt(3)
                 ? nullptr
                 : "a frag event out of range";
    case evTeamWins:
      return e.size() == 2 && uint8_t(e[1]) <= 3 ? nullptr : "a team event out of range";
  }
  return "an event of unknown kind";
}

}  // namespace

bool TRecordingReader::Open(const std::string& path, uint64_t maxBytes, std::string& error) {
  Close();
  // Without O_NONBLOCK the open of a FIFO would wait for a writer.
  Fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (Fd < 0) {
    error = path + ": cannot open: " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  // Asks about the open descriptor, not the path, so the answer holds for the very file that is
  // read afterwards.
  if (fstat(Fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = path + (S_ISDIR(st.st_mode) ? ": a folder, not a recording"
                                        : ": not a regular file (a FIFO, device or socket)");
    Close();
    return false;
  }
  if (uint64_t(st.st_size) > maxBytes) {
    error = path + ": " + std::to_string(st.st_size) + " bytes, more than the " +
            std::to_string(maxBytes) + " a replay accepts (--max-replay)";
    Close();
    return false;
  }
  // Reading stops at this size even if the file goes on growing.
  Size = uint64_t(st.st_size);
  if (!ReadHeader(error)) {
    error = path + ": " + error;
    Close();
    return false;
  }
  return true;
}

// The bytes are not copied as a whole: Fill takes them in chunks, so everything above it works
// alike for memory and file. Errors carry no path here.
bool TRecordingReader::OpenBytes(const std::string& bytes, std::string& error) {
  Close();
  Mem = &bytes;
  Size = bytes.size();
  return ReadHeader(error);
}

// Both ways of opening begin with this, so a reader can be used again. The header stays, and Map()
// goes on returning it until another one is read.
void TRecordingReader::Close() {
  if (Fd >= 0) close(Fd);
  Fd = -1;
  Mem = nullptr;
  Size = BufStart = 0;
  Pos = Len = 0;
  Buf.clear();
  Buf.shrink_to_fit();
  Short = false;
}

// Loads the chunk after the current one. To be called only when Pos has reached Len, as bytes not
// yet taken would be skipped; Offset() then stays the same across the call, 0 + 65536 becoming
// 65536 + 0.
bool TRecordingReader::Fill() {
  BufStart += Len;
  Pos = Len = 0;
  if (BufStart >= Size) return false;
  size_t want = size_t(std::min<uint64_t>(ReadChunk, Size - BufStart));
  Buf.resize(ReadChunk);
  if (Mem != nullptr) {
    std::memcpy(Buf.data(), Mem->data() + BufStart, want);
    Len = want;
  } else {
    // Reads at a given offset, so Seek has only to set BufStart. A read error counts as the end of
    // the file as well.
    ssize_t n = pread(Fd, Buf.data(), want, off_t(BufStart));
    Len = n > 0 ? size_t(n) : 0;  // a file cut meanwhile ends here
  }
  return Len > 0;
}

// Past the end it gives 0 and sets Short, which stays set until a Seek, a new header or Close.
// Callers may therefore read several values in a row and test Short once, but must do so before
// they trust a 0.
uint8_t TRecordingReader::Byte() {
  if (Pos == Len && !Fill()) {
    Short = true;
    return 0;
  }
  return Buf[Pos++];
}

// The low byte is read in a statement of its own, because C++ does not fix which operand of | is
// evaluated first.
uint16_t TRecordingReader::Word() {
  uint16_t lo = Byte();
  return uint16_t(lo | Byte() << 8);
}

std::string TRecordingReader::Str() {
  uint8_t n = Byte();
  std::string s;
  for (int i = 0; i < n && !Short; ++i) s += char(Byte());
  return Short ? std::string() : s;
}

uint32_t TRecordingReader::Mask() {
  uint32_t a = Byte(), b = Byte(), c = Byte();
  return a | b << 8 | c << 16;
}

// State.Offset is not kept up to date while reading, so it is filled in here. Meant for the gap
// between two calls of Next, where State belongs to a whole tick.
TRecordingReader::TPlace TRecordingReader::Place() const {
  TPlace p = State;
  p.Offset = Offset();
  return p;
}

// The buffer is dropped, so the next Byte loads from the place itself. Clearing Short lets reading
// go on after the end was reached.
void TRecordingReader::Seek(const TPlace& place) {
  State = place;
  BufStart = place.Offset;
  Pos = Len = 0;
  Short = false;
}

bool TRecordingReader::ReadHeader(std::string& error) {
  Header = TRecordedMap{};
  State = TPlace{};
  BufStart = 0;
  Pos = Len = 0;
  Short = false;
  char magic[4];
  for (char& c : magic) c = char(Byte());
  if (Short || std::memcmp(magic, RecordingMagic, 4) != 0) {
    error = "not a Vorlen recording";
    return false;
  }
  uint8_t version = Byte();
  if (Short || version != RecordingVersion) {
    error = Short ? "not a Vorlen recording"
                  : "recording format " + std::to_string(version) + ", this server reads format " +
                        std::to_string(RecordingVersion);
    return false;
  }
  // A cut goes before the complaint: the zeros that Byte gives past the end would otherwise be
  // reported as, say, a map id of 0.
  auto fail = [&](const char* what, uint64_t at) {
    error = Short ? "the recording ends inside its map" : At(what, at);
    return false;
  };
  TRecordedMap& map = Header;
  map.MapId = Byte();
  if (map.MapId == 0) return fail("map id 0", Offset() - 1);
  map.Name = NameInRange(Str());
  for (std::string& row : map.Rows) {
    uint64_t at = Offset();
    row = RleDecode(Str());
    // The text is empty because Short makes fail choose its own.
    if (Short) return fail("", at);
    bool cells = row.size() == 64;
    for (size_t x = 0; cells && x < 64; ++x) cells = IsMapCell(row[x]);
    if (!cells) return fail("a map row that is not 64 cells of the map's tiles", at);
  }
  map.ScoreLimit = Byte();
  uint8_t teams = Byte();
  if (teams > 1) return fail("a team game byte other than 0 and 1", Offset() - 1);
  map.Teams = teams == 1;
  int roster = Byte();
  if (roster > 24) return fail("a roster of more than 24", Offset() - 1);
  for (int i = 0; i < roster; ++i) {
    TRosterEntry r;
    r.Slot = Byte();
    if (!IsSlot(r.Slot)) return fail("a roster slot out of range", Offset() - 1);
    r.Team = Byte();
    if (r.Team > 3) return fail("a roster team out of range", Offset() - 1);
    r.Name = NameInRange(Str());
    map.Roster.push_back(r);
  }
  // A cut after the rows can pass the checks above, since zeros read as no score limit, no teams
  // and an empty roster. This catches it.
  if (Short) return fail("", 0);
  return true;
}

// Takes the parts in the order AddTick writes them and updates State as the encoder updates its
// tracks, so a change to one needs the same change in the other. t is complete only when 1 is
// returned; with 0 or -1 it may hold part of a tick.
int TRecordingReader::Next(TRecordedTick& t, std::string& error) {
  t.Events.clear();
  t.Frame.Players.clear();
  if (Offset() >= Size) return 0;
  auto fail = [&](const char* what, uint64_t at) {
    if (Short) return 0;  // the file was cut inside this tick
    error = At(what, at);
    return -1;
  };
  // A tick cut short leaves the state half changed, but it ends the recording: only a Seek
  // goes on from there, and that sets the state anew.
  TPlace& s = State;
  uint64_t start = Offset();
  uint8_t flags = Byte();
  // The length of an unknown part cannot be known, so nothing after it could be read.
  if (flags & ~uint8_t(tfRoster | tfItems | tfEvents | tfPlayers | tfTick))
    return fail("unknown tick flags", start);
  // Without the word, State.Tick already holds the last tick plus one.
  if (flags & tfTick) s.Tick = Word();
  if (flags & tfRoster) {
    uint32_t now = Mask();
    for (int s2 = 1; s2 <= 24; ++s2)
      if ((now & SlotBit(s2)) && !(s.Present & SlotBit(s2)))
        s.Track[s2] = TTrack{TFramePlayer{uint8_t(s2), 1, 0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 0};
    s.Present = now;
  }
  if (flags & tfItems) {
    int n = Byte();
    if (n > 64) return fail("more than 64 pickups", Offset() - 1);
    for (int i = 0; i < n; ++i) {
      uint8_t k = Byte();
      if (k < 1 || k > 64) return fail("a pickup number out of range", Offset() - 1);
      // Flips the pickup, so a number stands for appearing as well as for vanishing; pickup 3 is
      // bit 2.
      s.Items ^= uint64_t(1) << (k - 1);
    }
  }
  if (flags & tfEvents) {
    uint64_t at = Offset();
    size_t n = Word();
    if (n > MaxTickEvents) return fail("more events in a tick than a recording holds", at);
    for (size_t i = 0; i < n && !Short; ++i) {
      at = Offset();
      std::string e = Str();
      if (Short) break;
      if (const char* why = CheckEvent(e)) return fail(why, at);
      t.Events.push_back(std::move(e));
    }
  }
  uint32_t changed = flags & tfPlayers ? Mask() & s.Present : 0;
  // Goes through all present slots, not just the changed ones: a player without an entry still
  // moves on by the guess.
  for (int slot = 1; slot <= 24 && !Short; ++slot) {
    if (!(s.Present & SlotBit(slot))) continue;
    TTrack& k = s.Track[slot];
    // Starts from the last entry, so whatever the new one leaves out keeps its value.
    TFramePlayer p = k.Last;
    int pos = PosGuessed, angle = AngleKept;
    uint64_t at = Offset();
    if (changed & SlotBit(slot)) {
      uint8_t head = Byte();
      p.State = uint8_t((head & 3) + 1);
      if (head & ehFrags) p.Frags = Byte();
      if (head & ehPing) p.Ping = Byte();
      pos = head >> 4 & 3;
      angle = head >> 6 & 3;
      if (pos == 3 || angle == 3) return fail("an entry head of unknown parts", at);
      int gx = k.Kx + k.Vx, gy = k.Ky + k.Vy;
      if (pos == PosNudged) {
        int dx = int8_t(Byte()), dy = int8_t(Byte());
        // A result below 0 wraps to a large number, -1 to 65535, and is refused by the map check
        // below.
        p.X = uint16_t(gx + dx);
        p.Y = uint16_t(gy + dy);
      } else if (pos == PosAbsolute) {
        p.X = Word();
        p.Y = Word();
      }
      // Adding 360 keeps the sum from going negative: 10 with a turn of -20 gives 350, and 350
      // with 20 gives 10.
      if (angle == AngleTurned) p.Angle = uint16_t((k.Ka + int8_t(Byte()) + 360) % 360);
      if (angle == AngleAbsolute) p.Angle = Word();
      if (p.State == 4) p.Weapon = Byte();
    }
    bool placed = p.State >= 3;
    if (placed) {
      if (pos == PosGuessed) {
        p.X = uint16_t(k.Kx + k.Vx);
        p.Y = uint16_t(k.Ky + k.Vy);
      }
      if (angle == AngleKept) p.Angle = uint16_t(k.Ka);
      if (p.X >= MapUnits || p.Y >= MapUnits) return fail("a place off the map", at);
      if (p.Angle >= 360) return fail("a facing of 360 degrees or more", at);
      // Worked out before Kx and Ky move on, and 0 after an absolute place, just as in AddTick.
      k.Vx = pos == PosAbsolute ? 0 : p.X - k.Kx;
      k.Vy = pos == PosAbsolute ? 0 : p.Y - k.Ky;
      k.Kx = p.X;
      k.Ky = p.Y;
      k.Ka = p.Angle;
    } else {
      k.Vx = k.Vy = 0;
    }
    if (p.Ping < 1 || p.Ping > 254) return fail("a ping byte out of range", at);
    if (p.State == 4 && (p.Weapon < 1 || p.Weapon > 5)) return fail("a weapon out of range", at);
    k.Last = p;
    // The caller gets a copy without the fields that do not count in this state. k.Last keeps
    // them, because a later entry may leave out frags that have not changed since the player was
    // last in a state that shows them.
    TFramePlayer shown = p;
    if (shown.State < 4) shown.Weapon = 0;
    if (shown.State < 3) shown.X = shown.Y = shown.Angle = 0;
    if (shown.State < 2) shown.Frags = 0;
    t.Frame.Players.push_back(shown);
  }
  if (Short) return 0;
  t.Frame.Tick = s.Tick;
  t.Frame.Items = s.Items;
  s.Tick = uint16_t(s.Tick + 1);
  return 1;
}

// On damage it returns false, yet out keeps the ticks read before it.
bool DecodeRecording(const std::string& bytes, TRecording& out, std::string& error) {
  out = TRecording{};
  TRecordingReader in;
  if (!in.OpenBytes(bytes, error)) return false;
  out.Map = in.Map();
  TRecordedTick t;
  int r;
  while ((r = in.Next(t, error)) == 1) out.Ticks.push_back(t);
  return r == 0;
}

bool ReadRecordingFile(const std::string& path, TRecording& out, std::string& error) {
  out = TRecording{};
  TRecordingReader in;
  if (!in.Open(path, ~uint64_t(0), error)) return false;
  out.Map = in.Map();
  TRecordedTick t;
  int r;
  while ((r = in.Next(t, error)) == 1) out.Ticks.push_back(t);
  // Next gives errors without the path, while those from Open above already have it.
  if (r < 0) error = path + ": " + error;
  return r == 0;
}

// The stamp is in the server's local time. Each byte is judged on its own, so a letter of two
// UTF-8 bytes becomes "__"; '/' and '.' are replaced too, which keeps the map name from adding
// folders to the path.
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
