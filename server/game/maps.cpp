// The map rotation and the map files it is read from.
//
// A map file is plain text:
//   # comment lines, anywhere before the grid
//   name: The map's name, as players see it after "Map: "
//   teams: 1          (1 or yes: meant for team play; 0 or no, the default: free for all)
// followed by exactly 64 grid lines of exactly 64 characters. Line y of the grid is row y,
// character x of it is the cell (x, y). Cells: ' ' floor, 'A'..'Z' walls (the letter picks
// the texture), '[' an invisible border wall, 'a'..'d' decorations that can be walked
// through, 'e'..'z' decorations that block, '0'..'9' pickups (see match.cpp). Anything on
// the outer ring that is not a wall becomes '[' in play.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/base.h"
#include "game/maps.h"
#include "net/packet.h"
#include "net/rle.h"

std::vector<TMapFile> Rotation;
int MapIndex = 0;

bool IsMapCell(char c) {
  return c == ' ' || (c >= 'A' && c <= '[') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

namespace {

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
      if (!IsMapCell(line[x])) {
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

bool LoadRotation(const std::vector<std::string>& files) {
  Rotation.clear();
  MapIndex = 0;
  for (const std::string& file : files) {
    TMapFile map;
    std::string error;
    if (LoadMapFile(file, map, error))
      Rotation.push_back(map);
    else
      ServerLog("Map skipped: " + error);
  }
  if (Rotation.empty()) {
    ServerLog("No map to play");
    return false;
  }
  return true;
}

void AdvanceRotation() {
  MapIndex = (MapIndex + 1) % int(Rotation.size());
}
