// vorlen-server --list on 127.0.0.1 (the broadcast itself is tried in lan_netns.sh, inside
// network namespaces of its own): the direct queries and what counts as an answer, the
// limit in flight, the printouts of hostile answers, the masters' lists, the whole command
// against real servers and a stand-in master, and a real server with the real master.
#include <atomic>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "child.h"
#include "e2e/server_process.h"
#include "harness.h"
#include "host/serverlist.h"
#include "master_standin.h"

using namespace srvtest;

namespace {

// A socket on 127.0.0.1 that plays a server: it answers each status query as told, and
// notes when the queries came.
class TFakeServer {
 public:
  // hRight answers properly. hWrongChallenge spoils the challenge, hFromAnotherPort answers
  // correctly but from the second socket, and hSilent notes the query and sends nothing.
  enum THow { hRight, hWrongChallenge, hFromAnotherPort, hSilent };
  TFakeServer(THow how, const std::string& name, int delayMs = 0) : How(how), DelayMs(delayMs) {
    Status.Name = name;
    Status.Map = "Yard";
    Status.MaxPlayers = 8;
    Fd = Bind();
    Other = Bind();
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(Fd, reinterpret_cast<sockaddr*>(&a), &len);
    Address = a;
    // Started in the body, once all members exist: Mutex and Times are declared after Thread, so a
    // start in the initializer list would let Run use them too early.
    Thread = std::thread([this] { Run(); });
  }
  ~TFakeServer() {
    Stop = true;
    // Run looks at Stop at least every 20 ms while idle. The sockets are closed only after the
    // join, because Run may still be using them.
    Thread.join();
    close(Fd);
    close(Other);
  }
  std::vector<double> Queries() {
    std::lock_guard<std::mutex> lock(Mutex);
    return Times;
  }
  sockaddr_in Address;
  // Run reads this without the lock when it answers, so a test that changes it must do so before
  // the first query goes out.
  TStatus Status;

 private:
  THow How;
  int DelayMs;
  int Fd, Other;
  std::atomic<bool> Stop{false};
  std::thread Thread;
  std::mutex Mutex;
  std::vector<double> Times;

