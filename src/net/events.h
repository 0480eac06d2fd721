// Game event messages: one event string becomes one log line.
#pragma once

#include <cstdint>
#include <string>

enum : uint8_t {
  evConnected = 1,
  evDisconnected = 2,
  evTimeout = 3,
  evChat = 4,
  evFrag = 5,
  evJoined = 6,
  evLeft = 7,
  evPlayerWins = 8,
  evTeamWins = 9,
};

extern const char* const TeamNames[4];

void HandleEvent(const std::string& event);
