/*
 * Holds the weapon constants as parallel tables, so one index picks a weapon's name, timing, reach
 * and flash together; the shot tracer takes its step, range and spread from here.
 */
#include "world/weapons.h"

// Index 0 is never read: every reader clamps the weapon byte to 1..5 first.
const char* const WeaponNames[MaxWeapon + 1] = {"", "knife", "pistol", "mp40", "chaingun", "rifle"};
const uint8_t WeaponAmmoKind[MaxWeapon + 1] = {0, 0, 0, 0, 0, 1};
const uint8_t WeaponCooldown[MaxWeapon + 1] = {0, 20, 18, 5, 3, 40};
const uint8_t WeaponFireTicks[MaxWeapon + 1] = {0, 10, 6, 3, 2, 6};
const uint8_t WeaponSpread[MaxWeapon + 1] = {0, 0, 0, 0, 4, 0};
const uint8_t WeaponStep[MaxWeapon + 1] = {0, 8, 10, 10, 10, 10};
const uint16_t WeaponRange[MaxWeapon + 1] = {0, 49, 6000, 6000, 6000, 6000};
const uint8_t WeaponFlash[MaxWeapon + 1] = {0, 80, 30, 30, 30, 80};
