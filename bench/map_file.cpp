// The server's map reader, for the live-like scene. A file of its own: the server's header
// and the client's state both name a ServerTick.
#include <string>

#include "server.h"

bool ReadMapRows(const std::string& path, std::string (&rows)[64]) {
  TMapFile map;
  std::string error;
  if (!LoadMapFile(path, map, error)) return false;
  for (int y = 0; y < 64; ++y) rows[y] = map.Rows[y];
  return true;
}
