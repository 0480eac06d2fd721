#include "world/shots.h"

#include <gtest/gtest.h>

#include "world/weapons.h"
#include "world_fixture.h"

namespace {

class ShotsTest : public WorldTest {
 protected:
  // A player alive in the previous snapshot as well as in this one.
  static void Place(int i, uint16_t x, uint16_t y, uint8_t team = 0) {
    Clients[i].State = Clients[i].PrevState = 3;
    Clients[i].NetX = x;
    Clients[i].NetY = y;
    Clients[i].Team = team;
  }
  static void Shooter(int i, uint16_t x, uint16_t y, uint16_t angle, uint8_t weapon) {
    Place(i, x, y);
    Clients[i].State = 4;
    Clients[i].Angle = angle;
    Clients[i].Weapon = weapon;
  }
};

TEST_F(ShotsTest, PistolShotPuffsOneStepBeforeTheWall) {
  Cell(19, 15) = 'A';
  Shooter(3, 1000, 1000, 0, 2);
  FpsFrames = 7;
  TraceShot(3);
  ASSERT_EQ(Played.size(), 1u);
  EXPECT_EQ(Played[0], (TPlayed{SndWeapon[2], 3}));
  ASSERT_EQ(ShownEffects(), 1);
  EXPECT_EQ(Effects[0].Kind, ekWallHit);
  EXPECT_EQ(Effects[0].X, 1210.0f / 64);
  EXPECT_EQ(Effects[0].Y, 1000.0f / 64);
  EXPECT_EQ(Effects[0].Lift, 109);
  EXPECT_EQ(TintG, 255);
}

TEST_F(ShotsTest, VictimWindowIsOpenBelowThirtyUnits) {
  Clients[1].State = Clients[1].PrevState = 3;
  struct Case {
    int dx, dy;
    bool hit;
  } cases[] = {{29, 29, true}, {-29, -29, true}, {29, -29, true}, {30, 0, false},
               {0, 30, false}, {-30, 0, false},  {0, -30, false}, {30, 30, false}};
  for (const Case& c : cases) {
    Place(2, uint16_t(1000 + c.dx), uint16_t(1000 + c.dy));
    EXPECT_EQ(FindShotVictim(1000, 1000, 1), c.hit ? 2 : 0) << c.dx << "," << c.dy;
  }
  // The bounds wrap in 16 bits: within 30 units of either end of the range the window is
  // empty, so even a player standing on the point is not met.
  Place(2, 10, 1000);
  EXPECT_EQ(FindShotVictim(10, 1000, 1), 0);
  Place(2, 1000, 65530);
  EXPECT_EQ(FindShotVictim(1000, 65530, 1), 0);
  Place(2, 30, 1000);  // bounds 0 and 60: still a window
  EXPECT_EQ(FindShotVictim(30, 1000, 1), 2);
}

TEST_F(ShotsTest, HitMarkAndPainSoundAtTheFirstPointInReach) {
  Shooter(1, 1000, 1000, 0, 2);
  Place(4, 1100, 1029, 3);
  FpsFrames = 32;
  TraceShot(1);
  ASSERT_EQ(ShownEffects(), 1);
  EXPECT_EQ(Effects[0].Kind, ekHit);
  EXPECT_EQ(Effects[0].X, 1080.0f / 64);  // 1071..1129 reaches 1100
  EXPECT_EQ(Effects[0].Y, 1000.0f / 64);
  EXPECT_EQ(Effects[0].Lift, 134);
  ASSERT_EQ(Played.size(), 2u);
  EXPECT_EQ(Played[0], (TPlayed{SndWeapon[2], 1}));
  EXPECT_EQ(Played[1], (TPlayed{SndPain[3], 4}));

  // One unit further aside the shot passes and ends at the border.
  SetUp();
  Shooter(1, 1000, 1000, 0, 2);
  Place(4, 1100, 1030, 3);
  TraceShot(1);
  EXPECT_EQ(Effects[0].Kind, ekWallHit);
  EXPECT_EQ(Effects[0].X, 4030.0f / 64);  // 4040 is past the last open cell
  EXPECT_EQ(Played.size(), 1u);
}

TEST_F(ShotsTest, LowerSlotWinsWhicheverIsNearer) {
  Clients[12].State = Clients[12].PrevState = 3;
  Place(9, 1000, 1000);
  Place(5, 1025, 1025);
  EXPECT_EQ(FindShotVictim(1000, 1000, 12), 5);
}

TEST_F(ShotsTest, ShooterAndPlayersNotAliveBeforeCannotBeHit) {
  Place(3, 1000, 1000);
  EXPECT_EQ(FindShotVictim(1000, 1000, 3), 0);
  struct Case {
    uint8_t prev, state;
    bool hit;
  } cases[] = {{2, 3, false}, {1, 3, false}, {0, 3, false}, {3, 2, true}, {5, 0, true}};
  for (const Case& c : cases) {
    Place(6, 1000, 1000);
    Clients[6].PrevState = c.prev;
    Clients[6].State = c.state;
    EXPECT_EQ(FindShotVictim(1000, 1000, 3), c.hit ? 6 : 0) << int(c.prev);
  }
}

TEST_F(ShotsTest, TeamMatesArePassedOnlyInTeamGames) {
  Shooter(1, 1000, 1000, 0, 2);
  Clients[1].Team = 1;
  Place(2, 1100, 1000, 1);  // team mate in front
  Place(6, 1300, 1000, 2);  // opponent behind
  TeamGame = true;
  TraceShot(1);
  EXPECT_EQ(Played.back(), (TPlayed{SndPain[2], 6}));
  EXPECT_EQ(Effects[0].X, 1280.0f / 64);

  Played.clear();
  TeamGame = false;
  TraceShot(1);
  EXPECT_EQ(Played.back(), (TPlayed{SndPain[1], 2}));
  EXPECT_EQ(Effects[1].X, 1080.0f / 64);
}

TEST_F(ShotsTest, VictimIsTestedWhereTheSnapshotLastPutIt) {
  // The shown position does not count: a slot listed after the shooter still holds the
  // previous snapshot's NetX, NetY, one listed before it already the new ones.
  Shooter(2, 1000, 1000, 0, 2);
  Place(5, 1500, 1500);
  Clients[5].X = 1500;
  Clients[5].Y = 1000;
  TraceShot(2);
  EXPECT_EQ(Effects[0].Kind, ekWallHit);
  Clients[5].NetY = 1000;
  TraceShot(2);
  EXPECT_EQ(Effects[1].Kind, ekHit);
}

TEST_F(ShotsTest, ChaingunSpreadFollowsTheServerTick) {
  // 1000 units out, -2 degrees lies 35 units off the line.
  Shooter(1, 1000, 1000, 0, 4);
  Place(3, 2000, 965);
  ServerTick = 90;
  TraceShot(1);
  EXPECT_EQ(Played.back(), (TPlayed{SndPain[0], 3}));
  ServerTick = 4;
  Played.clear();
  TraceShot(1);
  EXPECT_EQ(Played.size(), 1u);  // straight on: passes 35 units from the victim
}

TEST_F(ShotsTest, KnifeReachesFortyEightUnitsAndMissesSilently) {
  Shooter(1, 1000, 1000, 0, 1);
  Place(2, 1078, 1000);
  TraceShot(1);
  EXPECT_EQ(ShownEffects(), 0);
  ASSERT_EQ(Played.size(), 1u);
  EXPECT_EQ(Played[0], (TPlayed{SndWeapon[1], 1}));
  EXPECT_EQ(TintG, 255);

  Clients[2].NetX = 1077;  // within 29 of the last point, 1048
  TraceShot(1);
  EXPECT_EQ(Effects[0].Kind, ekHit);
  EXPECT_EQ(Effects[0].X, 1048.0f / 64);
}

TEST_F(ShotsTest, HitOnTheWatchedPlayerTintsInsteadOfMarking) {
  struct Case {
    uint8_t weapon;
    uint8_t afterOne, afterTwo;
  } cases[] = {{2, 225, 195}, {3, 225, 195}, {4, 225, 195}, {1, 175, 129}, {5, 175, 129}};
  for (const Case& c : cases) {
    SetUp();
    Shooter(1, 1000, 1000, 0, c.weapon);
    ServerTick = 4;  // no chaingun spread
    Place(2, 1030, 1000);
    ViewIndex = 2;
    TraceShot(1);
    EXPECT_EQ(TintR, 255);
    EXPECT_EQ(TintG, c.afterOne) << int(c.weapon);
    EXPECT_EQ(TintB, c.afterOne);
    TraceShot(1);
    EXPECT_EQ(TintG, c.afterTwo) << int(c.weapon);
    EXPECT_EQ(ShownEffects(), 0);
    EXPECT_EQ(Played.size(), 2u);  // the two shots, no pain
  }
}

TEST_F(ShotsTest, TintRequestsNeverGoBelow129) {
  RequestTint(10, 10, 0);
  EXPECT_EQ(TintR, 245);
  EXPECT_EQ(TintG, 245);
  EXPECT_EQ(TintB, 255);
  RequestTint(200, 116, 126);
  EXPECT_EQ(TintR, 129);
  EXPECT_EQ(TintG, 129);
  EXPECT_EQ(TintB, 129);
  // Taking more than is left goes below zero, not round to a bright byte again.
  RequestTint(200, 130, 255);
  EXPECT_EQ(TintR, 129);
  EXPECT_EQ(TintG, 129);
  EXPECT_EQ(TintB, 129);
}

TEST_F(ShotsTest, FullEffectTableDropsNewEffectsUntilOneIsFree) {
  for (int k = 0; k < MaxEffects; ++k) SpawnEffect(float(k), 1.0f, ekHit, 100);
  EXPECT_EQ(ShownEffects(), 64);
  SpawnEffect(99.0f, 99.0f, ekSpawn, 0);
  for (const TEffect& e : Effects) ASSERT_NE(e.X, 99.0f);

  Effects[20].Frame = 4;
  Effects[10].Frame = 5;
  SpawnEffect(42.0f, 43.0f, ekWallHit, 7);
  EXPECT_EQ(Effects[10].X, 42.0f);
  EXPECT_EQ(Effects[10].Y, 43.0f);
  EXPECT_EQ(Effects[10].Frame, 0);
  EXPECT_EQ(Effects[10].Kind, ekWallHit);
  EXPECT_EQ(Effects[10].Lift, 7);
  EXPECT_EQ(Effects[20].Frame, 4);
}

TEST_F(ShotsTest, FullEffectTableStillSoundsAndTints) {
  for (int k = 0; k < MaxEffects; ++k) SpawnEffect(0.0f, 0.0f, ekHit, 0);
  Shooter(1, 1000, 1000, 0, 5);
  Place(2, 1040, 1000);
  TraceShot(1);
  EXPECT_EQ(Played.back(), (TPlayed{SndPain[0], 2}));
  ViewIndex = 2;
  TraceShot(1);
  EXPECT_EQ(TintG, 175);
}

}  // namespace
