// Registration with the masters: when each is due, what the log says of an answer, and the
// real server against stand-in masters on 127.0.0.1 (one that checks and lists, one that
// finds the port closed, one that fails, one that never answers).
#include <signal.h>

#include "child.h"
#include "harness.h"
#include "host/announce.h"
#include "host/serverlist.h"
#include "master_standin.h"

using namespace srvtest;

namespace {

TEST(RegisterSchedule, AtTheStartEveryFifteenSecondsAndSoonAfterAChange) {
  struct Case {
    const char* what;
    TMasterSchedule s;  // Started, InFlight, Changed, LastSentMs, RetryMs
    uint64_t due;
  };
  const Case cases[] = {
      {"first", {false, false, false, 0, 0}, 0},
      {"awaiting the answer", {true, true, true, 1000, 0}, UINT64_MAX},
      {"the regular turn", {true, false, false, 1000, 0}, 16000},
      {"a change, a second after the last", {true, false, true, 1000, 0}, 2000},
      {"a change before a retry", {true, false, true, 1000, 3500}, 2000},
      {"a retry", {true, false, false, 1000, 3500}, 3500},
      {"a retry no sooner than the gap", {true, false, false, 1000, 1200}, 2000},
      {"a retry after the regular turn", {true, false, false, 1000, 20000}, 16000},
  };
  for (const Case& k : cases) EXPECT_EQ(NextRegistration(k.s), k.due) << k.what;
}

TEST(RegisterOutcome, OneLineForTheLogOfEachAnswer) {
  struct Case {
    CURLcode curl;
    long code;
    std::string body;
    TRegisterResult result;
    std::string line;  // the whole line, or its start when it ends in "..."
  };
  const std::string longMessage(500, 'x');
  const Case cases[] = {
      {CURLE_OK, 200, R"({"result":"listed","address":"1.2.3.4:10666","name":"A"})", rrListed,
       "listed as 1.2.3.4:10666"},
      {CURLE_OK, 200, R"({"result":"listed","address":"\u001b[2J"})", rrListed, "listed as ?[2J"},
      {CURLE_OK, 502, R"({"result":"unreachable","message":"no answer"})", rrUnreachable,
       "not reachable on UDP port 10666 (open it in the firewall)"},
      // A proxy's 502 for a master that is down says nothing of the port.
      {CURLE_OK, 502, "<html>Bad Gateway</html>", rrFailed, "HTTP error 502"},
      {CURLE_OK, 429, R"({"result":"error","message":"too many\n"})", rrFailed,
       "HTTP error 429: too many?"},
      {CURLE_OK, 400, R"({"result":"error","message":")" + longMessage + "\"}", rrFailed,
       "HTTP error 400: " + longMessage.substr(0, 120)},
      {CURLE_OK, 200, R"({"result":"error"})", rrFailed, "an answer that is no listing (HTTP 200)"},
      {CURLE_OK, 200, R"(["listed"])", rrFailed, "an answer that is no listing (HTTP 200)"},
      {CURLE_WRITE_ERROR, 200, "", rrFailed, "its answer is longer than 64 KB"},
      {CURLE_COULDNT_CONNECT, 0, "", rrFailed, "cannot reach it: ..."},
  };
  for (const Case& k : cases) {
    std::string line;
    EXPECT_EQ(RegisterOutcome(k.curl, k.code, k.body, 10666, line), k.result) << k.body;
    if (k.line.size() > 3 && k.line.substr(k.line.size() - 3) == "...")
      EXPECT_EQ(line.rfind(k.line.substr(0, k.line.size() - 3), 0), 0u) << line;
    else
      EXPECT_EQ(line, k.line) << k.body;
  }
}

class Registration : public ::testing::Test {
 protected:
  void SetUp() override { WriteFileBytes("open.map", MapText("Open", false, OpenRows())); }
  // Waits until the master has had n registrations.
  static bool AwaitRegistrations(TMasterStandIn& m, size_t n, int ms = 5000) {
    for (int i = 0; i < ms / 10 && m.Registrations().size() < n; ++i) usleep(10000);
    return m.Registrations().size() >= n;
  }
  ScratchDir Scratch;
};

TEST_F(Registration, AtTheStartAndOnChangesAtMostOnceASecondEachOutcomeLoggedOnce) {
  TMasterStandIn lists(TMasterStandIn::mCheck), closed(TMasterStandIn::mUnreachable),
      fails(TMasterStandIn::mError);
  TProcess server;
  double started = lists.Now();
  ASSERT_TRUE(server.Start({"--port", "0", "--maps", "open.map,open.map", "--master", lists.Url(),
                            "--master", closed.Url() + "," + fails.Url()}));
  uint16_t port = server.Port();
  ASSERT_NE(port, 0) << server.Log;
  std::string p = std::to_string(port);
  EXPECT_TRUE(server.WaitFor("Master " + lists.Url() + ": listed as 127.0.0.1:" + p + "\n"))
      << server.Log;
  EXPECT_TRUE(server.WaitFor("Master " + closed.Url() + ": not reachable on UDP port " + p +
                             " (open it in the firewall)\n"))
      << server.Log;
  EXPECT_TRUE(server.WaitFor("Master " + fails.Url() + ": HTTP error 500: stand-in says no?\n"))
      << server.Log;
  std::vector<TMasterStandIn::TRegistration> first = lists.Registrations();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_LT(first[0].At - started, 2.0);
  EXPECT_EQ(first[0].Body, "{\"port\":" + p + "}");
  EXPECT_EQ(first[0].ContentType, "application/json");

  // A change long after the last registration is registered at once; one 0.3 s later waits
  // until a second has passed since, and is then registered once.
  usleep(1200 * 1000);
  double changed = lists.Now();
  server.Write("map next\n");
  ASSERT_TRUE(AwaitRegistrations(lists, 2));
  usleep(300 * 1000);
  server.Write("map next\n");
  ASSERT_TRUE(AwaitRegistrations(lists, 3));
  usleep(1500 * 1000);
  std::vector<TMasterStandIn::TRegistration> got = lists.Registrations();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_LT(got[1].At - changed, 0.5);
  EXPECT_GE(got[2].At - got[1].At, 0.95);
  EXPECT_LT(got[2].At - got[1].At, 1.5);
  EXPECT_EQ(fails.Registrations().size(), 3u);
  // A player who joins is a change too.
  TClientSock c(port);
  c.Send(Connect("Ada"));
  c.Take(c.Drain(1000));  // the proof of address
  c.SendUpdate(0);        // its echo: now a player
  EXPECT_TRUE(AwaitRegistrations(lists, 4, 2000));

  server.Write("quit\n");
  EXPECT_EQ(server.Wait(), 0);
  // Every master's outcome once, although each was registered with several times.
  for (const TMasterStandIn* m : {&lists, &closed, &fails}) {
    std::string tag = "Master " + m->Url() + ": ";
    size_t at = server.Log.find(tag);
    EXPECT_NE(at, std::string::npos);
    EXPECT_EQ(server.Log.find(tag, at + 1), std::string::npos) << server.Log;
  }
}

// The master takes 30 s to answer: the game and its status answers go on, and a stop does
// not wait for it.
TEST_F(Registration, AMasterThatHangsStallsNeitherTheGameNorTheStop) {
  TMasterStandIn hangs(TMasterStandIn::mHang);
  TProcess server;
  ASSERT_TRUE(server.Start({"--port", "0", "--maps", "open.map", "--master", hangs.Url()}));
  uint16_t port = server.Port();
  ASSERT_NE(port, 0) << server.Log;
  ASSERT_TRUE(AwaitRegistrations(hangs, 1));
  TProcess query;
  ASSERT_TRUE(query.Start({"--query", "127.0.0.1:" + std::to_string(port)}));
  EXPECT_EQ(query.Wait(), 0) << query.Log;
  EXPECT_NE(query.Log.find("map Open"), std::string::npos) << query.Log;
  kill(server.Pid, SIGTERM);
  EXPECT_EQ(server.Wait(3000), 0) << server.Log;
  EXPECT_EQ(server.Log.find("Master "), std::string::npos) << server.Log;
}

}  // namespace
