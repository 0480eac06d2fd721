// The conversation with clients over real loopback sockets: refusals, the map, events,
// time-outs and reconnects.
#include <cstring>
#include <random>

#include "harness.h"
#include "net/packet.h"
#include "net/rle.h"
#include "world/map.h"

using namespace srvtest;

namespace {

class Protocol : public ServerFixture {};

TEST_F(Protocol, RefusesAnotherVersionAndAFullServer) {
  TServerConfig config;
  config.MaxPlayers = 2;
  config.Bots = 1;
  Start(config);
  TClientSock old(Port), first(Port), second(Port), third(Port);

  old.Send(Connect("Old", 0, 23));
  Tick({&old});
  ASSERT_EQ(old.Codes.size(), 1u);
  EXPECT_EQ(old.Codes[0], 112);
  // The refusal names the version the server speaks.
  EXPECT_EQ(UsedCount(), 1);

  // A connect is answered with a proof only: no slot until an update echoes it.
  first.Send(Connect("First"));
  Tick({&first});
  ASSERT_TRUE(first.HaveSnap);
  EXPECT_EQ(first.Codes, (std::vector<uint8_t>{110}));
  EXPECT_TRUE(first.Snap.Players.empty());
  EXPECT_EQ(first.Snap.Self, 2);  // the slot it would get: the bot holds slot 1
  EXPECT_EQ(UsedCount(), 1);
  first.SendUpdate(0);
  Tick({&first});
  EXPECT_EQ(first.Snap.Self, 2);
  EXPECT_EQ(first.Snap.Players.size(), 2u);

  // The bot makes room for the second human once it has proved its address; with humans in
  // every slot the third is refused.
  second.Send(Connect("Second"));
  Tick({&second});
  ASSERT_TRUE(second.HaveSnap);
  EXPECT_TRUE(Slots[1].Bot);
  second.SendUpdate(0);
  Tick({&second});
  EXPECT_EQ(second.Snap.Self, 1);
  EXPECT_FALSE(Slots[1].Bot);
  third.Send(Connect("Third"));
  Tick({&third});
  EXPECT_TRUE(third.Saw(113));
  EXPECT_FALSE(third.Saw(110));
  // A retried connect of a client that is in does not take a second slot.
  first.Send(Connect("First"));
  Tick({&first});
  EXPECT_EQ(first.Snap.Players.size(), 2u);
}

TEST_F(Protocol, WrongVersionReplyCarriesTheServersVersion) {
  Start();
  TClientSock c(Port);
  c.Send(Connect("Old", 0, 7));
  PollServer();
  std::vector<std::string> got = c.Drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], std::string({char(112), char(24)}));
}

