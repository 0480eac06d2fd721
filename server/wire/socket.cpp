// The server's UDP socket: opening it, and every datagram the server sends to a client.
#include "wire/socket.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/base.h"
#include "net/packet.h"

// Keeps one IPv4 UDP descriptor, where -1 means closed: ServerOpen sets it, ServerClose puts it
// back, and both SendBytes and the receive loop in ServerPoll test it before each use.
int ServerSocket = -1;
void (*ServerSendHook)(const sockaddr_in& to, const uint8_t* data, int len) = nullptr;

void SendBytes(const sockaddr_in& peer, const uint8_t* data, int len) {
  if (ServerSendHook) ServerSendHook(peer, data, len);
  if (ServerSocket < 0) return;
  // The result is ignored: when the send buffer is full, this non-blocking socket loses the
  // datagram instead of holding up the tick.
  sendto(ServerSocket, data, size_t(len), 0, reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
}

void SendToPeer(const sockaddr_in& peer) {
  // Packet is filled from index 1 and PacketPos is the next free index: at 4, bytes 1 to 3 go out,
  // a length of 3.
  SendBytes(peer, &Packet[1], PacketPos - 1);
}

uint16_t ServerOpen() {
  ServerSocket = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (ServerSocket < 0) {
    ServerLog(std::string("Cannot open a UDP socket: ") + std::strerror(errno));
    return 0;
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  addr.sin_port = htons(Config.Port);
  if (bind(ServerSocket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ServerLog("Cannot listen on UDP port " + std::to_string(Config.Port) + ": " +
              std::strerror(errno));
    // Comes after the log line, because close may change the errno it reports.
    ServerClose();
    return 0;
  }
  socklen_t len = sizeof addr;
  // With port 0 the number exists only after bind, so it is read back from the socket.
  getsockname(ServerSocket, reinterpret_cast<sockaddr*>(&addr), &len);
  return ntohs(addr.sin_port);
}

void ServerClose() {
  if (ServerSocket >= 0) close(ServerSocket);
  ServerSocket = -1;
}
