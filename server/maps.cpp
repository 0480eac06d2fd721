// Map files of the rotation and the command line.
//
// A map file is plain text:
//   # comment lines, anywhere before the grid
//   name: The map's name, as players see it after "Map: "
//   teams: 1          (1 or yes: meant for team play; 0 or no, the default: free for all)
// followed by exactly 64 grid lines of exactly 64 characters. Line y of the grid is row y,
// character x of it is the cell (x, y). Cells: ' ' floor, 'A'..'Z' walls (the letter picks
// the texture), '[' an invisible border wall, 'a'..'d' decorations that can be walked
// through, 'e'..'z' decorations that block, '0'..'9' pickups (see server.cpp). Anything on
// the outer ring that is not a wall becomes '[' in play.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "net/packet.h"
#include "net/rle.h"
#include "server.h"

namespace {

bool IsMapChar(char c) {
  return c == ' ' || (c >= 'A' && c <= '[') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

bool StartsWith(const std::string& s, const char* prefix) {
  return s.rfind(prefix, 0) == 0;
}

}  // namespace

bool LoadMapFile(const std::string& path, TMapFile& map, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot be opened";
    return false;
  }
  map = TMapFile{};
  map.Name = std::filesystem::path(path).stem().string();
  std::string line;
  int rows = 0, lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (rows == 0) {
      if (line.empty() || line[0] == '#') continue;
      if (StartsWith(line, "name:")) {
        map.Name = Trim(line.substr(5));
        continue;
      }
      if (StartsWith(line, "teams:")) {
        std::string v = Trim(line.substr(6));
        map.Teams = v == "1" || v == "yes";
        continue;
      }
    }
    if (rows == 64) {
      if (Trim(line).empty()) continue;
      error = path + ":" + std::to_string(lineNo) + ": more than 64 grid lines";
      return false;
    }
    if (line.size() != 64) {
      error = path + ":" + std::to_string(lineNo) + ": grid line of " +
              std::to_string(line.size()) + " characters, 64 wanted";
      return false;
    }
    for (size_t x = 0; x < 64; ++x) {
      if (!IsMapChar(line[x])) {
        error = path + ":" + std::to_string(lineNo) + ": character " +
                std::to_string(uint8_t(line[x])) + " at column " + std::to_string(x) +
                " is no tile";
        return false;
      }
    }
    map.Rows[rows++] = line;
  }
  if (rows != 64) {
    error = path + ": " + std::to_string(rows) + " grid lines, 64 wanted";
    return false;
  }
  if (map.Name.size() > 32) map.Name.resize(32);
  // The map message carries the name, the 64 rows and up to 24 roster entries of at most
  // 35 bytes; a map that would not fit the packet cannot be sent.
  int size = EncodedMapSize(map);
  if (size + 4 + 24 * 35 > PacketSize) {
    error =
        path + ": the map needs " + std::to_string(size) + " bytes on the wire; simplify its rows";
    return false;
  }
  return true;
}

int EncodedMapSize(const TMapFile& map) {
  int size = 4 + 1 + int(map.Name.size());
  for (const std::string& row : map.Rows) size += 1 + int(RleEncode(row).size());
  return size;
}

std::vector<std::string> ExpandMapList(const std::string& arg) {
  std::vector<std::string> files;
  std::error_code ec;
  if (std::filesystem::is_directory(arg, ec)) {
    for (const auto& entry : std::filesystem::directory_iterator(arg, ec))
      if (entry.path().extension() == ".map") files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
  }
  std::stringstream list(arg);
  std::string item;
  while (std::getline(list, item, ','))
    if (!Trim(item).empty()) files.push_back(Trim(item));
  return files;
}

std::string ServerHelpText() {
  return "Usage: vorlen-server [options]\n"
         "A Vorlen game server: deathmatch and team games for up to 24 players.\n"
         "\n"
         "  --port N          UDP port to listen on (default 10666)\n"
         "  --maps LIST       comma-separated map files, or a folder of *.map files\n"
         "                    (default: the maps folder of the working directory)\n"
         "  --scorelimit N    frags that win a map, 0 for no limit (default 20)\n"
         "  --teams           play every map as a team game (otherwise the map decides)\n"
         "  --max-players N   player slots, bots included, 1..24 (default 24)\n"
         "  --bots N          computer players (default 0)\n"
         "  --timeout S       seconds of silence before a client is dropped (default 10)\n"
         "  --seed N          seed of the random choices (default: from the clock)\n"
         "  --help            this text\n";
}

bool ParseServerArgs(int argc, char** argv, TServerConfig& config, std::string& message,
                     int& exitCode) {
  std::string maps = "maps";
  bool mapsGiven = false;
  config.Seed = 0;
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
    if (arg == "--teams") {
      config.ForceTeams = true;
      continue;
    }
    bool known = arg == "--port" || arg == "--maps" || arg == "--scorelimit" ||
                 arg == "--max-players" || arg == "--bots" || arg == "--timeout" || arg == "--seed";
    if (!known) {
      message = "vorlen-server: unknown option " + arg + "\n" + ServerHelpText();
      exitCode = 2;
      return false;
    }
    if (!inlineValue) {
      if (i + 1 >= argc) {
        message = "vorlen-server: " + arg + " needs a value\n";
        exitCode = 2;
        return false;
      }
      value = argv[++i];
    }
    if (arg == "--maps") {
      maps = value;
      mapsGiven = true;
      continue;
    }
    char* end = nullptr;
    long n = std::strtol(value.c_str(), &end, 10);
    auto bad = [&](long lo, long hi) {
      if (value.empty() || *end != 0 || n < lo || n > hi) {
        message = "vorlen-server: " + arg + " wants a number from " + std::to_string(lo) + " to " +
                  std::to_string(hi) + ", not '" + value + "'\n";
        exitCode = 2;
        return true;
      }
      return false;
    };
    if (arg == "--port") {
      if (bad(0, 65535)) return false;
      config.Port = uint16_t(n);
    } else if (arg == "--scorelimit") {
      if (bad(0, 255)) return false;
      config.ScoreLimit = uint8_t(n);
    } else if (arg == "--max-players") {
      if (bad(1, MaxSlots)) return false;
      config.MaxPlayers = int(n);
    } else if (arg == "--bots") {
      if (bad(0, MaxSlots)) return false;
      config.Bots = int(n);
    } else if (arg == "--timeout") {
      if (bad(1, 3600)) return false;
      config.TimeoutSeconds = int(n);
    } else if (arg == "--seed") {
      if (bad(1, 2147483647)) return false;
      config.Seed = uint32_t(n);
    }
  }
  // Started from elsewhere, the server still finds the maps that lie beside it.
  std::error_code ec;
  if (!mapsGiven && !std::filesystem::is_directory(maps, ec)) {
    std::filesystem::path beside = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) maps = (beside.parent_path() / "maps").string();
  }
  config.MapFiles = ExpandMapList(maps);
  if (config.MapFiles.empty()) {
    message = "vorlen-server: no map files in '" + maps + "'\n";
    exitCode = 1;
    return false;
  }
  return true;
}
