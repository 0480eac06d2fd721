// The one packet buffer and its wire primitives: byte, little-endian word and
// length-prefixed string. Reading past the end yields zeros; writing past it drops bytes.
#pragma once

#include <cstdint>
#include <string>

constexpr int PacketSize = 4896;
// Indexed 1..4896; entry 0 is unused so that the cursor arithmetic reads as on the wire.
extern uint8_t Packet[PacketSize + 1];
extern uint16_t PacketPos;

void PacketReset();
uint8_t ReadByte();
uint16_t ReadWord();
std::string ReadString();
void WriteByte(uint8_t b);
void WriteWord(uint16_t w);
void WriteString(const std::string& s);
