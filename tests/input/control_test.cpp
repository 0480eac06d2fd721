#include "input/control.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "net/packet.h"
#include "net/protocol.h"
#include "platform/keys.h"
#include "shell/link.h"
#include "shell/state.h"
#include "support/scratch.h"
#include "world/map.h"
#include "world/players.h"

namespace {

// A fresh program with the default bindings, the Game page shown, the window active and
// the own player (slot 1) alive in the open, empty world.
class ControlTest : public ::testing::Test {
 protected:
  ScratchDir scratch;  // screenshots and the log land here

  void SetUp() override {
    ResetClientStateForTests();
    ResetKeysForTests();
    SetWindowLink(nullptr);
    HeadlessWindow() = THeadlessWindow{};
    std::memset(KeyHold, 0, sizeof KeyHold);
    MoveCode = 0;
    SetDefaultOptions();
    ResetWorld();
    ClearHistory();
    SetMainWindowActive(true);
    HeadlessWindow().Page = 2;
    ScreenCenterX = 400;
    ScreenCenterY = 300;
    SetCursorPos(400, 300);
    SelfIndex = 1;
    ViewIndex = 1;
    Clients[1].State = 3;
    Clients[1].X = 2000;
    Clients[1].Y = 2000;
  }

  // One tick's worth of input handling, as the frame tick runs it.
  static void Tick() {
    SampleKeys();
    LocalControl();
  }
  static void Down(int key) { KeyEvent(key, true); }
  static void Up(int key) { KeyEvent(key, false); }
  // A key that goes down and comes up again before the next tick.
  static void Tap(int key) {
    KeyEvent(key, true);
    KeyEvent(key, false);
  }
  static void Play() { ControlPaused = false; }
};

TEST_F(ControlTest, HoldCounterCountsTo255AndDropsWhenReleasedOrInactive) {
  Down('W');
  for (int t = 1; t <= 300; ++t) {
    SampleKeys();
    ASSERT_EQ(KeyHold['W'], t < 255 ? t : 255) << "tick " << t;
  }
  Up('W');
  SampleKeys();
  EXPECT_EQ(KeyHold['W'], 0);

  // A tap between two ticks is seen once, as a press.
  Tap('E');
  SampleKeys();
  EXPECT_EQ(KeyHold['E'], 1);
  SampleKeys();
  EXPECT_EQ(KeyHold['E'], 0);

  Down('W');
  SampleKeys();
  SampleKeys();
  ASSERT_EQ(KeyHold['W'], 2);
  SetMainWindowActive(false);
  Down('W');  // even a key that reads as down counts nothing while inactive
  SampleKeys();
  EXPECT_EQ(KeyHold['W'], 0);
  SetMainWindowActive(true);
  Down('W');
  SampleKeys();
  EXPECT_EQ(KeyHold['W'], 1) << "a key held over the reactivation acts as a fresh press";
}

TEST_F(ControlTest, MoveCodeAndStepForEveryCombinationOfMovementKeys) {
  struct Case {
    bool f, b, l, r;
    int code, dx, dy;
  };
  // Facing along +X (ViewAngle 0): left is -Y, right is +Y. Only the step straight ahead is
  // a full 11: for the other axes the single-precision angle puts sin or cos just short of
  // 1 and the truncation makes 10.
  const Case cases[] = {
      {0, 0, 0, 0, 0, 0, 0},   {1, 0, 0, 0, 1, 11, 0},  {0, 1, 0, 0, 5, -10, 0},
      {1, 1, 0, 0, 0, 0, 0},   {0, 0, 1, 0, 3, 0, -10}, {1, 0, 1, 0, 2, 7, -7},
      {0, 1, 1, 0, 4, -7, -7}, {1, 1, 1, 0, 3, 0, -10}, {0, 0, 0, 1, 7, 0, 10},
      {1, 0, 0, 1, 8, 7, 7},   {0, 1, 0, 1, 6, -7, 7},  {1, 1, 0, 1, 7, 0, 10},
      {0, 0, 1, 1, 0, 0, 0},   {1, 0, 1, 1, 0, 0, 0},   {0, 1, 1, 1, 0, 0, 0},
      {1, 1, 1, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "fwd " << c.f << " back " << c.b << " left " << c.l << " right " << c.r);
    std::memset(KeyHold, 0, sizeof KeyHold);
    KeyHold['W'] = c.f ? 7 : 0;  // held for a while: movement tests "held", not "pressed"
    KeyHold['S'] = c.b ? 7 : 0;
    KeyHold['A'] = c.l ? 7 : 0;
    KeyHold['D'] = c.r ? 7 : 0;
    Clients[1].X = 2000;
    Clients[1].Y = 2000;
    MoveX = 1234;
    MoveY = 4321;
    ClearHistory();
    MoveLocalPlayer();
    EXPECT_EQ(MoveCode, c.code);
    if (c.code == 0) {
      EXPECT_EQ(MoveX, 1234);  // no movement: the last proposal and the history stay
      EXPECT_EQ(MoveY, 4321);
      EXPECT_EQ(PosHistoryX[24], 0);
    } else {
      EXPECT_EQ(Clients[1].X, 2000 + c.dx);
      EXPECT_EQ(Clients[1].Y, 2000 + c.dy);
      EXPECT_EQ(MoveX, Clients[1].X);
      EXPECT_EQ(MoveY, Clients[1].Y);
      EXPECT_EQ(PosHistoryX[24], Clients[1].X);
      EXPECT_EQ(PosHistoryY[24], Clients[1].Y);
    }
  }
}

TEST_F(ControlTest, StepFollowsTheViewAngleAndWrapsIn16Bits) {
  KeyHold['W'] = 3;
  ViewAngle = 90;  // facing +Y
  MoveLocalPlayer();
  EXPECT_EQ(Clients[1].X, 2000);
  EXPECT_EQ(Clients[1].Y, 2010);

  // A spectator near the origin stepping backwards past unit 0 wraps around.
  ViewAngle = 0;
  Clients[1].State = 1;
  Clients[1].X = 5;
  KeyHold['W'] = 0;
  KeyHold['S'] = 3;
  MoveLocalPlayer();
  EXPECT_EQ(MoveX, 65531);
  EXPECT_EQ(Clients[1].X, 65531);
}

TEST_F(ControlTest, ActionPrecedence) {
  struct Case {
    std::vector<int> taps;  // pressed this tick; fire is held on top where asked
    bool fire;
    bool mapMismatch;
    int action;
  };
  const Case cases[] = {
      {{}, false, false, 0},         {{}, true, false, 10},        {{'2'}, true, false, 2},
      {{'2', 'G'}, true, false, 11}, {{'2', 'G'}, true, true, 15}, {{'1', '3'}, false, false, 3},
      {{'5', '1'}, false, false, 5},  // later in the key order wins, not later in time
  };
  Play();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "case with action " << c.action);
    ResetKeysForTests();
    SetMainWindowActive(true);
    std::memset(KeyHold, 0, sizeof KeyHold);
    ServerMapId = c.mapMismatch ? 3 : 0;
    if (c.fire) Down(vk::LButton);
    for (int k : c.taps) Tap(k);
    Tick();
    EXPECT_EQ(Action, c.action);
  }
}