  // The port stays 0, so the kernel picks a free one and tests can run side by side. The
  // constructor reads the chosen port back with getsockname.
  static int Bind() {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    return fd;
  }
  void Run() {
    while (!Stop) {
      pollfd p{Fd, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      char buf[64];
      sockaddr_in from{};
      socklen_t len = sizeof from;
      ssize_t n = recvfrom(Fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
      // A status query is one type byte and four challenge bytes. A datagram of another length is
      // neither noted nor answered.
      if (n != 5) continue;
      {
        std::lock_guard<std::mutex> lock(Mutex);
        // Noted before the silent case and the delay, so silent servers count their queries too.
        // All fakes use the same steady clock, which makes their times comparable with each other.
        Times.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
                .count());
      }
      if (How == hSilent) continue;
      usleep(useconds_t(DelayMs) * 1000);
      uint8_t challenge[4];
      std::memcpy(challenge, buf + 1, 4);
      if (How == hWrongChallenge) challenge[3] ^= 1;
      std::string answer = EncodeStatusAnswer(challenge, Status);
      // The challenge is right even when Other sends it. Only the source port differs from the one
      // asked, so that alone must disqualify the answer.
      sendto(How == hFromAnotherPort ? Other : Fd, answer.data(), answer.size(), 0,
             reinterpret_cast<sockaddr*>(&from), len);
    }
  }
};

// Keeps the order of the round's result, so comparing names checks the sorting as well.
std::vector<std::string> Names(const std::vector<TListed>& found) {
  std::vector<std::string> names;
  for (const TListed& f : found) names.push_back(f.Status.Name);
  return names;
}

// Five servers are asked in one round, and three of them must not appear: one spoils the
// challenge, one answers from the wrong port and one says nothing.
TEST(ListRound, OnlyTheAskedAddressWithTheChallengeCountsSortedByPing) {
  TFakeServer slow(TFakeServer::hRight, "Slow", 150), fast(TFakeServer::hRight, "Fast"),
      forged(TFakeServer::hWrongChallenge, "Forged"),
      elsewhere(TFakeServer::hFromAnotherPort, "Elsewhere"), silent(TFakeServer::hSilent, "");
  TListRound round;
  round.Broadcast = false;
  // Long enough for the slow server, which holds its answer back for 150 ms.
  round.WaitMs = 600;
  round.Direct = {slow.Address,      fast.Address,   forged.Address,
                  elsewhere.Address, silent.Address, fast.Address};
  std::vector<TListed> found = RunListRound(round);
  ASSERT_EQ(Names(found), (std::vector<std::string>{"Fast", "Slow"}));
  EXPECT_EQ(AddressText(found[0].From), AddressText(fast.Address));
  EXPECT_GE(found[1].PingMs, 150);
  EXPECT_LT(found[0].PingMs, found[1].PingMs);
  EXPECT_FALSE(found[0].Lan);
  EXPECT_EQ(fast.Queries().size(), 2u);  // asked twice, listed once
}

// Six silent servers, two at a time, each given up after 150 ms: the queries go out at about 0,
// 150 and 300 ms.
TEST(ListRound, NoMoreQueriesInFlightThanAllowed) {
  std::vector<std::unique_ptr<TFakeServer>> silent;
  TListRound round;
  round.Broadcast = false;
  round.WaitMs = 150;
  round.MostInFlight = 2;
  for (int i = 0; i < 6; ++i) {
    silent.push_back(std::make_unique<TFakeServer>(TFakeServer::hSilent, ""));
    round.Direct.push_back(silent.back()->Address);
  }
  EXPECT_TRUE(RunListRound(round).empty());
  std::vector<double> times;
  for (auto& s : silent) {
    // Asked exactly once: a silent address is not tried again within the round. The assertion also
    // guards the index below.
    ASSERT_EQ(s->Queries().size(), 1u);
    times.push_back(s->Queries()[0]);
  }
  // Sorted because the test does not depend on which server is asked first. Afterwards the pairs
  // sit at 0 and 1, 2 and 3, 4 and 5.
  std::sort(times.begin(), times.end());
  // Two at a time: the third waits for the first two to be given up.
  EXPECT_GE(times[2] - times[0], 0.14);
  // The times are taken on arrival, so a first query that is noted late shortens the gap. The 10
  // ms below WaitMs leave room for that.
  EXPECT_GE(times[4] - times[2], 0.14);
  // Well under WaitMs, so the first two really went out together and the limit of two is used in
  // full.
  EXPECT_LT(times[1] - times[0], 0.1);
}

TEST(ListOutput, HostileAnswersArePrintedSafely) {
  // A quote and a backslash to break JSON, an escape sequence to reach the terminal, and a byte
  // that is not valid UTF-8.
  TFakeServer evil(TFakeServer::hRight, "Evil\" \\ \x1b[31m \xff");
  // The length would push the table out of shape, and the newline would split the row in two.
  evil.Status.Map = std::string(200, 'M') + "\n";
  evil.Status.Players = 1;
  evil.Status.List.push_back(TStatusPlayer{1, 0, 3, 1, 3, "\x01nasty\"name"});
  TListRound round;
  round.Broadcast = false;
  round.WaitMs = 500;
  round.Direct = {evil.Address};
  std::vector<TListed> found = RunListRound(round);
  ASSERT_EQ(found.size(), 1u);

  // With exceptions off, a failed parse gives a discarded value and is_array() is false. The
  // parser refuses raw control characters and invalid UTF-8, so success shows that ListJson dealt
  // with both.
  nlohmann::json j = nlohmann::json::parse(ListJson(found), nullptr, false);
  ASSERT_TRUE(j.is_array()) << ListJson(found);
  ASSERT_EQ(j.size(), 1u);
  EXPECT_EQ(j[0]["address"], AddressText(evil.Address));
  EXPECT_EQ(j[0]["slots"][0]["name"], "\x01nasty\"name");
  EXPECT_TRUE(j[0]["ping"].is_number());

  std::string text = ListText(found);
  size_t firstLine = text.find('\n');
  // Skips the heading and keeps all the rest. Once the final newline is popped, another one left
  // over from the map name fails the check for printable characters.
  std::string line = text.substr(firstLine + 1);
  EXPECT_EQ(line.back(), '\n');
  line.pop_back();
  EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](char c) { return c >= 32 && c < 127; }))
      << line;
  EXPECT_EQ(line.find(std::string(33, 'M')), std::string::npos) << line;  // cut to 32
  // One player of eight, with the number of bots in brackets.
  EXPECT_NE(line.find("1/8 (0)"), std::string::npos) << line;
}

