// libFuzzer target for everything the client does with what arrives from the network: each
// input is a short session of datagrams applied in a chosen connection state, from the server
// or from a stranger, and of bare event strings. Built and run by scripts/fuzz.
//
// Input layout: one mode byte, then chunks of a two-byte little-endian length and that many
// bytes (a chunk longer than the buffer or than what is left is cut).
//   mode bits 0..1: connection state 0..2; 3 feeds every chunk to HandleEvent instead
//   mode bit 2:     the datagrams come from a stranger's port
//   mode bit 3:     the client already holds the server's current map (events are taken)
#include <arpa/inet.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "net/events.h"
#include "net/packet.h"
#include "net/protocol.h"
#include "net/udp.h"
#include "shell/link.h"
#include "shell/state.h"
#include "world/map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  ResetClientStateForTests();
  SetDefaultOptions();
  ResetWorld();
  HeadlessWindow() = THeadlessWindow{};
  SetWindowLink(nullptr);

  const uint8_t mode = data[0];
  const bool eventsOnly = (mode & 3) == 3;
  ConnState = eventsOnly ? csConnected : (mode & 3);
  if (mode & 8) MapId = ServerMapId = 1;

  PeerAddr = sockaddr_in{};
  PeerAddr.sin_family = AF_INET;
  PeerAddr.sin_addr.s_addr = inet_addr("127.0.0.1");
  PeerAddr.sin_port = htons((mode & 4) ? ServerPort + 1 : ServerPort);

  size_t at = 1;
  while (at + 2 <= size) {
    size_t n = data[at] | (size_t(data[at + 1]) << 8);
    at += 2;
    n = std::min(n, size - at);
    if (eventsOnly) {
      HandleEvent(std::string(reinterpret_cast<const char*>(data + at), n));
    } else {
      // As ReceivePacket leaves it: the datagram from byte 1 on, zeros after it.
      PacketReset();
      std::memcpy(Packet + 1, data + at, std::min<size_t>(n, PacketSize));
      ApplyDatagram();
    }
    at += n;
  }
  return 0;
}
