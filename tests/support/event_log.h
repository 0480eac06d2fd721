// Reads the server's --event-log file: one line per event queued for a client, "tick
// address:port slot" and then the event's bytes in hex.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "support/scratch.h"

// The events the log at path has for the client at who ("127.0.0.1:port"), in order.
inline std::vector<std::string> EventsLoggedFor(const std::string& path, const std::string& who) {
  std::vector<std::string> out;
  std::istringstream log(ReadFileBytes(path));
  std::string line;
  while (std::getline(log, line)) {
    std::istringstream f(line);
    std::string tick, peer, slot, hex;
    f >> tick >> peer >> slot;
    if (peer != who) continue;
    std::string e;
    while (f >> hex) e += char(std::stoi(hex, nullptr, 16));
    out.push_back(e);
  }
  return out;
}
