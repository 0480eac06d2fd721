#include "world/weapons.h"

const char* const WeaponNames[MaxWeapon + 1] = {"", "", "", "", "", ""};
const uint8_t WeaponAmmoKind[MaxWeapon + 1] = {};
const uint8_t WeaponCooldown[MaxWeapon + 1] = {};
const uint8_t WeaponFireTicks[MaxWeapon + 1] = {};
const uint8_t WeaponSpread[MaxWeapon + 1] = {};
const uint8_t WeaponStep[MaxWeapon + 1] = {};
const uint16_t WeaponRange[MaxWeapon + 1] = {};
const uint8_t WeaponFlash[MaxWeapon + 1] = {};
