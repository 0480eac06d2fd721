#include "world/players.h"

#include <gtest/gtest.h>

#include "world/shots.h"
#include "world_fixture.h"

namespace {

class PlayersTest : public WorldTest {
 protected:
  // One 30 ms tick as the frame timer drives it: the phase steps, then this stage runs.
  void Tick() {
    AnimPhase = uint8_t((AnimPhase + 1) % 4);
    UpdatePlayers();
  }
  static void Alive(int i, uint16_t x, uint16_t y) {
    Clients[i].State = Clients[i].PrevState = 3;
    Clients[i].NetX = x;
    Clients[i].NetY = y;
  }
};

TEST_F(PlayersTest, HistoryKeepsTheLast25Positions) {
  for (int k = 0; k < 30; ++k) PushHistory(uint16_t(1000 + 11 * k), 500);
  EXPECT_EQ(PosHistoryX[24], 1000 + 11 * 29);
  EXPECT_EQ(PosHistoryX[0], 1000 + 11 * 5);
  EXPECT_TRUE(HistoryContains(1000 + 11 * 5, 500));
  EXPECT_FALSE(HistoryContains(1000 + 11 * 4, 500));
  EXPECT_FALSE(HistoryContains(1000 + 11 * 5, 501));  // both coordinates must match
  ClearHistory();
  EXPECT_TRUE(HistoryContains(0, 0));
  EXPECT_FALSE(HistoryContains(1000 + 11 * 29, 500));
}

TEST_F(PlayersTest, ServerEchoOfARecentPositionKeepsThePrediction) {
  SelfIndex = 2;
  Alive(2, 0, 0);
  for (int k = 0; k < 25; ++k) PushHistory(uint16_t(1000 + 11 * k), 800);
  Clients[2].X = 1000 + 11 * 24;
  Clients[2].Y = 800;

  Clients[2].NetX = 1000;  // the oldest of the 25
  Clients[2].NetY = 800;
  UpdatePlayers();
  EXPECT_EQ(Clients[2].X, 1000 + 11 * 24);
  EXPECT_EQ(PosHistoryX[0], 1000);  // history untouched

  Clients[2].NetX = 1000 + 11 * 24 + 3;  // never predicted: snap
  UpdatePlayers();
  EXPECT_EQ(Clients[2].X, 1000 + 11 * 24 + 3);
  EXPECT_EQ(Clients[2].Y, 800);
  for (int i = 0; i < 24; ++i) ASSERT_TRUE(PosHistoryX[i] == 0 && PosHistoryY[i] == 0) << i;
  EXPECT_EQ(PosHistoryX[24], 1000 + 11 * 24 + 3);
  EXPECT_EQ(PosHistoryY[24], 800);
}

TEST_F(PlayersTest, UnsetZeroPositionCountsAsContained) {
  // An own spectator that the server never placed: the start-up zeros match (0, 0).
  Clients[1].State = Clients[1].PrevState = 1;
  Clients[1].X = 900;
  Clients[1].Y = 700;
  UpdatePlayers();
  EXPECT_EQ(Clients[1].X, 900);
  EXPECT_EQ(Clients[1].Y, 700);
}

TEST_F(PlayersTest, ComingBackToLifeSnapsEvenToAKnownPosition) {
  PushHistory(1500, 1500);
  Clients[1].PrevState = 2;
  Clients[1].State = 3;
  Clients[1].NetX = Clients[1].NetY = 1500;
  Clients[1].X = Clients[1].Y = 2000;
  PushHistory(2000, 2000);
  UpdatePlayers();
  EXPECT_EQ(Clients[1].X, 1500);
  EXPECT_EQ(Clients[1].Y, 1500);
  EXPECT_EQ(PosHistoryX[23], 0);
  EXPECT_EQ(PosHistoryX[24], 1500);
}

TEST_F(PlayersTest, ShownPositionIsClampedToTheMapNetPositionIsNot) {
  Alive(5, 20, 5000);
  Alive(6, 5000, 0);
  UpdatePlayers();
  EXPECT_EQ(Clients[5].X, 65);
  EXPECT_EQ(Clients[5].FX, 1.015625f);
  EXPECT_EQ(Clients[5].Y, 4031);
  EXPECT_EQ(Clients[5].FY, 4031.0f / 64);
  EXPECT_EQ(Clients[5].NetX, 20);
  EXPECT_EQ(Clients[6].X, 4031);
  EXPECT_EQ(Clients[6].Y, 65);
  // The own slot snaps to an unknown position and is clamped the same way.
  Alive(1, 10, 10);
  UpdatePlayers();
  EXPECT_EQ(Clients[1].X, 65);
  EXPECT_EQ(PosHistoryX[24], 10);  // the history holds the raw server position
}

TEST_F(PlayersTest, ViewSectorRows) {
  struct Row {
    uint16_t view, angle;
    uint8_t sector;
    bool mirror;
  } rows[] = {
      {0, 0, 0, false},
      {0, 180, 4, false},
      {0, 90, 2, true},
      {0, 270, 2, false},
      // viewAngle e + 270 with angle 0 gives exactly e: the edges of every row.
      {270, 0, 2, true},
      {292, 0, 2, true},
      {293, 0, 1, true},
      {337, 0, 1, true},
      {338, 0, 0, false},
      {382, 0, 0, false},
      {383, 0, 1, false},
      {428, 0, 1, false},
      {429, 0, 2, false},
      {472, 0, 2, false},
      {473, 0, 3, false},
      {517, 0, 3, false},
      {518, 0, 4, false},
      {562, 0, 4, false},
      {563, 0, 3, true},
      {608, 0, 3, true},
      {609, 0, 2, true},
      {629, 0, 2, true},
      // 0 - 1000 + 450 leaves -190: read unsigned it lands in the last row, not at 170.
      {0, 1000, 2, true},
  };
  for (const Row& r : rows) {
    uint8_t sector = 99;
    bool mirror = !r.mirror;
    ViewSector(r.view, r.angle, sector, mirror);
    EXPECT_EQ(sector, r.sector) << r.view << " " << r.angle;
    EXPECT_EQ(mirror, r.mirror) << r.view << " " << r.angle;
  }
}

TEST_F(PlayersTest, WalkingFramesStepOnlyWhenMovedAndOnlyInAnimationSteps) {
  Alive(4, 1000, 1000);
  Clients[4].Angle = 180;  // faces the viewer at ViewAngle 0: sector 4
  AnimPhase = 0;
  UpdatePlayers();  // first step: AnimX was 0, so this counts as a move
  EXPECT_EQ(Clients[4].WalkFrame, 1);
  EXPECT_EQ(Clients[4].Frame, 4 * 4 + 1);
  EXPECT_FALSE(Clients[4].Mirror);

  const uint8_t expected[] = {2, 3, 0, 1};
  for (uint8_t w : expected) {
    Clients[4].NetX += 11;
    for (int t = 0; t < 4; ++t) Tick();  // three idle ticks, then a step
    EXPECT_EQ(Clients[4].WalkFrame, w);
  }

  // Standing still keeps the step, but the frame follows the viewer turning.
  const uint8_t walk = Clients[4].WalkFrame;
  ViewAngle = 90;  // e = 0: sector 2, mirrored
  for (int t = 0; t < 4; ++t) Tick();
  EXPECT_EQ(Clients[4].WalkFrame, walk);
  EXPECT_EQ(Clients[4].Frame, 4 * 2 + walk);
  EXPECT_TRUE(Clients[4].Mirror);

  // Outside an animation step nothing about the frame changes.
  ViewAngle = 0;
  Clients[4].NetX += 11;
  AnimPhase = 1;
  UpdatePlayers();
  EXPECT_EQ(Clients[4].Frame, 4 * 2 + walk);
  EXPECT_EQ(Clients[4].WalkFrame, walk);
}

TEST_F(PlayersTest, FiringFrameShowsOnlyIfAnAnimationStepSeesFireTicks) {
  struct Case {
    uint8_t fireTicks;
    uint8_t phaseOfShot;  // AnimPhase in the tick in which the shot arrives
    bool seen;
  } cases[] = {
      {2, 0, true}, {2, 3, true}, {2, 2, false}, {2, 1, false},  // chaingun
      {6, 1, true}, {6, 2, true}, {10, 1, true},                 // pistol, knife
  };
  for (const Case& c : cases) {
    ResetClientStateForTests();
    Alive(3, 1000, 1000);
    Clients[3].FireTicks = c.fireTicks;
    AnimPhase = c.phaseOfShot;
    bool seen = false;
    for (int t = 0; t < 12; ++t) {
      UpdatePlayers();
      if (AnimPhase == 0) seen = seen || Clients[3].Frame == 20 + 0;
      AnimPhase = uint8_t((AnimPhase + 1) % 4);
    }
    EXPECT_EQ(seen, c.seen) << int(c.fireTicks) << " at phase " << int(c.phaseOfShot);
    EXPECT_EQ(Clients[3].FireTicks, 0);
    EXPECT_LT(Clients[3].Frame, 20);  // back to walking once the pose is over
  }
}

TEST_F(PlayersTest, DyingRunsFrames25To29AndSoundsOnce) {
  Alive(7, 1000, 1000);
  Clients[7].Team = 2;
  Clients[7].Frame = 13;
  Clients[7].State = 2;  // died in this snapshot
  AnimPhase = 3;
  const uint8_t frames[] = {25, 26, 27, 28, 29, 29};
  for (uint8_t f : frames) {
    for (int t = 0; t < 4; ++t) Tick();
    EXPECT_EQ(Clients[7].Frame, f);
    Clients[7].PrevState = 2;
  }
  ASSERT_EQ(Played.size(), 1u);
  EXPECT_EQ(Played[0], (TPlayed{SndDeath[2], 7}));
}

TEST_F(PlayersTest, EnteringPlaySpawnsTheEffectAndSoundAtTheNewPosition) {
  struct Case {
    uint8_t prev, state;
    bool spawns;
  } cases[] = {{0, 3, true},  {1, 4, true},  {2, 5, true},  {3, 3, false},
               {4, 3, false}, {0, 2, false}, {0, 1, false}, {2, 2, false}};
  for (const Case& c : cases) {
    SetUp();
    Clients[9].PrevState = c.prev;
    Clients[9].State = c.state;
    Clients[9].NetX = 640;
    Clients[9].NetY = 960;
    UpdatePlayers();  // AnimPhase 1: no ageing yet
    SCOPED_TRACE(int(c.prev) * 10 + c.state);
    if (!c.spawns) {
      EXPECT_EQ(ShownEffects(), 0);
      EXPECT_TRUE(Played.empty());
      continue;
    }
    ASSERT_EQ(ShownEffects(), 1);
    EXPECT_EQ(Effects[0].Kind, ekSpawn);
    EXPECT_EQ(Effects[0].X, 10.0f);
    EXPECT_EQ(Effects[0].Y, 15.0f);
    EXPECT_EQ(Effects[0].Lift, 0);
    EXPECT_EQ(Effects[0].Frame, 0);
    ASSERT_EQ(Played.size(), 1u);
    EXPECT_EQ(Played[0], (TPlayed{SndSpawn, 9}));
  }
}

TEST_F(PlayersTest, SpawnRepeatsEveryTickUntilTheNextSnapshot) {
  Clients[2].PrevState = 1;
  Clients[2].State = 3;
  Clients[2].NetX = Clients[2].NetY = 1000;
  UpdatePlayers();
  UpdatePlayers();
  EXPECT_EQ(ShownEffects(), 2);
  EXPECT_EQ(Played.size(), 2u);
}

TEST_F(PlayersTest, CountersRunEveryTickAbsentSlotsAreSkipped) {
  Alive(1, 1000, 1000);
  Clients[1].FireTicks = 2;
  Clients[1].Cooldown = 3;
  Clients[8].FireTicks = 2;  // State 0
  Clients[8].Cooldown = 3;
  Clients[8].NetX = 3000;
  for (int t = 0; t < 4; ++t) Tick();
  EXPECT_EQ(Clients[1].FireTicks, 0);
  EXPECT_EQ(Clients[1].Cooldown, 0);
  EXPECT_EQ(Clients[8].FireTicks, 2);
  EXPECT_EQ(Clients[8].Cooldown, 3);
  EXPECT_EQ(Clients[8].X, 0);
}

TEST_F(PlayersTest, EffectsAgeEachAnimationStep) {
  AnimPhase = 0;
  SpawnEffect(3.0f, 4.0f, ekHit, 120);
  SpawnEffect(5.0f, 6.0f, ekWallHit, 120);
  const uint8_t lifts[] = {85, 50, 15, 0};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(ShownEffects(), 2);
    for (int t = 0; t < 4; ++t) Tick();  // ticks 1, 2, 3 idle; then a step
    EXPECT_EQ(Effects[0].Frame, k + 1);
    EXPECT_EQ(Effects[0].Lift, lifts[k]);
    EXPECT_EQ(Effects[1].Lift, 120);
  }
  EXPECT_EQ(ShownEffects(), 0);
  for (int t = 0; t < 4; ++t) Tick();
  EXPECT_EQ(Effects[0].Frame, 4);  // a free entry stays free
}

TEST_F(PlayersTest, EffectSpawnedInAnAnimationTickAgesBeforeItIsDrawn) {
  Clients[6].PrevState = 0;
  Clients[6].State = 3;
  Clients[6].NetX = Clients[6].NetY = 1000;
  AnimPhase = 0;
  UpdatePlayers();
  EXPECT_EQ(Effects[0].Kind, ekSpawn);
  EXPECT_EQ(Effects[0].Frame, 1);
}

}  // namespace
