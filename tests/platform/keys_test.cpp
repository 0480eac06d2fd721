/*
 * Checks the emulated Windows calls for polling keys and handling the cursor. Events and window
 * activation feed a global key table, and each query reads it and uses up a press still waiting to
 * be reported. The cursor calls keep a display counter and pass moves and visibility changes on to
 * a backend if one is installed. Since all this is global, it is reset around every test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/keys.h"

namespace {

class Keys : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetKeysForTests();
    // Activated after the reset, because losing activation drops all key states.
    SetMainWindowActive(true);
  }
  void TearDown() override { ResetKeysForTests(); }
};

TEST_F(Keys, TapBetweenQueriesReadsOnceThenUp) {
  EXPECT_EQ(GetAsyncKeyState('W'), 0);
  KeyEvent('W', true);
  KeyEvent('W', false);
  EXPECT_NE(GetAsyncKeyState('W'), 0) << "a press that ended before the query is not lost";
  EXPECT_EQ(GetAsyncKeyState('W'), 0) << "and is reported only once";
  EXPECT_EQ(GetAsyncKeyState('S'), 0) << "other keys stay up";
}

TEST_F(Keys, HeldKeyReadsDownUntilReleased) {
  KeyEvent(vk::LButton, true);
  for (int i = 0; i < 3; ++i) {
    // The top bit, which is the sign bit of the int16_t, says that the key is down right now.
    const int16_t s = GetAsyncKeyState(vk::LButton);
    EXPECT_TRUE(static_cast<uint16_t>(s) & 0x8000) << "query " << i;
  }
  KeyEvent(vk::LButton, true);  // a repeated press of a held key changes nothing
  KeyEvent(vk::LButton, false);
  // The second press began after the last query, so it shows once more.
  EXPECT_NE(GetAsyncKeyState(vk::LButton), 0);
  EXPECT_EQ(GetAsyncKeyState(vk::LButton), 0);
}

TEST_F(Keys, DeactivationForgetsHeldAndPendingKeys) {
  KeyEvent(vk::Space, true);
  KeyEvent('A', true);
  KeyEvent('A', false);
  SetMainWindowActive(false);
  EXPECT_FALSE(IsMainWindowActive());
  EXPECT_EQ(GetAsyncKeyState(vk::Space), 0);
  EXPECT_EQ(GetAsyncKeyState('A'), 0);
  SetMainWindowActive(true);
  EXPECT_EQ(GetAsyncKeyState(vk::Space), 0) << "the release was never seen, yet the key is up";
  KeyEvent(vk::Space, true);
  EXPECT_NE(GetAsyncKeyState(vk::Space), 0);
}

TEST_F(Keys, CodesOutsideTheTableNeverReadDown) {
  // -1 and 256 lie just outside the valid codes 0 to 255; 255 is tested below as the last one
  // accepted.
  for (int code : {-1, 256, 1000}) {
    KeyEvent(code, true);
    EXPECT_EQ(GetAsyncKeyState(code), 0) << code;
  }
  KeyEvent(255, true);
  EXPECT_NE(GetAsyncKeyState(255), 0);
}

std::vector<bool> visibilityCalls;
// Starts at a position that no test sets, so a move that never arrives is noticed.
TPoint movedTo{-1, -1};

TEST_F(Keys, CursorCounterHidesBelowZeroAndTellsTheBackendOnChanges) {
  visibilityCalls.clear();
  TCursorBackend backend;
  backend.Visibility = [](bool visible) { visibilityCalls.push_back(visible); };
  SetCursorBackend(backend);
  EXPECT_EQ(CursorDisplayCount(), 0);
  // Counting starts at 0, which is visible. Going to -1 hides the cursor and returning to 0 shows
  // it; the steps to -2 and to 1 do not cross that border and must not reach the backend.
  EXPECT_EQ(ShowCursor(false), -1);
  EXPECT_EQ(ShowCursor(false), -2);
  EXPECT_EQ(ShowCursor(true), -1);
  EXPECT_EQ(ShowCursor(true), 0);
  EXPECT_EQ(ShowCursor(true), 1);
  EXPECT_EQ(ShowCursor(false), 0);
  // Only the crossings of 0 / -1 change what the user sees.
  EXPECT_EQ(visibilityCalls, (std::vector<bool>{false, true}));
}

TEST_F(Keys, CursorPositionGoesThroughTheBackendWhenThereIsOne) {
  // Without a backend the position set last is simply remembered and read back.
  SetCursorPos(400, 300);
  EXPECT_EQ(GetCursorPos().X, 400);
  EXPECT_EQ(GetCursorPos().Y, 300);

  TCursorBackend backend;
  backend.Move = [](int x, int y) { movedTo = TPoint{x, y}; };
  backend.Read = [] { return TPoint{123, 45}; };
  SetCursorBackend(backend);
  SetCursorPos(512, 384);
  EXPECT_EQ(movedTo.X, 512);
  EXPECT_EQ(movedTo.Y, 384);
  EXPECT_EQ(GetCursorPos().X, 123);
  EXPECT_EQ(GetCursorPos().Y, 45);
}

}  // namespace