TEST_F(ControlTest, FireActsEveryTickWeaponKeysOnlyOnThePress) {
  Play();
  Down(vk::LButton);
  Down('3');
  Tick();
  EXPECT_EQ(Action, 3);
  Tick();
  EXPECT_EQ(Action, 10);
  Tick();
  EXPECT_EQ(Action, 10);
  Up(vk::LButton);
  Tick();
  EXPECT_EQ(Action, 0);
}

TEST_F(ControlTest, MapMismatchAsksForTheMapOnEveryPage) {
  ServerMapId = 9;
  for (int page = 0; page <= 3; ++page) {
    HeadlessWindow().Page = page;
    Tick();
    EXPECT_EQ(Action, 15) << "page " << page;
  }
  // Off the Game page nothing else acts, not even a held fire key.
  ServerMapId = 0;
  Play();
  HeadlessWindow().Page = 3;
  Down(vk::LButton);
  Down('W');
  Tick();
  EXPECT_EQ(Action, 0);
  EXPECT_EQ(Clients[1].X, 2000);
}

TEST_F(ControlTest, DeadHealthBlocksWeaponsAndMovementOnly) {
  Play();
  Health = 0;
  Down(vk::LButton);
  Down('W');
  Tap('2');
  Tick();
  EXPECT_EQ(Action, 10);
  EXPECT_EQ(Clients[1].X, 2000);
  EXPECT_EQ(MoveX, 0);

  Tap('G');
  Tick();
  EXPECT_EQ(Action, 11);

  Clients[1].State = 1;  // a spectator with slot 4 in the game: the spy key still works
  Clients[4].State = 3;
  Tap(vk::Space);
  Tick();
  EXPECT_EQ(ViewIndex, 4);
}

