// The program as a host runs it: commands through a pipe on standard input, a closed
// standard input, and --query with and without --json against it.
#include <signal.h>

#include <chrono>

#include "child.h"
#include "harness.h"

using namespace srvtest;

namespace {

// Keeps a test client in the game while the server runs on its own clock, until done().
bool PlayUntil(TClientSock& c, const std::function<bool()>& done, int ms = 5000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    // An update goes out each round, which keeps the client from timing out; while its map is not
    // the server's, SendUpdate turns the action into 15, so the map request needs no code here.
    c.SendUpdate(0);
    c.Take(c.Drain(40));
    if (done()) return true;
  }
  return false;
}

class Process : public ::testing::Test {
 protected:
  // The child inherits the working directory, so the tests can pass it this same relative name.
  void SetUp() override { WriteFileBytes("open.map", MapText("Open", false, OpenRows())); }
  ScratchDir Scratch;
};

TEST_F(Process, CommandsThroughAPipeReachTheClients) {
  TProcess server;
  ASSERT_TRUE(server.Start(
      {"--port", "0", "--maps", "open.map,open.map", "--bots", "1", "--name", "Pipe test"}));
  uint16_t port = server.Port();
  ASSERT_NE(port, 0) << server.Log;
  // The log carries the date and the time.
  ASSERT_GE(server.Log.size(), 22u);
  EXPECT_EQ(server.Log[0], '[');
  EXPECT_EQ(server.Log.substr(5, 1) + server.Log.substr(8, 1) + server.Log.substr(14, 1), "--:")
      << server.Log;
  EXPECT_NE(server.Log.find("name \"Pipe test\""), std::string::npos);

  TClientSock c(port);
  c.Send(Connect("Ada"));
  ASSERT_TRUE(PlayUntil(c, [&] { return c.MapId != 0 && c.MapId == c.ServerMapId; }));
  uint8_t map = c.MapId;
  server.Write("status\n");
  EXPECT_TRUE(server.WaitFor("   1 Bot Ansgar")) << server.Log;
  server.Write("say Through the pipe\n");
  // The line waits for the client's first map message to be safe from late copies, then
  // for the fresh one that names the Server slot: ten seconds each.
  ASSERT_TRUE(PlayUntil(
      c, [&] { return !c.Applied.empty() && c.Applied.back().substr(2) == "Through the pipe"; },
      25000));
  server.Write("map next\n");
  ASSERT_TRUE(PlayUntil(c, [&] { return c.ServerMapId != map && c.MapId == c.ServerMapId; }));
  server.Write("kick " + std::to_string(c.Snap.Self) + "\n");
  EXPECT_TRUE(PlayUntil(c, [&] { return c.Saw(111); }));
  server.Write("quit\n");
  EXPECT_EQ(server.Wait(), 0);
  EXPECT_NE(server.Log.find("stopping\n"), std::string::npos);
}

TEST_F(Process, AClosedInputLeavesTheServerRunningAndQueriesAnswer) {
  TProcess server;
  // The input is closed right after the spawn, so the server meets end of file early. The quotes
  // in the name test the JSON escaping below.
  ASSERT_TRUE(server.Start(
      {"--port", "0", "--maps", "open.map", "--bots", "2", "--name", "Quiet \"one\""}, false));
  uint16_t port = server.Port();
  ASSERT_NE(port, 0) << server.Log;
  std::string address = "127.0.0.1:" + std::to_string(port);

  TProcess query;
  ASSERT_TRUE(query.Start({"--query", address}));
  EXPECT_EQ(query.Wait(), 0);
  // rfind with position 0 can match only at the start, so this checks a prefix.
  EXPECT_EQ(query.Log.rfind("Quiet \"one\" at " + address +
                                " (protocol 24)\nmap Open, score "
                                "limit 20\n2 of 24 players, 2 of them bots\n",
                            0),
            0u)
      << query.Log;
  EXPECT_NE(query.Log.find("   2    1     0     0 alive      Bot Brielle\n"), std::string::npos)
      << query.Log;

  TProcess json;
  ASSERT_TRUE(json.Start({"--query", address, "--json"}));
  EXPECT_EQ(json.Wait(), 0);
  EXPECT_EQ(json.Log.rfind("{\"address\":\"" + address +
                               "\",\"protocol\":24,\"name\":\"Quiet \\\"one\\\"\",\"map\":\"Open\","
                               "\"players\":2,\"maxPlayers\":24,\"bots\":2,",
                           0),
            0u)
      << json.Log;
  EXPECT_EQ(json.Log.back(), '\n');
  EXPECT_EQ(std::count(json.Log.begin(), json.Log.end(), '\n'), 1);

  // Status 0 shows that the server handles the signal and exits by itself; death by the signal
  // would make Wait return -1.
  kill(server.Pid, SIGTERM);
  EXPECT_EQ(server.Wait(), 0);

  // Nothing answers on a port that a silent socket holds: three tries, then status 1.
  TClientSock silent(1);
  // The socket was bound to port 0, so its port must be asked for. Holding it open keeps the
  // system from reporting the port as unreachable, and the query has to run out of time.
  sockaddr_in a{};
  socklen_t len = sizeof a;
  getsockname(silent.Fd, reinterpret_cast<sockaddr*>(&a), &len);
  TProcess none;
  ASSERT_TRUE(none.Start({"--query", "127.0.0.1:" + std::to_string(ntohs(a.sin_port))}));
  EXPECT_EQ(none.Wait(6000), 1);
  TProcess bad;
  ASSERT_TRUE(bad.Start({"--query", "nowhere"}));
  // An address that cannot be used gives 2, apart from the 1 for a server that does not answer.
  EXPECT_EQ(bad.Wait(), 2);
}

}  // namespace
