// The game rules as clients see them in their snapshots: movement, shots, deaths and
// respawns, pickups, the win and the next map.
#include <cmath>

#include "harness.h"
#include "world/map.h"

using namespace srvtest;

namespace {

class Rules : public ServerFixture {
 protected:
  // Two players a and b, in the game and holding the map.
  void StartTwo(TServerConfig config = TServerConfig{}) {
    Start(config);
    A = std::make_unique<TClientSock>(Port);
    B = std::make_unique<TClientSock>(Port);
    SA = Join(*A, "Alpha");
    SB = Join(*B, "Beta");
    Settle({A.get(), B.get()});
  }
  // Both send one update (a may fire or walk; b stands where the server has put it), then
  // a tick.
  void Step(uint8_t actionA = 0, uint16_t ax = 0, uint16_t ay = 0, uint16_t angleA = 0) {
    A->SendUpdate(actionA, ax, ay, angleA);
    B->SendUpdate(0, Slots[SB].X, Slots[SB].Y);
    Tick({A.get(), B.get()});
  }
  std::unique_ptr<TClientSock> A, B;
  uint8_t SA = 0, SB = 0;
};

TEST_F(Rules, TakesMovesWithinWalkingSpeedOnFreeGroundOnly) {
  StartTwo();
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> steps;  // offsets proposed in one tick, one by one
    int wantDx, wantDy;
  };
  // The wall cells (20, 10) and (21, 10) cover x 1280..1407, y 640..703.
  const Case cases[] = {
      {"one straight step", {{11, 0}}, 11, 0},
      {"one diagonal step", {{7, 7}}, 7, 7},
      {"too far at once", {{60, 0}}, 0, 0},
      {"three steps arriving together", {{11, 0}, {22, 0}, {33, 0}}, 33, 0},
      {"a burst beyond the slack", {{11, 0}, {22, 0}, {33, 0}, {44, 0}, {55, 0}}, 44, 0},
      {"into the wall", {{0, 11}}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // 15 units from the wall's edge at y 640 needs y <= 624.
    uint16_t y0 = std::string(c.what) == "into the wall" ? 620 : 600;
    Place(SA, 1300, y0, 0);
    for (int i = 0; i < 4; ++i) {  // standing still refills the walking budget
      A->Send(Update(A->Tick, 0, 0, 1300, y0, A->EventSeq));
      Tick({A.get(), B.get()});
    }
    for (auto [dx, dy] : c.steps)
      A->Send(Update(A->Tick, 0, 0, uint16_t(1300 + dx), uint16_t(y0 + dy), A->EventSeq));
    Tick({A.get(), B.get()});
    const TEntry* e = A->Snap.Find(SA);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->X, 1300 + c.wantDx);
    EXPECT_EQ(e->Y, y0 + c.wantDy);
  }
}

TEST_F(Rules, ProposalsOutsideTheGridAreRefused) {
  StartTwo();
  for (uint16_t x : {uint16_t(10), uint16_t(65530)}) {
    Place(SA, 80, 80, 0);
    Slots[SA].MoveBudget = 1000;  // distance alone would let these through
    A->Send(Update(A->Tick, 0, 0, x, 80, A->EventSeq));
    Tick({A.get(), B.get()});
    EXPECT_EQ(A->Snap.Find(SA)->X, 80);
  }
}

TEST_F(Rules, AShotHitsTracedFromTheServersPositionsAndArmourTakesHalf) {
  StartTwo();
  Place(SA, 1000, 2000, 0);
  Place(SB, 1200, 2000, 180);
  Slots[SB].Armor = 10;
  Step(10, 1000, 2000, 0);
  // The victim's own block and everybody's view of the shooter.
  EXPECT_EQ(B->Snap.Health, 100 - 7);  // 14, of which the armour took half
  EXPECT_EQ(B->Snap.Armor, 3);
  EXPECT_EQ(B->Snap.Find(SA)->State, 4);
  EXPECT_EQ(B->Snap.Find(SA)->Weapon, 2);

  // The pistol holds back 18 ticks: holding fire meanwhile does nothing.
  for (int i = 1; i < 18; ++i) Step(10, 1000, 2000, 0);
  EXPECT_EQ(B->Snap.Health, 93);
  EXPECT_EQ(A->Snap.Find(SA)->State, 3);
  Step(10, 1000, 2000, 0);
  EXPECT_EQ(B->Snap.Health, 93 - 11);  // the last 3 points of armour, then 11
  EXPECT_EQ(B->Snap.Armor, 0);

  // Facing away, the shot goes into the wall.
  for (int i = 0; i < 18; ++i) Step(10, 1000, 2000, 180);
  EXPECT_EQ(B->Snap.Health, 82);
}

