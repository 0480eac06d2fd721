// The client's real receive and send code, headless, against the real server through a
// relay on 127.0.0.1 that loses 10 %, then 30 % of the datagrams each way, repeats and
// reorders some and holds a few back for up to ten seconds. Then the relay passes nothing
// until the server times the client out, and the client, told to connect again, comes back
// from the same address and port. Bots frag, a second scripted client chats, watches,
// plays and reconnects. In each of its two sessions the client must have applied every
// event the server's event log has for it once and in order (the first session's up to
// the time-out), and it falls back to connecting only for the rejoin.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "audio/sound.h"
#include "input/control.h"
#include "net/packet.h"
#include "net/protocol.h"
#include "net/udp.h"
#include "platform/keys.h"
#include "server_process.h"
#include "watched_client.h"
#include "shell/link.h"
#include "shell/state.h"
#include "support/event_log.h"
#include "support/scratch.h"
#include "world/players.h"

namespace {

using Clock = std::chrono::steady_clock;

// Two arenas, so that the score limit changes the map now and then (every 20 s or so: each
// map message holds the events back for ten seconds).
std::string ArenaMap(const char* name, int size) {
  std::vector<std::string> rows(64, std::string(64, 'A'));
  for (int y = 20; y < 20 + size; ++y)
    for (int x = 20; x < 20 + size; ++x) rows[y][x] = ' ';
  rows[21][21] = '0';
  std::string text = std::string("name: ") + name + "\nteams: 0\n";
  for (const std::string& r : rows) text += r + "\n";
  return text;
}

int UdpSocket(uint16_t& port) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  port = ntohs(a.sin_port);
  return fd;
}

void SendTo(int fd, uint16_t port, const std::string& d) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(port);
  sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

std::vector<std::string> DrainSocket(int fd) {
  std::vector<std::string> out;
  char buf[8192];
  for (;;) {
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n < 0) break;
    out.emplace_back(buf, size_t(n));
  }
  return out;
}

// Between the client and the server: one socket faces each. What comes in is lost, passed
// on, passed on late, or passed on twice.
struct TRelay {
  int ClientSide = -1, ServerSide = -1;
  uint16_t ClientSidePort = 0, ServerSidePort = 0;
  uint16_t ServerPort = 0, ClientPort = 0;
  double Loss = 0.1;
  double LongDelay = 0;  // the chance that a datagram is held back up to ten seconds
  bool Blackout = false;
  std::mt19937 Rng{9};
  struct TDue {
    Clock::time_point At;
    bool ToServer;
    std::string Data;
  };
  std::vector<TDue> Due;
  int Lost = 0, Repeated = 0, Delayed = 0, HeldLong = 0;

  TRelay() {
    ClientSide = UdpSocket(ClientSidePort);
    ServerSide = UdpSocket(ServerSidePort);
  }
  ~TRelay() {
    close(ClientSide);
    close(ServerSide);
  }
  double Chance() { return std::uniform_real_distribution<double>(0, 1)(Rng); }
  void Take(bool toServer, const std::string& d, Clock::time_point now) {
    if (Blackout || Chance() < Loss) {
      ++Lost;
      return;
    }
    auto at = now;
    if (Chance() < LongDelay) {  // anything from a tenth of a second to ten seconds
      at += std::chrono::milliseconds(100 + Rng() % 9900);
      ++HeldLong;
    } else if (Chance() < 0.05) {  // held back up to three ticks: later datagrams overtake it
      at += std::chrono::milliseconds(10 + Rng() % 80);
      ++Delayed;
    }
    Due.push_back({at, toServer, d});
    if (Chance() < 0.03) {
      Due.push_back({now + std::chrono::milliseconds(Rng() % 60), toServer, d});
      ++Repeated;
    }
  }
  void Pump() {
    auto now = Clock::now();
    for (const std::string& d : DrainSocket(ClientSide)) Take(true, d, now);
    for (const std::string& d : DrainSocket(ServerSide)) Take(false, d, now);
    for (auto it = Due.begin(); it != Due.end();) {
      if (it->At > now) {
        ++it;
        continue;
      }
      if (it->ToServer)
        SendTo(ServerSide, ServerPort, it->Data);
      else
        SendTo(ClientSide, ClientPort, it->Data);
      it = Due.erase(it);
    }
  }
};

