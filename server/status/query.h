// The status query of launchers and scripts, and its client (vorlen-server --query): a room
// of its own beside the game, which includes nothing of the server but base/bytes.h, so that
// a program that only asks servers links it alone (the library vorlen_status). The server's
// side of it, what it answers, is the host's (host/status.cpp).
//
// Query, to the game port (5 bytes; a shorter datagram is ignored):
//   0  1  120
//   1  4  challenge c0..c3, chosen by the asker
// Answer, to the sender of the query:
//   0  1  121
//   1  4  the challenge, echoed
//   5  1  protocol version (24)
//   6  1+n server name string (at most 32 bytes)
//   .  1+n map name string
//   .  1  players in the game, humans and bots
//   .  1  max players
//   .  1  bots
//   .  1  team game, 0 = no
//   .  1  score limit, 0 = none
//   .  per player, in slot order: slot, team, frags, ping (as in snapshots: the ping in
//         33 ms units plus one; 1 for a bot), state (1 spectator, 2 dead, 3 alive),
//         name string
// Strings are a length byte and the bytes, as everywhere on the game wire.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <string>
#include <vector>

constexpr uint8_t msgStatusQuery = 120;
constexpr uint8_t msgStatusAnswer = 121;

struct TStatusPlayer {
  uint8_t Slot, Team, Frags, Ping, State;
  std::string Name;
};

struct TStatus {
  uint8_t Version = 24;
  std::string Name, Map;
  uint8_t Players = 0, MaxPlayers = 0, Bots = 0, TeamGame = 0, ScoreLimit = 0;
  std::vector<TStatusPlayer> List;
};

std::string EncodeStatusAnswer(const uint8_t challenge[4], const TStatus& status);
// False when the datagram is no answer to this challenge (or is cut short).
bool DecodeStatusAnswer(const std::string& datagram, const uint8_t challenge[4], TStatus& out);

// Answers allowed per one-second window: per source address and in all. Addresses share a
// fixed table by hash, so a flood from many forged addresses costs no memory; two
// addresses in one bucket share its allowance.
class TQueryLimiter {
 public:
  static constexpr int PerAddress = 10, Total = 200;
  // Counts an answer for the IPv4 address (network order) at time nowMs; false when it
  // must not be sent.
  bool Allow(uint32_t address, uint64_t nowMs);

 private:
  static constexpr int Buckets = 1024;
  uint64_t Window = ~uint64_t(0);
  int TotalCount = 0;
  uint16_t Count[Buckets] = {};
};

// The answer as a person reads it, and as one JSON object (ping in milliseconds; every
// byte of a name outside printable ASCII escaped, so the output is always valid JSON).
std::string StatusText(const TStatus& status, const std::string& address);
std::string StatusJson(const TStatus& status, const std::string& address);
// s as a JSON string, quotes included: every byte outside printable ASCII, and < > &, as
// \u00XX, so that the text is valid JSON whatever the bytes and never reads as markup.
std::string JsonQuoted(const std::string& s);

// The IPv4 address of host (a name or dotted) and port, as the status query sends to it;
// false when it cannot be resolved.
bool ResolveIPv4(const std::string& host, const std::string& port, sockaddr_in& out);

// vorlen-server --query HOST:PORT [--json]: three tries, one second each. Returns the exit
// status (0 answered, 1 nothing answered, 2 a bad address) with the text to print in out.
int RunQuery(const std::string& hostPort, bool json, std::string& out);
