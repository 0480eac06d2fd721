// The slot table: one record per player slot, human or bot, with its match state and its
// side of the conversation, plus the server's clock, the event broadcast and the log.
// The match (match.cpp) and the wire (wire.cpp) both work on it.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "wire/delivery.h"
#include "wire/guard.h"
#include "game/view.h"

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
  uint32_t LastHeard;  // tick of the last datagram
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
extern uint16_t TickWord;          // the tick counter sent in snapshots
extern uint32_t TickCount;         // ticks since start (does not wrap in practice)

int UsedSlots();
// A free slot within --max-players, or 0 when the server is full.
int FreeSlot();

// One game event: its kind, its bytes, then its text.
std::string Event(uint8_t kind, std::initializer_list<uint8_t> bytes, const std::string& text = "");
// Adds a game event for every human client, or for the one in slot.
void BroadcastEvent(const std::string& event);
void QueueEvent(int slot, const std::string& event);

void ServerLog(const std::string& line);
// Names and chat come from the network: control bytes, bytes from 0x80 on and the backslash
// are shown escaped (\x1b, \\), so that the log is safe to view in a terminal.
std::string Printable(const std::string& s);
