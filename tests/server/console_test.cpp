// The console's commands, each with a connected test client that sees what it did.
#include "harness.h"
#include "host/hosting.h"

using namespace srvtest;

namespace {

class Console : public ServerFixture {
 protected:
  static std::string Run(const std::string& line) {
    bool quit = false;
    return ConsoleCommand(line, quit);
  }
  // A few ticks in which the clients answer every snapshot.
  void Pump(std::initializer_list<TClientSock*> clients, int ticks = 4) {
    for (int i = 0; i < ticks; ++i) {
      for (TClientSock* c : clients) c->SendUpdate(0);
      Tick(clients);
    }
  }
  static std::string RosterName(const TClientSock& c, uint8_t slot) {
    for (const auto& [s, name] : c.Map.Roster)
      if (s == slot) return name;
    return "";
  }
};

TEST_F(Console, SayComesUnderTheServersOwnName) {
  Start();
  TClientSock c(Port);
  Join(c, "Ada");
  Settle({&c});
  EXPECT_EQ(Run("say Hello there"), "Server: Hello there\n");
  // The roster's new name comes in a fresh map message, and no line follows it at once.
  Pump({&c}, LateCopyTicks + 4);
  ASSERT_EQ(c.Applied.size(), 1u);
  uint8_t from = uint8_t(c.Applied[0][1]);
  EXPECT_EQ(c.Applied[0], std::string({char(4), char(from)}) + "Hello there");
  EXPECT_EQ(RosterName(c, from), "Server");  // so the client shows "Server: Hello there"
  EXPECT_FALSE(Slots[from].Used);

  // Bots fill every slot, the one named Server too: no slot is left to say a line from.
  Run("bots 23");
  Pump({&c});
  c.Applied.clear();
  EXPECT_EQ(Run("say Anyone?"), "Server: Anyone?\n(not shown to 1 client(s): every slot taken)\n");
  // With slots free again the client gets a map message that names a free slot Server
  // before the line comes.
  Run("bots 20");
  Pump({&c});
  int maps = c.MapsReceived;
  c.Applied.clear();
  Run("say Back again");
  Pump({&c}, LateCopyTicks + 6);
  EXPECT_EQ(c.MapsReceived, maps + 1);
  std::string said;  // the bots frag each other meanwhile
  for (const std::string& e : c.Applied)
    if (e[0] == 4) said = e;
  ASSERT_FALSE(said.empty());
  EXPECT_EQ(said.substr(2), "Back again");
  EXPECT_EQ(RosterName(c, uint8_t(said[1])), "Server");
  EXPECT_FALSE(Slots[uint8_t(said[1])].Used);
}

TEST_F(Console, KickTellsTheClientToReconnectAndRefusesItsAddressForAMinute) {
  Start();
  TClientSock a(Port), b(Port);
  uint8_t sa = Join(a, "Ada");
  Join(b, "Bob");
  Settle({&a, &b});
  std::string answer = Run("kick " + std::to_string(sa));
  EXPECT_EQ(answer.rfind("kicked Ada (127.0.0.1:", 0), 0u) << answer;
  EXPECT_NE(answer.find("refused for 60 s"), std::string::npos);
  Pump({&a, &b});
  EXPECT_TRUE(a.Saw(111));
  EXPECT_FALSE(Slots[sa].Used);
  EXPECT_EQ(b.Applied, (std::vector<std::string>{std::string({char(2), char(sa)})}));

  // The address is refused, from any port, as a full server.
  TClientSock again(Port);
  again.Send(Connect("Ada"));
  Tick({&again});
  EXPECT_TRUE(again.Saw(113));
  EXPECT_FALSE(again.Saw(110));
  TickCount += 60 * 1000 / TickMs + 1;
  again.Send(Connect("Ada"));
  Tick({&again});
  EXPECT_TRUE(again.Saw(110));
  again.SendUpdate(0);  // echoes the proof: in the game again
  Tick({&again});

  // It retries once a second, as the client does, for the whole minute: its refusals are
  // summed into a line every few seconds, not one line a try.
  Run("kick " + std::to_string(again.Snap.Self));
  Config.Quiet = false;
  testing::internal::CaptureStdout();
  int tries = 0;
  for (int t = 0; t < 55 * 1000 / TickMs; ++t) {
    if (t % 34 == 0) {
      again.Send(Connect("Ada"));
      ++tries;
      PollServer();
    }
    ServerTick();
  }
  for (int t = 0; t < 100; ++t) ServerTick();
  Config.Quiet = true;
  std::string log = testing::internal::GetCapturedStdout();
  int lines = 0, summed = 0;
  for (size_t at = log.find("kicked a moment ago "); at != std::string::npos;
       at = log.find("kicked a moment ago ", at + 1)) {
    ++lines;
    summed += std::atoi(log.c_str() + at + 20);
  }
  EXPECT_EQ(summed, tries) << log;
  EXPECT_LE(lines, 12) << log;

  for (const char* bad : {"kick", "kick 0", "kick 25", "kick x"})
    EXPECT_EQ(Run(bad), "kick wants a slot from 1 to 24\n") << bad;
  EXPECT_EQ(Run("kick 20"), "slot 20 holds nobody to kick\n");
}

TEST_F(Console, MapAndBotsChangeTheGame) {
  Start();
  TClientSock c(Port);
  Join(c, "Ada");
  Settle({&c});
  uint8_t first = c.ServerMapId;
  EXPECT_EQ(Run("map second"), "map Second\n");
  Pump({&c}, LateCopyTicks + 6);
  EXPECT_NE(c.ServerMapId, first);
  EXPECT_EQ(c.MapId, c.ServerMapId);
  EXPECT_EQ(c.Map.Name, "Second");
  EXPECT_EQ(Run("map next"), "map First\n");
  EXPECT_EQ(Run("map nowhere"), "no map nowhere in the rotation (First, Second)\n");

  Pump({&c}, LateCopyTicks + 6);
  c.Applied.clear();
  EXPECT_EQ(Run("bots 2"), "2 bot(s)\n");
  Pump({&c});
  EXPECT_EQ(UsedCount(), 3);
  ASSERT_EQ(c.Applied.size(), 2u);
  EXPECT_EQ(c.Applied[0], std::string({char(1), char(2), char(0)}) + "Bot Ansgar");
  c.Applied.clear();
  EXPECT_EQ(Run("bots 0"), "0 bot(s)\n");
  Pump({&c});
  EXPECT_EQ(UsedCount(), 1);
  EXPECT_EQ(c.Applied, (std::vector<std::string>{std::string({char(2), char(3)}),
                                                 std::string({char(2), char(2)})}));
  EXPECT_EQ(Run("bots -1"), "bots wants a number from 0 to 24\n");
}

TEST_F(Console, StatusHelpQuitAndTheRest) {
  TServerConfig config;
  config.Bots = 1;
  Start(config);
  TClientSock c(Port);
  uint8_t self = Join(c, "Ada");
  std::string status = Run("status");
  // Joining took the client a map exchange and its wait for late copies: ten seconds.
  EXPECT_EQ(status.rfind("\"Vorlen server\", map First, 0:10 played, score limit 20\n", 0), 0u)
      << status;
  EXPECT_NE(status.find("   1 Bot Ansgar"), std::string::npos) << status;
  char line[64];
  std::snprintf(line, sizeof line, "%4d %-32s", self, "Ada");
  size_t at = status.find(line);
  ASSERT_NE(at, std::string::npos) << status;
  EXPECT_NE(status.find("alive      127.0.0.1:", at), std::string::npos) << status;

  std::string help = Run("help");
  help.insert(0, 1, '\n');
  for (const char* word :
       {"status", "say", "kick", "map", "bots", "pause", "seek", "speed", "help", "quit"})
    EXPECT_NE(help.find(std::string("\n") + word + " "), std::string::npos) << word;

  bool quit = false;
  EXPECT_EQ(ConsoleCommand("quit", quit), "stopping\n");
  EXPECT_TRUE(quit);
  struct TCase {
    const char *Line, *Answer;
  } cases[] = {
      {"", ""},
      {"   ", ""},
      {"frobnicate", "unknown command frobnicate (help lists them)\n"},
      {"say", "say wants a text\n"},
      {"pause", "pause works during a replay only\n"},
      {"seek 10", "seek works during a replay only\n"},
      {"map", "map wants a map name, or next\n"},
  };
  for (const TCase& k : cases) EXPECT_EQ(Run(k.Line), k.Answer) << k.Line;
  // Lines come in pieces from a pipe; only whole ones are run.
  EXPECT_FALSE(ConsoleFeed("he"));
  EXPECT_TRUE(ConsoleFeed("lp\nquit\nstatus\n"));
}

// A line longer than the console takes is refused whole: its tail never runs as a command.
// The chat rules hold for say, and numbers are plain decimal.
TEST_F(Console, BadLinesAreRefusedWhole) {
  Start();
  testing::internal::CaptureStdout();
  bool quit = ConsoleFeed(std::string(3000, 'x'));
  quit |= ConsoleFeed(std::string(3000, 'y') + "quit\nstatus");
  quit |= ConsoleFeed(std::string(5000, ' ') + "quit\n");
  quit |= ConsoleFeed("\nsay fine\n");
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(quit);
  const std::string refused = "console line of more than 4096 bytes refused whole\n";
  EXPECT_EQ(out, refused + refused + "Server: fine\n") << out;

  struct TCase {
    std::string Line, Answer;
  } cases[] = {
      {"say " + std::string(81, 'a'), "say takes at most 80 bytes, not 81\n"},
      {"say ring\a", "say takes no control bytes\n"},
      {"say \x1b[2Jclear", "say takes no control bytes\n"},
      {"say nul" + std::string(1, '\0'), "say takes no control bytes\n"},
      {"say " + std::string(80, 'a'), "Server: " + std::string(80, 'a') + "\n"},
      {"kick 0x1", "kick wants a slot from 1 to 24\n"},
      {"kick +1", "kick wants a slot from 1 to 24\n"},
      {"kick 1e0", "kick wants a slot from 1 to 24\n"},
      {"kick 99999999999999999999", "kick wants a slot from 1 to 24\n"},
      {"bots 2x", "bots wants a number from 0 to 24\n"},
      {"bots \t2", "bots wants a number from 0 to 24\n"},
      {"bots 02", "2 bot(s)\n"},  // decimal, not octal
  };
  for (const TCase& k : cases) EXPECT_EQ(Run(k.Line), k.Answer) << Printable(k.Line);
}

}  // namespace
