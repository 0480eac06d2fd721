// Byte strings in the game wire's layout, for the server's own formats (the status answer,
// recordings): words little-endian, strings a length byte and at most 255 bytes.
#pragma once

#include <cstdint>
#include <string>

inline void PutWord(std::string& b, uint16_t w) {
  b += char(w & 255);
  b += char(w >> 8);
}

inline void PutString(std::string& b, const std::string& s) {
  size_t n = s.size() > 255 ? 255 : s.size();
  b += char(n);
  b.append(s, 0, n);
}

// A reader that never runs past its bytes: a read past the end yields zeros and an empty
// string and sets Short, and the caller drops what it was reading.
struct TByteReader {
  const std::string& B;
  size_t P = 0;
  bool Short = false;
  uint8_t Byte() {
    if (P >= B.size()) {
      Short = true;
      return 0;
    }
    return uint8_t(B[P++]);
  }
  uint16_t Word() {
    uint16_t lo = Byte();
    return uint16_t(lo | Byte() << 8);
  }
  std::string Str() {
    uint8_t n = Byte();
    if (P + n > B.size()) {
      Short = true;
      P = B.size();
      return {};
    }
    std::string s = B.substr(P, n);
    P += n;
    return s;
  }
  // Three bytes of slot bits, slot s (1..24) being bit s - 1.
  uint32_t Mask() {
    uint32_t a = Byte(), b = Byte(), c = Byte();
    return a | b << 8 | c << 16;
  }
};
