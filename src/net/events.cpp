/*
 * Turns one event string into one log line, for some kinds with a sound on the local source. Byte
 * 1 picks the kind, which decides how the rest is read. A connect event stores team and name in
 * Clients, and later events of that slot take the name from there.
 */
#include "net/events.h"

#include <algorithm>

#include "audio/sound.h"
#include "shell/log.h"
#include "shell/state.h"
#include "world/weapons.h"

const char* const TeamNames[4] = {"SS", "Mutants", "Soldiers", "Officers"};

namespace {

// Byte n (counting from 1) of the event; missing bytes read as 0.
uint8_t EventByte(const std::string& e, size_t n) {
  return n <= e.size() ? static_cast<uint8_t>(e[n - 1]) : 0;
}

// Everything from byte n on.
std::string EventTail(const std::string& e, size_t n) {
  return n <= e.size() ? e.substr(n - 1) : std::string();
}

// Keeps the index into Clients within 1..MaxClients: a missing byte reads as 0 and so becomes slot
// 1.
uint8_t ClampSlot(uint8_t v) {
  return std::clamp<uint8_t>(v, 1, MaxClients);
}

}  // namespace

void HandleEvent(const std::string& event) {
  if (event.empty()) return;
  const uint8_t kind = EventByte(event, 1);
  // evFrag and evTeamWins read byte 2 as a weapon or a team instead and do not use c.
  const uint8_t slot = ClampSlot(EventByte(event, 2));
  TClient& c = Clients[slot];
  std::string line;

  switch (kind) {
    case evConnected:
      c.Team = std::min<uint8_t>(EventByte(event, 3), 3);
      c.Name = EventTail(event, 4);
      line = c.Name + " connected!";
      break;
    case evDisconnected:
      line = c.Name + " disconnected!";
      break;
    case evTimeout:
      line = c.Name + " time out!";
      break;
    case evChat:
      if (Options.ChatSound) SoundPlay(SndChat, 0);
      line = c.Name + ": " + EventTail(event, 3);
      break;
    case evFrag: {
      const uint8_t weapon = std::clamp<uint8_t>(EventByte(event, 2), 1, MaxWeapon);
      const TClient& first = Clients[ClampSlot(EventByte(event, 3))];
      const TClient& second = Clients[ClampSlot(EventByte(event, 4))];
      line = first.Name + " > " + WeaponNames[weapon] + " > " + second.Name;
      break;
    }
    case evJoined:
      line = c.Name + " has joined the game!";
      break;
    case evLeft:
      line = c.Name + " has left the game!";
      break;
    case evPlayerWins:
      SoundPlay(SndScore, 0);
      line = c.Name + " WINS!";
      break;
    case evTeamWins: {
      SoundPlay(SndScore, 0);
      // Two fixed-length steps: name and " team " within 16 characters, then the whole
      // line within 22.
      const std::string team =
          (TeamNames[std::min<uint8_t>(EventByte(event, 2), 3)] + std::string(" team "))
              .substr(0, 16);
      // The longest team names have 8 letters: with " team " that is 14 characters, with the
      // ending 20, so neither cut shortens them.
      line = (team + " WINS!").substr(0, 22);
      break;
    }
    // An unknown kind returns before AddLogLine and so logs no empty line.
    default:
      return;
  }
  AddLogLine(line);
}
