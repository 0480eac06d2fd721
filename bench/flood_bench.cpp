// Flood measurement of the server (run by hand, never a test): the real vorlen-server as a
// child process, one player connected to it, and a flood of datagrams from many source
// ports on 127.0.0.1 at a fixed rate: updates and chat from strangers, connects, and bytes of
// any length. It reports whether the server kept its 30 ms tick and whether the player got
// every snapshot, before and during the flood, and the server's processor time.
//
//   bench/vorlen_flood [server] [datagrams per second] [seconds]
//   (defaults: build/game/vorlen-server, 100000, 10; at most 2,000,000 datagrams in all)
#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "e2e/server_process.h"

namespace {

using Clock = std::chrono::steady_clock;

int Socket(uint16_t* port = nullptr) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  if (port) {
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    *port = ntohs(a.sin_port);
  }
  return fd;
}

std::string Word(uint16_t w) {
  return {char(w & 255), char(w >> 8)};
}

// The player: connects, asks for the map, answers every snapshot, keeps the event number by
// the client's rules, and notes the tick word and arrival time of every snapshot.
struct TPlayer {
  int Fd;
  sockaddr_in Server{};
  bool Connected = false;
  uint16_t Tick = 0, EventSeq = 0;
  uint8_t MapId = 0, ServerMapId = 0;
  int Ticks = 0;
  std::vector<std::pair<uint16_t, Clock::time_point>> Snapshots;

  explicit TPlayer(uint16_t port) : Fd(Socket()) {
    const int on = 1;
    setsockopt(Fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    Server.sin_family = AF_INET;
    Server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Server.sin_port = htons(port);
  }
  void Send(const std::string& d) {
    sendto(Fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&Server), sizeof Server);
  }
  // The arrival time is the kernel's, so that a slow reader does not count as a slow server.
  void Receive() {
    char buf[8192];
    char control[256];
    for (;;) {
      iovec io{buf, sizeof buf};
      msghdr msg{};
      msg.msg_iov = &io;
      msg.msg_iovlen = 1;
      msg.msg_control = control;
      msg.msg_controllen = sizeof control;
      ssize_t n = recvmsg(Fd, &msg, 0);
      if (n <= 0) return;
      Clock::time_point at = Clock::now();
      for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS) continue;
        timespec wall;
        std::memcpy(&wall, CMSG_DATA(c), sizeof wall);
        timespec mono, real;
        clock_gettime(CLOCK_MONOTONIC, &mono);
        clock_gettime(CLOCK_REALTIME, &real);
        const long long age =
            (real.tv_sec - wall.tv_sec) * 1000000000LL + real.tv_nsec - wall.tv_nsec;
        at -= std::chrono::nanoseconds(std::max(0LL, age));
      }
      std::string d(buf, size_t(n));
      auto word = [&](size_t at) { return uint16_t(uint8_t(d[at]) | uint8_t(d[at + 1]) << 8); };
      uint8_t code = uint8_t(d[0]);
      if (code == 110 && n >= 4) {
        Connected = true;
        Tick = word(1);
        ServerMapId = uint8_t(d[3]);
        Snapshots.emplace_back(Tick, at);
      } else if (code == 108 && n >= 4 && Connected) {
        MapId = uint8_t(d[1]);
        EventSeq = word(2);
      } else if (code == 109 && n >= 3 && Connected) {
        if (MapId == ServerMapId && word(1) > EventSeq) EventSeq = word(1);
      }
    }
  }
  void Step() {
    ++Ticks;
    if (!Connected) {
      if (Ticks % 33 == 1) Send(std::string({char(102), char(24), char(6)}) + "Player" + char(0));
      return;
    }
    uint8_t action = MapId != ServerMapId ? 15 : 0;
    Send(char(104) + Word(Tick) + Word(0) + char(action) + Word(0) + Word(0) + Word(EventSeq));
  }
};

// What the player saw of the server's ticks between two moments.
struct TWindow {
  int Snapshots = 0, Missing = 0;
  double MeanMs = 0, WorstMs = 0;
};

TWindow Look(const TPlayer& p, Clock::time_point from, Clock::time_point to) {
  TWindow w;
  const std::pair<uint16_t, Clock::time_point>* last = nullptr;
  double sum = 0;
  for (const auto& s : p.Snapshots) {
    if (s.second < from || s.second >= to) continue;
    ++w.Snapshots;
    if (last) {
      w.Missing += uint16_t(s.first - last->first) - 1;
      double ms = std::chrono::duration<double, std::milli>(s.second - last->second).count();
      sum += ms;
      w.WorstMs = std::max(w.WorstMs, ms);
    }
    last = &s;
  }
  if (w.Snapshots > 1) w.MeanMs = sum / (w.Snapshots - 1);
  return w;
}

// The child's processor time so far, in seconds.
double CpuSeconds(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string field;
  double ticks = 0;
  for (int i = 1; i <= 15 && f >> field; ++i)
    if (i == 14 || i == 15) ticks += std::stod(field);
  return ticks / double(sysconf(_SC_CLK_TCK));
}

