// The client's side of the game protocol.
#pragma once

#include <cstdint>

constexpr uint8_t ProtocolVersion = 24;

enum : uint8_t {
  msgConnect = 102,
  msgDisconnect = 103,
  msgUpdate = 104,
  msgChat = 105,
  msgMap = 108,
  msgEvents = 109,
  msgSnapshot = 110,
  msgReconnect = 111,
  msgWrongVersion = 112,
  msgServerFull = 113,
};

void ReceiveMessages();
// Applies the one datagram that ReceivePacket has just put into Packet (cursor at 1): the
// sender check, then whatever its code means in the current state.
void ApplyDatagram();
void SendMessages();
void SendChat();  // sends the chat box text
void SendDisconnect();
void BeginSnapshot();
void ReadMapGrid();
