// The constants of the five weapons, indexed 1..5 (entry 0 unused).
#pragma once

#include <cstdint>

// The initialisers in weapons.cpp must grow with this: a missing entry is zero, and a step of 0
// never carries MarchShot past its range.
constexpr int MaxWeapon = 5;
extern const char* const WeaponNames[MaxWeapon + 1];
extern const uint8_t WeaponAmmoKind[MaxWeapon + 1];
extern const uint8_t WeaponCooldown[MaxWeapon + 1];
extern const uint8_t WeaponFireTicks[MaxWeapon + 1];
extern const uint8_t WeaponSpread[MaxWeapon + 1];
extern const uint8_t WeaponStep[MaxWeapon + 1];
extern const uint16_t WeaponRange[MaxWeapon + 1];
extern const uint8_t WeaponFlash[MaxWeapon + 1];
