// What the server grants to outside input: answers and slots per address, chat per player,
// messages of the wrong shape, and what its log shows of names and chat.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "harness.h"
#include "net/packet.h"

using namespace srvtest;

// Every allocation of this test program is counted, so that a test can show that a path
// allocates nothing.
std::atomic<long> Allocations{0};
__attribute__((noinline)) void* operator new(std::size_t n) {
  ++Allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// Out of line, so that the compiler does not pair a new it sees with the free inside.
__attribute__((noinline)) void operator delete(void* p) noexcept {
  std::free(p);
}
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

std::vector<std::pair<sockaddr_in, std::string>> Sent;
void RecordSend(const sockaddr_in& to, const uint8_t* data, int len) {
  Sent.emplace_back(to, std::string(reinterpret_cast<const char*>(data), size_t(len)));
}

int SlotOf(const sockaddr_in& p) {
  for (int i = 1; i <= MaxSlots; ++i)
    if (Slots[i].Used && !Slots[i].Bot && Slots[i].Peer.sin_addr.s_addr == p.sin_addr.s_addr &&
        Slots[i].Peer.sin_port == p.sin_port)
      return i;
  return 0;
}

sockaddr_in Peer(const char* ip, uint16_t port) {
  sockaddr_in p{};
  p.sin_family = AF_INET;
  p.sin_addr.s_addr = inet_addr(ip);
  p.sin_port = htons(port);
  return p;
}

// The server without its socket: datagrams go straight into its handler, and what it sends
// is recorded.
class Guard : public ServerFixture {
 protected:
  void StartOffline(TServerConfig config = TServerConfig{}) {
    Start(config);
    ServerClose();
    Sent.clear();
    Proved = 0;
    ServerSendHook = RecordSend;
  }
  void TearDown() override {
    ServerSendHook = nullptr;
    ServerFixture::TearDown();
  }
  static void Feed(const std::string& d, const sockaddr_in& from) {
    PacketReset();
    std::memcpy(&Packet[1], d.data(), d.size());
    ServerHandleDatagram(int(d.size()), from);
  }
  // Every proof sent since the last call is answered from its address and port, as the
  // client's first update answers it.
  static void ProveAll() {
    for (size_t i = Proved; i < Sent.size(); ++i)
      if (IsProof(Sent[i].second)) Feed(ProofAnswer(Sent[i].second), Sent[i].first);
    Proved = Sent.size();
  }
  static void JoinOffline(const std::string& name, const sockaddr_in& from) {
    Feed(Connect(name), from);
    ProveAll();
  }
  static inline size_t Proved = 0;
  // Short answers sent to ip: reconnect, wrong version, server full.
  static int AnswersTo(const char* ip) {
    int n = 0;
    for (const auto& [to, d] : Sent)
      n += to.sin_addr.s_addr == inet_addr(ip) && d[0] >= char(111) && d[0] <= char(113);
    return n;
  }
  static int Humans() {
    int n = 0;
    for (int i = 1; i <= MaxSlots; ++i) n += Slots[i].Used && !Slots[i].Bot;
    return n;
  }
  // Runs the server for the given ticks with its log captured.
  static std::string LogOf(
      int ticks, const std::function<void()>& first = [] {}) {
    Config.Quiet = false;
    testing::internal::CaptureStdout();
    first();
    for (int i = 0; i < ticks; ++i) ServerTick();
    Config.Quiet = true;
    return testing::internal::GetCapturedStdout();
  }
  static int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
};

// A thousand connects from one address on a thousand ports in one tick: a handful of them
// is answered and gets a slot, the others cost a table lookup each and one log line in all.
TEST_F(Guard, AConnectBurstFromOneAddressTakesAHandfulOfSlots) {
  StartOffline();
  std::string log = LogOf(80, [] {
    for (int i = 0; i < 1000; ++i)
      Feed(Connect("Flood" + std::to_string(i)), Peer("127.0.0.9", uint16_t(20000 + i)));
    ProveAll();
  });
  EXPECT_EQ(Humans(), 4);
  EXPECT_EQ(AnswersTo("127.0.0.9"), 0) << "the refused were not answered";
  EXPECT_EQ(Count(log, "connected from"), 4);
  EXPECT_EQ(Count(log, "refused"), 1) << log;
  EXPECT_NE(log.find("127.0.0.9: 996 connect attempts refused (not answered 996)"),
            std::string::npos)
      << log;

  // Another household still gets in, and the first one's refusals are answered again after
  // a while: "server full" for this address.
  JoinOffline("Neighbour", Peer("127.0.0.10", 30000));
  EXPECT_EQ(Humans(), 5);
  Sent.clear();
  Feed(Connect("Again"), Peer("127.0.0.9", 21000));
  ASSERT_EQ(Sent.size(), 1u);
  EXPECT_EQ(Sent[0].second, std::string(1, char(113)));
}

// Two thousand addresses spend their whole allowance at once; ten real clients at other
// addresses are each answered with a proof all the same. Sharing allowances by a hash of the
// address would leave some of them unanswered for as long as the flood goes on.
TEST_F(Guard, AFloodFromManyAddressesLeavesOtherAddressesTheirAnswers) {
  StartOffline();
  auto numbered = [](uint32_t host, uint16_t port) {
    sockaddr_in p{};
    p.sin_family = AF_INET;
    p.sin_addr.s_addr = htonl(host);
    p.sin_port = htons(port);
    return p;
  };
  for (uint32_t i = 0; i < 2000; ++i)
    for (int k = 0; k < 5; ++k) Feed(Connect("F"), numbered(0x7f020000 + i, uint16_t(40000 + k)));
  Sent.clear();
  for (uint32_t v = 0; v < 10; ++v) {
    const sockaddr_in victim = numbered(0x7f010000 + v, 30000);
    Feed(Connect("Real"), victim);
    int proofs = 0;
    for (const auto& [to, d] : Sent)
      proofs += to.sin_addr.s_addr == victim.sin_addr.s_addr && IsProof(d);
    EXPECT_EQ(proofs, 1) << "client " << v;
  }
}

TEST_F(Guard, TheHostMayAllowMorePlayersFromOneAddress) {
  TServerConfig config;
  config.PerAddress = 6;
  StartOffline(config);
  // Connects at the pace of real clients' retries: one a second from each of eight.
  for (int round = 0; round < 4; ++round) {
    for (int i = 0; i < 8; ++i)
      JoinOffline(std::string(3, char('P' + i)), Peer("127.0.0.9", uint16_t(20000 + i)));
    for (int t = 0; t < 33; ++t) ServerTick();
  }
  EXPECT_EQ(Humans(), 6);
}

TEST_F(Guard, AChatFloodIsCutToFourLinesASecondAndCountedOnce) {
  StartOffline();
  sockaddr_in p = Peer("127.0.0.5", 4000);
  JoinOffline("Chatty", p);
  std::string log = LogOf(100, [&] {
    for (int i = 0; i < 50; ++i) Feed(Chat("spam " + std::to_string(i)), p);
  });
  int slot = 0;
  for (int i = 1; i <= MaxSlots; ++i)
    if (Slots[i].Used && Slots[i].Name == "Chatty") slot = i;
  ASSERT_NE(slot, 0);
  int chats = 0;
  for (const std::string& e : Slots[slot].Delivery.Queue) chats += e[0] == 4;
  EXPECT_EQ(chats, 4);
  EXPECT_EQ(Count(log, "Chatty: spam"), 4);
  EXPECT_EQ(Count(log, "dropped"), 1) << log;
  EXPECT_NE(log.find("Chatty: 46 chat lines dropped (more than 4 a second)"), std::string::npos)
      << log;
  // A second later the allowance is back.
  Feed(Chat("later"), p);
  EXPECT_EQ(Slots[slot].Delivery.Queue.back(), std::string({char(4), char(slot)}) + "later");
}

// A forger who does not see the proof guesses its tick word: each wrong echo is counted,
// and after eight a pending connect takes no echo, the right one neither, until the next
// proof, which the allowance sends once a second.
TEST_F(Guard, APendingConnectTakesEightWrongEchoesAProof) {
  StartOffline();
  const sockaddr_in p = Peer("127.0.0.5", 4000);
  auto latestProof = [] {
    uint16_t word = 0;
    for (const auto& [to, d] : Sent)
      if (IsProof(d)) word = uint16_t(uint8_t(d[1]) | uint8_t(d[2]) << 8);
    return word;
  };
  Feed(Connect("Ann"), p);
  int proofs = 1;
  for (int i = 0; i < 20; ++i) {
    Feed(Update(uint16_t(latestProof() + 8), 0, 0, 0, 0, 0), p);
    proofs = 0;
    for (const auto& [to, d] : Sent) proofs += IsProof(d);
  }
  EXPECT_EQ(proofs, 4) << "the first and three fresh ones, then the allowance is spent";
  Feed(Update(latestProof(), 0, 0, 0, 0, 0), p);
  EXPECT_EQ(Humans(), 0) << "eight wrong echoes since the latest proof";
  for (int t = 0; t < 33; ++t) ServerTick();
  Feed(Update(uint16_t(latestProof() + 8), 0, 0, 0, 0, 0), p);  // brings a fresh proof
  Feed(Update(latestProof(), 0, 0, 0, 0, 0), p);
  EXPECT_EQ(Humans(), 1);
}

// A flood of what the server refuses costs no allocation per datagram: refused and
// unanswered connects, strangers' updates and chat, and datagrams of the wrong shape.
TEST_F(Guard, RefusalsAllocateNothing) {
  TServerConfig config;
  config.MaxPlayers = 1;
  StartOffline(config);
  JoinOffline("Host", Peer("127.0.0.5", 4000));
  ServerSendHook = nullptr;
  const std::string connect = Connect("Nobody"), wrongVersion = Connect("Old", 0, 23);
  const std::string update = Update(0, 0, 0, 0, 0, 0), chat = Chat("hi");
  const std::string shortChat("\x69\x50hi", 4);
  for (int warm = 0; warm < 2; ++warm) {
    const long before = Allocations;
    for (int i = 0; i < 1000; ++i) {
      sockaddr_in from = Peer(i % 2 ? "127.0.0.9" : "127.0.0.10", uint16_t(20000 + i));
      for (const std::string* d : {&connect, &wrongVersion, &update, &chat, &shortChat})
        Feed(*d, from);
    }
    if (warm == 1) {
      EXPECT_EQ(Allocations - before, 0);
    }
  }
}

// Messages whose fields do not fill their datagram exactly are ignored whole.
TEST_F(Guard, MessagesOfTheWrongShapeAreIgnoredWhole) {
  StartOffline();
  sockaddr_in p = Peer("127.0.0.5", 4000);
  JoinOffline("Ann", p);
  ASSERT_EQ(Humans(), 1);
  Sent.clear();
  Proved = 0;
  const int slot = SlotOf(p);
  ASSERT_NE(slot, 0);
  const uint16_t x = Slots[slot].X;
  const size_t queued = Slots[slot].Delivery.Queue.size();
  struct TShape {
    const char* Name;
    std::string Bytes;
  };
  const TShape shapes[] = {
      {"a name that runs past the end", std::string("\x66\x18\x20xy", 5)},
      {"a name with bytes after its team", Connect("Bob") + "z"},
      {"a chat that runs past the end", std::string("\x69\x50hello", 7)},
      {"a chat with bytes after it", Chat("hi") + "!"},
      {"an update one byte short", Update(0, 0, 0, uint16_t(x + 5), 0, 0).substr(0, 11)},
      {"an update one byte long", Update(0, 0, 11, uint16_t(x + 5), 0, 0) + "x"},
      {"a disconnect with a byte after it", std::string("\x67\x00", 2)},
  };
  for (const TShape& s : shapes) {
    SCOPED_TRACE(s.Name);
    Feed(s.Bytes, s.Bytes[0] == char(102) ? Peer("127.0.0.6", 5000) : p);
    EXPECT_EQ(Humans(), 1);
    EXPECT_EQ(Slots[slot].Delivery.Queue.size(), queued);
    EXPECT_EQ(Slots[slot].X, x);
    EXPECT_EQ(Slots[slot].State, psAlive);
  }
  EXPECT_EQ(Sent.size(), 0u) << "no answer to any of them";
  // NUL bytes inside a well-formed name or chat are left out.
  JoinOffline(std::string("C\0d", 3), Peer("127.0.0.7", 6000));
  EXPECT_EQ(Slots[SlotOf(Peer("127.0.0.7", 6000))].Name, "Cd");
  Feed(Chat(std::string("\0\0ok", 4)), p);
  EXPECT_EQ(Slots[slot].Delivery.Queue.back(), std::string({char(4), char(slot)}) + "ok");
}

TEST_F(Guard, TheLogShowsControlAndHighBytesEscaped) {
  StartOffline();
  std::string log = LogOf(1, [] {
    JoinOffline("\x1b[2J\xc3\xa9\\", Peer("127.0.0.5", 4000));
    Feed(Chat("bell\a"), Peer("127.0.0.5", 4000));
  });
  EXPECT_NE(log.find("\\x1b[2J\\xc3\\xa9\\\\ connected from 127.0.0.5:4000"), std::string::npos)
      << log;
  EXPECT_NE(log.find(": bell\\x07\n"), std::string::npos) << log;
  for (char c : log) EXPECT_TRUE(c == '\n' || (uint8_t(c) >= 32 && uint8_t(c) < 127));
}

// A copy of an older update that the network delivers late changes nothing: here one that
// asked to go watching, which would otherwise switch the player twice.
TEST_F(Guard, ALateCopyOfAnOlderUpdateChangesNothing) {
  Start();
  TClientSock a(Port);
  uint8_t sa = Join(a, "Alpha");
  std::string watch = Update(a.Tick, 0, 11, Slots[sa].X, Slots[sa].Y, a.EventSeq);
  a.Send(watch);
  Tick({&a});
  ASSERT_EQ(Slots[sa].State, psSpectator);
  for (int i = 0; i < 3; ++i) {
    a.SendUpdate(0);
    Tick({&a});
  }
  a.Send(watch);
  Tick({&a});
  EXPECT_EQ(Slots[sa].State, psSpectator);
}

}  // namespace
