#include "net_fixture.h"
#include "world/weapons.h"

namespace {

class SnapshotTest : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    Connect();
  }
  // Header of a snapshot; the caller appends the entries, the items and the own block.
  static TBytes Header(uint8_t players, uint16_t tick = 90, uint8_t map = 0) {
    return TBytes().B(msgSnapshot).W(tick).B(map).B(players);
  }
  static TBytes& Own(TBytes& b, uint8_t self, uint8_t health, uint8_t armor, uint8_t ammo0,
                     uint8_t ammo1, uint8_t weapon = 2) {
    return b.B(self).B(health).B(armor).B(ammo0).B(ammo1).B(weapon);
  }
  void Apply(const TBytes& b) {
    SoundsPlayed.clear();
    server.Send(b);
    ReceiveMessages();
  }
};

TEST_F(SnapshotTest, EachEntryCarriesTheFieldsOfItsClampedState) {
  Clients[1].Frags = 50;
  Clients[6].State = 3;  // not listed below: absent afterwards
  Items[7].Present = true;
  TBytes b = Header(6, 0xABCD, 3);
  b.B(0).B(0).B(0);                                    // slot 1, spectator: no more fields
  b.B(2).B(2).B(1).B(7);                               // dead: frags only
  b.B(3).B(3).B(2).B(8).W(1000).W(2000).W(90);         // alive: position and facing
  b.B(99).B(7).B(255).B(9).W(3000).W(100).W(359);      // slot 24, state 5: as alive
  b.B(4).B(4).B(10).B(1).W(1100).W(1200).W(180).B(0);  // firing, weapon 0 reads as 1
  b.B(5).B(4).B(0).B(2).W(1300).W(1400).W(270).B(9);   // weapon 9 reads as 5
  b.B(5).B(5).B(0).B(64).B(65).B(200);                 // items 5 and 64; 0, 65, 200 skipped
  Own(b, 30, 77, 12, 33, 44, 0);
  Apply(b);

  EXPECT_EQ(ServerTick, 0xABCD);
  EXPECT_EQ(ServerMapId, 3);
  const TClient& spectator = Clients[1];
  EXPECT_EQ(spectator.State, 1);
  EXPECT_EQ(spectator.Ping, 0);
  EXPECT_EQ(spectator.Frags, 50);
  EXPECT_EQ(Clients[2].State, 2);
  EXPECT_EQ(Clients[2].Ping, 0);
  EXPECT_EQ(Clients[2].Frags, 7);
  const TClient& alive = Clients[3];
  EXPECT_EQ(alive.State, 3);
  EXPECT_EQ(alive.Ping, 1);
  EXPECT_EQ(alive.Frags, 8);
  EXPECT_EQ(alive.NetX, 1000);
  EXPECT_EQ(alive.NetY, 2000);
  EXPECT_EQ(alive.Angle, 90);
  const TClient& last = Clients[24];
  EXPECT_EQ(last.State, 5);
  EXPECT_EQ(last.Ping, 254);
  EXPECT_EQ(last.Frags, 9);
  EXPECT_EQ(last.NetX, 3000);
  EXPECT_EQ(last.NetY, 100);
  EXPECT_EQ(last.Angle, 359);
  EXPECT_EQ(Clients[4].State, 4);
  EXPECT_EQ(Clients[4].Ping, 9);
  EXPECT_EQ(Clients[4].NetY, 1200);
  EXPECT_EQ(Clients[4].Angle, 180);
  EXPECT_EQ(Clients[4].Weapon, 1);
  EXPECT_EQ(Clients[5].Weapon, 5);
  EXPECT_EQ(Clients[5].Angle, 270);

  EXPECT_EQ(Clients[6].State, 0);
  EXPECT_EQ(Clients[6].PrevState, 3);
  for (int i = 0; i <= MaxItems; ++i)
    EXPECT_EQ(Items[i].Present, i == 5 || i == 64) << "item " << i;

  EXPECT_EQ(SelfIndex, 24);
  EXPECT_EQ(Health, 77);
  EXPECT_EQ(Armor, 12);
  EXPECT_EQ(Ammo[0], 33);
  EXPECT_EQ(Ammo[1], 44);
  EXPECT_EQ(Clients[24].Weapon, 1);
}