TEST(ServerList, TakesPlainAddressesOnceAndSkipsTheRest) {
  struct Case {
    std::string body;
    std::vector<std::string> addresses;
    const char* why;  // "" when the list is whole
    // What ParseServerList must return. A list that breaks off midway is still usable; false is
    // for a body without a "servers" array at its top level.
    bool usable = true;
  };
  // The first body repeats an address, which is kept once at its first place, and hides another
  // inside player_list, which is no server's own. In the second, port "05" is read as 5, while
  // "+5", 0 and 65536 are refused. The bodies with 100000 brackets must end as ordinary errors
  // instead of exhausting the stack.
  const Case cases[] = {
      {R"({"servers":[{"address":"127.0.0.1:10666","name":"x","player_list":[{"address":
          "127.0.0.9:1"}]},{"address":"127.0.0.2:5"},{"address":"127.0.0.1:10666"}],"count":2})",
       {"127.0.0.1:10666", "127.0.0.2:5"},
       ""},
      // Nothing that reaches more than one host, nothing that is no plain dotted address.
      {R"({"servers":[{"address":"255.255.255.255:10666"},{"address":"224.0.0.1:10666"},
          {"address":"0.0.0.0:10666"},{"address":"240.1.1.1:5"},{"address":"127.0.0.1:0"},
          {"address":"127.0.0.1:65536"},{"address":"127.0.0.1:+5"},{"address":"127.1:5"},
          {"address":" 127.0.0.1:5"},{"address":"localhost:5"},{"address":"127.0.0.1"},
          {"address":5},{"address":["127.0.0.3:5"]},{"name":"127.0.0.4:5"},"127.0.0.5:5",
          {"address":"127.0.0.6:05"}]})",
       {"127.0.0.6:5"},
       ""},
      // What came before the break is still asked; too deep a nesting is a break.
      {R"({"servers":[{"address":"127.0.0.1:1"},{"addr)", {"127.0.0.1:1"}, "broken after 1"},
      {"{\"servers\":" + std::string(100000, '['), {}, "broken after 0"},
      {R"({"count":0})", {}, "no \"servers\" list", false},
      {R"({"servers":{"address":"127.0.0.1:1"}})", {}, "no \"servers\" list", false},
      {R"([{"address":"127.0.0.1:1"}])", {}, "no JSON object", false},
      {"<html>Bad gateway</html>", {}, "no JSON object", false},
      {std::string(100000, '['), {}, "no JSON object", false},
      {"{\"servers\":{" + std::string(100000, '['), {}, "no \"servers\" list", false},
  };
  for (const Case& k : cases) {
    // Cut short because some bodies are 100000 characters long.
    SCOPED_TRACE(k.body.substr(0, 60));
    std::vector<sockaddr_in> out;
    std::string why;
    bool ok = ParseServerList(k.body, out, why);
    std::vector<std::string> got;
    for (const sockaddr_in& a : out) got.push_back(AddressText(a));
    EXPECT_EQ(got, k.addresses);
    EXPECT_NE(why.find(k.why), std::string::npos) << why;
    EXPECT_EQ(ok, k.usable) << why;
  }
}

