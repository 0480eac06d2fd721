// The status query over loopback: the answer's bytes, the echoed challenge, and the limits
// that keep the server from answering a flood.
#include "harness.h"
#include "host/hosting.h"

using namespace srvtest;

namespace {

class Query : public ServerFixture {
 protected:
  // A socket on another loopback address (127.0.0.n), to stand for another host.
  struct THost {
    int Fd;
    explicit THost(int n) {
      Fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(0x7F000000u | uint32_t(n));
      bind(Fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    ~THost() { close(Fd); }
  };
  void Ask(int fd, const std::string& d) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(Port);
    sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  static int Answers(int fd) {
    int n = 0;
    char buf[2048];
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, n == 0 ? 20 : 0) > 0 && recv(fd, buf, sizeof buf, 0) > 0) ++n;
    return n;
  }
  void Drain() { PollServer(); }
};

std::string QueryBytes(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  return std::string({char(120), char(a), char(b), char(c), char(d)});
}

TEST_F(Query, AnswersWithTheChallengeAndTheGameInPlay) {
  TServerConfig config;
  config.Bots = 1;
  config.MaxPlayers = 6;
  config.ScoreLimit = 9;
  Start(config);
  Config.Name = "Test host";
  TClientSock c(Port);
  uint8_t self = Join(c, "Ada", 2);
  c.Send(QueryBytes(0xDE, 0xAD, 0x00, 0x7F));
  PollServer();
  std::vector<std::string> got = c.Drain();
  ASSERT_EQ(got.size(), 1u);
  const std::string& a = got[0];
  std::string want = {char(121), char(0xDE), char(0xAD), char(0x00), char(0x7F), char(24)};
  want += Str("Test host") + Str("First");
  want += {char(2), char(6), char(1), char(0), char(9)};
  // Slot order: the bot in 1, then the client, with the ping bytes of a snapshot.
  want += {char(1), char(0), char(0), char(1), char(3)};
  want += Str("Bot Ansgar");
  want += {char(self), char(2), char(0), char(Slots[self].Ping + 1), char(3)};
  want += Str("Ada");
  EXPECT_EQ(a, want);

  TStatus s;
  const uint8_t challenge[4] = {0xDE, 0xAD, 0x00, 0x7F}, other[4] = {0xDE, 0xAD, 0x00, 0x7E};
  ASSERT_TRUE(DecodeStatusAnswer(a, challenge, s));
  EXPECT_EQ(s.List.size(), 2u);
  EXPECT_FALSE(DecodeStatusAnswer(a, other, s));                              // not our question
  EXPECT_FALSE(DecodeStatusAnswer(a.substr(0, a.size() - 1), challenge, s));  // cut short

  // A datagram shorter than a query gets nothing; the game goes on for the client.
  c.Send(std::string({char(120), char(1), char(2), char(3)}));
  c.Send(std::string(1, char(120)));
  PollServer();
  EXPECT_TRUE(c.Drain(50).empty());
  EXPECT_TRUE(Slots[self].Used);
}

TEST_F(Query, TenAnswersASecondPerAddressAndTwoHundredInAll) {
  Start();
  THost one(1);
  for (int i = 0; i < 15; ++i) Ask(one.Fd, QueryBytes(1, 2, 3, uint8_t(i)));
  Drain();
  EXPECT_EQ(Answers(one.Fd), 10);
  // Another port of the same address shares its allowance.
  THost same(1);
  Ask(same.Fd, QueryBytes(1, 2, 3, 4));
  Drain();
  EXPECT_EQ(Answers(same.Fd), 0);

  // The next second starts afresh; 25 hosts asking 10 times each get 200 answers in all.
  TickCount += 1000 / TickMs + 1;
  std::vector<std::unique_ptr<THost>> hosts;
  int total = 0;
  for (int h = 2; h < 27; ++h) {
    hosts.push_back(std::make_unique<THost>(h));
    for (int i = 0; i < 10; ++i) Ask(hosts.back()->Fd, QueryBytes(9, 9, 9, uint8_t(i)));
    Drain();
    total += Answers(hosts.back()->Fd);
  }
  EXPECT_EQ(total, 200);
  TickCount += 1000 / TickMs + 1;
  Ask(one.Fd, QueryBytes(1, 1, 1, 1));
  Drain();
  EXPECT_EQ(Answers(one.Fd), 1);
}

TEST(QueryLimiter, CountsInWholeSeconds) {
  TQueryLimiter limiter;
  int allowed = 0;
  for (int i = 0; i < 12; ++i) allowed += limiter.Allow(0x0100007F, 5999);
  EXPECT_EQ(allowed, 10);
  EXPECT_TRUE(limiter.Allow(0x0100007F, 6000));
  EXPECT_TRUE(limiter.Allow(0x0200007F, 5000));  // another address, an earlier second
}

TEST(QueryOutput, JsonEscapesWhatANameMayHold) {
  TStatus s;
  s.Name = "Quote\" back\\ \x01 \xE9";
  s.Map = "Yard";
  s.List.push_back(TStatusPlayer{3, 1, 7, 4, 2, "Ada"});
  EXPECT_EQ(StatusJson(s, "127.0.0.1:10666"),
            "{\"address\":\"127.0.0.1:10666\",\"protocol\":24,"
            "\"name\":\"Quote\\\" back\\\\ \\u0001 \\u00e9\",\"map\":\"Yard\",\"players\":0,"
            "\"maxPlayers\":0,\"bots\":0,\"teamGame\":false,\"scoreLimit\":0,"
            "\"slots\":[{\"slot\":3,\"team\":1,\"frags\":7,\"ping\":99,\"state\":\"dead\","
            "\"name\":\"Ada\"}]}\n");
  std::string text = StatusText(s, "127.0.0.1:10666");
  EXPECT_EQ(text.rfind("Quote\" back\\ ? ? at 127.0.0.1:10666 (protocol 24)\n", 0), 0u) << text;
  EXPECT_NE(text.find("   3    1     7    99 dead       Ada\n"), std::string::npos) << text;
}

}  // namespace
