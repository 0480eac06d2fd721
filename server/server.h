// The reference game server: one UDP socket, a 30 ms tick, authoritative rules and bots.
// Everything is module-level state driven by three calls, so that a test can run the
// server in its own thread-free loop: ServerPoll() drains the socket, ServerTick() advances
// the game by one tick (the tick counter is the server's only clock), and
// ServerHandleDatagram() applies one datagram already sitting in Packet.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <string>
#include <vector>

constexpr int MaxSlots = 24;
constexpr int TickMs = 30;
constexpr int MaxEventsPerBatch = 48;

struct TServerConfig {
  uint16_t Port = 10666;
  std::vector<std::string> MapFiles;  // the rotation, in order
  uint8_t ScoreLimit = 20;            // 0: no limit
  bool ForceTeams = false;            // team game on every map, whatever the map says
  int MaxPlayers = MaxSlots;
  int Bots = 0;
  int TimeoutSeconds = 10;
  int RespawnTicks = 67;        // about two seconds of being dead
  int IntermissionTicks = 100;  // between the win and the next map
  int ItemRespawnTicks = 500;   // a taken pickup comes back after fifteen seconds
  uint32_t Seed = 1;
  bool Quiet = false;  // no log on standard output
};

// One map of the rotation, as read from its text file.
struct TMapFile {
  std::string Name;
  bool Teams = false;
  std::string Rows[64];  // Rows[y][x]
};

enum TPlayerState : uint8_t { psAbsent = 0, psSpectator = 1, psDead = 2, psAlive = 3 };

// One pending game event for one client.
struct TEvent {
  std::string Text;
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
  uint32_t LastHeard;  // tick of the last datagram
  uint8_t Ping;        // in units of 33 ms
  bool FireHeld;       // the latest update asked to fire
  // Event delivery: a batch once sent keeps its number and content until acknowledged.
  std::vector<std::string> Queue;     // events not yet in a batch
  std::vector<std::string> InFlight;  // the batch being resent
  uint16_t InFlightSeq;               // its number, 0 when none
  uint16_t BatchSeq;                  // number of the last batch formed
  uint16_t AckSeq;                    // highest number the client reported
  bool MapWanted;                     // an update asked for the map in this tick
  bool MapConfirmed;                  // the client has shown that it holds the map in play
  uint8_t MapSentId;                  // id of the last map message sent, 0 for none
  uint16_t MapSentTick;               // tick word of that message
  uint32_t MapSentAt;                 // and its tick count
};

// Module-level state (read by tests and by the bots).
extern TServerConfig Config;
extern TSlot Slots[MaxSlots + 1];  // 1..24, entry 0 unused
extern std::vector<TMapFile> Rotation;
extern int MapIndex;          // place in Rotation of the map in play
extern uint8_t CurrentMapId;  // 1..255, never 0
extern bool TeamPlay;         // the map in play is a team game
extern uint16_t TickWord;     // the tick counter sent in snapshots
extern uint32_t TickCount;    // ticks since start (does not wrap in practice)
extern int Intermission;      // ticks left before the next map, 0 while playing
extern int ItemCount;         // pickups of the map in play, numbered 1..ItemCount
extern bool ItemPresent[65];
extern int ItemRespawnIn[65];
extern int ServerSocket;

// Reads a map text file; on failure returns false and says why in error.
bool LoadMapFile(const std::string& path, TMapFile& map, std::string& error);
// A comma-separated list of map files, or one folder (every *.map in it, by name).
std::vector<std::string> ExpandMapList(const std::string& arg);
// The map message's rows must fit the packet with room for the roster.
int EncodedMapSize(const TMapFile& map);

// Parses the command line; false with a message (or the help text) when the program
// should stop, exitCode telling how.
bool ParseServerArgs(int argc, char** argv, TServerConfig& config, std::string& message,
                     int& exitCode);
std::string ServerHelpText();

// Sets up the state, loads the rotation and starts the first map; false when no map could
// be loaded. Does not open the socket.
bool ServerInit(const TServerConfig& config);
// Opens the non-blocking socket on config.Port on all interfaces (0: the system picks);
// returns the bound port, or 0 on failure.
uint16_t ServerOpen();
void ServerClose();
// Receives and applies every waiting datagram.
void ServerPoll();
// Applies the datagram of length len in Packet[1..len] that came from peer.
void ServerHandleDatagram(int len, const sockaddr_in& peer);
// One 30 ms step of the game: bots, firing, deaths, respawns, pickups, time-outs, the win
// and the map change, then the outgoing map messages, event batches and snapshots.
void ServerTick();
// Tells every human client to reconnect (a clean stop) and closes the socket.
void ServerShutdown();

// Adds a game event for every human client.
void BroadcastEvent(const std::string& event);
void ServerLog(const std::string& line);

// Game rules shared with the bots.
void SpawnPlayer(int slot);
void SelectWeapon(int slot, uint8_t weapon);
bool TryMove(int slot, uint16_t x, uint16_t y);  // walking-speed and collision check
int AddBot();                                    // slot, or 0 when the server is full
uint32_t ServerRandom();                         // the server's own generator

// The bots, one decision per tick for every bot slot (bots.cpp).
void BotsReset();
void BotThink(int slot);
