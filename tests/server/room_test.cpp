// Humans and bots sharing the slots: a human who finds the server full takes a bot's place,
// bots come back when humans leave, and in team games the sides stay within one player,
// bots changing sides while humans keep theirs: at once when a human comes in, else as
// they respawn. The datagrams go straight
// to ServerHandleDatagram; no socket is open.
#include <cstring>

#include "harness.h"
#include "net/packet.h"

using namespace srvtest;

namespace {

struct TStep {
  char Op;  // 'j' human n joins asking for Team, 'l' human n leaves, 'r' the bots respawn,
            // 's' human n goes to watch or comes back in
  int N;
  uint8_t Team;
  int Humans, Bots;
  int Side0, Side1;  // players in the game on each side (spectators aside); -1: no teams
  int HumanTeam;     // the team human n plays on after a join, -1 when refused
};

class Room : public ::testing::Test {
 protected:
  void Start(bool teams, int maxPlayers, int bots) {
    WriteFileBytes("room.map", MapText("Room", teams, OpenRows()));
    TServerConfig config;
    config.Quiet = true;
    config.MaxPlayers = maxPlayers;
    config.Bots = bots;
    config.ScoreLimit = 0;
    config.MapFiles = {"room.map"};
    ASSERT_TRUE(ServerInit(config));
    ServerSendHook = [](const sockaddr_in& to, const uint8_t* data, int len) {
      std::string d(reinterpret_cast<const char*>(data), size_t(len));
      if (IsProof(d)) Proofs.emplace_back(ntohs(to.sin_port), d);
    };
  }
  void TearDown() override { ServerSendHook = nullptr; }
  static inline std::vector<std::pair<uint16_t, std::string>> Proofs;
  static sockaddr_in Peer(int n) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // Each from an address of its own: an address that holds no slot is answered four times
    // at once and then once a second.
    a.sin_addr.s_addr = htonl(0x7f000100u + uint32_t(n));
    a.sin_port = htons(uint16_t(40000 + n));
    return a;
  }
  static void Deliver(int n, const std::string& bytes) {
    std::memcpy(&Packet[1], bytes.data(), bytes.size());
    ServerHandleDatagram(int(bytes.size()), Peer(n));
  }
  // A connect, and the update that echoes its proof, as the client sends it.
  static void Join(int n, uint8_t team) {
    Proofs.clear();
    Deliver(n, Connect(HumanName(n), team));
    for (const auto& [port, proof] : Proofs)
      if (port == 40000 + n) Deliver(n, ProofAnswer(proof));
  }
  // A disconnect counts once no update has answered a later snapshot for a while.
  static void Leave(int n) {
    Deliver(n, std::string(1, char(103)));
    for (int t = 0; t < 60 && SlotOf(n) != 0; ++t) ServerTick();
  }
  // Built by appending: "H" + std::to_string(n) trips a false -Wrestrict warning of GCC 12.
  static std::string HumanName(int n) {
    std::string name = "H";
    name += std::to_string(n);
    return name;
  }
  static int SlotOf(int n) {
    std::string name = HumanName(n);
    for (int i = 1; i <= MaxSlots; ++i)
      if (Slots[i].Used && !Slots[i].Bot && Slots[i].Name == name) return i;
    return 0;
  }
  // A few ticks, the humans answering; with respawn, every bot dies first, so that each
  // gets its chance to change sides.
  static void Run(bool respawn) {
    if (respawn)
      for (TSlot& s : Slots)
        if (s.Used && s.Bot) s.State = psDead, s.RespawnIn = 1;
    for (int t = 0; t < 3; ++t) {
      for (TSlot& s : Slots) s.LastHeard = TickCount;
      ServerTick();
    }
  }
  struct TCount {
    int Humans, Bots, Side[2];
  };
  static TCount Count() {
    TCount c{};
    for (const TSlot& s : Slots) {
      if (!s.Used) continue;
      ++(s.Bot ? c.Bots : c.Humans);
      if (s.Team < 2 && s.State != psSpectator) ++c.Side[s.Team];
    }
    return c;
  }