TEST_F(Rules, AFragCountsAndTheVictimRespawnsOnFreeFloor) {
  TServerConfig config;
  config.RespawnTicks = 10;
  StartTwo(config);
  Place(SA, 1000, 2000, 90);
  Place(SB, 1000, 2300, 0);
  Slots[SB].Health = 10;
  Step(10, 1000, 2000, 90);
  for (int i = 0; i < 3; ++i) Step();
  const TEntry* dead = A->Snap.Find(SB);
  ASSERT_TRUE(dead);
  EXPECT_EQ(dead->State, 2);
  EXPECT_EQ(A->Snap.Find(SA)->Frags, 1);
  EXPECT_EQ(B->Snap.Health, 0);
  std::string frag = {char(5), char(2), char(SA), char(SB)};
  EXPECT_EQ(A->Applied, (std::vector<std::string>{frag}));
  EXPECT_EQ(B->Applied, (std::vector<std::string>{frag}));

  // A dead player cannot be shot again and respawns after the delay.
  for (int i = 0; i < 8; ++i) Step();
  ASSERT_EQ(A->Snap.Find(SB)->State, 3);
  EXPECT_EQ(B->Snap.Health, 100);
  EXPECT_EQ(B->Snap.Ammo0, 24);
  EXPECT_EQ(B->Snap.Weapon, 2);
  const TEntry* back = A->Snap.Find(SB);
  EXPECT_EQ(Cell(back->X / 64, back->Y / 64), ' ');
  EXPECT_TRUE(IsFreeSpot(back->X, back->Y));
  EXPECT_EQ(A->Snap.Find(SA)->Frags, 1);
}

TEST_F(Rules, TheLastRoundIsShownFromTheGunThatFiredIt) {
  StartTwo();
  Place(SA, 1000, 2000, 0);
  Place(SB, 1200, 2000, 180);
  Slots[SA].Ammo[0] = 1;
  Step(10, 1000, 2000, 0);
  // Everybody traces the pistol shot that hit; the shooter's own block has moved on.
  const TEntry* shot = B->Snap.Find(SA);
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->State, 4);
  EXPECT_EQ(shot->Weapon, 2);
  EXPECT_EQ(B->Snap.Health, 86);
  EXPECT_EQ(A->Snap.Ammo0, 0);
  EXPECT_EQ(A->Snap.Weapon, 1);
}

TEST_F(Rules, APlayerNotYetShownAliveCannotBeHit) {
  StartTwo();
  Place(SA, 1000, 2000, 0);
  B->SendUpdate(11);  // to the stands
  Step();
  ASSERT_EQ(A->Snap.Find(SB)->State, 1);
  // Back in the game right in the line of fire: clients still saw a spectator there.
  B->SendUpdate(11);
  A->SendUpdate(10, 1000, 2000, 0);
  PollServer();
  Place(SB, 1200, 2000, 180);
  ServerTick();
  for (TClientSock* c : {A.get(), B.get()}) c->Take(c->Drain(50));
  EXPECT_EQ(A->Snap.Find(SA)->State, 4);
  EXPECT_EQ(B->Snap.Health, 100);
  for (int i = 0; i < 18; ++i) Step(10, 1000, 2000, 0);
  EXPECT_EQ(B->Snap.Health, 86);  // shown alive since: the next shot hits
}

