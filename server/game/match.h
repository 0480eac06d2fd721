// The game, the room above the base: the rules of a match (here), the map rotation
// (maps.h), the bots (bots.h) and what they may know (view.h). It includes only the base
// and the shared world code; the events it makes go out through BroadcastEvent
// (base/slots.h), which only queues them.
//
// The rules of a match on the slot table: spawns, movement, firing and damage, pickups, the
// win and the start of a map. Knows nothing of sockets and nothing of the bots; the bots
// get a TMatchView from here and give back a TPlayerInput like any client.
#pragma once

#include <cstdint>
#include <string>

#include "base/slots.h"
#include "game/view.h"

extern uint8_t CurrentMapId;  // 1..255, never 0
extern bool TeamPlay;         // the map in play is a team game
extern int Intermission;      // ticks left before the next map, 0 while playing
extern int ItemCount;         // pickups of the map in play, numbered 1..ItemCount
extern bool ItemPresent[65];
extern int ItemRespawnIn[65];

// Seeds the generator (0: from the clock).
void MatchSeed(uint32_t seed);
// Lays out the map Rotation[MapIndex] and puts every player in it afresh.
void StartMap();

void SpawnPlayer(int slot);
void SelectWeapon(int slot, uint8_t weapon);
bool TryMove(int slot, uint16_t x, uint16_t y);  // walking-speed and collision check
int AddBot();                                    // slot, or 0 when the server is full
// Adds bots while there are fewer than --bots N and there is room.
void KeepBots();
// A human who finds the server full takes a bot's place: the bot leaves (with the
// disconnect event) and its slot, now free, is returned; 0 when every slot holds a human.
int MakeRoomForHuman(uint8_t asked, const std::string& name);
// The team a player who asks for team asked plays on: the one asked for, except in team
// games, which have two sides (0 and 1): there a player asking for 2 or 3 joins the
// smaller side (slot itself not counted).
uint8_t SideFor(uint8_t asked, int slot);
// A player in the game goes to watch, a spectator comes back in.
void ToggleSpectator(int slot);
// Run when a human comes into a team game (a connect, a spectator back in): while one side
// has two or more players more than the other, a bot of it changes sides at once, rather
// than the newcomer playing outnumbered until a bot next respawns. Clients learn the bot's
// new team from a connect event, as at a respawn; a living bot spawns anew on its side.
void EvenSidesForHuman();

// Applies one tick of controls, from a client's update or a bot, by the same checks.
void ApplyInput(int slot, const TPlayerInput& input);
// What the player in slot may know of the match now.
void ViewMatch(int slot, TMatchView& view);

// The steps of a tick, in this order: every used slot's own step (cooldown, respawn), the
// players' inputs, then the shared step (shots, hits, the win, the map change, pickups);
// MatchStep returns true when it started a new map. MatchEndTick remembers what this
// tick's snapshots showed.
void MatchSlotTick(int slot);
bool MatchStep();
void MatchEndTick();