TEST_F(ControlTest, SpectatorFliesThroughWallsAndIsFoundInTheHistory) {
  Clients[1].State = 1;
  Cell(31, 31) = 'A';  // 2000 lies in cell 31; the wall sits right where the step ends
  KeyHold['W'] = 1;
  MoveLocalPlayer();
  EXPECT_EQ(Clients[1].X, 2011);
  EXPECT_EQ(Clients[1].Y, 2000);
  EXPECT_EQ(Clients[1].NetX, 2011);
  EXPECT_EQ(Clients[1].NetY, 2000);
  EXPECT_EQ(MoveX, 2011);
  EXPECT_TRUE(HistoryContains(Clients[1].NetX, Clients[1].NetY));
}

TEST_F(ControlTest, AlivePlayerSlidesAlongWallsXFirst) {
  struct Case {
    const char* what;
    uint16_t x, y;
    int wallX0, wallX1, wallY0, wallY1;  // cells made wall
    uint16_t endX, endY;
  };
  // Cell 33 covers units 2112..2175; the player's box reaches 15 units out.
  const Case cases[] = {
      {"wall column ahead blocks X only", 2090, 2000, 33, 33, 0, 63, 2090, 2007},
      {"wall row ahead blocks Y only", 2000, 2090, 0, 63, 33, 33, 2007, 2090},
      // Each axis alone is free; X is tried first and wins the corner.
      {"lone wall cell on the diagonal", 2090, 2090, 33, 33, 33, 33, 2097, 2090},
      {"open floor", 2000, 2000, 0, -1, 0, -1, 2007, 2007},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetWorld();
    for (int x = c.wallX0; x <= c.wallX1; ++x)
      for (int y = c.wallY0; y <= c.wallY1; ++y) Cell(x, y) = 'A';
    Clients[1].X = c.x;
    Clients[1].Y = c.y;
    std::memset(KeyHold, 0, sizeof KeyHold);
    KeyHold['W'] = KeyHold['D'] = 1;  // ahead-right: (+7, +7) facing +X
    MoveLocalPlayer();
    EXPECT_EQ(Clients[1].X, c.endX);
    EXPECT_EQ(Clients[1].Y, c.endY);
    EXPECT_EQ(MoveX, c.endX);
    EXPECT_EQ(MoveY, c.endY);
    EXPECT_EQ(PosHistoryX[24], c.endX);
    EXPECT_EQ(PosHistoryY[24], c.endY);
  }
}

