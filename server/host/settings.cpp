// The options table, the settings file read through it, and the command line. The file's
// lines (config.cpp) go through SetServerOption as well, so that both accept the same
// names, ranges and values.
#include "host/settings.h"

#include <filesystem>

#include "game/bots.h"
#include "game/maps.h"
#include "host/config.h"

namespace {

// The number setters narrow n without checking it, since SetServerOption has already held it to
// the row's Min and Max. For the port that is 0 to 65535, just what a uint16_t holds; a wider
// range in the table would wrap here without a word.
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
  // The levels gather in a local list and reach the config only once every item has passed, so a
  // bad item leaves the old list whole.
  std::vector<uint8_t> levels;
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    // The last item has no comma after it, and npos as the length takes the rest of the text. For
    // "1,3,5" the items start at 0, 2 and 4.
    std::string item = text.substr(start, comma == std::string::npos ? comma : comma - start);
    // An item is exactly one digit: "1," fails on its empty last item, and "1, 3" fails because
    // spaces are not stripped here.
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
// The row's range starts at 1, which leaves 0 for ParseServerArgs to mark that no seed was given.
std::string SetSeed(TServerConfig& c, long n, const std::string&) {
  c.Seed = uint32_t(n);
  return "";
}
std::string SetName(TServerConfig& c, long, const std::string& text) {
  // The limit counts bytes, not characters: 20 letters of two UTF-8 bytes each make 40 and are
  // refused.
  if (text.empty() || text.size() > 32)
    return "a name of 1 to 32 bytes, not " + std::to_string(text.size());
  // The cast matters where char is signed: a byte from 128 up would be negative, count as less
  // than 32 and make names with UTF-8 letters outside ASCII fail.
  for (char ch : text)
    if (uint8_t(ch) < 32 || uint8_t(ch) == 127) return "no control characters in a name";
  c.Name = text;
  return "";
}
// This only keeps the path. ParseServerArgs has read the file before it walks the options, so
// setting it here loads nothing.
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
  // An empty ReplayFile means that there is no replay, so an empty text is refused. The returned
  // words follow the option's name in the message: "replay: the recording to play".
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

// The items of a comma list, without the spaces around each.
std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> items;
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    std::string item = text.substr(start, comma == std::string::npos ? comma : comma - start);
    size_t first = item.find_first_not_of(' '), last = item.find_last_not_of(' ');
    // An item of nothing but spaces becomes "" and stays in the list, so a stray comma reaches
    // SetMaster or SetListFrom, and both refuse it.
    items.push_back(first == std::string::npos ? "" : item.substr(first, last - first + 1));
    if (comma == std::string::npos) return items;
    start = comma + 1;
  }
}

// Each --master adds to the list (a comma list adds several); the command line's first one
// replaces the list of the settings file (ParseServerArgs clears it).
std::string SetMaster(TServerConfig& c, long, const std::string& text) {
  // Works on a copy, so a list with one bad URL adds none of its URLs.
  std::vector<std::string> masters = c.Masters;
  for (std::string url : SplitCommas(text)) {
    if (!StartsWith(url, "http://") && !StartsWith(url, "https://"))
      return "wants URLs that start with http:// or https://, not '" + url + "'";
    if (url.size() > 256) return "a URL of at most 256 bytes";
    for (char ch : url)
      if (uint8_t(ch) <= 32 || uint8_t(ch) >= 127) return "no spaces or control bytes in a URL";
    while (url.back() == '/') url.pop_back();
    // Compared after the final slashes are gone, so a URL given once with and once without a slash
    // counts as one master.
    bool known = false;
    for (const std::string& m : masters) known |= m == url;
    if (!known) masters.push_back(url);
  }
  // Duplicates are already dropped here, so repeating a known master does not use up the limit.
  if (int(masters.size()) > MostMasters)
    return "at most " + std::to_string(MostMasters) + " masters";
  c.Masters = masters;
  return "";
}
std::string SetList(TServerConfig& c, long n, const std::string&) {
  c.List = n != 0;
  return "";
}
// Naming the addresses is asking for the list: --list-from alone lists them.
std::string SetListFrom(TServerConfig& c, long, const std::string& text) {
  std::vector<std::string> addresses = c.ListFrom;
  for (const std::string& a : SplitCommas(text)) {
    // The last colon splits the host from the port. With no colon strtol is not called and end
    // stays null, which is why the condition below tests for that before it reads *end.
    size_t colon = a.rfind(':');
    char* end = nullptr;
    long port = colon == std::string::npos ? 0 : std::strtol(a.c_str() + colon + 1, &end, 10);
    if (colon == 0 || colon == std::string::npos || colon + 1 == a.size() || *end != 0 ||
        port < 1 || port > 65535)
      return "wants HOST:PORT, one or a comma list, not '" + a + "'";
    addresses.push_back(a);
  }
  if (int(addresses.size()) > MostListFrom)
    return "at most " + std::to_string(MostListFrom) + " addresses";
  c.ListFrom = addresses;
  c.List = true;
  return "";
}
// One port (10666) or a range (10666-10669) of at most MostListPorts ports.
std::string SetListPorts(TServerConfig& c, long, const std::string& text) {
  // Without a dash, substr takes the whole text and the one port serves as both ends. A second
  // dash stays in lastText, where strtol stops at it and the test of *endLast refuses the text.
  size_t dash = text.find('-');
  std::string firstText = text.substr(0, dash);
  std::string lastText = dash == std::string::npos ? firstText : text.substr(dash + 1);
  char *endFirst = nullptr, *endLast = nullptr;
  long first = std::strtol(firstText.c_str(), &endFirst, 10);
  long last = std::strtol(lastText.c_str(), &endLast, 10);
  // Both ends belong to the range, so it holds last - first + 1 ports and the difference must stay
  // below MostListPorts: 10666-10669 has a difference of 3 and covers 4 ports.
  if (firstText.empty() || lastText.empty() || *endFirst != 0 || *endLast != 0 || first < 1 ||
      last > 65535 || last < first || last - first >= MostListPorts)
    return "wants a port or a range FIRST-LAST of at most " + std::to_string(MostListPorts) +
           " ports, not '" + text + "'";
  c.ListPortFirst = uint16_t(first);
  c.ListPortLast = uint16_t(last);
  return "";
}

