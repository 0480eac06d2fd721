// The map rotation and the map files it is read from (the format is described in maps.cpp).
#pragma once

#include <string>
#include <vector>

// One map of the rotation, as read from its text file.
struct TMapFile {
  std::string Name;
  bool Teams = false;
  std::string Rows[64];  // Rows[y][x]
};

extern std::vector<TMapFile> Rotation;
extern int MapIndex;  // place in Rotation of the map in play

// Whether c is one of the cells a map may hold (maps.cpp lists them).
bool IsMapCell(char c);
// Reads a map text file; on failure returns false and says why in error.
bool LoadMapFile(const std::string& path, TMapFile& map, std::string& error);
// A comma-separated list of map files, or one folder (every *.map in it, by name).
std::vector<std::string> ExpandMapList(const std::string& arg);
// The map message's rows must fit the packet with room for the roster.
int EncodedMapSize(const TMapFile& map);

// Loads the files into Rotation (skipping, with a log line, those that fail) and starts at
// its first map; false when none could be loaded.
bool LoadRotation(const std::vector<std::string>& files);
// Moves MapIndex on to the next map of the rotation.
void AdvanceRotation();