  void Play(const TStep* steps, size_t count) {
    for (size_t k = 0; k < count; ++k) {
      const TStep& s = steps[k];
      SCOPED_TRACE("step " + std::to_string(k + 1));
      if (s.Op == 'j') Join(s.N, s.Team);
      if (s.Op == 'l') Leave(s.N);
      if (s.Op == 's') ToggleSpectator(SlotOf(s.N));
      if (s.Op != 'r') ServerTick();
      if (s.Op == 'r') Run(true);
      auto c = Count();
      EXPECT_EQ(c.Humans, s.Humans);
      EXPECT_EQ(c.Bots, s.Bots);
      if (s.Side0 >= 0) {
        EXPECT_EQ(c.Side[0], s.Side0);
        EXPECT_EQ(c.Side[1], s.Side1);
      }
      if (s.Op == 'j') {
        int slot = SlotOf(s.N);
        if (s.HumanTeam < 0) {
          EXPECT_EQ(slot, 0);
        } else {
          EXPECT_NE(slot, 0);
          EXPECT_EQ(Slots[slot].Team, s.HumanTeam);
        }
      }
    }
  }
  ScratchDir Scratch;
};

// Four slots and --bots 3 in a team game.
TEST_F(Room, TeamGameOfFourSlots) {
  Start(true, 4, 3);
  const TStep steps[] = {
      {'r', 0, 0, 0, 3, 2, 1, 0},
      {'j', 1, 0, 1, 3, 2, 2, 0},   // a free slot; the side asked for, and a bot leaves it
      {'r', 0, 0, 1, 3, 2, 2, 0},   // nothing left to even at the respawns
      {'j', 2, 0, 2, 2, 2, 2, 0},   // full: a bot of the human's side makes room
      {'j', 3, 3, 3, 1, 2, 2, 1},   // no such team in a team game: the smaller side
      {'j', 4, 1, 4, 0, 2, 2, 1},   // the last bot makes room
      {'j', 5, 0, 4, 0, 2, 2, -1},  // every slot holds a human: refused
      {'l', 1, 0, 3, 1, 2, 2, 0},   // a bot comes back, on the smaller side
      {'l', 2, 0, 2, 2, 2, 2, 0},   {'l', 3, 0, 1, 3, 2, 2, 0},
      {'l', 4, 0, 0, 3, -1, -1, 0}, {'r', 0, 0, 0, 3, -1, -1, 0},
  };
  Play(steps, std::size(steps));
  auto c = Count();
  EXPECT_EQ(std::abs(c.Side[0] - c.Side[1]), 1);
}

// Humans who pick the same side are never moved; the bots even it out as each human comes,
// as far as bots can: five humans on one side against three bots stay so.
TEST_F(Room, HumansKeepTheirSideBotsEvenItOut) {
  Start(true, 8, 4);
  const TStep steps[] = {
      {'j', 1, 0, 1, 4, 3, 2, 0}, {'j', 2, 0, 2, 4, 3, 3, 0}, {'r', 0, 0, 2, 4, 3, 3, 0},
      {'j', 3, 0, 3, 4, 4, 3, 0}, {'j', 4, 0, 4, 4, 4, 4, 0}, {'r', 0, 0, 4, 4, 4, 4, 0},
      {'j', 5, 0, 5, 3, 5, 3, 0}, {'r', 0, 0, 5, 3, 5, 3, 0},
  };
  Play(steps, std::size(steps));
  for (int n = 1; n <= 5; ++n) EXPECT_EQ(Slots[SlotOf(n)].Team, 0) << "human " << n;
}

// Humans who leave can leave the sides two apart; a bot of the larger side changes at its
// respawn.
TEST_F(Room, SidesLeftUnevenByLeavingHumansEvenOutAtTheRespawns) {
  Start(true, 8, 4);
  const TStep steps[] = {
      {'j', 1, 0, 1, 4, 3, 2, 0}, {'j', 2, 0, 2, 4, 3, 3, 0}, {'l', 1, 0, 1, 4, 2, 3, 0},
      {'l', 2, 0, 0, 4, 1, 3, 0}, {'r', 0, 0, 0, 4, 2, 2, 0},
  };
  Play(steps, std::size(steps));
}