std::string Word(uint16_t w) {
  return {char(w & 255), char(w >> 8)};
}

// A second player on its own socket, straight to the server: it keeps the client's numbers
// by the client's rules, and chats, goes watching and comes back, leaves and connects again.
struct TScripted {
  int Fd = -1;
  uint16_t Port = 0, ServerPort = 0;
  bool Connected = false;
  uint16_t Tick = 0, EventSeq = 0;
  uint8_t MapId = 0, ServerMapId = 0;
  int Ticks = 0, Offline = 0;

  explicit TScripted(uint16_t serverPort) : ServerPort(serverPort) { Fd = UdpSocket(Port); }
  ~TScripted() { close(Fd); }
  void Send(const std::string& d) { SendTo(Fd, ServerPort, d); }
  void Receive() {
    for (const std::string& d : DrainSocket(Fd)) {
      uint8_t code = uint8_t(d[0]);
      auto word = [&](size_t at) { return uint16_t(uint8_t(d[at]) | uint8_t(d[at + 1]) << 8); };
      if (code == 110 && d.size() >= 4) {
        Connected = Offline == 0;
        Tick = word(1);
        ServerMapId = uint8_t(d[3]);
      } else if (code == 108 && d.size() >= 4 && Connected) {
        MapId = uint8_t(d[1]);
        EventSeq = word(2);
      } else if (code == 109 && d.size() >= 3 && Connected) {
        if (MapId == ServerMapId && word(1) > EventSeq) EventSeq = word(1);
      } else if (code == 111) {
        Connected = false;
      }
    }
  }
  void Step() {
    ++Ticks;
    if (Offline > 0) {
      if (--Offline == 0) MapId = ServerMapId = 0, EventSeq = 0;
      return;
    }
    if (!Connected) {
      if (Ticks % 33 == 1) Send(std::string({char(102), char(24), char(3)}) + "Zed" + char(1));
      return;
    }
    if (Ticks % 400 == 0) {  // leaves, and comes back two seconds later
      Send(std::string(1, char(103)));
      Connected = false;
      Offline = 67;
      return;
    }
    if (Ticks % 37 == 0) {
      std::string text = "tick " + std::to_string(Ticks);
      Send(std::string({char(105), char(text.size())}) + text);
    }
    uint8_t action = MapId != ServerMapId ? 15 : Ticks % 150 == 0 ? 11 : Ticks % 3 ? 10 : 0;
    Send(char(104) + Word(Tick) + Word(uint16_t(Ticks * 7 % 360)) + char(action) + Word(0) +
         Word(0) + Word(EventSeq));
  }
};

// The events the server's log has for one address, in order.
std::vector<std::string> Emitted(const std::string& who) {
  return EventsLoggedFor("events.log", who);
}

using Lossy = WatchedClient;

// The events of each session in turn: a session's first event is its own connect.
std::vector<std::vector<std::string>> BySession(const std::vector<std::string>& events) {
  std::vector<std::vector<std::string>> out;
  for (const std::string& e : events) {
    if (e.size() > 3 && e[0] == 1 && e.substr(3) == "VorlenPlayer") out.emplace_back();
    if (!out.empty()) out.back().push_back(e);
  }
  return out;
}