TEST_F(Protocol, AnswersTheMapRequestWithTheMapInPlay) {
  Start();
  TClientSock c(Port);
  c.Send(Connect("Mapper", 2));
  Tick({&c});
  ASSERT_TRUE(c.HaveSnap);
  ASSERT_NE(c.ServerMapId, 0);
  EXPECT_EQ(c.MapsReceived, 0);  // nothing but the proof before the address is shown

  c.SendUpdate(0);  // echoes the proof; MapId differs, so it carries action 15
  Tick({&c});
  ASSERT_EQ(c.MapsReceived, 1);
  EXPECT_EQ(c.Map.Id, c.ServerMapId);
  EXPECT_EQ(c.Map.Name, "First");
  // The session's first number is secret: not 0, below 32768.
  EXPECT_EQ(c.Map.Seq, Slots[c.Snap.Self].Delivery.LastSeq);
  EXPECT_GT(c.Map.Seq, 0);
  EXPECT_LT(c.Map.Seq, 32768);
  EXPECT_EQ(c.Map.ScoreLimit, 20);
  EXPECT_EQ(c.Map.Teams, 0);
  // The rows are the file's own, ring pickup included: the client numbers it before it
  // repairs the ring.
  std::vector<std::string> rows = FirstRows();
  for (int y = 0; y < 64; ++y) EXPECT_EQ(RleDecode(c.Map.Rows[y]), rows[y]) << "row " << y;
  // The players, then the name the console's chat lines come under, in the last free slot.
  ASSERT_EQ(c.Map.Roster.size(), 2u);
  EXPECT_EQ(c.Map.Roster[0].first, c.Snap.Self);
  EXPECT_EQ(c.Map.Roster[0].second, "Mapper");
  EXPECT_EQ(c.Map.RosterTeams[0], 2);
  EXPECT_EQ(c.Map.Roster[1], (std::pair<uint8_t, std::string>{24, "Server"}));

  // Three pickups, numbered x first: (1, 5), then (2, 0), then (30, 30).
  EXPECT_EQ(c.Snap.ItemsPresent, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(Items[1].Kind, '3');
  EXPECT_EQ(Items[2].Kind, '7');
  EXPECT_EQ(Items[3].Kind, '0');
}

TEST_F(Protocol, SnapshotEntriesFollowTheStates) {
  Start();
  TClientSock a(Port), b(Port);
  uint8_t sa = Join(a, "Alpha");
  uint8_t sb = Join(b, "Beta");
  Place(sa, 1000, 1000, 0);
  Place(sb, 1500, 1000, 180);
  b.SendUpdate(11);                 // b goes spectating
  a.SendUpdate(10, 1000, 1000, 0);  // a fires
  Tick({&a, &b});
  const TEntry* ea = a.Snap.Find(sa);
  const TEntry* eb = a.Snap.Find(sb);
  ASSERT_TRUE(ea && eb);
  EXPECT_EQ(ea->State, 4);
  EXPECT_EQ(ea->Weapon, 2);
  EXPECT_EQ(ea->X, 1000);
  EXPECT_EQ(eb->State, 1);
  EXPECT_EQ(a.Snap.Self, sa);
  EXPECT_EQ(a.Snap.Health, 100);
  EXPECT_EQ(a.Snap.Ammo0, 23);  // 24 at spawn, one shot
  EXPECT_EQ(a.Snap.Weapon, 2);
  EXPECT_GE(ea->Ping, 1);  // the wire carries ping + 1
}

// The client applies a batch only when its number is above the last one applied, so a
// batch must keep its number and content until it is acknowledged.
TEST_F(Protocol, EventsSurviveADroppedDatagramAndArriveOnce) {
  Start();
  TClientSock a(Port), b(Port);
  Join(a, "Alpha");
  Join(b, "Beta");
  Settle({&a, &b});

  a.Send(Chat("one"));
  Tick({&a, &b}, /*dropBatches=*/true);  // the first batch is lost on the way to both
  for (TClientSock* c : {&a, &b}) c->SendUpdate(0);
  a.Send(Chat("two"));
  Tick({&a, &b});  // the same batch again, "two" waits for the acknowledgement
  for (int i = 0; i < 6; ++i) {
    for (TClientSock* c : {&a, &b}) c->SendUpdate(0);
    Tick({&a, &b});
  }
  std::string one = std::string({char(4), char(a.Snap.Self)}) + "one";
  std::string two = std::string({char(4), char(a.Snap.Self)}) + "two";
  for (TClientSock* c : {&a, &b}) EXPECT_EQ(c->Applied, (std::vector<std::string>{one, two}));
}

TEST_F(Protocol, EventsSurviveEveryOtherBatchLostAcrossAMapChange) {
  TServerConfig config;
  config.ScoreLimit = 1;
  config.IntermissionTicks = 5;
  Start(config);
  TClientSock a(Port), b(Port);
  uint8_t sa = Join(a, "Alpha");
  uint8_t sb = Join(b, "Beta");
  Settle({&a, &b});
  std::vector<std::string> said;
  bool drop = false;
  uint8_t firstMap = a.MapId;
  // A line every nine ticks stays within the chat allowance; the new map holds its first
  // batch back for a while, so the run goes on long enough for all of them.
  for (int i = 0; i < 260 + int(LateCopyTicks); ++i) {
    if (i % 9 == 0 && i < 200) {
      std::string text = "line " + std::to_string(i);
      b.Send(Chat(text));
      said.push_back(std::string({char(4), char(sb)}) + text);
    }
    if (i == 20) {  // a frag ends the map in the middle of the chatter
      Slots[sb].Health = 1;
      Place(sa, 1000, 1000, 0);
      Place(sb, 1100, 1000, 0);
    }
    a.SendUpdate(i == 20 ? 10 : 0, 0, 0, 0);
    b.SendUpdate(0);
    drop = !drop;
    Tick({&a, &b}, drop);
  }
  ASSERT_NE(a.MapId, firstMap);
  ASSERT_GE(a.MapsReceived, 2);
  for (TClientSock* c : {&a, &b}) {
    std::vector<std::string> chats;
    int wins = 0, frags = 0;
    for (const std::string& e : c->Applied) {
      if (e[0] == 4) chats.push_back(e);
      wins += e[0] == 8;
      frags += e[0] == 5;
    }
    EXPECT_EQ(chats, said);
    EXPECT_EQ(wins, 1);
    EXPECT_EQ(frags, 1);
  }
}

TEST_F(Protocol, PingFollowsTheEchoedTick) {
  Start();
  TClientSock a(Port), b(Port);
  uint8_t sa = Join(a, "Alpha");
  Join(b, "Beta");
  Settle({&a, &b});
  // Alpha hears nothing for ten ticks and answers its last snapshot, ten ticks old: 300 ms,
  // 9 units of 33 ms, 10 on the wire.
  for (int i = 0; i < 10; ++i) {
    b.SendUpdate(0);
    Tick({&b});
  }
  a.Send(Update(a.Tick, 0, 0, 0, 0, a.EventSeq));
  Tick({&a, &b});
  EXPECT_EQ(b.Snap.Find(sa)->Ping, 10);
  // An answer to the latest snapshot before the next tick: less than a tick, 0.
  a.SendUpdate(0);
  Tick({&a, &b});
  EXPECT_EQ(b.Snap.Find(sa)->Ping, 1);
}

TEST_F(Protocol, TimesOutASilentClientAndTellsTheOthers) {
  Start();
  TClientSock a(Port), quiet(Port);
  Join(a, "Alpha");
  uint8_t sq = Join(quiet, "Quiet");
  const uint16_t lastSeq = Slots[sq].Delivery.LastSeq;
  Config.TimeoutSeconds = 1;  // 33 ticks, once both are in
  Settle({&a});
  for (int i = 0; i < 40; ++i) {
    a.SendUpdate(0);
    Tick({&a});
  }
  EXPECT_FALSE(Slots[sq].Used);
  EXPECT_EQ(a.Snap.Find(sq), nullptr);
  EXPECT_EQ(a.Applied, (std::vector<std::string>{std::string({char(3), char(sq)})}));
  EXPECT_TRUE(Slots[a.Snap.Self].Used);  // the one that kept talking stays

  // Back from its silence, the dropped client hears nothing while copies of its session's
  // messages may still be on their way (it must not start over meanwhile), then it is told
  // to connect again.
  quiet.Drain(0);
  quiet.Codes.clear();
  quiet.SendUpdate(0);
  quiet.Send(Connect("Quiet"));
  PollServer();
  quiet.Take(quiet.Drain(50));
  EXPECT_TRUE(quiet.Codes.empty());
  for (uint32_t i = 0; i < LateCopyTicks; ++i) {
    a.SendUpdate(0);
    Tick({&a});
  }
  quiet.SendUpdate(0);
  PollServer();
  quiet.Take(quiet.Drain());
  EXPECT_EQ(quiet.Codes, (std::vector<uint8_t>{111}));
  // Its next session's numbers go on from the old one's: a late batch of the old session
  // is refused by the client in the new.
  quiet.HaveSnap = false;
  quiet.Snap = TSnap{};
  quiet.MapId = quiet.ServerMapId = 0;
  quiet.EventSeq = 0;
  Join(quiet, "Quiet");
  EXPECT_EQ(quiet.Map.Seq, lastSeq);
}

TEST_F(Protocol, AStoppingServerSendsItsPlayersToReconnect) {
  Start();
  TClientSock a(Port), b(Port);
  Join(a, "Alpha");
  Join(b, "Beta");
  a.Drain(0);
  b.Drain(0);
  ServerShutdown();
  for (TClientSock* c : {&a, &b}) EXPECT_EQ(c->Drain(), (std::vector<std::string>{"\x6f"}));
  EXPECT_EQ(ServerSocket, -1);
}

TEST_F(Protocol, SenderIdentityIsAddressAndPort) {
  Start();
  TClientSock a(Port), stranger(Port);
  uint8_t sa = Join(a, "Alpha");
  // Same address, another port: a stranger, whatever it sends.
  for (const std::string& d : {Update(0, 0, 0, 100, 100, 0), Chat("hi")}) {
    stranger.Codes.clear();
    stranger.Send(d);
    PollServer();
    stranger.Take(stranger.Drain());
    EXPECT_EQ(stranger.Codes, (std::vector<uint8_t>{111}));
  }
  // A disconnect from a stranger changes nothing. One from the player's address and port
  // that is followed by updates answering later snapshots was not the player's (a forger
  // who guessed the port); one followed by silence frees the slot within two seconds.
  stranger.Send(std::string(1, char(103)));
  PollServer();
  EXPECT_TRUE(Slots[sa].Used);
  for (bool forged : {true, false}) {
    a.Send(std::string(1, char(103)));
    for (int i = 0; i < 67 && Slots[sa].Used; ++i) {
      if (forged) a.SendUpdate(0);
      Tick({&a});
    }
    EXPECT_EQ(Slots[sa].Used, forged);
  }
}

TEST_F(Protocol, ChatAndJoinsReachEveryone) {
  Start();
  TClientSock a(Port), b(Port);
  uint8_t sa = Join(a, "Alpha");
  uint8_t sb = Join(b, "Beta", 1);
  for (int i = 0; i < 4; ++i) {
    a.SendUpdate(0);
    b.SendUpdate(0);
    Tick({&a, &b});
  }
  // Everybody in hears of a connect, the newcomer too, once its map is in; the ones who
  // were there before it come in the roster of its map.
  std::string joinedA = std::string({char(1), char(sa), char(0)}) + "Alpha";
  std::string joinedB = std::string({char(1), char(sb), char(1)}) + "Beta";
  EXPECT_EQ(a.Applied, (std::vector<std::string>{joinedA, joinedB}));
  EXPECT_EQ(b.Applied, (std::vector<std::string>{joinedB}));
  EXPECT_EQ(b.Map.Roster.size(), 3u);  // Alpha, Beta and the server's own name
  Settle({&a, &b}, 0);
  a.Send(Chat(std::string(90, 'x')));  // cut to what a chat box holds
  b.SendUpdate(11);                    // Beta spectates
  for (int i = 0; i < 3; ++i) {
    a.SendUpdate(0);
    b.SendUpdate(0);
    Tick({&a, &b});
  }
  EXPECT_EQ(a.Snap.Find(sb)->State, 1);
  b.SendUpdate(11);  // and joins again
  for (int i = 0; i < 3; ++i) {
    a.SendUpdate(0);
    b.SendUpdate(0);
    Tick({&a, &b});
  }
  EXPECT_EQ(a.Snap.Find(sb)->State, 3);
  std::vector<std::string> want = {std::string({char(4), char(sa)}) + std::string(80, 'x'),
                                   std::string({char(7), char(sb)}),
                                   std::string({char(6), char(sb)})};
  // The sender hears its own line like everybody else.
  EXPECT_EQ(a.Applied, want);
  EXPECT_EQ(b.Applied, want);
}

// Datagrams of any length and content from many senders: nothing breaks, and the rules
// still hold for everybody who got in.
TEST_F(Protocol, GarbageFromAnywhereBreaksNothing) {
  TServerConfig config;
  config.MaxPlayers = 6;
  config.Bots = 1;
  Start(config);
  ServerClose();  // the answers would go to made-up ports of this machine
  std::mt19937 rng(7);
  for (int n = 0; n < 20000; ++n) {
    std::string d(rng() % 60, '\0');
    for (char& c : d) c = char(rng());
    if (!d.empty() && rng() % 2) d[0] = char(102 + rng() % 4);
    if (d.size() > 1 && uint8_t(d[0]) == 102 && rng() % 2) {
      d[1] = 24;  // and a well-formed one now and then
      if (rng() % 2) d = Connect(d.substr(2, rng() % 8), uint8_t(rng()));
    }
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = htonl(0x7f000001 + rng() % 3);
    peer.sin_port = htons(uint16_t(1 + rng() % 40));
    PacketReset();
    std::memcpy(&Packet[1], d.data(), d.size());
    ServerHandleDatagram(int(d.size()), peer);
    if (n % 50 == 0) ServerTick();
    ASSERT_LE(UsedCount(), 6);
  }
  for (int i = 1; i <= MaxSlots; ++i) {
    if (!Slots[i].Used) continue;
    EXPECT_LE(Slots[i].Name.size(), 32u);
    EXPECT_LE(Slots[i].Team, 3);
    if (Slots[i].State == psAlive) {
      EXPECT_TRUE(IsFreeSpot(Slots[i].X, Slots[i].Y)) << i;
    }
  }
}

}  // namespace
