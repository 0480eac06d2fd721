// The table in-process, on a clock the test holds: the checks' challenges, and how often
// the servers.json document is rebuilt. Stand-ins answer from loopback sockets of their own.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "registry.h"
#include "status/query.h"

namespace {

int Finished = 0;
bool LastListed = false;
void CountDone(void*, const TCheckResult& result) {
  ++Finished;
  LastListed = result.Listed;
}

struct Registry : ::testing::Test {
  uint32_t Loopback = htonl(INADDR_LOOPBACK);
  int Waiter = 0;
  std::vector<int> Fds;

  void Open(TMasterConfig config) {
    config.Address = "127.0.0.1";
    config.Quiet = 1;
    std::string error;
    ASSERT_TRUE(RegistryOpen(config, CountDone, error)) << error;
  }
  void TearDown() override {
    RegistryClose();
    for (int fd : Fds) close(fd);
  }
  uint16_t NewServer() {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = Loopback;
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    Fds.push_back(fd);
    return ntohs(a.sin_port);
  }
  // Registers the server of Fds[i] at nowMs and reads the master's query there; false when
  // none came within a second.
  bool Query(size_t i, uint16_t port, uint64_t nowMs, uint8_t challenge[4], sockaddr_in& from) {
    EXPECT_TRUE(Register(Loopback, port, nowMs, &Waiter).Waiting);
    pollfd p{Fds[i], POLLIN, 0};
    if (poll(&p, 1, 1000) != 1) return false;
    uint8_t query[16];
    socklen_t len = sizeof from;
    if (recvfrom(Fds[i], query, sizeof query, 0, reinterpret_cast<sockaddr*>(&from), &len) != 5)
      return false;
    for (int k = 0; k < 4; ++k) challenge[k] = query[1 + k];
    return true;
  }
  // Registers the server and answers its query with status; true once it is listed.
  bool List(size_t i, uint16_t port, uint64_t nowMs, const TStatus& status) {
    uint8_t challenge[4];
    sockaddr_in from{};
    if (!Query(i, port, nowMs, challenge, from)) return false;
    std::string answer = EncodeStatusAnswer(challenge, status);
    sendto(Fds[i], answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from),
           sizeof from);
    int before = Finished;
    for (int k = 0; k < 100 && Finished == before; ++k) {
      RegistryStep(nowMs);
      if (Finished == before) usleep(1000);
    }
    return Finished > before;
  }
};

// Whoever sees enough challenges of its own registrations must not learn those of others:
// from 624 outputs of a Mersenne Twister the next ones follow.
TEST_F(Registry, ChallengesCannotBePredictedFromEarlierOnes) {
  Open({});
  uint16_t port = NewServer();
  uint64_t now = 1000;
  auto next = [&](uint32_t& value) {
    uint8_t c[4] = {};
    sockaddr_in from{};
    bool ok = Query(0, port, now, c, from);
    value = uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16 | uint32_t(c[3]) << 24;
    now += 3000;  // the check ends unanswered, and the allowance of the address is back
    RegistryStep(now);
    return ok;
  };
  auto untemper = [](uint32_t y) {
    y ^= y >> 18;
    y ^= (y << 15) & 0xefc60000u;
    uint32_t x = y;
    for (int i = 0; i < 5; ++i) x = y ^ ((x << 7) & 0x9d2c5680u);
    y = x;
    for (int i = 0; i < 3; ++i) x = y ^ (x >> 11);
    return x;
  };
  std::vector<uint32_t> state(624);
  for (uint32_t& s : state) ASSERT_TRUE(next(s));
  for (uint32_t& s : state) s = untemper(s);
  int predicted = 0;
  for (int n = 0; n < 8; ++n) {
    uint32_t mixed = (state[0] & 0x80000000u) | (state[1] & 0x7fffffffu);
    uint32_t x = state[397] ^ (mixed >> 1) ^ (mixed & 1 ? 0x9908b0dfu : 0);
    state.erase(state.begin());
    state.push_back(x);
    uint32_t y = x ^ (x >> 11);
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    uint32_t got;
    ASSERT_TRUE(next(got));
    predicted += got == y;
  }
  EXPECT_EQ(predicted, 0);
}

// The check time counts to when the master reads the answer: one that waited in the
// socket while the master was busy past the check time lists nothing.
TEST_F(Registry, AnAnswerReadAfterTheCheckTimeListsNothing) {
  Open({});
  uint16_t port = NewServer();
  uint8_t challenge[4];
  sockaddr_in from{};
  ASSERT_TRUE(Query(0, port, 1000, challenge, from));
  std::string answer = EncodeStatusAnswer(challenge, TStatus{});
  sendto(Fds[0], answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), sizeof from);
  usleep(20000);
  int before = Finished;
  RegistryStep(1000 + 2001);
  EXPECT_EQ(Finished, before + 1);
  EXPECT_FALSE(LastListed);
  EXPECT_EQ(ListedCount(), 0);
}

// While the list keeps changing, a reader who asks for it all the time must not make it be
// rebuilt each time: 40 servers allow one rebuild every 4 ms.
TEST_F(Registry, TheListIsRebuiltNoMoreOftenThanItsSizeAllows) {
  TMasterConfig config;
  config.PerAddressServers = 100;
  config.PerAddressRate = 1000;
  Open(config);
  TStatus status;
  status.Name = "before";
  std::vector<uint16_t> ports;
  uint64_t now = 5000;
  for (size_t i = 0; i < 40; ++i) {
    ports.push_back(NewServer());
    ASSERT_TRUE(List(i, ports[i], now, status)) << i;
  }
  const std::string* first = ServersDocument(now).Json.get();
  ASSERT_NE(first->find("before"), std::string::npos);
  status.Name = "after";
  ASSERT_TRUE(List(0, ports[0], now + 1, status));
  EXPECT_EQ(ServersDocument(now + 2).Json.get(), first);
  EXPECT_EQ(ServersDocument(now + 3).Json.get(), first);
  std::shared_ptr<const std::string> rebuilt = ServersDocument(now + 4).Json;
  EXPECT_NE(rebuilt.get(), first);
  EXPECT_NE(rebuilt->find("after"), std::string::npos);
}

}  // namespace
