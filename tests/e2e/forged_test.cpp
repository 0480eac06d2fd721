// The real server under datagrams with forged source addresses, while the client's real
// receive and send code plays. On loopback a socket bound to 127.0.0.x stands for a forged
// address that never answers (what arrives there is what the server would send a victim);
// datagrams that carry the real client's own address and port need a raw socket (root or
// CAP_NET_RAW; those rows are skipped without it). The rows run one after another on one
// server: a flood of connects from many addresses while the client joins, connects forged
// from the client's own address and port, forged disconnects, then forged updates that guess
// an acknowledgement or ask for the map. Throughout, no forged address is sent more than
// the bound, the bots stay, and the client joins as fast as ever, plays on and applies every
// event once and in order, with the one map message it asked for.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/ip.h>
#include <netinet/udp.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include <thread>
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

std::string Word(uint16_t w) {
  return {char(w & 255), char(w >> 8)};
}
std::string Connect(const std::string& name) {
  return std::string({char(102), char(24), char(name.size())}) + name + char(0);
}

// A forged address that never answers: a socket bound to it, which counts what arrives.
struct TSink {
  int Fd = -1;
  uint32_t Ip = 0;
  long Bytes = 0;
  explicit TSink(uint32_t ip) : Ip(ip) {
    Fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(ip);
    bind(Fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  ~TSink() { close(Fd); }
  TSink(const TSink&) = delete;
  void Send(uint16_t port, const std::string& d) const {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    sendto(Fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  void Drain() {
    char buf[8192];
    for (ssize_t n; (n = recv(Fd, buf, sizeof buf, 0)) > 0;) Bytes += n;
  }
};

// Datagrams with any source address and port, through a raw socket.
struct TRaw {
  int Fd = socket(AF_INET, SOCK_RAW, IPPROTO_RAW);
  ~TRaw() {
    if (Fd >= 0) close(Fd);
  }
  void Send(uint32_t srcIp, uint16_t srcPort, uint16_t dstPort, const std::string& payload) const {
    std::string p(sizeof(iphdr) + sizeof(udphdr) + payload.size(), '\0');
    iphdr ip{};
    ip.ihl = 5;
    ip.version = 4;
    ip.ttl = 64;
    ip.protocol = IPPROTO_UDP;
    ip.tot_len = htons(uint16_t(p.size()));
    ip.saddr = htonl(srcIp);
    ip.daddr = htonl(INADDR_LOOPBACK);
    udphdr udp{};
    udp.source = htons(srcPort);
    udp.dest = htons(dstPort);
    udp.len = htons(uint16_t(sizeof udp + payload.size()));
    std::memcpy(p.data(), &ip, sizeof ip);
    std::memcpy(p.data() + sizeof ip, &udp, sizeof udp);
    std::memcpy(p.data() + sizeof ip + sizeof udp, payload.data(), payload.size());
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sendto(Fd, p.data(), p.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
};

std::string ArenaMap() {
  std::vector<std::string> rows(64, std::string(64, 'A'));
  for (int y = 16; y < 48; ++y)
    for (int x = 16; x < 48; ++x) rows[y][x] = ' ';
  std::string text = "name: Arena\nteams: 0\n";
  for (const std::string& r : rows) text += r + "\n";
  return text;
}

// What the attacks may use: the server's port, the client's own port, the sockets.
struct TAttack {
  uint16_t ServerPort = 0, ClientPort = 0;
  std::vector<std::unique_ptr<TSink>>* Flood = nullptr;
  TRaw* Raw = nullptr;
  std::mt19937* Rng = nullptr;
};

struct TRow {
  const char* Name;
  double From, To;  // seconds from the start
  bool Raw;         // forges the client's own address and port
  std::function<void(TAttack&, int tick)> Step;  // once per client tick while it runs
};

const TRow Rows[] = {
    // 249 addresses, each a connect every 90 ms: the client joins in the middle of it.
    {"a connect flood from many addresses", 0, 6, false,
     [](TAttack& a, int tick) {
       if (tick % 3 != 0) return;
       for (auto& s : *a.Flood) {
         std::string name = "F";  // appended: GCC 12 warns falsely on "F" + std::string
         name += std::to_string(s->Ip & 255);
         s->Send(a.ServerPort, Connect(name));
       }
     }},
    {"connects forged from the client's own address and port while it joins", 0.5, 3, true,
     [](TAttack& a, int) { a.Raw->Send(0x7f000001, a.ClientPort, a.ServerPort, Connect("Mallory")); }},
    {"disconnects forged from the client's address and port", 6, 8, true,
     [](TAttack& a, int tick) {
       if (tick % 10 == 0) a.Raw->Send(0x7f000001, a.ClientPort, a.ServerPort, std::string(1, char(103)));
     }},
    // Guessed echoes: acknowledgements of the numbers the batch in flight could have, and
    // requests for the map.
    {"updates forged with guessed acknowledgements and map requests", 8, 12, true,
     [](TAttack& a, int) {
       for (int i = 0; i < 20; ++i) {
         const uint16_t echo = uint16_t((*a.Rng)()), seq = uint16_t((*a.Rng)());
         const char action = i % 2 ? 15 : 0;
         a.Raw->Send(0x7f000001, a.ClientPort, a.ServerPort,
                     char(104) + Word(echo) + Word(0) + action + Word(0) + Word(0) + Word(seq));
       }
     }},
};

class Forged : public WatchedClient {
 protected:
  static int BotsSeen() {
    int n = 0;
    for (int i = 1; i <= 24; ++i) n += Clients[i].State >= 1 && Clients[i].Name.rfind("Bot ", 0) == 0;
    return n;
  }
};

TEST_F(Forged, TheClientPlaysOnAndNoForgedAddressGetsMoreThanItsBound) {
  TRaw raw;
  const bool haveRaw = raw.Fd >= 0;
  if (!haveRaw) std::printf("no raw socket: the rows that forge the client's own address are skipped\n");
  WriteFileBytes("arena.map", ArenaMap());
  TServerProcess server;
  ASSERT_TRUE(server.Start({BuiltGameDir().string() + "/vorlen-server", "--port", "0", "--bots",
                            "3", "--maps", "arena.map", "--seed", "4", "--scorelimit", "0",
                            "--timeout", "5", "--event-log", "events.log"}));
  const uint16_t port = server.Port();
  ASSERT_NE(port, 0) << server.Log;

  std::vector<std::unique_ptr<TSink>> flood;
  for (uint32_t ip = 0x7f000002; ip <= 0x7f0000fa; ++ip) flood.push_back(std::make_unique<TSink>(ip));
  std::mt19937 rng(5);
  ASSERT_TRUE(UdpInit());
  sockaddr_in own{};
  socklen_t ownLen = sizeof own;
  getsockname(Sock, reinterpret_cast<sockaddr*>(&own), &ownLen);
  TAttack attack{port, ntohs(own.sin_port), &flood, &raw, &rng};
  ServerHost = "127.0.0.1";
  ServerPort = port;

  const auto start = Clock::now();
  auto next = start;
  auto seconds = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  double connectedAt = -1, mapAt = -1;  // from the start of connecting
  bool fellBack = false;
  int minBots = 24;
  std::vector<std::string> expected;
  // The client starts connecting a second into the flood; from 12 s nothing is forged, and
  // the events still held back after the map message come.
  for (int tick = 0; seconds() < 26; ++tick) {
    const double t = seconds();
    if (t >= 1 && ConnState == csIdle) {
      ConnState = csConnecting;
      ResetSession();
    }
    for (const TRow& row : Rows)
      if (t >= row.From && t < row.To && (haveRaw || !row.Raw)) row.Step(attack, tick);
    ClientTick();
    if (ConnState == csConnected && connectedAt < 0) connectedAt = t - 1;
    if (MapId != 0 && MapId == ServerMapId && mapAt < 0) mapAt = t - 1;
    if (connectedAt >= 0 && ConnState != csConnected) fellBack = true;
    if (mapAt >= 0 && t > 1 + mapAt + 2) minBots = std::min(minBots, BotsSeen());
    if (t >= 22 && expected.empty())
      expected = EventsLoggedFor("events.log", "127.0.0.1:" + std::to_string(attack.ClientPort));
    if (!expected.empty() && Applied.size() >= expected.size()) break;
    for (auto& s : flood) s->Drain();
    next += std::chrono::milliseconds(30);
    std::this_thread::sleep_until(next);
  }
  for (auto& s : flood) s->Drain();
  SendDisconnect();
  EXPECT_EQ(server.Stop(), 0);

  // The bound: four answers at once and then one a second, none longer than the 7 bytes of
  // a proof, over the six seconds of the flood.
  const long bound = (4 + 6 + 1) * 7;
  long most = 0, total = 0;
  for (auto& s : flood) most = std::max(most, s->Bytes), total += s->Bytes;
  EXPECT_LE(most, bound) << "bytes sent to one forged address";
  std::printf("flood: at most %ld bytes to one forged address (bound %ld), %ld to all 249\n", most,
              bound, total);
  std::printf("join: connected %.3f s after it began to connect, holding the map after %.3f s\n",
              connectedAt, mapAt);

  ASSERT_GE(connectedAt, 0) << server.Log;
  // The client connects once a second; the forged connects from its own address use up
  // that address's answers, but each answer is a proof that reaches the client: it is in
  // within a second and a round trip, as without them.
  EXPECT_LT(connectedAt, 1.2);
  EXPECT_LT(mapAt, 1.3);
  EXPECT_FALSE(fellBack) << "the client went back to connecting";
  EXPECT_EQ(minBots, 3) << "a bot was pushed out";
  EXPECT_EQ(Maps, 1) << "forged map requests brought more map messages";
  // The name is the latest connect's: a forger who sends from the player's own address and
  // port can choose it, not end the session.
  EXPECT_EQ(server.Log.find(" disconnected"), std::string::npos) << server.Log;
  EXPECT_EQ(server.Log.find("timed out"), std::string::npos) << server.Log;
  if (haveRaw) {
    EXPECT_NE(server.Log.find("was not its own"), std::string::npos) << server.Log;
  }
  EXPECT_NE(server.Log.find("never proved its address"), std::string::npos) << server.Log;
  // Every event once and in order, the join line first.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(std::vector<std::string>(Applied.begin(),
                                     Applied.begin() + long(std::min(Applied.size(), expected.size()))),
            expected);
  EXPECT_EQ(Applied.size(), expected.size());
}

}  // namespace
