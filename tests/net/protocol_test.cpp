/*
 * Runs the client's connection logic over real loopback UDP, with the fixture's server peer
 * sending crafted datagrams and collecting the replies. Tick receives first, then sends, then
 * advances FpsFrames, so a datagram can change the state that decides what goes out in the same
 * tick. The tests follow the session from connect retries through the first snapshot to refusals
 * and a reconnect, and then cover datagrams that are dropped, oversized or cut short. Results are
 * read from the drained datagrams, the log list and the global client state.
 */
#include "net_fixture.h"

namespace {

class ConnectionTest : public NetTest {
 protected:
  std::string TryingLine() const {
    return "Trying connect to 127.0.0.1:" + std::to_string(server.Port);
  }
  // A snapshot with no players and no items that names own slot `self`.
  static TBytes EmptySnapshot(uint16_t tick, uint8_t self = 1) {
    // After the tick come map 0, no players and no items, then the own block: slot, health 100,
    // armor 0, two ammo counts of 0 and weapon 1.
    return TBytes().B(msgSnapshot).W(tick).B(0).B(0).B(0).B(self).B(100).B(0).B(0).B(0).B(1);
  }
};

TEST_F(ConnectionTest, ConnectIsRetriedEvery33TicksWhileConnecting) {
  SetOptionsPlayerName("Ann");
  Options.Team = 2;
  ConnState = csConnecting;
  std::vector<int> sentAt;
  // A connect goes out when FpsFrames is 0. Tick wraps the counter at 33, so 100 ticks starting
  // from 0 give sends at 0, 33, 66 and 99.
  for (int tick = 0; tick < 100; ++tick) {
    Tick();
    for (const std::string& d : server.Drain()) {
      // The message codes here are literals, so renumbering the protocol constants makes this
      // fail.
      EXPECT_EQ(d, TBytes().B(102).B(24).S("Ann").B(2).Data);
      sentAt.push_back(tick);
    }
  }
  EXPECT_EQ(sentAt, (std::vector<int>{0, 33, 66, 99}));
  EXPECT_EQ(Log(), std::vector<std::string>(4, TryingLine()));
  EXPECT_EQ(ConnState, csConnecting);
}

TEST_F(ConnectionTest, FirstSnapshotConnectsAndAnUpdateGoesOutEveryTick) {
  ConnState = csConnecting;
  FpsFrames = 32;  // the next tick wraps to 0: a connected client sends no connect there
  server.Send(EmptySnapshot(0x1234, 6));
  ViewAngle = 359;
  Action = 15;
  MoveX = 0xFFFE;
  MoveY = 300;
  // The snapshot is received before the send step, so this same tick already sends an update
  // carrying the new server tick 0x1234.
  Tick();
  EXPECT_EQ(ConnState, csConnected);
  EXPECT_EQ(ViewIndex, 6);
  EXPECT_EQ(Log(), std::vector<std::string>{"Connected!"});

  EventSeq = 0x0A0B;
  Action = 10;
  Tick();
  const auto sent = server.Drain();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], TBytes().B(104).W(0x1234).W(359).B(15).W(0xFFFE).W(300).W(0).Data);
  EXPECT_EQ(sent[1], TBytes().B(104).W(0x1234).W(359).B(10).W(0xFFFE).W(300).W(0x0A0B).Data);
  // One code byte, the tick and angle words, the action byte, two move words and the event number:
  // 1 + 2 + 2 + 1 + 2 + 2 + 2 = 12.
  EXPECT_EQ(sent[1].size(), 12u);

  // A later snapshot does not announce the connection again.
  server.Send(EmptySnapshot(7));
  Tick();
  EXPECT_EQ(Log().size(), 1u);
  EXPECT_EQ(server.Drain().size(), 1u);
}

