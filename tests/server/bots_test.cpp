// Bots on the shipped maps, without any client: they walk, fight, pick up and come back.
#include <cmath>

#include "harness.h"
#include "world/map.h"

using namespace srvtest;

namespace {

class Bots : public ::testing::TestWithParam<const char*> {
 protected:
  void TearDown() override { ServerClose(); }
};

TEST_P(Bots, PlayARoundOnTheirOwn) {
  TServerConfig config;
  config.Quiet = true;
  config.Seed = 11;
  config.Bots = 5;
  config.ScoreLimit = 0;
  config.MapFiles = {BuiltSourceDir().string() + "/maps/" + GetParam()};
  ASSERT_TRUE(ServerInit(config));
  double walked[MaxSlots + 1] = {};
  int shots = 0, deaths = 0, respawns = 0, taken = 0, angles = 0;
  // A bot that neither leaves its spot nor fires for four seconds is stuck, or caught
  // dithering at a corner where an enemy keeps slipping in and out of sight.
  uint16_t spotX[MaxSlots + 1] = {}, spotY[MaxSlots + 1] = {};
  int idleFor[MaxSlots + 1] = {}, longestIdle = 0;
  for (int t = 0; t < 4000; ++t) {
    TSlot before[MaxSlots + 1];
    for (int i = 1; i <= MaxSlots; ++i) before[i] = Slots[i];
    int present = 0;
    for (int i = 1; i <= ItemCount; ++i) present += ItemPresent[i];
    ServerTick();
    for (int i = 1; i <= ItemCount; ++i) present -= ItemPresent[i];
    taken += std::max(0, present);
    for (int i = 1; i <= config.Bots; ++i) {
      const TSlot& s = Slots[i];
      shots += s.FiredThisTick;
      deaths += before[i].State == psAlive && s.State == psDead;
      respawns += before[i].State == psDead && s.State == psAlive;
      angles += before[i].Angle != s.Angle;
      if (s.State != psAlive || s.FiredThisTick || std::hypot(s.X - spotX[i], s.Y - spotY[i]) > 96)
        spotX[i] = s.X, spotY[i] = s.Y, idleFor[i] = 0;
      else
        longestIdle = std::max(longestIdle, ++idleFor[i]);
      if (s.State != psAlive || before[i].State != psAlive) continue;
      double step = std::hypot(s.X - before[i].X, s.Y - before[i].Y);
      walked[i] += step;
      // Never faster than a player, never inside anything solid.
      ASSERT_LE(step, 11.0) << "bot " << i << " tick " << t;
      ASSERT_TRUE(IsFreeSpot(s.X, s.Y)) << "bot " << i << " tick " << t;
    }
  }
  for (int i = 1; i <= config.Bots; ++i) EXPECT_GT(walked[i], 64 * 100) << "bot " << i;
  EXPECT_GT(shots, 50);
  EXPECT_GT(deaths, 3);
  EXPECT_GT(respawns, 2);
  EXPECT_GT(taken, 5);
  EXPECT_GT(angles, 1000);
  EXPECT_LT(longestIdle, 133);
}

// A lone bot has to come looking: a player who stands still somewhere is found and shot at.
TEST_P(Bots, ALoneBotFindsAPlayerWhoStandsStill) {
  for (uint32_t seed = 1; seed <= 10; ++seed) {
    TServerConfig config;
    config.Quiet = true;
    config.Seed = seed;
    config.Bots = 1;
    config.ScoreLimit = 0;
    config.MapFiles = {BuiltSourceDir().string() + "/maps/" + GetParam()};
    ASSERT_TRUE(ServerInit(config));
    TSlot& still = Slots[2];
    still.Used = true;
    still.Name = "Still";
    still.Team = uint8_t(1 - Slots[1].Team);  // an enemy in team games too
    SpawnPlayer(2);
    int t = 0;
    for (; t < 6000 && !Slots[1].FiredThisTick; ++t) {
      still.LastHeard = TickCount;
      ServerTick();
    }
    EXPECT_LT(t, 6000) << "seed " << seed;
  }
}

// Two bots ten cells apart, with and without a wall across the whole map between them: they
// must not fire at what they cannot see, and must find and fight what they can.
TEST(BotSight, NoShotsThroughAWallAndAFightWithout) {
  ScratchDir scratch;
  for (bool walled : {true, false}) {
    SCOPED_TRACE(walled ? "walled" : "open");
    std::vector<std::string> rows = OpenRows();
    if (walled) rows[32] = std::string(64, 'C');
    WriteFileBytes("sight.map", MapText("Sight", false, rows));
    TServerConfig config;
    config.Quiet = true;
    config.Seed = 5;
    config.Bots = 2;
    config.ScoreLimit = 0;
    config.MapFiles = {"sight.map"};
    ASSERT_TRUE(ServerInit(config));
    Slots[1].X = 32 * 64 + 32, Slots[1].Y = 27 * 64 + 32;
    Slots[2].X = 32 * 64 + 32, Slots[2].Y = 37 * 64 + 32;
    int shots = 0;
    for (int t = 0; t < 300; ++t) {
      ServerTick();
      shots += Slots[1].FiredThisTick + Slots[2].FiredThisTick;
      if (walled) {
        ASSERT_LT(Slots[1].Y, 32 * 64) << "tick " << t;
        ASSERT_GE(Slots[2].Y, 33 * 64) << "tick " << t;
      }
    }
    int hurt = (100 - Slots[1].Health) + (100 - Slots[2].Health) + Slots[1].Frags + Slots[2].Frags;
    if (walled) {
      EXPECT_EQ(shots, 0);
      EXPECT_EQ(hurt, 0);
    } else {
      EXPECT_GT(shots, 5);
      EXPECT_GT(hurt, 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ShippedMaps, Bots,
                         ::testing::Values("ironworks.map", "greathall.map", "twinforts.map"));

}  // namespace
