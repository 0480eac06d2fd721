/*
 * Pins the per-weapon tables to literal rows, so changing one of these numbers in the game means
 * changing it here as well.
 */
#include "world/weapons.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(WeaponTables, HoldTheFiveWeapons) {
  struct Row {
    const char* name;
    int ammo, cooldown, fire, spread, step, range, flash;
  } rows[] = {
      {"knife", 0, 20, 10, 0, 8, 49, 80},   {"pistol", 0, 18, 6, 0, 10, 6000, 30},
      {"mp40", 0, 5, 3, 0, 10, 6000, 30},   {"chaingun", 0, 3, 2, 4, 10, 6000, 30},
      {"rifle", 1, 40, 6, 0, 10, 6000, 80},
  };
  for (int w = 1; w <= MaxWeapon; ++w) {
    // Weapon numbers start at 1, so weapon 1 reads rows[0]; raising MaxWeapon above 5 needs a new
    // row first.
    const Row& r = rows[w - 1];
    SCOPED_TRACE(w);
    EXPECT_EQ(std::string(WeaponNames[w]), r.name);
    EXPECT_EQ(WeaponAmmoKind[w], r.ammo);
    EXPECT_EQ(WeaponCooldown[w], r.cooldown);
    EXPECT_EQ(WeaponFireTicks[w], r.fire);
    EXPECT_EQ(WeaponSpread[w], r.spread);
    EXPECT_EQ(WeaponStep[w], r.step);
    EXPECT_EQ(WeaponRange[w], r.range);
    EXPECT_EQ(WeaponFlash[w], r.flash);
  }
}

}  // namespace