TEST_F(Rules, TwoWhoFireAtEachOtherInOneTickBothHit) {
  StartTwo();
  Place(SA, 1000, 2000, 0);
  Place(SB, 1200, 2000, 180);
  Slots[SA].Health = Slots[SB].Health = 1;
  A->SendUpdate(10, 1000, 2000, 0);
  B->SendUpdate(10, 1200, 2000, 180);
  Tick({A.get(), B.get()});
  // The lower slot's shot does not take the other's away.
  for (uint8_t slot : {SA, SB}) {
    const TEntry* e = A->Snap.Find(slot);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->State, 2) << "slot " << int(slot);
    EXPECT_EQ(e->Frags, 1) << "slot " << int(slot);
  }
}

TEST_F(Rules, TheKnifeReachesOnlyClose) {
  StartTwo();
  for (auto [gap, hurt] : {std::pair{70, true}, std::pair{80, false}}) {
    Place(SA, 1000, 2000, 0);
    Place(SB, uint16_t(1000 + gap), 2000, 0);
    Slots[SB].Health = 100;
    Step(1, 1000, 2000, 0);  // the knife is always carried
    Slots[SA].Cooldown = 0;
    Step(10, 1000, 2000, 0);
    EXPECT_EQ(B->Snap.Health, hurt ? 70 : 100) << "gap " << gap;
  }
}

TEST_F(Rules, TeamMatesAreShotThrough) {
  TServerConfig config;
  config.ForceTeams = true;
  Start(config);
  TClientSock a(Port), mate(Port), foe(Port);
  uint8_t sa = Join(a, "Alpha", 0), sm = Join(mate, "Mate", 0), sf = Join(foe, "Foe", 1);
  Settle({&a, &mate, &foe});
  Place(sa, 1000, 2000, 0);
  Place(sm, 1100, 2000, 0);
  Place(sf, 1300, 2000, 0);
  a.SendUpdate(10, 1000, 2000, 0);
  Tick({&a, &mate, &foe});
  EXPECT_EQ(mate.Snap.Health, 100);
  EXPECT_EQ(foe.Snap.Health, 86);
}

TEST_F(Rules, ASpectatorKeepsHealthSoItsClientMayFly) {
  TServerConfig config;
  config.RespawnTicks = 3;
  StartTwo(config);
  Slots[SB].State = psDead;  // just killed
  Slots[SB].Health = 0;
  Slots[SB].RespawnIn = 100;
  B->SendUpdate(11);
  Tick({A.get(), B.get()});
  EXPECT_EQ(B->Snap.Find(SB)->State, 1);
  EXPECT_EQ(B->Snap.Health, 100);
  for (int i = 0; i < 5; ++i) Step();  // no respawn while spectating
  EXPECT_EQ(B->Snap.Find(SB)->State, 1);
}

// Where no cell is out of the enemies' sight (an open map), each team spawns at home.
TEST_F(Rules, TeamsSpawnInTheirOwnHalf) {
  WriteFileBytes("open.map", MapText("Open", true, OpenRows()));
  TServerConfig config;
  config.ForceTeams = true;
  config.MapFiles = {"open.map"};
  Start(config);
  for (int round = 0; round < 20; ++round) {
    for (int slot : {1, 2, 3, 4}) {
      Slots[slot].Used = true;
      Slots[slot].Team = uint8_t(slot - 1);
      SpawnPlayer(slot);
      int cx = Slots[slot].X / 64, cy = Slots[slot].Y / 64;
      bool home[] = {cx < 32, cx >= 32, cy < 32, cy >= 32};
      EXPECT_TRUE(home[slot - 1]) << "team " << slot - 1 << " at " << cx << "," << cy;
      EXPECT_TRUE(IsFreeSpot(Slots[slot].X, Slots[slot].Y));
    }
  }
}

TEST_F(Rules, PickupsAreTakenWhenUsefulAndComeBack) {
  TServerConfig config;
  config.ItemRespawnTicks = 5;
  StartTwo(config);
  // Pickup 3 is the bullet clip at cell (30, 30); pickup 1 the small medkit at (1, 5).
  Place(SA, 30 * 64 + 32, 30 * 64 + 32, 0);
  Step();
  EXPECT_EQ(A->Snap.Ammo0, 24 + 8);
  EXPECT_FALSE(A->Snap.HasItem(3));
  EXPECT_TRUE(A->Snap.HasItem(1));
  Place(SA, 1 * 64 + 32, 5 * 64 + 32, 0);  // full health: the medkit stays
  Step();
  EXPECT_TRUE(A->Snap.HasItem(1));
  EXPECT_EQ(A->Snap.Health, 100);
  Slots[SA].Health = 95;
  Step();
  EXPECT_FALSE(A->Snap.HasItem(1));
  EXPECT_EQ(A->Snap.Health, 100);  // 95 + 10, no more than full
  for (int i = 0; i < 5; ++i) Step();
  EXPECT_TRUE(A->Snap.HasItem(3));
}