TEST_F(ConnectionTest, RefusalsAreLoggedAndTheRetriesGoOn) {
  ConnState = csConnecting;
  server.Send(TBytes().B(msgServerFull));
  Tick();
  // The first tick ran with FpsFrames at 0 and sent a connect. These 32 ticks send nothing and
  // bring the counter back to 0, so the second refusal is followed by a retry in its own tick.
  for (int i = 1; i < 33; ++i) Tick();
  server.Send(TBytes().B(msgWrongVersion).B(23));
  Tick();
  EXPECT_EQ(Log(), (std::vector<std::string>{"Server ful", TryingLine(),
                                             "Wrong protocol version! Server protocol: 23",
                                             TryingLine()}));
  EXPECT_EQ(ConnState, csConnecting);
  EXPECT_EQ(server.Drain().size(), 2u);

  // Connected, the same answers change nothing either.
  server.Send(EmptySnapshot(1));
  Tick();
  Log().clear();
  server.Send(TBytes().B(msgServerFull));
  server.Send(TBytes().B(msgWrongVersion));  // the version byte is missing: it reads 0
  Tick();
  EXPECT_EQ(Log(),
            (std::vector<std::string>{"Server ful", "Wrong protocol version! Server protocol: 0"}));
  EXPECT_EQ(ConnState, csConnected);
}

TEST_F(ConnectionTest, ReconnectStartsTheSessionOver) {
  Connect(3);
  MapId = ServerMapId = 4;
  EventSeq = 40;
  Clients[2].Name = "Bob";
  Clients[2].Team = 3;
  // Any value but 0 works here: it keeps the tick that handles the reconnect from also sending a
  // connect.
  FpsFrames = 10;
  server.Send(TBytes().B(msgReconnect));
  Tick();
  EXPECT_EQ(ConnState, csConnecting);
  EXPECT_EQ(MapId, 0);
  EXPECT_EQ(ServerMapId, 0);
  EXPECT_EQ(EventSeq, 0);
  EXPECT_EQ(ViewIndex, 0);
  EXPECT_EQ(Clients[2].Name, "");
  EXPECT_EQ(Clients[2].Team, 0);
  EXPECT_TRUE(server.Drain().empty()) << "no update and no connect before FpsFrames is 0";

  while (FpsFrames != 0) Tick();
  Tick();
  // This drain also covers the ticks of the loop above, so a single datagram shows that they sent
  // nothing.
  const auto sent = server.Drain();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(static_cast<uint8_t>(sent[0][0]), msgConnect);
  server.Send(EmptySnapshot(5, 3));
  Tick();
  EXPECT_EQ(ConnState, csConnected);
  EXPECT_EQ(ViewIndex, 3);
}