TEST_F(ControlTest, DeadOrAbsentOwnSlotProposesButDoesNotMove) {
  Cell(31, 31) = 'A';
  for (uint8_t state : {0, 2}) {
    SCOPED_TRACE(static_cast<int>(state));
    Clients[1].State = state;
    KeyHold['W'] = 1;
    MoveLocalPlayer();
    EXPECT_EQ(MoveX, 2011);  // the untested proposal goes out
    EXPECT_EQ(Clients[1].X, 2000);
    EXPECT_EQ(PosHistoryX[24], 2000);
    EXPECT_EQ(PosHistoryY[24], 2000);
  }
}

TEST_F(ControlTest, MouseTurnWrapsAtMostOnceAndRecentresTheCursor) {
  struct Case {
    float start;
    int dx;
    float expected;
  };
  const Case cases[] = {
      {359.5f, 10, 0.5f},      // 359.5 + 1
      {360.0f, 0, 360.0f},     // exactly 360 stays
      {0.0f, -2, 359.8f},      // -0.2
      {10.0f, -4000, -30.0f},  // -390: one correction only
      {350.0f, 4000, 390.0f},  // 750: one correction only
      // -10 pixels at 0.1f degrees are a hair more than -1 before rounding: the sum dips
      // below 0 and wraps, where single-precision arithmetic would have left 0.
      {1.0f, -10, 360.0f},
  };
  Play();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    LocalAngle = c.start;
    SetCursorPos(400 + c.dx, 123);
    Tick();
    EXPECT_FLOAT_EQ(LocalAngle, c.expected);
    EXPECT_EQ(GetCursorPos().X, 400);
    EXPECT_EQ(GetCursorPos().Y, 300);
  }
}

TEST_F(ControlTest, EscapeTogglesThePause) {
  THeadlessWindow& w = HeadlessWindow();
  ASSERT_TRUE(ControlPaused);
  SetCursorPos(10, 20);
  Down(vk::LButton);  // the pause is decided before the game keys of the same tick
  Tap(vk::Escape);
  Tick();
  EXPECT_EQ(Action, 10);
  Up(vk::LButton);
  EXPECT_FALSE(ControlPaused);
  EXPECT_FALSE(w.PageControlEnabled);
  EXPECT_FALSE(w.PauseLabelVisible);
  EXPECT_EQ(CursorDisplayCount(), -1);
  EXPECT_EQ(GetCursorPos().X, 400);
  EXPECT_EQ(GetCursorPos().Y, 300);

  // Playing: the mouse turns.
  SetCursorPos(420, 300);
  Tick();
  EXPECT_FLOAT_EQ(LocalAngle, 2.0f);

  Down(vk::LButton);
  Tap(vk::Escape);
  Tick();
  EXPECT_EQ(Action, 0);
  Up(vk::LButton);
  EXPECT_TRUE(ControlPaused);
  EXPECT_TRUE(w.PageControlEnabled);
  EXPECT_TRUE(w.PauseLabelVisible);
  EXPECT_EQ(CursorDisplayCount(), 0);

  // Paused: no turn, the cursor stays where it is, and the game keys do nothing.
  SetCursorPos(500, 250);
  Down(vk::LButton);
  Down('W');
  Tick();
  EXPECT_FLOAT_EQ(LocalAngle, 2.0f);
  EXPECT_EQ(GetCursorPos().X, 500);
  EXPECT_EQ(GetCursorPos().Y, 250);
  EXPECT_EQ(Action, 0);
  EXPECT_EQ(Clients[1].X, 2000);
}

