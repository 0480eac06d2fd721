// The slot table: one record per player slot, human or bot, with its match state and its
// side of the conversation, plus the event broadcast. The match (game/match.cpp) and the
// wire (wire/) both work on it; the wire's parts of a slot (TDelivery, TChatBudget) are
// records here so that the slot is whole below both, and only wire/delivery.cpp and
// wire/guard.cpp change them.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/base.h"

// The server's side of the conversation with one human client (part of its TSlot;
// wire/delivery.h says how it is worked).
struct TDelivery {
  std::vector<std::string> Queue;     // events not yet in a batch, oldest first
  std::vector<std::string> InFlight;  // batch number LastSeq while InFlightOpen
  bool InFlightOpen;
  uint16_t LastSeq;      // the last batch number used; a map message carries it
  uint8_t ShownMapId;    // the map id this client's snapshots carry (0 before the first)
  bool MapConfirmed;     // the client holds map ShownMapId and the number of its message
  bool MapDue;           // a map message is to go out
  bool MapRefresh;       // and again once nothing is in flight (its roster changed)
  bool MapSent;          // a map message for ShownMapId has gone out
  uint16_t MapSeq;       // the number it carried
  uint32_t MapSentAt;    // tick count of its latest copy
  uint32_t BatchSentAt;  // tick count of the latest batch sent
  uint32_t NewestEcho;   // tick count of the newest snapshot an update answered
  bool Stray;            // the latest updates show the client out of step
  uint32_t StraySince;   // since this tick count
  uint32_t StrayEcho;    // the newest snapshot an out-of-step update answered
};

// A player's chat allowance (part of its TSlot; wire/guard.cpp works it).
struct TChatBudget {
  int Tokens;          // lines it may say now, refilled over time
  uint32_t FilledAt;   // tick count of the last refill step
  int Dropped;         // lines dropped since the last log line about them
  uint32_t DroppedAt;  // tick count of the latest
  uint32_t LoggedAt;   // tick count of that line
  bool Started;        // the allowance has been handed out
};

struct TSlot {
  bool Used;
  bool Bot;
  sockaddr_in Peer;  // humans only: address and port together are the identity
  std::string Name;
  uint8_t Team;
  uint8_t State;  // TPlayerState
  bool FiredThisTick;
  uint8_t FiredWeapon;  // the weapon of that shot: the last round may switch Weapon at once
  bool ShownAlive;      // the latest snapshot showed the slot alive: only then can it be hit
  uint16_t X, Y, Angle;
  uint8_t Health, Armor;
  uint8_t Ammo[2];
  uint8_t Weapon;
  uint8_t OwnedWeapons;  // bit w set: weapon w is carried
  uint8_t Cooldown;      // ticks until the next shot
  uint8_t Frags;
  int RespawnIn;       // ticks left while dead
  int MoveBudget;      // map units this slot may still walk before the next tick refills it
  uint32_t LastHeard;  // tick of the last update that answered a snapshot of this session
  uint16_t TickOffset;   // humans: added to the tick count in this session's snapshots (secret)
  uint32_t FirstSentAt;  // humans: tick count of the first snapshot (the proof) it was sent
  bool Leaving;          // humans: a disconnect came, not yet shown to be someone else's
  uint32_t LeavingSince;
  uint8_t LagTicks;  // humans: the latest round trip, in ticks
  uint8_t Ping;        // in units of 33 ms
  bool FireHeld;       // the latest update asked to fire
  uint8_t AskedTeam;   // the team asked for (a bot: given), the skin outside team games
  uint8_t Skill;       // bots: 1..5
  uint8_t BotNumber;   // bots: which of the --bots N it is, 0..23 (its name and skill)
  uint32_t Lives;      // spawns so far
  uint32_t ShotAt;     // tick of the latest shot
  uint32_t HurtAt;     // tick of the latest hit taken, and the shooter
  uint8_t HurtBy;
  TDelivery Delivery;  // humans: the events and map messages on their way to it
  TChatBudget Chat;    // humans: how much more it may say now
};

extern TSlot Slots[MaxSlots + 1];  // 1..24, entry 0 unused

int UsedSlots();

// One game event: its kind, its bytes, then its text.
std::string Event(uint8_t kind, std::initializer_list<uint8_t> bytes, const std::string& text = "");

// The two answers the rooms below the host need from above: the tick driver (server.cpp)
// gives them, so that no room includes a higher one.
// A free slot within --max-players (during a replay, one the recording leaves free), or 0
// when the server is full.
int FreeSlot();
// Adds a game event for every human client (wire/delivery) and for the recording (host).
void BroadcastEvent(const std::string& event);