// Rows without a setter, such as help, are found as well, so a caller has to test Set before
// calling through it.
const TServerOption* FindOption(const std::string& name) {
  for (int i = 0; i < ServerOptionCount; ++i)
    if (name == ServerOptions[i].Name) return &ServerOptions[i];
  return nullptr;
}

}  // namespace

// The help text lists the rows in this order. "help" has no setter: it is no setting.
const TServerOption ServerOptions[] = {
    {"port", okNumber, "N", 0, 65535, "10666", "UDP port to listen on (0: any free one, named in the log)", SetPort},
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
    {"json", okSwitch, "", 0, 1, "",
     "with --query: the answer as one JSON object; with --list:\none JSON array of them", SetJson},
    {"master", okText, "URL", 0, 0, "",
     "register with the master at URL (http://HOST:PORT) at the\n"
     "start, every 15 s and on a change of map or players, and\n"
     "with --list read its servers; repeat it or give a comma\n"
     "list",
     SetMaster},
    {"list", okSwitch, "", 0, 1, "",
     "find the servers of the local networks (a broadcast on\n"
     "the list ports) and those of the masters, print them\n"
     "sorted by ping and stop",
     SetList},
    {"list-from", okText, "LIST", 0, 0, "",
     "list the servers at LIST (HOST:PORT, or a comma list of\n"
     "them) instead of broadcasting, beside those of the masters",
     SetListFrom},
    {"list-ports", okText, "N-M", 0, 0, "10666-10669",
     "the ports that --list broadcasts to: one, or FIRST-LAST", SetListPorts},
    {"per-address", okNumber, "N", 1, MaxSlots, "4", "players who may connect from one IP address",
     SetPerAddress},
    {"event-log", okText, "FILE", 0, 0, "",
     "append every event queued for a client to FILE (for tests)", SetEventLog},
    {"help", okSwitch, "", 0, 1, "", "this text", nullptr},
};
// Computed from the table, so a new row is counted by itself. It stands after the table because
// sizeof needs the finished array.
const int ServerOptionCount = int(sizeof ServerOptions / sizeof ServerOptions[0]);

// Only numbers and switches are held to Min and Max; a text goes to its setter with n as 0, and
// the setter alone judges it. An error in a text starts with the bare name, one in a number with
// the dashes, which LoadConfigFile takes off again.
std::string SetServerOption(TServerConfig& config, const std::string& name,
                            const std::string& value) {
  const TServerOption* o = FindOption(name);
  if (o == nullptr || o->Set == nullptr) return "unknown option " + name;
  if (o->Kind == okText) {
    std::string error = o->Set(config, 0, value);
    return error.empty() ? "" : name + ": " + error;
  }
  long n = 0;
  if (!PlainNumber(value, o->Min, o->Max, n))
    return "--" + name + " wants a number from " + std::to_string(o->Min) + " to " +
           std::to_string(o->Max) + ", not '" + value + "'";
  return o->Set(config, n, value);
}