// A spectator who comes back in is a human coming into the game like one who connects.
TEST_F(Room, ASpectatorBackInEvensTheSidesAsANewcomerDoes) {
  Start(true, 8, 4);
  const TStep steps[] = {
      {'j', 1, 0, 1, 4, 3, 2, 0},
      {'s', 1, 0, 1, 4, 2, 2, 0},
      {'j', 2, 0, 2, 4, 3, 2, 0},
      {'s', 1, 0, 2, 4, 3, 3, 0},
  };
  Play(steps, std::size(steps));
}

// Outside team games a human keeps the colours asked for, and the same room rules hold.
TEST_F(Room, FreeForAllOfTwoSlots) {
  Start(false, 2, 1);
  const TStep steps[] = {
      {'j', 1, 2, 1, 1, -1, -1, 2}, {'j', 2, 3, 2, 0, -1, -1, 3}, {'j', 3, 0, 2, 0, -1, -1, -1},
      {'l', 1, 0, 1, 1, -1, -1, 0}, {'l', 2, 0, 0, 1, -1, -1, 0},
  };
  Play(steps, std::size(steps));
}

}  // namespace

namespace {

// A human whose coming leaves the sides two apart is not left to play so until a bot
// respawns: the bot changes sides in the same tick, told as at a respawn by a connect event
// with its new team. A dead bot of the larger side goes first and stays dead; a living one
// spawns anew in its new side's half (on an open map every cell is in sight, so at home).
TEST_F(Room, ABotChangesSidesAtOnceWhenAHumanComes) {
  for (bool dead : {false, true}) {
    SCOPED_TRACE(dead ? "a dead bot on the larger side" : "every bot alive");
    Start(true, 8, 3);
    ServerTick();
    // Bots 0 and 2 on the first side, bot 1 on the second; the one to go is the last to
    // have come (bot 2), or the dead one (bot 0).
    int going = 0;
    for (int i = 1; i <= MaxSlots; ++i)
      if (Slots[i].Used && Slots[i].BotNumber == (dead ? 0 : 2)) going = i;
    ASSERT_NE(going, 0);
    ASSERT_EQ(Slots[going].Team, 0);
    if (dead) Slots[going].State = psDead, Slots[going].RespawnIn = 100;
    const uint32_t lives = Slots[going].Lives;

    Join(1, 0);
    const int h1 = SlotOf(1);
    ASSERT_NE(h1, 0);
    EXPECT_EQ(Slots[h1].Team, 0);
    EXPECT_EQ(Slots[going].Team, 1) << "before any tick";
    auto c = Count();
    EXPECT_EQ(c.Side[0], 2);
    EXPECT_EQ(c.Side[1], 2);
    const std::vector<std::string> told = {
        std::string{char(1), char(h1), 0} + "H1",
        std::string{char(1), char(going), 1} + Slots[going].Name,
    };
    EXPECT_EQ(Slots[h1].Delivery.Queue, told);
    if (dead) {
      EXPECT_EQ(Slots[going].State, psDead);
      EXPECT_EQ(Slots[going].Lives, lives);
    } else {
      EXPECT_EQ(Slots[going].State, psAlive);
      EXPECT_EQ(Slots[going].Lives, lives + 1) << "a new life";
      EXPECT_GE(Slots[going].X / 64, 32) << "in the second side's half";
    }
    ServerTick();
    EXPECT_EQ(Slots[going].Team, 1);
  }
}

// The others hear of it as of any player: the bot disconnects, and connects again later.
TEST_F(Room, TheBotLeavesAndComesBackWithTheUsualEvents) {
  Start(false, 2, 1);
  Join(1, 0);
  ServerTick();
  int h1 = SlotOf(1), bot = 3 - h1;
  ASSERT_TRUE(Slots[bot].Bot);
  std::string botName = Slots[bot].Name;
  Slots[h1].Delivery.Queue.clear();
  Join(2, 0);
  ServerTick();
  EXPECT_EQ(SlotOf(2), bot);
  Leave(2);
  const std::vector<std::string> expected = {
      std::string{char(2), char(bot)},
      std::string{char(1), char(bot), 0} + "H2",
      std::string{char(2), char(bot)},
      std::string{char(1), char(bot), char(Slots[bot].Team)} + botName,
  };
  EXPECT_EQ(Slots[h1].Delivery.Queue, expected);
}

}  // namespace
