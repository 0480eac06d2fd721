// A loopback relay between one client and the server that notes when each of the client's
// update datagrams arrives, for bench/live-cpu: the period of the client's tick is the
// time between two updates.
//
//   vorlen_tickwatch LISTEN_PORT SERVER_PORT OUTPUT_FILE
//
// Both ports are on 127.0.0.1. Every datagram from the client goes on to the server, every
// answer back to the client's address. Each update appends one line to OUTPUT_FILE: the
// time this program read it, then the time the kernel took it in (SO_TIMESTAMPNS), both
// CLOCK_REALTIME in nanoseconds, so that the script can cut out the span it measured. On
// loopback the kernel's stamp is made within the client's own send call, so it is free of
// the delay before this relay gets to run; the first is kept to show that delay. It runs
// until it is killed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/scheduling.h"

namespace {

constexpr uint8_t UpdateCode = 104;  // msgUpdate

sockaddr_in Loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  return a;
}

int64_t NowNs() {
  timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s LISTEN_PORT SERVER_PORT OUTPUT_FILE\n", argv[0]);
    return 2;
  }
  const sockaddr_in listenAt = Loopback(std::atoi(argv[1]));
  const sockaddr_in server = Loopback(std::atoi(argv[2]));
  FILE* out = std::fopen(argv[3], "w");
  if (!out) return 1;
  // The same short slice as the client's, so that on a busy machine the time this relay
  // reads an update is not later than the client's own scheduling makes it.
  AskForShortSlice();
  // One socket faces the client, one the server: the server sees one steady peer.
  const int front = socket(AF_INET, SOCK_DGRAM, 0), back = socket(AF_INET, SOCK_DGRAM, 0);
  const sockaddr_in anyLoopback = Loopback(0);
  if (front < 0 || back < 0 ||
      bind(front, reinterpret_cast<const sockaddr*>(&listenAt), sizeof listenAt) != 0 ||
      bind(back, reinterpret_cast<const sockaddr*>(&anyLoopback), sizeof anyLoopback) != 0) {
    std::perror("vorlen_tickwatch");
    return 1;
  }
  const int on = 1;
  if (setsockopt(front, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) != 0) {
    std::perror("vorlen_tickwatch");
    return 1;
  }
  sockaddr_in client{};
  bool haveClient = false;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
  uint8_t buffer[65536];
  pollfd fds[2] = {{front, POLLIN, 0}, {back, POLLIN, 0}};
  for (;;) {
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[0].revents & POLLIN) {
      iovec data{buffer, sizeof buffer};
      msghdr m{};
      m.msg_name = &client;
      m.msg_namelen = sizeof client;
      m.msg_iov = &data;
      m.msg_iovlen = 1;
      m.msg_control = control;
      m.msg_controllen = sizeof control;
      const ssize_t n = recvmsg(front, &m, 0);
      if (n > 0) {
        const int64_t at = NowNs();
        int64_t stamped = at;
        for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c))
          if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
            timespec t;
            std::memcpy(&t, CMSG_DATA(c), sizeof t);
            stamped = int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
          }
        haveClient = true;
        if (buffer[0] == UpdateCode) {
          std::fprintf(out, "%lld %lld\n", static_cast<long long>(at),
                       static_cast<long long>(stamped));
          std::fflush(out);
        }
        sendto(back, buffer, size_t(n), 0, reinterpret_cast<const sockaddr*>(&server),
               sizeof server);
      }
    }
    if (fds[1].revents & POLLIN) {
      const ssize_t n = recv(back, buffer, sizeof buffer, 0);
      if (n > 0 && haveClient)
        sendto(front, buffer, size_t(n), 0, reinterpret_cast<const sockaddr*>(&client),
               sizeof client);
    }
  }
}