void Report(const char* what, const TWindow& w, double cpu, double seconds) {
  std::printf(
      "%-22s %6d snapshots, %3d missing, tick every %5.1f ms (worst %5.1f ms), server cpu %3.0f "
      "%%\n",
      what, w.Snapshots, w.Missing, w.MeanMs, w.WorstMs, 100 * cpu / seconds);
}

// The pacing loop: the player's tick every 30 ms, the flood spread over every millisecond.
void Run(TPlayer& player, std::vector<int>& flood, uint16_t port, long rate, double seconds,
         long& sent) {
  std::mt19937 rng(11);
  sockaddr_in to = player.Server;
  (void)port;
  const auto start = Clock::now();
  auto nextTick = start;
  const double perMs = double(rate) / 1000.0;
  double owed = 0;
  auto lastMs = start;
  char buf[64];
  while (Clock::now() - start < std::chrono::duration<double>(seconds)) {
    auto now = Clock::now();
    if (now >= nextTick) {
      nextTick += std::chrono::milliseconds(30);
      player.Step();
    }
    if (rate > 0 && now - lastMs >= std::chrono::milliseconds(1)) {
      owed += perMs * std::chrono::duration<double, std::milli>(now - lastMs).count();
      lastMs = now;
      // Behind by more than a few milliseconds (a busy machine): the rest is not made up.
      owed = std::min(owed, 4 * perMs);
      for (; owed >= 1; owed -= 1) {
        int fd = flood[rng() % flood.size()];
        int len = 0;
        switch (rng() % 10) {
          case 0:
          case 1:
          case 2:
          case 3: {  // an update from nobody in the game
            std::string d =
                char(104) + Word(uint16_t(rng())) + Word(0) + char(0) + Word(0) + Word(0) + Word(0);
            len = int(d.size());
            std::copy(d.begin(), d.end(), buf);
            break;
          }
          case 4:
          case 5:
          case 6: {  // a connect
            std::string d = std::string({char(102), char(24), char(4)}) + "Spam" + char(0);
            len = int(d.size());
            std::copy(d.begin(), d.end(), buf);
            break;
          }
          case 7: {  // a chat from nobody
            std::string d = std::string({char(105), char(2)}) + "hi";
            len = int(d.size());
            std::copy(d.begin(), d.end(), buf);
            break;
          }
          default:  // bytes of any length
            len = int(rng() % 48);
            for (int i = 0; i < len; ++i) buf[i] = char(rng());
        }
        if (sendto(fd, buf, size_t(len), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) >= 0)
          ++sent;
      }
    }
    pollfd p{player.Fd, POLLIN, 0};
    poll(&p, 1, 0);
    player.Receive();
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string server = argc > 1 ? argv[1] : "build/game/vorlen-server";
  const long rate = std::min(argc > 2 ? std::atol(argv[2]) : 100000L, 200000L);
  const double seconds = std::min(argc > 3 ? std::atof(argv[3]) : 10.0, 2000000.0 / double(rate));

  TServerProcess child;
  if (!child.Start({server, "--port", "0", "--bots", "3", "--seed", "1"})) {
    std::fprintf(stderr, "cannot start %s\n", server.c_str());
    return 1;
  }
  const uint16_t port = child.Port();
  if (port == 0) {
    std::fprintf(stderr, "the server did not report its port:\n%s", child.Log.c_str());
    return 1;
  }
  TPlayer player(port);
  std::vector<int> flood;
  for (int i = 0; i < 256; ++i) flood.push_back(Socket());
  long sent = 0;

  // Two seconds to connect and take the map, three seconds of play, then the flood.
  Run(player, flood, port, 0, 5, sent);
  const auto calmFrom = Clock::now() - std::chrono::seconds(3);
  const auto calmTo = Clock::now();
  const double cpu0 = CpuSeconds(child.Pid);
  Run(player, flood, port, rate, seconds, sent);
  const auto floodTo = Clock::now();
  const double cpu1 = CpuSeconds(child.Pid);

  std::printf("flood of %ld datagrams/s from %zu ports for %.1f s: %ld sent\n", rate, flood.size(),
              seconds, sent);
  TWindow calm = Look(player, calmFrom, calmTo);
  TWindow busy = Look(player, calmTo, floodTo);
  Report("before the flood (3 s)", calm, 0, 1);
  Report("during the flood", busy, cpu1 - cpu0, seconds);
  const bool held = busy.Missing == 0 && busy.WorstMs < 60 && busy.MeanMs < 31;
  std::printf("%s\n", held ? "tick held, every snapshot received" : "TICK NOT HELD");
  for (int fd : flood) close(fd);
  close(player.Fd);
  child.Stop();
  child.Read();
  // The server's own account of what it refused.
  size_t lines = 0, from = 0;
  for (size_t nl; (nl = child.Log.find('\n', from)) != std::string::npos; from = nl + 1) {
    ++lines;
    std::string line = child.Log.substr(from, nl - from);
    if (line.find("refused") != std::string::npos) std::printf("  %s\n", line.c_str());
  }
  std::printf("server log: %zu lines in all\n", lines);
  return held ? 0 : 2;
}