TEST_F(SnapshotTest, ShotIsTracedOnlyOnceTheCooldownHasRunOut) {
  auto firing = [](uint8_t weapon) {
    TBytes b = Header(1);
    b.B(2).B(4).B(1).B(0).W(1000).W(1000).W(0).B(weapon);
    b.B(0);
    return Own(b, 1, 100, 0, 0, 0);
  };
  Apply(firing(2));
  EXPECT_EQ(Clients[2].Cooldown, WeaponCooldown[2]);
  EXPECT_EQ(Clients[2].FireTicks, WeaponFireTicks[2]);
  ASSERT_FALSE(SoundsPlayed.empty());
  EXPECT_EQ(SoundsPlayed[0], std::make_pair(SndWeapon[2], 2));

  // Still cooling down: the new weapon is taken, nothing is fired.
  Clients[2].Cooldown = 1;
  Clients[2].FireTicks = 0;
  Apply(firing(3));
  EXPECT_EQ(Clients[2].Weapon, 3);
  EXPECT_EQ(Clients[2].Cooldown, 1);
  EXPECT_EQ(Clients[2].FireTicks, 0);
  EXPECT_TRUE(SoundsPlayed.empty());

  Clients[2].Cooldown = 0;
  Apply(firing(3));
  EXPECT_EQ(Clients[2].Cooldown, WeaponCooldown[3]);
  ASSERT_FALSE(SoundsPlayed.empty());
  EXPECT_EQ(SoundsPlayed[0], std::make_pair(SndWeapon[3], 2));
}

// A shot is traced while the snapshot is read: a victim listed before the shooter stands
// where this snapshot puts it, one listed after it where the last one did.
TEST_F(SnapshotTest, ShotMeetsPlayersAsFarAsTheSnapshotHasBeenRead) {
  Clients[3].State = Clients[5].State = 3;
  Clients[3].NetX = Clients[5].NetX = 3000;  // far off the line of fire
  Clients[3].NetY = Clients[5].NetY = 3000;
  SndPain[0] = 950;
  auto snapshot = [](uint8_t victim, uint8_t shooter) {
    TBytes b = Header(2);
    const uint8_t first = std::min(victim, shooter), second = std::max(victim, shooter);
    for (uint8_t s : {first, second}) {
      if (s == victim)
        b.B(s).B(3).B(1).B(0).W(1200).W(1000).W(0);
      else
        b.B(s).B(4).B(1).B(0).W(1000).W(1000).W(0).B(2);
    }
    b.B(0);
    return Own(b, 1, 100, 0, 0, 0);
  };
  Apply(snapshot(3, 4));  // victim 3 already moved into the line of fire
  EXPECT_NE(std::find(SoundsPlayed.begin(), SoundsPlayed.end(), std::make_pair(950u, 3)),
            SoundsPlayed.end());

  Clients[4].Cooldown = 0;
  Clients[3].State = 0;  // out of the way
  Clients[5].State = 3;
  Apply(snapshot(5, 4));  // victim 5 is read after the shot: it is still far away
  EXPECT_EQ(SoundsPlayed, (std::vector<std::pair<unsigned, int>>{{SndWeapon[2], 4}}));
}

TEST_F(SnapshotTest, PickupsGiveFeedbackOnlyToAPlayerAliveBefore) {
  auto own = [](uint8_t state, uint8_t health, uint8_t armor, uint8_t ammo0, uint8_t ammo1) {
    TBytes b = Header(1);
    b.B(1).B(state).B(1).B(0);
    if (state > 2) b.W(500).W(500).W(0);
    b.B(0);
    return Own(b, 1, health, armor, ammo0, ammo1);
  };
  using Plays = std::vector<std::pair<unsigned, int>>;

  Apply(own(2, 0, 0, 0, 0));      // dead
  Apply(own(3, 100, 50, 20, 5));  // respawned: everything rose, but no feedback
  EXPECT_TRUE(SoundsPlayed.empty());
  EXPECT_EQ(TintR, 255);
  EXPECT_EQ(TintB, 255);

  Apply(own(3, 100, 50, 20, 6));  // the second counter alone
  EXPECT_EQ(SoundsPlayed, (Plays{{SndAmmo, 0}}));
  EXPECT_EQ(TintR, 245);
  EXPECT_EQ(TintG, 245);
  EXPECT_EQ(TintB, 255);

  TintR = TintG = TintB = 255;
  Apply(own(3, 101, 51, 21, 6));  // all three kinds, in their fixed order
  EXPECT_EQ(SoundsPlayed, (Plays{{SndAmmo, 0}, {SndArmor, 0}, {SndHealth, 0}}));
  EXPECT_EQ(TintR, 255 - 10 - 30);
  EXPECT_EQ(TintG, 255 - 10);
  EXPECT_EQ(TintB, 255 - 30 - 20);

  TintR = TintG = TintB = 255;
  Apply(own(3, 90, 40, 10, 0));  // losses are no pickups
  EXPECT_TRUE(SoundsPlayed.empty());
  EXPECT_EQ(TintB, 255);
}

}  // namespace
