// The master's settings: the configuration record and the one table of options that the
// command line and the settings file are parsed by and the --help text (and through it the
// manual page) is generated from.
#pragma once

#include <string>

struct TMasterConfig {
  std::string Address = "0.0.0.0";  // IPv4 address the HTTP server listens on
  int Port = 10680;                  // HTTP port; 0: any free port (the log names it)
  int UdpPort = 0;                   // UDP port the checks are sent from; 0: any
  int ExpirySeconds = 60;            // an entry without a fresh answer this long is dropped
  int CheckSeconds = 2;              // how long a check waits for the status answer
  int PerAddressServers = 16;        // servers listed for one source address
  int PerAddressRate = 2;            // registrations a second from one source address
  int MaxServers = 10000;            // servers listed in all
  int HttpTimeoutSeconds = 10;       // an idle connection, or a request body, takes no longer
  int MaxConnections = 1000;         // HTTP connections at once
  int PerAddressConnections = 32;    // HTTP connections at once from one address
  int Quiet = 0;                     // no log on standard output
  std::string ConfigFile;            // the settings file read before the command line
};

enum TMasterOptionKind { mkSwitch, mkNumber, mkText };

// One user-settable option: a row of MasterOptions. A number or a switch is stored in the
// int member Number, a text in the string member Text.
struct TMasterOption {
  const char* Name;  // "port": --port on the command line, port = in the settings file
  TMasterOptionKind Kind;
  const char* Arg;      // what the help text calls the value ("N"); "" for a switch
  long Min, Max;        // the accepted range of a number
  const char* Default;  // as the help text shows it; "" to show none
  const char* Help;     // help text; '\n' continues it on the next line
  int TMasterConfig::*Number;
  std::string TMasterConfig::*Text;
  bool CommandLineOnly;  // not a key of the settings file
};

extern const TMasterOption MasterOptions[];
extern const int MasterOptionCount;

// Sets one option by name (without the dashes) from its value text; "" on success,
// otherwise the message for the user.
std::string SetMasterOption(TMasterConfig& config, const std::string& name,
                            const std::string& value);

// Parses the command line after the settings file named by its --config, so that the
// command line overrides the file; false with a message (or the help text) when the
// program should stop, exitCode telling how (0 for --help, 2 for a bad option or line).
bool ParseMasterArgs(int argc, char** argv, TMasterConfig& config, std::string& message,
                     int& exitCode);
std::string MasterHelpText();
