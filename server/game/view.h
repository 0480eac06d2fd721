// What a bot may know of the match: what a client knows from its snapshots and the map, and
// nothing more, plus the actions a client has. The match fills the view (match.cpp); the
// bots (bots.cpp) read it and answer with one input per tick, which the match applies
// through the same checks as a client's update. This header includes nothing of the
// server but its fixed sizes (base/limits.h), so that a bot cannot reach the slot table.
#pragma once

#include <cstdint>

#include "base/limits.h"

enum TPlayerState : uint8_t { psAbsent = 0, psSpectator = 1, psDead = 2, psAlive = 3 };

// Another player as every client sees it: the roster's team and the snapshot's entry.
struct TSeenPlayer {
  bool Used;
  uint8_t Team;
  uint8_t State;         // TPlayerState
  bool Fired;            // fired this tick
  uint16_t X, Y, Angle;  // map units (64 a cell), degrees
};

struct TMatchView {
  bool TeamPlay;
  TSeenPlayer Players[MaxSlots + 1];  // 1..24, entry 0 unused
  // The own slot's block of the snapshot, and what its player feels.
  int Self;
  uint8_t Skill;  // bots: 1..5, the row of BotSkills (bots.h)
  uint32_t Life;  // counts the slot's spawns: a new number is a new life
  int HurtBy;     // the slot whose shot hit it in the tick just played, else 0
  uint8_t Health, Armor;
  uint8_t Ammo[2];       // bullets, rifle rounds
  uint8_t Weapon;        // 1..5
  uint8_t OwnedWeapons;  // bit w set: weapon w is carried
  // Pickups 1..ItemCount of the map in play (their cells are in world/map.h's Items).
  int ItemCount;
  bool ItemPresent[65];
};

// One tick of a player's controls, as a client's update carries them.
struct TPlayerInput {
  uint16_t Angle;  // degrees, 0..359
  bool Fire;       // the trigger is held
  uint8_t Weapon;  // 1..5 to select a weapon, 0 to keep the current one
  uint16_t X, Y;   // the proposed position; the server checks speed and collision
};

// True when a shot from (x0, y0) to (x1, y1) would meet no wall: what a player there can see.
bool ClearLine(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1);

// The server's own generator: bots draw from it too, so that one seed replays a game.
uint32_t ServerRandom();