// Whatever the client does not take leaves no trace: no state change and no log line.
TEST_F(ConnectionTest, DatagramsNotTakenAreDropped) {
  // Same port as the server on another loopback address, so only the address differs. The next
  // peer is the reverse: same address, another port.
  TLoopPeer otherHost("127.0.0.2", server.Port);
  TLoopPeer otherPort;
  const std::string snapshot = EmptySnapshot(777).Data;
  const std::string map = TBytes().B(msgMap).B(9).W(0).S("m").Data;
  struct Case {
    const char* what;
    uint8_t state;
    const TLoopPeer* from;
    const char* host;
    std::string bytes;
    bool taken;
  };
  const Case cases[] = {
      {"snapshot from the server", csConnecting, &server, "127.0.0.1", snapshot, true},
      {"while idle", csIdle, &server, "127.0.0.1", snapshot, false},
      {"refusal while idle", csIdle, &server, "127.0.0.1", TBytes().B(113).Data, false},
      {"other address, server's port", csConnecting, &otherHost, "127.0.0.1", snapshot, false},
      {"server's address, other port", csConnecting, &otherPort, "127.0.0.1", snapshot, false},
      {"address typed with leading zeros", csConnecting, &server, "127.000.000.001", snapshot,
       false},
      {"refusal from another address", csConnected, &otherHost, "127.0.0.1", TBytes().B(113).Data,
       false},
      {"map while connecting", csConnecting, &server, "127.0.0.1", map, false},
      {"events while connecting", csConnecting, &server, "127.0.0.1",
       TBytes().B(msgEvents).W(1).B(1).S("\2\1").Data, false},
      {"reconnect while connecting", csConnecting, &server, "127.0.0.1", TBytes().B(111).Data,
       false},
      {"unknown code", csConnected, &server, "127.0.0.1", TBytes().B(200).W(1).Data, false},
      {"client's own code", csConnected, &server, "127.0.0.1", TBytes().B(104).W(1).Data, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetClientStateForTests();
    ServerHost = c.host;
    ServerPort = server.Port;
    ConnState = c.state;
    // Equal map numbers and an event number of 0 would let batch 1 through, so the events case is
    // dropped for its connection state and not for its map or number.
    MapId = ServerMapId = 2;
    EventSeq = 0;
    Log().clear();
    c.from->Send(c.bytes);
    ReceiveMessages();
    if (c.taken) {
      EXPECT_EQ(ServerTick, 777);
      EXPECT_EQ(Log(), std::vector<std::string>{"Connected!"});
    } else {
      EXPECT_EQ(ConnState, c.state);
      // 90 is the value the reset leaves, so a snapshot wrongly applied would show up as 777.
      EXPECT_EQ(ServerTick, 90);
      EXPECT_EQ(MapId, 2);
      EXPECT_EQ(EventSeq, 0);
      EXPECT_TRUE(Log().empty());
    }
    // A rejected datagram must still be taken off the socket, or the next case would receive it.
    EXPECT_EQ(ReceivePacket(), -1) << "the datagram was drained";
  }
}

TEST_F(ConnectionTest, AllWaitingDatagramsAreAppliedInOrderUntilOneDoesNotFit) {
  Connect();
  server.Send(TBytes().B(msgWrongVersion).B(1));
  server.Send(TBytes().B(msgWrongVersion).B(2));
  // One byte more than the packet buffer holds. It is filled with the server-full code, so
  // applying a truncated copy would add a "Server ful" line.
  server.Send(std::string(PacketSize + 1, static_cast<char>(msgServerFull)));
  server.Send(TBytes().B(msgWrongVersion).B(3));
  ReceiveMessages();
  EXPECT_EQ(Log(), (std::vector<std::string>{"Wrong protocol version! Server protocol: 1",
                                             "Wrong protocol version! Server protocol: 2"}));
  // The oversized datagram ended the previous call but was itself consumed, so this call starts
  // with version 3.
  ReceiveMessages();
  EXPECT_EQ(Log().back(), "Wrong protocol version! Server protocol: 3");
  EXPECT_EQ(Log().size(), 3u);
}

TEST_F(ConnectionTest, MessageCutShortIsAppliedWithZeros) {
  Connect();
  Clients[1].State = 3;
  Health = 50;
  Armor = 20;
  Ammo[0] = 9;
  // The tick reads as 5 from its low byte alone. A player count of 0 marks slot 1 absent, and own
  // slot 0 and weapon 0 are both raised to 1. The longer snapshot sent by Connect had health 100,
  // so Health 0 also shows that no bytes of an earlier datagram are read.
  server.Send(TBytes().B(msgSnapshot).B(5));  // the tick's high byte and all after it missing
  ReceiveMessages();
  EXPECT_EQ(ServerTick, 5);
  EXPECT_EQ(ServerMapId, 0);
  EXPECT_EQ(Clients[1].State, 0);
  EXPECT_EQ(SelfIndex, 1);
  EXPECT_EQ(Health, 0);
  EXPECT_EQ(Armor, 0);
  EXPECT_EQ(Ammo[0], 0);
  EXPECT_EQ(Clients[1].Weapon, 1);

  // Only the map number is present. The event number, the name, the rows and the settings read as
  // zeros, so the map is still applied, with a blank grid.
  server.Send(TBytes().B(msgMap).B(4));
  ReceiveMessages();
  EXPECT_EQ(MapId, 4);
  EXPECT_EQ(MapName, "");
  EXPECT_EQ(Cell(10, 10), ' ');
  EXPECT_EQ(Log().back(), "Map: ");
  EXPECT_EQ(HeadlessWindow().MapLine, "scorelimit: 0, map: , teams: no");
}

TEST_F(ConnectionTest, ChatAndDisconnectMessages) {
  HeadlessWindow().Chat = "hello there";
  SendChat();  // whatever the state
  HeadlessWindow().Chat = "";
  // An empty chat line is sent too, as the code and a zero length byte.
  SendChat();
  SendDisconnect();
  const auto sent = server.Drain();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0], TBytes().B(105).S("hello there").Data);
  EXPECT_EQ(sent[1], TBytes().B(105).S("").Data);
  EXPECT_EQ(sent[2], TBytes().B(103).Data);
  // Sending chat adds no line of its own to the list.
  EXPECT_TRUE(Log().empty());
}

}  // namespace
