#include <cstring>

#include "net/rle.h"
#include "net_fixture.h"

namespace {

class MapMessageTest : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    Connect();
  }
  // A map message whose rows are given by y; rows not named are sent empty.
  static TBytes MapMessage(uint8_t id, uint16_t seq, const std::string& name,
                           const std::vector<std::pair<int, std::string>>& rows) {
    TBytes b = TBytes().B(msgMap).B(id).W(seq).S(name);
    for (int y = 0; y < MapSize; ++y) {
      std::string e;
      for (const auto& [ry, re] : rows)
        if (ry == y) e = re;
      b.S(e);
    }
    return b;
  }
  void Apply(const TBytes& b) {
    server.Send(b);
    ReceiveMessages();
  }
};

TEST_F(MapMessageTest, RowsAreDecodedIntoTheGridAlongX) {
  std::memset(MapGrid, 'Z', sizeof MapGrid);  // whatever ResetWorld does not clear shows up
  std::string pattern;
  for (int x = 0; x < MapSize; ++x) pattern.push_back("AB C"[x % 4]);
  TBytes b = MapMessage(5, 9, "dm_two",
                        {{10, std::string("\3A\2 ", 4)},
                         {20, RleEncode(pattern)},
                         {30, std::string("\144B", 2)},  // 100 cells: the last 36 have no place
                         {40, std::string("\1 \1"
                                          "5",
                                          4)},
                         {63, std::string("\310C", 2)}});  // a long last row, too
  b.B(25).B(1).B(0);
  Apply(b);

  EXPECT_EQ(MapId, 5);
  EXPECT_EQ(EventSeq, 9);
  EXPECT_EQ(MapName, "dm_two");
  EXPECT_EQ(Log(), std::vector<std::string>{"Map: dm_two"});
  EXPECT_EQ(HeadlessWindow().MapLine, "scorelimit: 25, map: dm_two, teams: yes");
  EXPECT_TRUE(TeamGame);

  // A short row fills its first cells and leaves the rest as the world reset left it.
  EXPECT_EQ(std::string({char(Cell(0, 10)), char(Cell(1, 10)), char(Cell(2, 10)), char(Cell(3, 10)),
                         char(Cell(4, 10)), char(Cell(5, 10))}),
            "AAA   ");
  EXPECT_EQ(Cell(63, 10), '[');
  EXPECT_EQ(Cell(10, 11), ' ');
  for (int x = 1; x < 63; ++x) EXPECT_EQ(Cell(x, 20), pattern[x]) << x;
  for (int x = 0; x < MapSize; ++x) {
    EXPECT_EQ(Cell(x, 30), 'B') << x;
    EXPECT_EQ(Cell(x, 63), 'C') << x;
  }
  EXPECT_EQ(Cell(5, 31), ' ');
  // The pickup in row 40 is found once the grid is complete.
  EXPECT_EQ(Cell(1, 40), '5');
  EXPECT_EQ(Items[1].Kind, '5');
  EXPECT_FLOAT_EQ(Items[1].Y, 40.5f);
}

TEST_F(MapMessageTest, RosterIsClampedAndTeamsOffAreNamed) {
  TBytes b = MapMessage(1, 0, "arena", {});
  b.B(0).B(0).B(3);
  b.B(0).B(2).S("Ann");   // slot 0 reads as 1
  b.B(30).B(9).S("Bob");  // slot 30 as 24, team 9 as 3
  b.B(7).B(1).S("");
  Clients[7].Name = "old";
  Apply(b);
  EXPECT_EQ(HeadlessWindow().MapLine, "scorelimit: 0, map: arena, teams: no");
  EXPECT_FALSE(TeamGame);
  EXPECT_EQ(Clients[1].Name, "Ann");
  EXPECT_EQ(Clients[1].Team, 2);
  EXPECT_EQ(Clients[24].Name, "Bob");
  EXPECT_EQ(Clients[24].Team, 3);
  EXPECT_EQ(Clients[7].Name, "");
  EXPECT_EQ(Clients[7].Team, 1);
}

// Batches are applied once, in number order, and only while the map held is the server's.
TEST_F(MapMessageTest, EventBatchesApplyOnceAndOnlyForTheCurrentMap) {
  auto batch = [](uint16_t seq, const std::vector<std::string>& events) {
    TBytes b = TBytes().B(msgEvents).W(seq).B(static_cast<int>(events.size()));
    for (const std::string& e : events) b.S(e);
    return b;
  };
  Clients[2].Name = "Two";
  server.Send(TBytes().B(msgSnapshot).W(1).B(5).B(0).B(0).B(1).B(100).B(0).B(0).B(0).B(1));
  ReceiveMessages();
  ASSERT_EQ(ServerMapId, 5);

  Apply(batch(3, {"\6\2"}));  // before the map: dropped, the number not taken either
  EXPECT_EQ(EventSeq, 0);
  EXPECT_TRUE(Log().empty());

  Apply(MapMessage(5, 9, "five", {}).B(0).B(0).B(0));
  Log().clear();
  Apply(batch(9, {"\6\2"}));  // already part of the map
  Apply(batch(10, {std::string("\1\2\1Ann", 6), "\4\2hi"}));
  Apply(batch(10, {"\7\2"}));  // repeated
  Apply(batch(4, {"\7\2"}));   // older
  EXPECT_EQ(Log(), (std::vector<std::string>{"Ann connected!", "Ann: hi"}));
  EXPECT_EQ(EventSeq, 10);

  Apply(batch(0xFFFF, {"\7\2"}));
  EXPECT_EQ(Log().back(), "Ann has left the game!");
  EXPECT_EQ(EventSeq, 0xFFFF);

  // The highest number applied goes back in the update.
  server.Drain();
  SendMessages();
  const auto sent = server.Drain();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].substr(10), std::string("\377\377", 2));

  // The server moves on to another map: batches wait for that map.
  server.Send(TBytes().B(msgSnapshot).W(2).B(6).B(0).B(0).B(1).B(100).B(0).B(0).B(0).B(1));
  ReceiveMessages();
  Log().clear();
  EventSeq = 0;
  Apply(batch(1, {"\6\2"}));
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(EventSeq, 0);
}

}  // namespace
