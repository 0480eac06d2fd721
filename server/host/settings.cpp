// The options table, the settings file read through it, and the command line. The file's
// lines (config.cpp) go through SetServerOption as well, so that both accept the same
// names, ranges and values.
#include "host/settings.h"

#include <filesystem>

#include "game/bots.h"
#include "game/maps.h"
#include "host/config.h"

namespace {

std::string SetPort(TServerConfig& c, long n, const std::string&) {
  c.Port = uint16_t(n);
  return "";
}
std::string SetMaps(TServerConfig& c, long, const std::string& text) {
  c.Maps = text;
  return "";
}
std::string SetScoreLimit(TServerConfig& c, long n, const std::string&) {
  c.ScoreLimit = uint8_t(n);
  return "";
}
std::string SetTeams(TServerConfig& c, long n, const std::string&) {
  c.ForceTeams = n != 0;
  return "";
}
std::string SetMaxPlayers(TServerConfig& c, long n, const std::string&) {
  c.MaxPlayers = int(n);
  return "";
}
std::string SetBots(TServerConfig& c, long n, const std::string&) {
  c.Bots = int(n);
  return "";
}
// One level for every bot, or a comma list of them, one per bot (the list repeats).
std::string SetBotSkills(TServerConfig& c, long, const std::string& text) {
  std::vector<uint8_t> levels;
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    std::string item = text.substr(start, comma == std::string::npos ? comma : comma - start);
    if (item.size() != 1 || item[0] < '1' || item[0] > '5')
      return "wants levels from 1 to 5, one or a comma list, not '" + text + "'";
    levels.push_back(uint8_t(item[0] - '0'));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  c.BotSkills = levels;
  return "";
}
std::string SetTimeout(TServerConfig& c, long n, const std::string&) {
  c.TimeoutSeconds = int(n);
  return "";
}
std::string SetSeed(TServerConfig& c, long n, const std::string&) {
  c.Seed = uint32_t(n);
  return "";
}
std::string SetName(TServerConfig& c, long, const std::string& text) {
  if (text.empty() || text.size() > 32)
    return "a name of 1 to 32 bytes, not " + std::to_string(text.size());
  for (char ch : text)
    if (uint8_t(ch) < 32 || uint8_t(ch) == 127) return "no control characters in a name";
  c.Name = text;
  return "";
}
std::string SetConfigFile(TServerConfig& c, long, const std::string& text) {
  c.ConfigFile = text;
  return "";
}
std::string SetRecord(TServerConfig& c, long, const std::string& text) {
  if (text.empty()) return "the folder for the recordings";
  c.RecordDir = text;
  return "";
}
std::string SetReplay(TServerConfig& c, long, const std::string& text) {
  if (text.empty()) return "the recording to play";
  c.ReplayFile = text;
  return "";
}
std::string SetReplayMax(TServerConfig& c, long n, const std::string&) {
  c.ReplayMaxMiB = int(n);
  return "";
}
std::string SetQuery(TServerConfig& c, long, const std::string& text) {
  c.Query = text;
  return "";
}
std::string SetJson(TServerConfig& c, long n, const std::string&) {
  c.Json = n != 0;
  return "";
}

std::string SetPerAddress(TServerConfig& c, long n, const std::string&) {
  c.PerAddress = int(n);
  return "";
}
std::string SetEventLog(TServerConfig& c, long, const std::string& text) {
  c.EventLog = text;
  return "";
}

bool StartsWith(const std::string& s, const char* prefix) {
  return s.rfind(prefix, 0) == 0;
}

const TServerOption* FindOption(const std::string& name) {
  for (int i = 0; i < ServerOptionCount; ++i)
    if (name == ServerOptions[i].Name) return &ServerOptions[i];
  return nullptr;
}

}  // namespace

