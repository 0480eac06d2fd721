#include "net/udp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "net/packet.h"
#include "shell/log.h"

namespace {
constexpr int ReceiveBufferBytes = 1 << 20;
}  // namespace

uint16_t LocalPort = 35500;
int Sock = -1;
sockaddr_in PeerAddr;
socklen_t FromLen = sizeof(sockaddr_in);

bool UdpInit() {
  Sock = socket(AF_INET, SOCK_DGRAM, 0);
  if (Sock < 0) {
    WriteLogLine("UDP initialization failed! [ socket() ]");
    UdpClose();
    return false;
  }
  // The tick polls the socket; a read must never wait.
  const int flags = fcntl(Sock, F_GETFL, 0);
  if (flags < 0 || fcntl(Sock, F_SETFL, flags | O_NONBLOCK) < 0) {
    WriteLogLine("UDP initialization failed! [ ioctlsocket() ]");
    UdpClose();
    return false;
  }
  // The kernel's default buffer holds only a few hundred datagrams: a burst of foreign ones
  // within one tick would push out the server's. Whatever the system grants is taken.
  const int wanted = ReceiveBufferBytes;
  (void)setsockopt(Sock, SOL_SOCKET, SO_RCVBUF, &wanted, sizeof wanted);

  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  // Only a taken port is worth skipping: any other refusal would repeat for every port, so
  // probing stops there, and also once all 65536 ports have been tried.
  for (int tries = 0;; ++tries) {
    local.sin_port = htons(LocalPort);
    if (bind(Sock, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0) break;
    const bool taken = errno == EADDRINUSE;
    if (taken) WriteLogLine("Port " + std::to_string(LocalPort) + " blocked, try next...");
    if (!taken || tries == 65535) {
      WriteLogLine("UDP initialization failed! [ bind() ]");
      UdpClose();
      return false;
    }
    ++LocalPort;
  }

  AddLogLine("UDP initialiazed! Socket port " + std::to_string(LocalPort));
  return true;
}

void UdpClose() {
  if (Sock >= 0) close(Sock);
  Sock = -1;
}

void SendPacket(const std::string& host, uint16_t port) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = inet_addr(host.c_str());
  to.sin_port = htons(port);
  // A lost datagram is the protocol's business, not the sender's.
  (void)sendto(Sock, Packet + 1, PacketPos - 1, 0, reinterpret_cast<const sockaddr*>(&to),
               sizeof to);
}

int ReceivePacket() {
  PacketReset();
  FromLen = sizeof(sockaddr_in);
  // MSG_TRUNC makes the call report the datagram's real length, so one that did not fit is
  // recognised and thrown away instead of being parsed cut off.
  const ssize_t n = recvfrom(Sock, Packet + 1, PacketSize, MSG_TRUNC,
                             reinterpret_cast<sockaddr*>(&PeerAddr), &FromLen);
  if (n > PacketSize) {
    PacketReset();
    return -1;
  }
  return static_cast<int>(n);
}

std::string PeerIpText() {
  return inet_ntoa(PeerAddr.sin_addr);
}

uint16_t PeerPort() {
  return ntohs(PeerAddr.sin_port);
}