TEST_F(ControlTest, FixedKeysAndOverlayKeyActPausedButOnlyOnTheGamePage) {
  THeadlessWindow& w = HeadlessWindow();
  w.ChatFocused = true;
  w.Chat = "hello";
  ASSERT_TRUE(ControlPaused);

  w.Page = 1;
  Tap(vk::F9);
  Tap(vk::Tab);
  Tap(vk::Return);
  Tick();
  EXPECT_TRUE(w.Screenshots.empty());
  EXPECT_EQ(Options.ShowOverlay, 1);
  EXPECT_EQ(w.VisibilityUpdates, 0);
  EXPECT_EQ(w.Chat, "hello");

  SampleKeys();  // let go for a tick, or the next taps count as still held
  w.Page = 2;
  PacketReset();
  Tap(vk::F9);
  Tap(vk::Tab);
  Tap(vk::Return);
  Tick();
  ASSERT_EQ(w.Screenshots.size(), 1u);
  EXPECT_EQ(w.Screenshots[0], "VorlenScreen_0.bmp");
  EXPECT_EQ(Options.ShowOverlay, 0);
  EXPECT_EQ(w.VisibilityUpdates, 1);
  EXPECT_EQ(w.Chat, "");
  // The chat message was built from the text before the box was emptied.
  EXPECT_EQ(Packet[1], msgChat);
  EXPECT_EQ(Packet[2], 5);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Packet + 3), 5), "hello");

  SampleKeys();
  Tap(vk::Tab);
  Tick();
  EXPECT_EQ(Options.ShowOverlay, 1);

  // Enter without the chat box focused leaves its text alone.
  w.ChatFocused = false;
  w.Chat = "draft";
  SampleKeys();
  Tap(vk::Return);
  Tick();
  EXPECT_EQ(w.Chat, "draft");
}

TEST_F(ControlTest, PressedKeysActOnlyInTheFirstTickTheyAreHeld) {
  THeadlessWindow& w = HeadlessWindow();
  Play();
  w.ChatFocused = true;
  Clients[1].State = 1;  // a spectator, so the spy key has somewhere to go
  Clients[4].State = Clients[6].State = 3;
  for (int key : {int(vk::F9), int(vk::Tab), int(vk::Return), int('G'), int(vk::Space)}) Down(key);
  for (int t = 1; t <= 3; ++t) {
    SCOPED_TRACE(t);
    w.Chat = "hi";
    Tick();
    EXPECT_EQ(w.Screenshots.size(), 1u);
    EXPECT_EQ(w.VisibilityUpdates, 1);
    EXPECT_EQ(Options.ShowOverlay, 0);
    EXPECT_EQ(w.Chat, t == 1 ? "" : "hi");
    EXPECT_EQ(Action, t == 1 ? 11 : 0);
    EXPECT_EQ(ViewIndex, 4);
  }
  ResetKeysForTests();
  SetMainWindowActive(true);
  Down(vk::Escape);
  for (int t = 1; t <= 3; ++t) {
    Tick();
    EXPECT_TRUE(ControlPaused) << t;
  }
}

TEST_F(ControlTest, SpyViewCyclesThroughSlotsInTheGameAndBackToSelf) {
  Play();
  SelfIndex = 5;
  ViewIndex = 5;
  Clients[1].State = 0;
  Clients[5].State = 1;  // spectating
  Clients[7].State = 2;  // dead still counts as in the game
  Clients[20].State = 3;
  Clients[3].State = 1;  // another spectator is skipped
  const int expected[] = {7, 20, 5, 7};
  for (int v : expected) {
    Tap(vk::Space);
    Tick();
    EXPECT_EQ(ViewIndex, v);
    SampleKeys();  // let go for a tick, or the next tap counts as still held
  }

  // Looking through slot 7, the own player does not move.
  Down('W');
  Tick();
  EXPECT_EQ(MoveX, 0);
  Up('W');

  // The viewed slot leaves the game: the view comes home, paused or not.
  ControlPaused = true;
  Clients[7].State = 0;
  Tick();
  EXPECT_EQ(ViewIndex, 5);

  // An own slot in the game never looks through other eyes.
  ControlPaused = false;
  Clients[5].State = 3;
  Tap(vk::Space);
  Tick();
  EXPECT_EQ(ViewIndex, 5);
}

TEST_F(ControlTest, ViewIndexZeroBecomesSelf) {
  SelfIndex = 9;
  ViewIndex = 0;
  Clients[9].State = 1;
  Tick();  // paused, and nothing pressed
  EXPECT_EQ(ViewIndex, 9);
}

}  // namespace