// Runs once the file and the command line are both in the record, since a contradiction can span
// the two. The order counts: the query step clears ReplayFile before the replay step tests it, so
// a query does not also draw the warnings meant for a replay.
std::string ReconcileSettings(TServerConfig& config) {
  std::string warnings;
  auto warn = [&](const std::string& line) {
    warnings += "vorlen-server: warning: " + line + "\n";
  };
  // The warning is built before the change because it quotes the old number: 12 bots with 8 slots
  // names both, then leaves 8.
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
    // Only the bots are taken out of the record; max-players and teams keep their values and just
    // draw the warning.
    config.Bots = 0;
  }
  if (config.Json && config.Query.empty() && !config.List)
    warn("json works with query and list only");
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
      // The width of the help text after its last line break, or of all of it when there is none,
      // as the note would be appended there.
      size_t lastLine =
          help.size() - (help.rfind('\n') == std::string::npos ? 0 : help.rfind('\n') + 1);
      // The text starts at column 20 and may reach column 80. For scorelimit 20 + 36 + 1 + 12 is
      // 69, so the note stays on the line; for port 20 + 57 + 1 + 15 is 93, so it moves to the
      // next.
      help += (20 + lastLine + 1 + note.size() > 80 ? "\n" : " ") + note;
    }
    size_t start = 0;
    for (;;) {
      size_t nl = help.find('\n', start);
      // This pads the head to 20 columns but would also cut a longer one, so an option with its
      // Arg has to fit: "  --list-from LIST" takes 18. Once head is cleared below, the same call
      // yields the 20 spaces that indent a continued line.
      head.resize(20, ' ');
      text += head + help.substr(start, nl - start) + "\n";
      if (nl == std::string::npos) break;
      start = nl + 1;
      head.clear();
    }
  }
  return text + "\nBot skills:\n" + BotSkillHelp();
}

// A search ahead of the real parse, because the file has to be applied before the options that
// override it. The first match wins. A --config at the very end finds nothing here, and
// ParseServerArgs then reports that it needs a value.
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
    // A key named here is treated as if the table had no such row, so it gets the same message as
    // a misspelt one. A new option that makes sense only on the command line has to be added to
    // this list as well.
    for (const char* commandLineOnly : {"config", "replay", "query", "list", "list-from", "json",
                                        "help"})
      if (key == commandLineOnly) option = nullptr;
    if (option == nullptr) {
      why = "unknown key '" + key + "'";
      return false;
    }
    std::string text = value;
    // SetServerOption wants a switch as a number from 0 to 1, so the words a file may use are
    // converted first; other kinds go on as written.
    if (option->Kind == okSwitch && !SwitchValue(key, value, text, why)) return false;
    why = SetServerOption(config, key, text);
    // A range error begins with the dashes of the command line. Without them it names the key as
    // the file has it: "port wants a number from 0 to 65535".
    if (why.rfind("--", 0) == 0) why.erase(0, 2);
    mapsGiven |= key == "maps";
    return why.empty();
  };
  return ApplyConfigEntries(entries, path, apply, error);
}

// Later sources override earlier ones, which fixes the order: the table's defaults, the file, the
// command line, then ReconcileSettings and last the maps. exitCode is 0 for the help text, 2 for a
// bad setting and 1 when no maps are found; it is left alone when the result is true.
bool ParseServerArgs(int argc, char** argv, TServerConfig& config, std::string& message,
                     int& exitCode) {
  // The defaults pass through the same setters as the user's text. Their errors are dropped, so a
  // Default has to satisfy its own row. A row with "" keeps what the record came with.
  for (int i = 0; i < ServerOptionCount; ++i)
    if (ServerOptions[i].Default[0])
      SetServerOption(config, ServerOptions[i].Name, ServerOptions[i].Default);
  config.Seed = 0;
  bool mapsGiven = false, mastersGiven = false;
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
    // The split is at the first equals sign only, so a value may hold more of them: --name=a=b
    // sets the name a=b.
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
    // A switch does not take the next argument, so in --teams --bots 4 the --bots is still read as
    // an option.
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
    // Only the first --master clears the list, and what follows adds to it: with A in the file,
    // --master B --master C ends as B and C.
    if (o->Set == SetMaster && !mastersGiven) config.Masters.clear();
    mastersGiven |= o->Set == SetMaster;
    std::string error = SetServerOption(config, o->Name, value);
    if (!error.empty()) {
      message = "vorlen-server: " + error + "\n";
      exitCode = 2;
      return false;
    }
    mapsGiven |= o->Set == SetMaps;
  }
  // From here message may hold warnings while the result is still true; the error for missing maps
  // replaces them.
  message = ReconcileSettings(config);
  // Neither a query, a list nor a replay plays the rotation.
  if (!config.Query.empty() || config.List || !config.ReplayFile.empty()) return true;
  // Started from elsewhere, the server still finds the maps that lie beside it, or those of
  // an installation (bin/vorlen-server and share/games/vorlen/maps).
  std::error_code ec;
  std::string maps = config.Maps;
  // Only the default folder is searched for elsewhere. A place that the user named is taken as it
  // is, so a mistake in it ends in an error and not in other maps being played.
  if (!mapsGiven && !std::filesystem::is_directory(maps, ec)) {
    std::filesystem::path beside = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
      std::filesystem::path dir = beside.parent_path();
      maps = (dir / "maps").string();
      // For a program in /usr/bin this is /usr/share/games/vorlen/maps. It is used only when no
      // maps folder lies beside the program; if neither exists, the error names the one beside it.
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
