// The settings in force, the clock and the log.
#include "base/base.h"

#include <cstdio>
#include <ctime>

// Holds the settings and tick counters the rooms share; ServerLog prints its line as given, so
// text from the network must go through Printable first.
TServerConfig Config;
uint16_t TickWord = 0;
uint32_t TickCount = 0;

void ServerLog(const std::string& line) {
  if (Config.Quiet) return;
  std::time_t now = std::time(nullptr);
  char stamp[24];
  std::tm local{};
  localtime_r(&now, &local);  // the registration thread logs too
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  std::printf("[%s] %s\n", stamp, line.c_str());
  std::fflush(stdout);
}

std::string Printable(const std::string& s) {
  static const char Hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    // Where char is signed, 0xe9 would be negative and index before Hex; as 233 it gives \xe9.
    uint8_t b = uint8_t(c);
    // Doubled, so that a typed \x1b stays distinct from an escaped control byte.
    if (b == '\\') {
      out += "\\\\";
    } else if (b < 32 || b >= 127) {
      out += "\\x";
      out += Hex[b >> 4];
      out += Hex[b & 15];
    } else {
      out += c;
    }
  }
  return out;
}
