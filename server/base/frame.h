// What every client's snapshot of a tick shares, built once per tick by the host
// (host/recorder.cpp, or a replay from its recording), sent by the wire (wire/wire.cpp) and
// kept by a recording (host/record.h); and an entry of a map message's roster.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One player entry of a snapshot, as the wire carries it. State is the wire state 1..4 (4:
// alive and firing this tick, with Weapon the weapon fired); Ping is the wire ping byte
// (0 for bots, otherwise ping in 33 ms units plus one). Frags is meaningful from state 2,
// X, Y (map units) and Angle (degrees) from state 3, Weapon only in state 4.
struct TFramePlayer {
  uint8_t Slot, State, Ping, Frags, Weapon;
  uint16_t X, Y, Angle;
  bool operator==(const TFramePlayer&) const = default;
};

// The part of one tick's snapshot that every client receives alike: the tick word, the
// players in slot order and the pickups present (bit i - 1 for pickup i, 1..64).
struct TFrame {
  uint16_t Tick = 0;
  std::vector<TFramePlayer> Players;
  uint64_t Items = 0;
  bool operator==(const TFrame&) const = default;
};

// One player of a map message's roster.
struct TRosterEntry {
  uint8_t Slot, Team;
  std::string Name;
};
