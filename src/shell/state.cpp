/*
 * Defines the variables that other modules read and write directly, with their start-up values,
 * and the functions that put groups of them back. Options starts all zero, so the player name is
 * empty until SetDefaultOptions or another writer fills it. ResetClientStateForTests repeats the
 * initial values given here, so a changed initialiser must be changed there too.
 */
#include "shell/state.h"

#include <algorithm>
#include <cstring>

TClient Clients[MaxClients + 1];
TOptions Options{};

uint8_t ConnState = csIdle;
std::string ServerHost = "127.0.0.1";
uint16_t ServerPort = 10666;
uint16_t ServerTick = 90;
std::string MapName;
uint8_t MapId = 0;
uint8_t ServerMapId = 0;
uint16_t EventSeq = 0;
bool TeamGame = false;

uint8_t SelfIndex = 1;
uint8_t Health = 100;
uint8_t Armor = 0;
uint8_t Ammo[2] = {0, 0};
float LocalAngle = 0.0f;
uint16_t MoveX = 0;
uint16_t MoveY = 0;
uint8_t Action = 0;

uint8_t ViewIndex = 0;
uint16_t ViewAngle = 0;
float CamX = 1.1f, CamY = 2.0f;
float DirX = 0.0f, DirY = -1.0f;
float PlaneX = 0.0f, PlaneY = -1.0f;
const float PlaneScale = 0.85f;
uint8_t EyeHeight = 64;
uint8_t TintR = 255, TintG = 255, TintB = 255;

uint8_t AnimPhase = 1;
uint32_t FpsAccumMs = 0;
uint32_t FpsLastTick = 0;
uint8_t FpsFrames = 0;
float Volume = 0.1f;
float MouseScale = 0.1f;
bool ControlPaused = true;
uint16_t ScreenCenterX = 0, ScreenCenterY = 0;

// The length byte is capped: a stored 200 yields 32 characters instead of reading past PlayerName
// into the fields behind it.
std::string OptionsPlayerName() {
  const int n = std::min<int>(Options.PlayerName[0], 32);
  return std::string(reinterpret_cast<const char*>(Options.PlayerName + 1), n);
}

void SetOptionsPlayerName(const std::string& name) {
  const size_t n = std::min<size_t>(name.size(), 32);
  Options.PlayerName[0] = static_cast<uint8_t>(n);
  std::memcpy(Options.PlayerName + 1, name.data(), n);
}

void SetDefaultOptions() {
  Options.FireKey = 1;
  Options.ForwardKey = 'W';
  Options.BackKey = 'S';
  Options.StrafeLeftKey = 'A';
  Options.StrafeRightKey = 'D';
  Options.SpectateKey = 'G';
  // The digit keys as characters: k = 3 stores '3' in WeaponKeys[2].
  for (int k = 1; k <= 5; ++k) WeaponKey(k) = static_cast<uint8_t>('0' + k);
  Options.SpyKey = 32;
  Options.OverlayKey = 9;
  Options.VolumeLevel = 100;
  Options.MouseSpeed = 1;
  Options.Team = 0;
  SetOptionsPlayerName("VorlenPlayer");
  Options.ChatSound = 1;
  Options.ShowOverlay = 1;
}

// Starts at 1 to leave the absent slot 0 untouched. Only these five fields change; State, Angle,
// NetX and the rest keep their values.
void ResetClients() {
  for (int i = 1; i <= MaxClients; ++i) {
    Clients[i].Name.clear();
    Clients[i].Team = 0;
    Clients[i].Weapon = 1;
    Clients[i].X = 65;
    Clients[i].Y = 65;
  }
}

// ConnState, the server's address, MapName and the own player's values stay as they are.
void ResetSession() {
  ResetClients();
  MapId = 0;
  ServerMapId = 0;
  EventSeq = 0;
  ViewIndex = 0;
}

void ResetClientStateForTests() {
  // Unlike ResetClients, this covers slot 0 and every field.
  for (TClient& c : Clients) c = TClient{};
  std::memset(&Options, 0, sizeof Options);
  ConnState = csIdle;
  ServerHost = "127.0.0.1";
  ServerPort = 10666;
  ServerTick = 90;
  MapName.clear();
  MapId = 0;
  ServerMapId = 0;
  EventSeq = 0;
  TeamGame = false;
  SelfIndex = 1;
  Health = 100;
  Armor = 0;
  Ammo[0] = Ammo[1] = 0;
  LocalAngle = 0.0f;
  MoveX = MoveY = 0;
  Action = 0;
  ViewIndex = 0;
  ViewAngle = 0;
  CamX = 1.1f;
  CamY = 2.0f;
  DirX = 0.0f;
  DirY = -1.0f;
  PlaneX = 0.0f;
  PlaneY = -1.0f;
  EyeHeight = 64;
  TintR = TintG = TintB = 255;
  AnimPhase = 1;
  FpsAccumMs = 0;
  FpsLastTick = 0;
  FpsFrames = 0;
  Volume = 0.1f;
  MouseScale = 0.1f;
  ControlPaused = true;
  ScreenCenterX = ScreenCenterY = 0;
}