// The help text lists the rows in this order. "help" has no setter: it is no setting.
const TServerOption ServerOptions[] = {
    {"port", okNumber, "N", 0, 65535, "10666", "UDP port to listen on", SetPort},
    {"maps", okText, "LIST", 0, 0, "maps", "comma-separated map files, or a folder of *.map files",
     SetMaps},
    {"scorelimit", okNumber, "N", 0, 255, "20", "frags that win a map, 0 for no limit",
     SetScoreLimit},
    {"teams", okSwitch, "", 0, 1, "", "play every map as a team game (otherwise the map decides)",
     SetTeams},
    {"max-players", okNumber, "N", 1, MaxSlots, "24", "player slots, bots included, 1..24",
     SetMaxPlayers},
    {"bots", okNumber, "N", 0, MaxSlots, "0",
     "computer players while there is room: a human who finds\n"
     "the server full takes a bot's place, and bots come back\n"
     "as humans leave",
     SetBots},
    {"bot-skill", okText, "L", 1, 5, "2",
     "bot skill 1..5 for every bot, or a comma list, one per bot\n"
     "(1,3,5); the levels are in the table below",
     SetBotSkills},
    {"timeout", okNumber, "S", 1, 3600, "10", "seconds of silence before a client is dropped",
     SetTimeout},
    {"seed", okNumber, "N", 1, 2147483647, "",
     "seed of the random choices (default: from the clock)", SetSeed},
    {"name", okText, "TEXT", 0, 0, "Vorlen server",
     "the server's name in the log and the status answer,\nat most 32 bytes", SetName},
    {"record", okText, "DIR", 0, 0, "", "record every map played into a file in DIR", SetRecord},
    {"config", okText, "FILE", 0, 0, "",
     "read settings from FILE first (lines key = value,\nkeys as the options above)",
     SetConfigFile},
    {"replay", okText, "FILE", 0, 0, "", "play a recording to every client that connects",
     SetReplay},
    {"max-replay", okNumber, "MIB", 1, 4096, "64", "the largest recording --replay accepts, in MiB",
     SetReplayMax},
    {"query", okText, "ADDRESS", 0, 0, "",
     "ask the server at ADDRESS (HOST:PORT) for its status\nand stop", SetQuery},
    {"json", okSwitch, "", 0, 1, "", "with --query: the answer as one JSON object", SetJson},
    {"per-address", okNumber, "N", 1, MaxSlots, "4", "players who may connect from one IP address",
     SetPerAddress},
    {"event-log", okText, "FILE", 0, 0, "",
     "append every event queued for a client to FILE (for tests)", SetEventLog},
    {"help", okSwitch, "", 0, 1, "", "this text", nullptr},
};
const int ServerOptionCount = int(sizeof ServerOptions / sizeof ServerOptions[0]);

std::string SetServerOption(TServerConfig& config, const std::string& name,
                            const std::string& value) {
  const TServerOption* o = FindOption(name);
  if (o == nullptr || o->Set == nullptr) return "unknown option " + name;
  if (o->Kind == okText) {
    std::string error = o->Set(config, 0, value);
    return error.empty() ? "" : name + ": " + error;
  }
  // Plain decimal digits: strtol alone would take " 7", "+7" and whatever follows a NUL.
  long n = 0;
  bool digits = !value.empty() && value.size() <= 10;
  for (char c : value) {
    digits = digits && c >= '0' && c <= '9';
    if (digits) n = n * 10 + (c - '0');
  }
  if (!digits || n < o->Min || n > o->Max)
    return "--" + name + " wants a number from " + std::to_string(o->Min) + " to " +
           std::to_string(o->Max) + ", not '" + value + "'";
  return o->Set(config, n, value);
}

std::string ReconcileSettings(TServerConfig& config) {
  std::string warnings;
  auto warn = [&](const std::string& line) {
    warnings += "vorlen-server: warning: " + line + "\n";
  };
  if (config.Bots > config.MaxPlayers) {
    warn("bots " + std::to_string(config.Bots) + " is more than max-players " +
         std::to_string(config.MaxPlayers) + ": " + std::to_string(config.MaxPlayers) + " bot(s)");
    config.Bots = config.MaxPlayers;
  }
  if (!config.Query.empty() && (!config.ReplayFile.empty() || !config.RecordDir.empty())) {
    warn("query asks another server and stops: replay and record are not used");
    config.ReplayFile.clear();
    config.RecordDir.clear();
  }
  if (!config.ReplayFile.empty()) {
    // The recording brings its own game; the watchers take the slots it leaves free.
    if (config.Bots > 0) warn("a replay has no bots: bots is not used");
    if (config.MaxPlayers != MaxSlots)
      warn(
          "a replay seats its watchers in every slot the recording leaves free: max-players "
          "is not used");
    if (config.ForceTeams) warn("a replay plays the recorded game: teams is not used");
    config.Bots = 0;
  }
  if (config.Json && config.Query.empty()) warn("json works with query only");
  return warnings;
}

std::string ServerHelpText() {
  std::string text =
      "Usage: vorlen-server [options]\n"
      "A Vorlen game server: deathmatch and team games for up to 24 players.\n"
      "\n";
  for (int i = 0; i < ServerOptionCount; ++i) {
    const TServerOption& o = ServerOptions[i];
    std::string head = std::string("  --") + o.Name + (o.Arg[0] ? std::string(" ") + o.Arg : "");
    std::string help = o.Help;
    if (o.Default[0]) {
      // The default goes on a line of its own when the last line would grow too long.
      std::string note = std::string("(default ") + o.Default + ")";
      size_t lastLine =
          help.size() - (help.rfind('\n') == std::string::npos ? 0 : help.rfind('\n') + 1);
      help += (20 + lastLine + 1 + note.size() > 80 ? "\n" : " ") + note;
    }
    size_t start = 0;
    for (;;) {
      size_t nl = help.find('\n', start);
      head.resize(20, ' ');
      text += head + help.substr(start, nl - start) + "\n";
      if (nl == std::string::npos) break;
      start = nl + 1;
      head.clear();
    }
  }
  return text + "\nBot skills:\n" + BotSkillHelp();
}

