// The shared client state: its values at program start, the session reset and the options
// record's defaults and name field.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "shell/state.h"

namespace {

// Every program-wide variable of the state, gathered so that two moments can be compared.
struct TStateView {
  uint8_t ConnState;
  std::string ServerHost;
  uint16_t ServerPort, ServerTick;
  std::string MapName;
  uint8_t MapId, ServerMapId;
  uint16_t EventSeq;
  bool TeamGame;
  uint8_t SelfIndex, Health, Armor, Ammo0, Ammo1;
  float LocalAngle;
  uint16_t MoveX, MoveY;
  uint8_t Action, ViewIndex;
  uint16_t ViewAngle;
  float CamX, CamY, DirX, DirY, PlaneX, PlaneY, PlaneScale;
  uint8_t EyeHeight, TintR, TintG, TintB, AnimPhase;
  uint32_t FpsAccumMs, FpsLastTick;
  uint8_t FpsFrames;
  float Volume, MouseScale;
  bool ControlPaused;
  uint16_t ScreenCenterX, ScreenCenterY;
  bool SlotsZero;    // every field of Clients[0..24] zero, every name empty
  bool OptionsZero;  // every byte of Options 0
  bool operator==(const TStateView&) const = default;
};

bool AllSlotsZero() {
  for (const TClient& c : Clients) {
    if (!c.Name.empty() || c.AnimX || c.AnimY || c.X || c.Y || c.NetX || c.NetY || c.Angle ||
        c.Ping || c.Frags || c.Weapon || c.Team || c.Cooldown || c.FireTicks || c.PrevState ||
        c.State || c.WalkFrame || c.Frame || c.FX != 0 || c.FY != 0 || c.Mirror)
      return false;
  }
  return true;
}

auto Fields(const TClient& c) {
  return std::tie(c.Name, c.AnimX, c.AnimY, c.X, c.Y, c.NetX, c.NetY, c.Angle, c.Ping, c.Frags,
                  c.Weapon, c.Team, c.Cooldown, c.FireTicks, c.PrevState, c.State, c.WalkFrame,
                  c.Frame, c.FX, c.FY, c.Mirror);
}

TStateView View() {
  const uint8_t zero[sizeof Options] = {};
  return {ConnState,     ServerHost,     ServerPort,
          ServerTick,    MapName,        MapId,
          ServerMapId,   EventSeq,       TeamGame,
          SelfIndex,     Health,         Armor,
          Ammo[0],       Ammo[1],        LocalAngle,
          MoveX,         MoveY,          Action,
          ViewIndex,     ViewAngle,      CamX,
          CamY,          DirX,           DirY,
          PlaneX,        PlaneY,         PlaneScale,
          EyeHeight,     TintR,          TintG,
          TintB,         AnimPhase,      FpsAccumMs,
          FpsLastTick,   FpsFrames,      Volume,
          MouseScale,    ControlPaused,  ScreenCenterX,
          ScreenCenterY, AllSlotsZero(), std::memcmp(&Options, zero, sizeof zero) == 0};
}

// The state as main() finds it, taken before any test can touch it.
TStateView AtProgramStart;
struct TTakeStartView : ::testing::Environment {
  void SetUp() override { AtProgramStart = View(); }
};
[[maybe_unused]] ::testing::Environment* const TakeStartView =
    ::testing::AddGlobalTestEnvironment(new TTakeStartView);

TEST(ClientState, StartValuesAndTheTestResetAgree) {
  const TStateView expected = {
      csIdle, "127.0.0.1", 10666, 90,   "",   0,     0,    0,     false,  // connection
      1,      100,         0,     0,    0,    0.0f,  0,    0,     0,      // own player
      0,      0,           1.1f,  2.0f, 0.0f, -1.0f, 0.0f, -1.0f, 0.85f,  // view
      64,     255,         255,   255,  1,    0,     0,    0,     0.1f,
      0.1f,   true,        0,     0,  // tick and user interface
      true,   true};
  EXPECT_EQ(AtProgramStart, expected);

  // Tests start from a fresh program through the reset; it must not drift from the above.
  ConnState = csConnected;
  ServerHost = std::string("10.0.0.9");
  ServerTick = 7;
  MapName = std::string("m");
  EventSeq = 40;
  Health = 3;
  LocalAngle = 12.5f;
  CamX = 9;
  PlaneY = 0.5f;
  TintG = 130;
  Volume = 0.7f;
  ControlPaused = false;
  ScreenCenterY = 300;
  Clients[7].Name = std::string("x");
  Clients[7].FY = 2;
  Clients[0].Mirror = true;
  SetDefaultOptions();
  ResetClientStateForTests();
  EXPECT_EQ(View(), expected);
}

TEST(ClientState, ResetSessionForgetsNamesTeamsAndTheSessionCountersOnly) {
  ResetClientStateForTests();
  for (int i = 1; i <= MaxClients; ++i) {
    TClient& c = Clients[i];
    c.Name = "player";
    c.Name += std::to_string(i);
    c.AnimX = -5;
    c.AnimY = 6;
    c.X = c.Y = 1000;
    c.NetX = c.NetY = 900;
    c.Angle = 270;
    c.Ping = c.Frags = 4;
    c.Weapon = 5;
    c.Team = 2;
    c.Cooldown = c.FireTicks = 3;
    c.PrevState = 3;
    c.State = 3;
    c.WalkFrame = 2;
    c.Frame = 17;
    c.FX = c.FY = 15.625f;
    c.Mirror = true;
  }
  MapId = 4;
  ServerMapId = 5;
  EventSeq = 300;
  ViewIndex = 6;
  SelfIndex = 6;
  Health = 20;
  MapName = "arena";
  CamX = 3.5f;
  ConnState = csConnected;

  std::vector<TClient> before(Clients + 1, Clients + MaxClients + 1);
  ResetSession();

  for (int i = 1; i <= MaxClients; ++i) {
    SCOPED_TRACE(i);
    TClient expected = before[i - 1];
    expected.Name.clear();
    expected.Team = 0;
    expected.Weapon = 1;
    expected.X = expected.Y = 65;
    // A slot that was alive stays so until the next snapshot says otherwise.
    EXPECT_EQ(Clients[i].State, 3);
    EXPECT_EQ(Fields(Clients[i]), Fields(expected));
  }
  // The slot that a ViewIndex of 0 reads stays absent and all zero.
  EXPECT_EQ(Clients[0].Weapon, 0);
  EXPECT_EQ(Clients[0].X, 0);
  EXPECT_EQ(MapId, 0);
  EXPECT_EQ(ServerMapId, 0);
  EXPECT_EQ(EventSeq, 0);
  EXPECT_EQ(ViewIndex, 0);
  // The own statistics, the view and the connection are not part of the session reset.
  EXPECT_EQ(SelfIndex, 6);
  EXPECT_EQ(Health, 20);
  EXPECT_EQ(MapName, "arena");
  EXPECT_EQ(CamX, 3.5f);
  EXPECT_EQ(ConnState, csConnected);
}

TEST(OptionsRecord, DefaultsGiveTheseFiftyOneBytes) {
  ResetClientStateForTests();
  SetDefaultOptions();
  std::string expected("\x01WSADG12345 \t", 13);
  expected += '\x64';  // VolumeLevel 100, above the volume bar's end on purpose
  expected += '\x01';  // MouseSpeed
  expected += '\x00';  // Team
  expected += '\x0c';
  expected += "VorlenPlayer";
  expected += std::string(20, '\0');  // the rest of the name field, never written yet
  expected += "\x01\x01";             // ChatSound, ShowOverlay
  ASSERT_EQ(expected.size(), 51u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&Options), sizeof Options), expected);
}

TEST(OptionsRecord, NameFieldHoldsAtMost32AndKeepsLeftovers) {
  ResetClientStateForTests();
  const std::string longName(40, 'n');
  SetOptionsPlayerName(longName);
  EXPECT_EQ(Options.PlayerName[0], 32);
  EXPECT_EQ(OptionsPlayerName(), longName.substr(0, 32));
  EXPECT_EQ(Options.ChatSound, 0);  // nothing spilled past the name field

  SetOptionsPlayerName("Ab");
  EXPECT_EQ(OptionsPlayerName(), "Ab");
  EXPECT_EQ(Options.PlayerName[0], 2);
  EXPECT_EQ(Options.PlayerName[3], 'n');  // a leftover of the longer name
  EXPECT_EQ(Options.PlayerName[32], 'n');

  // A length byte past the field, as a damaged record may hold, reads no further than it.
  Options.PlayerName[0] = 200;
  EXPECT_EQ(OptionsPlayerName().size(), 32u);
}

}  // namespace
