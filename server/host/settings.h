// The server's settings: the configuration record and the one table of options that the
// command line is parsed by and the --help text is generated from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/view.h"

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
  std::string Query;                   // HOST:PORT: ask that server for its status and stop
  bool Json = false;                   // the status answer as JSON
  int PerAddress = 4;                  // human players from one IP address
  std::string EventLog;                // a file that gets every event queued for a client
};

extern TServerConfig Config;  // the settings in force (ServerInit copies them here)

enum TOptionKind { okSwitch, okNumber, okText };

// One user-settable option. Adding an option is adding a row to ServerOptions.
struct TServerOption {
  const char* Name;  // "port": --port on the command line
  TOptionKind Kind;
  const char* Arg;      // what the help text calls the value ("N"); "" for a switch
  long Min, Max;        // the accepted range of a number
  const char* Default;  // as the help text shows it; "" to show none
  const char* Help;     // help text; '\n' continues it on the next line
  // Stores a value already checked against the range (n is its number for okNumber, 1 for
  // a switch); returns "" or, for a text that does not parse, what is wrong with it.
  std::string (*Set)(TServerConfig& config, long n, const std::string& text);
};

extern const TServerOption ServerOptions[];
extern const int ServerOptionCount;

// Sets one option by name (without the dashes) from its value text; "" on success,
// otherwise the message for the user.
std::string SetServerOption(TServerConfig& config, const std::string& name,
                            const std::string& value);

// Parses the command line, after the file named by its --config, so that the command line
// overrides the file; false with a message (or the help text) when the program
// should stop, exitCode telling how.
bool ParseServerArgs(int argc, char** argv, TServerConfig& config, std::string& message,
                     int& exitCode);
std::string ServerHelpText();
