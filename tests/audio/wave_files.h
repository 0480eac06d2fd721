// Small WAV files built byte by byte, for the sound tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

namespace wavefiles {

inline std::string U16(uint32_t v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
inline std::string U32(uint32_t v) {
  return U16(v & 0xFFFF) + U16(v >> 16);
}
inline std::string Chunk(const std::string& id, const std::string& contents) {
  return id + U32(static_cast<uint32_t>(contents.size())) + contents;
}

// The "fmt " contents of an uncompressed PCM file, with extra bytes after the 16 usual ones.
inline std::string FmtContents(int channels, int bits, int rate, const std::string& extra = "") {
  const int block = channels * bits / 8;
  return U16(1) + U16(channels) + U32(rate) + U32(rate * block) + U16(block) + U16(bits) + extra;
}

// RIFF header, the format chunk, then the given chunks as they are.
inline std::string Riff(const std::string& fmt, const std::string& chunks) {
  const std::string body = "WAVE" + Chunk("fmt ", fmt) + chunks;
  return "RIFF" + U32(static_cast<uint32_t>(body.size())) + body;
}

inline std::string Wave(int channels, int bits, int rate, const std::string& samples) {
  return Riff(FmtContents(channels, bits, rate), Chunk("data", samples));
}

// A 16-bit mono sine tone at half of full scale.
inline std::string Tone16(int rate, double seconds, double hertz) {
  std::string s;
  const int n = static_cast<int>(rate * seconds);
  for (int i = 0; i < n; ++i) {
    const double v = std::sin(2 * 3.14159265358979 * hertz * i / rate) * 16000;
    s += U16(static_cast<uint16_t>(static_cast<int16_t>(v)));
  }
  return s;
}

}  // namespace wavefiles
