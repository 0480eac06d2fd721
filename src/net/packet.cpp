#include "net/packet.h"

#include <cstring>

uint8_t Packet[PacketSize + 1];
uint16_t PacketPos = 1;

void PacketReset() {
  std::memset(Packet, 0, sizeof(Packet));
  PacketPos = 1;
}

uint8_t ReadByte() {
  if (PacketPos > PacketSize) return 0;
  return Packet[PacketPos++];
}

uint16_t ReadWord() {
  // Fewer than two bytes left: nothing is consumed, so a following ReadByte still sees the
  // last byte.
  if (PacketPos >= PacketSize) return 0;
  uint16_t w = static_cast<uint16_t>(Packet[PacketPos] + 256 * Packet[PacketPos + 1]);
  PacketPos += 2;
  return w;
}

std::string ReadString() {
  int n = ReadByte();
  int left = PacketPos > PacketSize ? 0 : PacketSize + 1 - PacketPos;
  if (n > left) n = left;
  std::string s;
  s.reserve(n);
  for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(ReadByte()));
  return s;
}

void WriteByte(uint8_t b) {
  if (PacketPos <= PacketSize) Packet[PacketPos++] = b;
}

void WriteWord(uint16_t w) {
  if (PacketPos > PacketSize - 1) return;
  Packet[PacketPos] = static_cast<uint8_t>(w & 0xFF);
  Packet[PacketPos + 1] = static_cast<uint8_t>(w >> 8);
  PacketPos += 2;
}

void WriteString(const std::string& s) {
  // The length byte states the whole string even when its tail finds no room.
  WriteByte(static_cast<uint8_t>(s.size()));
  for (char c : s) {
    if (PacketPos > PacketSize) break;
    WriteByte(static_cast<uint8_t>(c));
  }
}