TEST_F(Rules, AWeaponPickupIsCarriedAndChosen) {
  StartTwo();
  // Pickup 2 lies on the ring at (2, 0): it is numbered but nobody can reach it.
  // Give the mp40 by standing on a pickup moved into reach.
  Items[2].X = 10.5f;
  Items[2].Y = 10.5f;
  Place(SA, 10 * 64 + 32, 10 * 64 + 32, 0);
  Step();
  EXPECT_EQ(A->Snap.Weapon, 3);
  EXPECT_EQ(A->Snap.Ammo0, 24 + 16);
  Step(2);  // back to the pistol, then the mp40 again
  EXPECT_EQ(A->Snap.Weapon, 2);
  Step(3);
  EXPECT_EQ(A->Snap.Weapon, 3);
  Step(5);  // no rifle carried: nothing changes
  EXPECT_EQ(A->Snap.Weapon, 3);
}

TEST_F(Rules, TheScoreLimitWinsAndTheNextMapFollows) {
  TServerConfig config;
  config.ScoreLimit = 2;
  config.IntermissionTicks = 6;
  StartTwo(config);
  uint8_t firstMap = A->MapId;
  for (int kill = 0; kill < 2; ++kill) {
    Place(SA, 1000, 2000, 0);
    Place(SB, 1100, 2000, 0);
    Slots[SB].Health = 1;
    Slots[SB].State = 3;
    Slots[SB].ShownAlive = true;  // as if back for a snapshot already
    Slots[SA].Cooldown = 0;
    Step(10, 1000, 2000, 0);
  }
  for (int i = 0; i < 3; ++i) Step();
  std::string win = {char(8), char(SA)};
  ASSERT_FALSE(A->Applied.empty());
  EXPECT_EQ(A->Applied.back(), win);
  EXPECT_EQ(A->ServerMapId, firstMap);  // the intermission first
  for (int i = 0; i < 6; ++i) Step();
  EXPECT_NE(A->ServerMapId, firstMap);
  EXPECT_EQ(A->MapId, A->ServerMapId);  // asked for and received
  EXPECT_EQ(A->Map.Name, "Second");
  EXPECT_EQ(A->Snap.Find(SA)->Frags, 0);
  EXPECT_EQ(A->Snap.ItemsPresent, (std::vector<uint8_t>{1}));
}

TEST_F(Rules, TeamTotalsWinTeamGames) {
  TServerConfig config;
  config.ForceTeams = true;
  config.ScoreLimit = 2;
  Start(config);
  TClientSock a(Port), b(Port), foe(Port);
  uint8_t sa = Join(a, "Alpha", 1), sb = Join(b, "Beta", 1), sf = Join(foe, "Foe", 0);
  Settle({&a, &b, &foe});
  for (uint8_t shooter : {sa, sb}) {
    TClientSock& c = shooter == sa ? a : b;
    Place(shooter, 1000, 2000, 0);
    Place(sf, 1100, 2000, 0);
    Slots[sf].Health = 1;
    Slots[sf].State = 3;
    Slots[sf].ShownAlive = true;
    c.SendUpdate(10, 1000, 2000, 0);
    Tick({&a, &b, &foe});
    Place(shooter, 3000, 3000, 0);  // out of the way of the next shot
  }
  for (int i = 0; i < 4; ++i) {
    for (TClientSock* c : {&a, &b, &foe}) c->SendUpdate(0);
    Tick({&a, &b, &foe});
  }
  EXPECT_EQ(Slots[sa].Frags + Slots[sb].Frags, 2);
  ASSERT_FALSE(foe.Applied.empty());
  EXPECT_EQ(foe.Applied.back(), std::string({char(9), char(1)}));
}

}  // namespace
