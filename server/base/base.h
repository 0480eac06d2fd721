// The server's base, the lowest of its rooms: what every room needs. Here the settings in
// force, the log and the tick clock; in slots.h the slot table and the event broadcast; in
// frame.h the frame that every client's snapshot is built from; in limits.h the fixed sizes;
// in bytes.h the byte strings of the server's own formats.
// It includes nothing of the server, and calls nothing above it except the two answers
// that slots.h names, which the tick driver gives.
//
// The rooms of the server, lowest first; each includes only the rooms below it:
//   base  <-  game (match, maps, bots), status (the status query's format and client)
//         <-  wire (socket, delivery, guard)
//         <-  host (settings, console, status answers, recordings, listing and registering)
//         <-  server.cpp (the tick driver)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/limits.h"

struct TServerConfig {
  uint16_t Port = 10666;
  std::string Maps = "maps";          // a comma-separated list of files, or a folder
  std::vector<std::string> MapFiles;  // the rotation, in order (Maps expanded)
  uint8_t ScoreLimit = 20;            // 0: no limit
  bool ForceTeams = false;            // team game on every map, whatever the map says
  int MaxPlayers = MaxSlots;
  int Bots = 0;                          // bots while there is room (humans take their places)
  std::vector<uint8_t> BotSkills = {2};  // 1..5 for bot 1, 2, ...; the list repeats
  int TimeoutSeconds = 10;
  int RespawnTicks = 67;               // about two seconds of being dead
  int IntermissionTicks = 100;         // between the win and the next map
  int ItemRespawnTicks = 500;          // a taken pickup comes back after fifteen seconds
  uint32_t Seed = 1;                   // 0: from the clock
  bool Quiet = false;                  // no log on standard output
  std::string Name = "Vorlen server";  // at most 32 bytes, in the log and the status answer
  std::string ConfigFile;              // the settings file read before the command line
  std::string RecordDir;               // a recording of every map played goes here
  std::string ReplayFile;              // a recording played instead of a match
  int ReplayMaxMiB = 64;               // the largest recording a replay accepts
  std::string Query;                   // HOST:PORT: ask that server for its status and stop
  bool Json = false;                   // the status answer as JSON
  int PerAddress = 4;                  // human players from one IP address
  std::string EventLog;                // a file that gets every event queued for a client
  // Base URLs (http:// or https://, no trailing slash) of the masters that the server
  // registers with and that --list reads; at most MostMasters.
  std::vector<std::string> Masters;
  bool List = false;                  // find servers, print them and stop
  std::vector<std::string> ListFrom;  // HOST:PORT that --list asks instead of broadcasting
  uint16_t ListPortFirst = 10666, ListPortLast = 10669;  // the ports --list broadcasts to
};

constexpr int MostMasters = 8;
constexpr int MostListFrom = 64;
constexpr int MostListPorts = 16;

extern TServerConfig Config;  // the settings in force (ServerInit copies them here)
extern uint16_t TickWord;   // the tick counter sent in snapshots
extern uint32_t TickCount;  // ticks since start (does not wrap in practice)

void ServerLog(const std::string& line);
// Names and chat come from the network: control bytes, bytes from 0x80 on and the backslash
// are shown escaped (\x1b, \\), so that the log is safe to view in a terminal.
std::string Printable(const std::string& s);
