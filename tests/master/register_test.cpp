// Registration against real game servers and stand-ins: a server is listed only on its own
// UDP answer to the master's challenge, with what that answer says, and dropped once it
// stops answering.
#include <ctime>

#include "master_fixture.h"

using namespace mtest;

namespace {

TEST(Register, ARealServerIsListedWithWhatItsAnswerSaysNotWhatTheBodySays) {
  TServerProcess server;
  ASSERT_TRUE(server.Start({(BuiltGameDir() / "vorlen-server").string(), "--port", "0", "--bots",
                            "2", "--name", "Real \"name\"", "--scorelimit", "15"}));
  uint16_t port = server.Port();
  ASSERT_NE(port, 0);
  TMaster master;
  ASSERT_NE(master.Port, 0) << master.Process.Log;

  TReply r = Http("POST", master.Url("/register"),
                  "{\"port\":" + std::to_string(port) +
                      ",\"name\":\"Fake name\",\"map\":\"fake\",\"players\":20,\"bots\":0}",
                  {"Content-Type: application/json"});
  ASSERT_EQ(r.Status, 200) << r.Body;
  json reply = r.Json();
  EXPECT_EQ(reply["result"], "listed");
  EXPECT_EQ(reply["address"], "127.0.0.1:" + std::to_string(port));
  EXPECT_EQ(reply["name"], "Real \"name\"");
  EXPECT_EQ(reply["players"], 2);

  json list = ServerList(master);
  ASSERT_EQ(list["count"], 1);
  const json& s = list["servers"][0];
  EXPECT_EQ(s["address"], "127.0.0.1:" + std::to_string(port));
  EXPECT_EQ(s["name"], "Real \"name\"");
  EXPECT_NE(s["map"], "fake");
  EXPECT_FALSE(s["map"].get<std::string>().empty());
  EXPECT_EQ(s["players"], 2);
  EXPECT_EQ(s["bots"], 2);
  EXPECT_EQ(s["max_players"], 24);
  EXPECT_EQ(s["team_game"], false);
  EXPECT_EQ(s["score_limit"], 15);
  ASSERT_EQ(s["player_list"].size(), 2u);
  EXPECT_TRUE(s["player_list"][0].contains("name") && s["player_list"][0].contains("team") &&
              s["player_list"][0].contains("frags"));
  EXPECT_LE(std::abs(s["last_answer"].get<int64_t>() - int64_t(std::time(nullptr))), 5);
  EXPECT_LE(s["age"].get<int>(), 2);
}

// None of these answers may list a server: only one from the queried address and port that
// echoes the challenge does. The right one is in the table to show that the stand-in works.
TEST(Register, OnlyTheMatchingAnswerListsAServer) {
  struct TCase {
    TAnswerMode Mode;
    long Status;
  } cases[] = {{amSilent, 502},
               {amWrongChallenge, 502},
               {amFromOtherPort, 502},
               {amFromOtherAddress, 502},
               {amRight, 200}};
  TMaster master({"--per-address-rate", "100"});
  ASSERT_NE(master.Port, 0);
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Mode));
    TFakeServer fake(c.Mode);
    fake.Start();
    TReply r = Http("POST", master.Url("/register"), PortBody(fake.Port));
    EXPECT_EQ(r.Status, c.Status) << r.Body;
    json reply = r.Json();
    EXPECT_EQ(reply["address"], "127.0.0.1:" + std::to_string(fake.Port));
    if (c.Status == 502) {
      EXPECT_EQ(reply["result"], "unreachable");
      EXPECT_NE(reply["message"].get<std::string>().find("UDP port " + std::to_string(fake.Port)),
                std::string::npos);
      // The query and its one retry; nothing more goes to an address than it asked for.
      EXPECT_EQ(fake.Queries, 2);
      EXPECT_EQ(ServerList(master)["count"], 0);
    } else {
      EXPECT_EQ(reply["result"], "listed");
      EXPECT_EQ(fake.Queries, 1);
      EXPECT_EQ(ServerList(master)["count"], 1);
    }
  }
}

TEST(Register, APortWhereNothingListensIsNeverListed) {
  // A port that was just free: nothing answers there.
  uint16_t port;
  {
    TFakeServer gone(amSilent);
    port = gone.Port;
  }
  TMaster master;
  TReply r = Http("POST", master.Url("/register"), PortBody(port));
  EXPECT_EQ(r.Status, 502) << r.Body;
  EXPECT_EQ(r.Json()["result"], "unreachable");
  EXPECT_EQ(ServerList(master)["count"], 0);
}

TEST(Register, AServerThatStopsIsDroppedAfterTheExpiry) {
  TServerProcess server;
  ASSERT_TRUE(server.Start({(BuiltGameDir() / "vorlen-server").string(), "--port", "0"}));
  uint16_t port = server.Port();
  TMaster master({"--expiry", "2"});
  ASSERT_EQ(Http("POST", master.Url("/register"), PortBody(port)).Status, 200);
  EXPECT_EQ(ServerList(master)["count"], 1);
  server.Stop();
  // A registration of the stopped server is refused and does not keep the entry alive.
  EXPECT_EQ(Http("POST", master.Url("/register"), PortBody(port)).Status, 502);
  int count = 1;
  for (int i = 0; i < 50 && count != 0; ++i) {
    usleep(100000);
    count = ServerList(master)["count"];
  }
  EXPECT_EQ(count, 0);
  master.Process.Read();
  EXPECT_NE(master.Process.Log.find("dropped 127.0.0.1:" + std::to_string(port)),
            std::string::npos)
      << master.Process.Log;
}

TEST(Register, ARegistrationRefreshesTheEntryWithTheNewAnswer) {
  TMaster master({"--expiry", "3", "--per-address-rate", "100"});
  TFakeServer fake(amRight, "127.0.0.1", "Before", 1);
  fake.Start();
  ASSERT_EQ(Http("POST", master.Url("/register"), PortBody(fake.Port)).Status, 200);
  fake.SetName("After");
  // Registered again every second, the entry outlives the three-second expiry.
  for (int i = 0; i < 4; ++i) {
    usleep(1000000);
    ASSERT_EQ(Http("POST", master.Url("/register"), PortBody(fake.Port)).Status, 200);
  }
  json list = ServerList(master);
  ASSERT_EQ(list["count"], 1);
  EXPECT_EQ(list["servers"][0]["name"], "After");
}

}  // namespace
