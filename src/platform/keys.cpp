#include "platform/keys.h"

namespace {
// Per virtual key: down now, and whether a press began since the key was last queried.
struct TKeyState {
  bool Down = false;
  bool PressedSinceQuery = false;
};
TKeyState keys[256];
bool mainWindowActive = false;
TPoint cursorPos;
int displayCount = 0;
TCursorBackend backend;

bool ValidKey(int vkCode) {
  return vkCode >= 0 && vkCode < 256;
}

void ClearKeys() {
  for (TKeyState& k : keys) k = TKeyState{};
}
}  // namespace

void KeyEvent(int vkCode, bool down) {
  if (!ValidKey(vkCode)) return;
  TKeyState& k = keys[vkCode];
  if (down) k.PressedSinceQuery = true;
  k.Down = down;
}

void SetMainWindowActive(bool active) {
  mainWindowActive = active;
  // Releases that happen while another window has the focus never reach us; forgetting
  // every key here keeps a key from sticking down.
  if (!active) ClearKeys();
}

int16_t GetAsyncKeyState(int vkCode) {
  if (!ValidKey(vkCode)) return 0;
  TKeyState& k = keys[vkCode];
  uint16_t state = 0;
  if (k.Down) state |= 0x8000;
  if (k.PressedSinceQuery) state |= 0x0001;
  k.PressedSinceQuery = false;
  return static_cast<int16_t>(state);
}

bool IsMainWindowActive() {
  return mainWindowActive;
}

TPoint GetCursorPos() {
  if (backend.Read) cursorPos = backend.Read();
  return cursorPos;
}

void SetCursorPos(int x, int y) {
  cursorPos = TPoint{x, y};
  if (backend.Move) backend.Move(x, y);
}

int ShowCursor(bool show) {
  const bool wasVisible = displayCount >= 0;
  displayCount += show ? 1 : -1;
  const bool visible = displayCount >= 0;
  if (visible != wasVisible && backend.Visibility) backend.Visibility(visible);
  return displayCount;
}

int CursorDisplayCount() {
  return displayCount;
}

void SetCursorBackend(const TCursorBackend& b) {
  backend = b;
}

void ResetKeysForTests() {
  ClearKeys();
  mainWindowActive = false;
  cursorPos = TPoint{};
  displayCount = 0;
  backend = TCursorBackend{};
}