TEST(ServerList, FetchesInParallelAndNamesEachFailure) {
  TMasterStandIn good(TMasterStandIn::mCheck), huge(TMasterStandIn::mCheck),
      other(TMasterStandIn::mCheck);
  good.SetServers(R"({"servers":[{"address":"127.0.0.1:7"},{"address":"127.0.0.1:8"}]})", true);
  other.SetServers(R"({"servers":[{"address":"127.0.0.1:8"},{"address":"127.0.0.1:9"}]})");
  // Valid JSON of 14 bytes more than ServerListCap, 12 before the spaces and 2 after, so only its
  // length can make it fail.
  huge.SetServers("{\"servers\":[" + std::string(ServerListCap, ' ') + "]}");
  std::vector<sockaddr_in> out;
  std::string errors;
  // Keeps a proxy set in the environment from being asked for addresses on 127.0.0.1.
  setenv("no_proxy", "*", 1);
  FetchServerLists({good.Url(), huge.Url(), other.Url(), "http://127.0.0.1:1"}, out, errors);
  std::vector<std::string> got;
  for (const sockaddr_in& a : out) got.push_back(AddressText(a));
  // The results follow the order of the masters given, though they are fetched in parallel. Port 8
  // is in both good lists and comes out once.
  EXPECT_EQ(got, (std::vector<std::string>{"127.0.0.1:7", "127.0.0.1:8", "127.0.0.1:9"}));
  EXPECT_NE(good.ListAcceptEncoding().find("gzip"), std::string::npos);
  EXPECT_NE(errors.find("master " + huge.Url() + ": its servers.json is longer than 16 MB\n"),
            std::string::npos)
      << errors;
  EXPECT_NE(errors.find("master http://127.0.0.1:1: cannot reach it: "), std::string::npos)
      << errors;
  // One line for each master that failed, and none for the two that worked.
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 2) << errors;
}

// The command as a player runs it: real servers, one named on the command line and listed
// by the master as well, one only listed by it, and a master that is down.
TEST(ListCommand, MergesTheGivenServersWithTheMastersList) {
  ScratchDir scratch;
  WriteFileBytes("open.map", MapText("Open", false, OpenRows()));
  TProcess one, two;
  ASSERT_TRUE(one.Start({"--port", "0", "--maps", "open.map", "--name", "One", "--bots", "2"}));
  ASSERT_TRUE(two.Start({"--port", "0", "--maps", "open.map", "--name", "Two"}));
  std::string a1 = "127.0.0.1:" + std::to_string(one.Port());
  std::string a2 = "127.0.0.1:" + std::to_string(two.Port());
  // Known to the command only through the master's list. It must be asked, yet must not show up in
  // the result.
  TFakeServer silent(TFakeServer::hSilent, "");
  TMasterStandIn master(TMasterStandIn::mCheck);
  master.SetServers(R"({"servers":[{"address":")" + a1 + R"("},{"address":")" + a2 +
                        R"("},{"address":")" + AddressText(silent.Address) + R"("}],"count":3})",
                    true);
  TProcess list;
  list.WithErrors = true;
  ASSERT_TRUE(
      list.Start({"--list-from", a1, "--master", master.Url() + ",http://127.0.0.1:1", "--json"}));
  ASSERT_EQ(list.Wait(), 0) << list.Log;
  // The error about the unreachable master comes first in the log, so the JSON array is looked for
  // at the start of a later line.
  size_t at = list.Log.find("\n[");
  ASSERT_NE(at, std::string::npos) << list.Log;
  nlohmann::json j = nlohmann::json::parse(list.Log.substr(at + 1), nullptr, false);
  ASSERT_TRUE(j.is_array()) << list.Log;
  // A set, because the ping decides the order and may differ from run to run.
  std::set<std::string> got;
  for (const auto& s : j)
    got.insert(s["address"].get<std::string>() + " " + s["name"].get<std::string>());
  EXPECT_EQ(got, (std::set<std::string>{a1 + " One", a2 + " Two"})) << list.Log;
  // rfind with position 0 matches only at the very start, so this is a test for a prefix.
  EXPECT_EQ(list.Log.rfind("vorlen-server: master http://127.0.0.1:1: cannot reach it: ", 0), 0u)
      << list.Log;
  EXPECT_EQ(silent.Queries().size(), 1u);

  // Nothing answers: status 1, an empty table.
  TProcess none;
  none.WithErrors = true;
  ASSERT_TRUE(none.Start({"--list-from", AddressText(silent.Address)}));
  EXPECT_EQ(none.Wait(), 1);
  EXPECT_EQ(none.Log, "vorlen-server: no servers found\n");
}

