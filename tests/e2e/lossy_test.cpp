// The client's real receive and send code, headless, against the real server through a
// relay on 127.0.0.1 that loses 10 %, then 30 % of the datagrams each way and repeats and
// reorders some. Bots frag, a second scripted client chats, watches, plays and reconnects.
// Every event the server's event log has for the client must have been applied by it once
// and in order, and the client never falls back to connecting.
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
#include "shell/link.h"
#include "shell/state.h"
#include "support/event_log.h"
#include "support/scratch.h"
#include "world/players.h"

namespace {

using Clock = std::chrono::steady_clock;

// Two arenas, so that the score limit changes the map now and then.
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
  std::mt19937 Rng{9};
  struct TDue {
    Clock::time_point At;
    bool ToServer;
    std::string Data;
  };
  std::vector<TDue> Due;
  int Lost = 0, Repeated = 0, Delayed = 0;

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
    if (Chance() < Loss) {
      ++Lost;
      return;
    }
    auto at = now;
    if (Chance() < 0.05) {  // held back up to three ticks: later datagrams overtake it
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

class Lossy : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetClientStateForTests();
    ResetKeysForTests();
    SetDefaultOptions();
    HeadlessWindow() = THeadlessWindow{};
    SetWindowLink(nullptr);
    LocalPort = 0;
  }
  void TearDown() override { UdpClose(); }

  // One tick of the client, as the window's timer runs it, with the receive stage watched:
  // a batch that moved the client's number was applied.
  void ClientTick() {
    AnimPhase = uint8_t((AnimPhase + 1) % 4);
    SampleKeys();
    PacketReset();
    while (ReceivePacket() > 0) {
      const uint8_t code = Packet[1];
      const uint16_t before = EventSeq;
      ApplyDatagram();
      if (code == msgEvents && EventSeq != before) {
        PacketPos = 4;
        const int n = ReadByte();
        for (int i = 0; i < n; ++i) Applied.push_back(ReadString());
      }
    }
    LocalControl();
    UpdatePlayers();
    SoundUpdate();
    SendMessages();
    FpsFrames = uint8_t((FpsFrames + 1) % 33);
  }

  ScratchDir dir;
  std::vector<std::string> Applied;
};

TEST_F(Lossy, EveryEventOnceAndInOrderThroughALossyRelay) {
  WriteFileBytes("small.map", ArenaMap("Small", 9));
  WriteFileBytes("wide.map", ArenaMap("Wide", 12));
  TServerProcess server;
  ASSERT_TRUE(server.Start({BuiltGameDir().string() + "/vorlen-server", "--port", "0", "--bots",
                            "3", "--maps", "small.map,wide.map", "--seed", "3", "--scorelimit", "2",
                            "--bot-skill", "5", "--timeout", "5", "--event-log", "events.log"}));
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
  bool connected = false, fellBack = false;
  int maps = 0;
  uint8_t lastMap = 0;
  std::vector<std::string> expected;
  auto seconds = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  // 12 s at 10 %, 15 s at 30 %, then up to 10 s without loss for what is still on its way.
  while (seconds() < 37) {
    if (seconds() >= 12) relay.Loss = 0.3;
    if (seconds() >= 27 && expected.empty()) {
      relay.Loss = 0;
      expected = Emitted("127.0.0.1:" + std::to_string(relay.ServerSidePort));
    }
    if (!expected.empty() && Applied.size() >= expected.size()) break;
    auto now = Clock::now();
    if (now >= next) {
      next += std::chrono::milliseconds(30);
      ClientTick();
      zed.Step();
      if (ConnState == csConnected) connected = true;
      if (connected && ConnState != csConnected) fellBack = true;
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
  const std::vector<std::string> all = Emitted("127.0.0.1:" + std::to_string(relay.ServerSidePort));

  ASSERT_TRUE(connected);
  EXPECT_FALSE(fellBack) << "the client went back to connecting";
  ASSERT_FALSE(expected.empty());
  ASSERT_GE(Applied.size(), expected.size()) << "not everything arrived";
  EXPECT_EQ(std::vector<std::string>(Applied.begin(), Applied.begin() + long(expected.size())),
            expected);
  // Nothing beyond what was emitted, nothing twice.
  ASSERT_LE(Applied.size(), all.size());
  EXPECT_EQ(Applied, std::vector<std::string>(all.begin(), all.begin() + long(Applied.size())));

  // The run saw what it was meant to: loss, repeats and reordering, a map change, and every
  // kind of event the players made.
  EXPECT_GT(relay.Lost, 100);
  EXPECT_GT(relay.Repeated, 10);
  EXPECT_GT(relay.Delayed, 10);
  EXPECT_GE(maps, 2) << server.Log;
  int kinds[10] = {};
  for (const std::string& e : Applied) ++kinds[uint8_t(e[0]) % 10];
  for (int k : {1, 2, 4, 5, 6, 7}) EXPECT_GT(kinds[k], 0) << "no event of kind " << k;
}

}  // namespace
