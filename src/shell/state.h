// The client's shared state: every program-wide variable, the player slots and the options
// record. Other modules read and write these directly; there are no accessors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Connection states (ConnState).
enum : uint8_t { csIdle = 0, csConnecting = 1, csConnected = 2 };

// One player slot.
struct TClient {
  std::string Name;
  int16_t AnimX = 0;
  int16_t AnimY = 0;
  uint16_t X = 0;
  uint16_t Y = 0;
  uint16_t NetX = 0;
  uint16_t NetY = 0;
  uint16_t Angle = 0;
  uint8_t Ping = 0;
  uint8_t Frags = 0;
  uint8_t Weapon = 0;
  uint8_t Team = 0;
  uint8_t Cooldown = 0;
  uint8_t FireTicks = 0;
  uint8_t PrevState = 0;
  uint8_t State = 0;  // 0 absent, 1 spectator, 2 dead, 3 alive, 4 alive and fired, 5 as 3
  uint8_t WalkFrame = 0;
  uint8_t Frame = 0;
  float FX = 0.0f;
  float FY = 0.0f;
  bool Mirror = false;
};

constexpr int MaxClients = 24;

// Slots 1..24 as the server numbers them. Entry 0 is never written: it is the all-zero,
// absent slot that a ViewIndex of 0 reads.
extern TClient Clients[MaxClients + 1];

// The player's settings, byte for byte the 51-byte "config" file.
struct TOptions {
  uint8_t FireKey;
  uint8_t ForwardKey;
  uint8_t BackKey;
  uint8_t StrafeLeftKey;
  uint8_t StrafeRightKey;
  uint8_t SpectateKey;
  uint8_t WeaponKeys[5];  // weapons 1..5 at indexes 0..4: use WeaponKey(k)
  uint8_t SpyKey;
  uint8_t OverlayKey;
  uint8_t VolumeLevel;
  uint8_t MouseSpeed;
  uint8_t Team;
  uint8_t PlayerName[33];  // [0] is the length 0..32, [1..32] the characters
  uint8_t ChatSound;
  uint8_t ShowOverlay;
};
static_assert(sizeof(TOptions) == 51, "config is exactly 51 bytes");
static_assert(offsetof(TOptions, WeaponKeys) == 6);
static_assert(offsetof(TOptions, SpyKey) == 11);
static_assert(offsetof(TOptions, OverlayKey) == 12);
static_assert(offsetof(TOptions, VolumeLevel) == 13);
static_assert(offsetof(TOptions, MouseSpeed) == 14);
static_assert(offsetof(TOptions, Team) == 15);
static_assert(offsetof(TOptions, PlayerName) == 16);
static_assert(offsetof(TOptions, ChatSound) == 49);
static_assert(offsetof(TOptions, ShowOverlay) == 50);

extern TOptions Options;

inline uint8_t& WeaponKey(int k) {
  return Options.WeaponKeys[k - 1];
}
// The significant characters of Options.PlayerName (at most 32).
std::string OptionsPlayerName();
// Stores the first 32 characters of name; bytes past the new length keep their leftovers.
void SetOptionsPlayerName(const std::string& name);
// Every field of Options := its default.
void SetDefaultOptions();

// Connection.
extern uint8_t ConnState;
extern std::string ServerHost;
extern uint16_t ServerPort;
extern uint16_t ServerTick;
extern std::string MapName;
extern uint8_t MapId;
extern uint8_t ServerMapId;
extern uint16_t EventSeq;
extern bool TeamGame;

// Own player, from the snapshots.
extern uint8_t SelfIndex;
extern uint8_t Health;
extern uint8_t Armor;
extern uint8_t Ammo[2];
extern float LocalAngle;
extern uint16_t MoveX;
extern uint16_t MoveY;
extern uint8_t Action;

// View.
extern uint8_t ViewIndex;
extern uint16_t ViewAngle;
extern float CamX, CamY;
extern float DirX, DirY;
extern float PlaneX, PlaneY;
extern const float PlaneScale;
extern uint8_t EyeHeight;
extern uint8_t TintR, TintG, TintB;

// Tick and user interface.
extern uint8_t AnimPhase;
extern uint32_t FpsAccumMs;
extern uint32_t FpsLastTick;
extern uint8_t FpsFrames;
extern float Volume;
extern float MouseScale;
extern bool ControlPaused;
extern uint16_t ScreenCenterX, ScreenCenterY;

void ResetClients();
void ResetSession();

// Puts every variable of this file back to its value at program start, so that tests can
// start from a fresh program. The running program never calls it.
void ResetClientStateForTests();