TEST_F(Lossy, EveryEventOnceAndInOrderThroughALossyRelay) {
  WriteFileBytes("small.map", ArenaMap("Small", 9));
  WriteFileBytes("wide.map", ArenaMap("Wide", 12));
  TServerProcess server;
  ASSERT_TRUE(server.Start({BuiltGameDir().string() + "/vorlen-server", "--port", "0", "--bots",
                            "3", "--maps", "small.map,wide.map", "--seed", "3", "--scorelimit", "4",
                            "--bot-skill", "5", "--timeout", "3", "--event-log", "events.log"}));
  const uint16_t port = server.Port();
  ASSERT_NE(port, 0) << server.Log;

  TRelay relay;
  relay.ServerPort = port;
  TScripted zed(port);
  ASSERT_TRUE(UdpInit());
  sockaddr_in own{};
  socklen_t ownLen = sizeof own;
  getsockname(Sock, reinterpret_cast<sockaddr*>(&own), &ownLen);
  relay.ClientPort = ntohs(own.sin_port);
  ServerHost = "127.0.0.1";
  ServerPort = relay.ClientSidePort;
  ConnState = csConnecting;
  ResetSession();

  const auto start = Clock::now();
  auto next = start;
  bool connected = false;
  int fallBacks = 0, maps = 0;
  double fellBackAt = 0;
  size_t rejoinedAt = 0;  // where the second session's events begin in Applied
  uint8_t lastMap = 0;
  const std::string who = "127.0.0.1:" + std::to_string(relay.ServerSidePort);
  auto seconds = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  // 8 s at 10 % loss; 12 s at 30 % with some datagrams ten seconds late; 4 s in which
  // nothing passes (the server's time-out is 3 s); 10 % again while the client rests, is
  // told to reconnect and comes back; from 52 s no loss and no new delay, and 10 s more
  // for every copy still held back to arrive (and be refused).
  while (seconds() < 62) {
    const double t = seconds();
    relay.Loss = t < 8 ? 0.1 : t < 20 ? 0.3 : t < 52 ? 0.1 : 0;
    relay.LongDelay = t >= 8 && t < 52 ? 0.015 : 0;
    relay.Blackout = t >= 20 && t < 24;
    auto now = Clock::now();
    if (now >= next) {
      next += std::chrono::milliseconds(30);
      ClientTick();
      zed.Step();
      if (ConnState == csConnected) connected = true;
      if (connected && ConnState != csConnected) {
        ++fallBacks;
        fellBackAt = t;
        rejoinedAt = Applied.size();
        connected = false;
      }
      if (MapId != lastMap && MapId != 0) ++maps, lastMap = MapId;
    }
    pollfd fds[3] = {
        {relay.ClientSide, POLLIN, 0}, {relay.ServerSide, POLLIN, 0}, {zed.Fd, POLLIN, 0}};
    poll(fds, 3, 5);
    relay.Pump();
    zed.Receive();
  }
  SendDisconnect();
  EXPECT_EQ(server.Stop(), 0);
  const std::vector<std::vector<std::string>> emitted = BySession(Emitted(who));

  ASSERT_TRUE(connected) << "the client is not in the game at the end";
  EXPECT_EQ(fallBacks, 1) << "the client went back to connecting other than for the rejoin";
  // Silent from 20 s, timed out at 23 s; not told to reconnect while copies of its old
  // session's datagrams may still reach it.
  EXPECT_GT(fellBackAt, 23 + 10) << "told to reconnect before its old session's copies expired";
  EXPECT_NE(server.Log.find("VorlenPlayer timed out"), std::string::npos) << server.Log;
  ASSERT_EQ(emitted.size(), 2u) << "two sessions from the same address and port";
  const std::vector<std::string> first(Applied.begin(), Applied.begin() + long(rejoinedAt));
  const std::vector<std::string> second(Applied.begin() + long(rejoinedAt), Applied.end());
  // The first session: what arrived before the time-out, in order, nothing twice; the events
  // still queued when it timed out are lost with it.
  ASSERT_LE(first.size(), emitted[0].size());
  EXPECT_EQ(first, std::vector<std::string>(emitted[0].begin(), emitted[0].begin() + long(first.size())));
  EXPECT_GT(first.size(), emitted[0].size() / 2);
  // The second: everything, once and in order, though copies of the first session's batches
  // arrived late at the same address and port.
  EXPECT_EQ(second, emitted[1]);

  // The run saw what it was meant to: loss, repeats, reordering and long delays, a map
  // change, and every kind of event the players made.
  EXPECT_GT(relay.Lost, 100);
  EXPECT_GT(relay.Repeated, 10);
  EXPECT_GT(relay.Delayed, 10);
  EXPECT_GT(relay.HeldLong, 20);
  EXPECT_GE(maps, 2) << server.Log;
  int kinds[10] = {};
  for (const std::string& e : Applied) ++kinds[uint8_t(e[0]) % 10];
  for (int k : {1, 2, 4, 5, 6, 7}) EXPECT_GT(kinds[k], 0) << "no event of kind " << k;
}

}  // namespace