// The real vorlen-master: a server registers and is listed, and --list --master shows it
// with what it answered.
TEST(WithTheRealMaster, AServerRegistersIsListedAndListsWithPing) {
  ScratchDir scratch;
  WriteFileBytes("open.map", MapText("Open", false, OpenRows()));
  setenv("no_proxy", "*", 1);
  TServerProcess master;
  ASSERT_TRUE(master.Start(
      {(BuiltGameDir() / "vorlen-master").string(), "--address", "127.0.0.1", "--port", "0"}));
  uint16_t masterPort = 0;
  // The port is known only from the master's log, so it is polled for about five seconds at least.
  for (int i = 0; i < 500 && masterPort == 0; ++i) {
    master.Read();
    size_t at = master.Log.find(" port ");
    // The comma shows that the whole number has arrived. Without it, a log read in mid-line could
    // give 80 for 8080.
    if (at != std::string::npos && master.Log.find(',', at) != std::string::npos)
      masterPort = uint16_t(std::stoi(master.Log.substr(at + 6)));
    else
      usleep(10000);
  }
  ASSERT_NE(masterPort, 0) << master.Log;
  std::string url = "http://127.0.0.1:" + std::to_string(masterPort);

  TProcess server;
  ASSERT_TRUE(server.Start({"--port", "0", "--maps", "open.map", "--name", "Registered", "--bots",
                            "1", "--master", url}));
  uint16_t port = server.Port();
  ASSERT_NE(port, 0) << server.Log;
  std::string address = "127.0.0.1:" + std::to_string(port);
  // The list command must not run earlier: until the master has accepted the registration, its
  // list would lack this server.
  ASSERT_TRUE(server.WaitFor("Master " + url + ": listed as " + address + "\n")) << server.Log;

  TFakeServer silent(TFakeServer::hSilent, "");
  TProcess list;
  ASSERT_TRUE(list.Start({"--list", "--list-from", AddressText(silent.Address), "--master", url}));
  ASSERT_EQ(list.Wait(), 0) << list.Log;
  // The heading and one row, so the silent server named with --list-from leaves no line.
  EXPECT_EQ(std::count(list.Log.begin(), list.Log.end(), '\n'), 2) << list.Log;
  EXPECT_NE(list.Log.find("\nRegistered "), std::string::npos) << list.Log;
  EXPECT_NE(list.Log.find(" " + address + " "), std::string::npos) << list.Log;
  EXPECT_NE(list.Log.find(" Open "), std::string::npos) << list.Log;
  // The single bot counts as a player too, so it is in both numbers.
  EXPECT_NE(list.Log.find(" 1/24 (1) "), std::string::npos) << list.Log;
  EXPECT_EQ(list.Log.substr(list.Log.size() - 4), " ms\n") << list.Log;
  server.Write("quit\n");
  EXPECT_EQ(server.Wait(), 0);
}

}  // namespace
