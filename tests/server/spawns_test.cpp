// Where players respawn: out of every living enemy's sight where the map has such a cell,
// far from the enemies, never in another player; and the sight line that decides it.
#include <cmath>

#include "harness.h"
#include "world/map.h"

using namespace srvtest;

namespace {

TEST(SightLine, WallsBlockItDecorationsDoNot) {
  ScratchDir scratch;
  std::vector<std::string> rows = OpenRows();
  rows[10][20] = 'B';  // a wall cell at (20, 10)
  rows[20][20] = 'e';  // a blocking decoration at (20, 20)
  WriteFileBytes("sight.map", MapText("Sight", false, rows));
  TServerConfig config;
  config.Quiet = true;
  config.MapFiles = {"sight.map"};
  ASSERT_TRUE(ServerInit(config));
  auto at = [](double cell) { return uint16_t(cell * 64); };
  struct Case {
    double x0, y0, x1, y1;
    bool clear;
  };
  const Case cases[] = {
      {15.5, 10.5, 25.5, 10.5, false},  // straight through the wall
      {15.5, 9.5, 25.5, 9.5, true},     // along it, a row above
      {19.5, 9.5, 21.5, 11.5, false},   // diagonally through its cell
      {19.2, 9.5, 20.5, 9.05, true},    // past its corner without entering it
      {15.5, 20.5, 25.5, 20.5, true},   // through the decoration
      {30.5, 30.5, 30.5, 30.5, true},   // to itself
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClearLine(at(c.x0), at(c.y0), at(c.x1), at(c.y1)), c.clear)
        << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
    EXPECT_EQ(ClearLine(at(c.x1), at(c.y1), at(c.x0), at(c.y0)), c.clear) << "backwards";
  }
}

class Spawns : public ::testing::TestWithParam<const char*> {
 protected:
  void TearDown() override { ServerClose(); }
};

// Six enemies stand about the map; a seventh player respawns again and again.
TEST_P(Spawns, OutOfTheEnemiesSightAndFarFromThem) {
  TServerConfig config;
  config.Quiet = true;
  config.Seed = 21;
  config.ScoreLimit = 0;
  config.MapFiles = {BuiltSourceDir().string() + "/maps/" + GetParam()};
  ASSERT_TRUE(ServerInit(config));
  constexpr int Enemies = 6, Me = 7;
  for (int i = 1; i <= Me; ++i) {
    Slots[i].Used = true;
    Slots[i].Team = uint8_t(i == Me ? 0 : 1);  // enemies in team games too
    SpawnPlayer(i);
  }
  auto hiddenFromAll = [&](uint16_t x, uint16_t y) {
    for (int e = 1; e <= Enemies; ++e)
      if (ClearLine(Slots[e].X, Slots[e].Y, x, y)) return false;
    return true;
  };
  auto nearestEnemy = [&](uint16_t x, uint16_t y) {
    double d = 1e9;
    for (int e = 1; e <= Enemies; ++e) d = std::min(d, std::hypot(Slots[e].X - x, Slots[e].Y - y));
    return d;
  };
  // What a spawn picked at random among the hidden free cells would give.
  double hiddenCells = 0, hiddenDistance = 0;
  for (int cx = 1; cx < 63; ++cx)
    for (int cy = 1; cy < 63; ++cy) {
      uint16_t x = uint16_t(cx * 64 + 32), y = uint16_t(cy * 64 + 32);
      if (Cell(cx, cy) == ' ' && IsFreeSpot(x, y) && hiddenFromAll(x, y))
        ++hiddenCells, hiddenDistance += nearestEnemy(x, y);
    }
  ASSERT_GT(hiddenCells, 0) << "the map has a hidden cell for this test";
  double spawnDistance = 0;
  for (int round = 0; round < 40; ++round) {
    SpawnPlayer(Me);
    const TSlot& s = Slots[Me];
    EXPECT_TRUE(hiddenFromAll(s.X, s.Y)) << "at " << s.X / 64 << "," << s.Y / 64;
    EXPECT_TRUE(IsFreeSpot(s.X, s.Y));
    for (int e = 1; e <= Enemies; ++e)
      EXPECT_FALSE(std::abs(Slots[e].X - s.X) < 64 && std::abs(Slots[e].Y - s.Y) < 64);
    spawnDistance += nearestEnemy(s.X, s.Y);
  }
  EXPECT_GT(spawnDistance / 40, 1.2 * hiddenDistance / hiddenCells);
}

INSTANTIATE_TEST_SUITE_P(ShippedMaps, Spawns,
                         ::testing::Values("ironworks.map", "greathall.map", "twinforts.map"));

// In a crowd of team mates (whom nobody needs to hide from), with every other cell of a
// room of 5 by 4 cells taken, the spawn is the one free cell, not inside anybody.
TEST(CrowdedSpawns, NeverInsideAnotherPlayer) {
  ScratchDir scratch;
  std::vector<std::string> rows(64, std::string(64, 'A'));
  for (int y = 10; y < 14; ++y)
    for (int x = 10; x < 15; ++x) rows[size_t(y)][size_t(x)] = ' ';
  WriteFileBytes("room.map", MapText("Room", true, rows));
  TServerConfig config;
  config.Quiet = true;
  config.MapFiles = {"room.map"};
  ASSERT_TRUE(ServerInit(config));
  int slot = 0;
  for (int y = 10; y < 14; ++y)
    for (int x = 10; x < 15; ++x) {
      if (x == 12 && y == 12) continue;  // the one cell left
      Slots[++slot].Used = true;
      SpawnPlayer(slot);
      Slots[slot].X = uint16_t(x * 64 + 32), Slots[slot].Y = uint16_t(y * 64 + 32);
    }
  TSlot& me = Slots[slot + 1];
  me.Used = true;
  SpawnPlayer(slot + 1);
  EXPECT_EQ(me.X, 12 * 64 + 32);
  EXPECT_EQ(me.Y, 12 * 64 + 32);
}

}  // namespace
