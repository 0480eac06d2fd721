// The server's settings: the one table of options that the command line and the settings
// file are parsed by and the --help text is generated from (the record they fill, and the
// settings in force, are base/base.h's).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/base.h"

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

// The FILE of --config FILE or --config=FILE on the command line, "" when there is none.
std::string FindConfigArgument(int argc, char** argv);
// Reads the settings file into config through the options table. Every option of the
// table is a key except those that only make sense on a command line (config, replay,
// query, list, list-from, json, help); switches take yes/no, true/false, on/off or 1/0.
// mapsGiven tells whether the file named the maps.
bool LoadConfigFile(const std::string& path, TServerConfig& config, bool& mapsGiven,
                    std::string& error);

// Parses the command line, after the file named by its --config, so that the command line
// overrides the file; false with a message (or the help text) when the program
// should stop, exitCode telling how. When it returns true, message holds the warnings of
// ReconcileSettings, if any.
bool ParseServerArgs(int argc, char** argv, TServerConfig& config, std::string& message,
                     int& exitCode);
std::string ServerHelpText();
// Settings that contradict each other, brought into agreement: more bots than player slots
// become as many as there are slots; a replay (which plays the recorded game with no bots)
// or a query (which plays nothing) drops what it cannot use. Returns one warning line for
// each, "" when none.
std::string ReconcileSettings(TServerConfig& config);
