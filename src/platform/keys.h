// Keyboard and cursor state in the form the game polls it: the 256 Windows virtual-key
// codes with asynchronous key-state meaning, whether the main window is active, the cursor
// in screen coordinates and the cursor display counter. The window feeds it from its
// events (an application-wide event filter); tests feed it directly.
#pragma once

#include <cstdint>

namespace vk {
constexpr int LButton = 1, RButton = 2, MButton = 4, XButton1 = 5, XButton2 = 6;
constexpr int Back = 8, Tab = 9, Return = 13, Shift = 16, Control = 17, Menu = 18;
constexpr int Escape = 27, Space = 32, Left = 37, Up = 38, Right = 39, Down = 40;
constexpr int F1 = 112, F9 = 120, F12 = 123;
}  // namespace vk

// Fed by the window (or a test).
void KeyEvent(int vkCode, bool down);
void SetMainWindowActive(bool active);

// Nonzero while the key is held, and once after a press that began and ended since the
// last query of that key (so a tap between two ticks is not lost).
int16_t GetAsyncKeyState(int vkCode);
bool IsMainWindowActive();

struct TPoint {
  int X = 0, Y = 0;
};
TPoint GetCursorPos();
void SetCursorPos(int x, int y);
// The classic display counter: ShowCursor(true) adds one, ShowCursor(false) takes one;
// the cursor is hidden while the counter is below 0. Returns the new counter.
int ShowCursor(bool show);
int CursorDisplayCount();

// The window installs these so that the cursor really moves and hides; without them the
// position and counter are only remembered (headless and tests).
struct TCursorBackend {
  void (*Move)(int x, int y) = nullptr;
  TPoint (*Read)() = nullptr;
  void (*Visibility)(bool visible) = nullptr;
};
void SetCursorBackend(const TCursorBackend& backend);
// Back to the start state: no key down, window inactive, cursor at (0, 0), counter 0.
void ResetKeysForTests();