std::string FindConfigArgument(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--config" && i + 1 < argc) return argv[i + 1];
    if (arg.rfind("--config=", 0) == 0) return arg.substr(9);
  }
  return "";
}

bool LoadConfigFile(const std::string& path, TServerConfig& config, bool& mapsGiven,
                    std::string& error) {
  std::vector<TConfigEntry> entries;
  if (!ReadConfigFile(path, entries, error)) return false;
  auto apply = [&](const std::string& key, const std::string& value, std::string& why) {
    const TServerOption* option = nullptr;
    for (int i = 0; i < ServerOptionCount; ++i)
      if (key == ServerOptions[i].Name) option = &ServerOptions[i];
    for (const char* commandLineOnly : {"config", "replay", "query", "json", "help"})
      if (key == commandLineOnly) option = nullptr;
    if (option == nullptr) {
      why = "unknown key '" + key + "'";
      return false;
    }
    std::string text = value;
    if (option->Kind == okSwitch) {
      if (value == "yes" || value == "true" || value == "on" || value == "1") {
        text.assign(1, '1');
      } else if (value == "no" || value == "false" || value == "off" || value == "0") {
        text.assign(1, '0');
      } else {
        why = key + " wants yes or no, not '" + value + "'";
        return false;
      }
    }
    why = SetServerOption(config, key, text);
    if (why.rfind("--", 0) == 0) why.erase(0, 2);
    mapsGiven |= key == "maps";
    return why.empty();
  };
  return ApplyConfigEntries(entries, path, apply, error);
}

bool ParseServerArgs(int argc, char** argv, TServerConfig& config, std::string& message,
                     int& exitCode) {
  for (int i = 0; i < ServerOptionCount; ++i)
    if (ServerOptions[i].Default[0])
      SetServerOption(config, ServerOptions[i].Name, ServerOptions[i].Default);
  config.Seed = 0;
  bool mapsGiven = false;
  std::string configFile = FindConfigArgument(argc, argv);
  if (!configFile.empty()) {
    std::string error;
    if (!LoadConfigFile(configFile, config, mapsGiven, error)) {
      message = error + "\n";
      exitCode = 2;
      return false;
    }
  }
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i], value;
    size_t eq = arg.find('=');
    bool inlineValue = StartsWith(arg, "--") && eq != std::string::npos;
    if (inlineValue) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
    }
    if (arg == "--help" || arg == "-h") {
      message = ServerHelpText();
      exitCode = 0;
      return false;
    }
    const TServerOption* o = StartsWith(arg, "--") ? FindOption(arg.substr(2)) : nullptr;
    if (o == nullptr || o->Set == nullptr) {
      message = "vorlen-server: unknown option " + arg + "\n" + ServerHelpText();
      exitCode = 2;
      return false;
    }
    if (o->Kind == okSwitch) {
      value.assign(1, '1');
    } else if (!inlineValue) {
      if (i + 1 >= argc) {
        message = "vorlen-server: " + arg + " needs a value\n";
        exitCode = 2;
        return false;
      }
      value = argv[++i];
    }
    std::string error = SetServerOption(config, o->Name, value);
    if (!error.empty()) {
      message = "vorlen-server: " + error + "\n";
      exitCode = 2;
      return false;
    }
    mapsGiven |= o->Set == SetMaps;
  }
  message = ReconcileSettings(config);
  // Neither a query nor a replay plays the rotation.
  if (!config.Query.empty() || !config.ReplayFile.empty()) return true;
  // Started from elsewhere, the server still finds the maps that lie beside it, or those of
  // an installation (bin/vorlen-server and share/games/vorlen/maps).
  std::error_code ec;
  std::string maps = config.Maps;
  if (!mapsGiven && !std::filesystem::is_directory(maps, ec)) {
    std::filesystem::path beside = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
      std::filesystem::path dir = beside.parent_path();
      maps = (dir / "maps").string();
      std::filesystem::path installed = dir.parent_path() / "share" / "games" / "vorlen" / "maps";
      if (!std::filesystem::is_directory(maps, ec) && std::filesystem::is_directory(installed, ec))
        maps = installed.string();
    }
  }
  config.MapFiles = ExpandMapList(maps);
  if (config.MapFiles.empty()) {
    message = "vorlen-server: no map files in '" + maps + "'\n";
    exitCode = 1;
    return false;
  }
  return true;
}
