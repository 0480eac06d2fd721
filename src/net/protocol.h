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
void SendMessages();
void SendChat();  // sends the chat box text
void SendDisconnect();
void BeginSnapshot();
void ReadMapGrid();
