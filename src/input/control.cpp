#include "input/control.h"

#include <cmath>

#include "net/protocol.h"
#include "platform/keys.h"
#include "shell/link.h"
#include "shell/log.h"
#include "shell/state.h"
#include "world/map.h"
#include "world/players.h"

uint8_t KeyHold[256];
uint8_t MoveCode;

namespace {

constexpr long double DegToRad = 0.0174532925L;
constexpr int GamePage = 2;

bool Pressed(int key) {
  return KeyHold[key] == 1;
}
bool Held(int key) {
  return KeyHold[key] > 0;
}

}  // namespace

void SampleKeys() {
  const bool active = IsMainWindowActive();
  for (int k = 0; k <= 255; ++k) {
    // Asked even while inactive: a tap made while another window had the focus is used up
    // then, instead of acting as a press when the window comes back.
    const bool down = GetAsyncKeyState(k) != 0;
    if (down && active) {
      if (KeyHold[k] != 255) ++KeyHold[k];
    } else {
      KeyHold[k] = 0;
    }
  }
}

void LocalControl() {
  Action = 0;
  if (WindowLink()->ActivePage() == GamePage) {
    HandleGameKeys();
    if (!ControlPaused) MouseTurn();
  }
  if (MapId != ServerMapId) Action = 15;
}

void HandleGameKeys() {
  if (Pressed(vk::F9)) TakeScreenshot();

  if (Pressed(Options.OverlayKey)) {
    Options.ShowOverlay = Options.ShowOverlay ? 0 : 1;
    WindowLink()->UpdateOverlayVisibility();
  }

  if (Pressed(vk::Escape)) {
    ControlPaused = !ControlPaused;
    WindowLink()->SetPageControlEnabled(ControlPaused);
    WindowLink()->SetPauseLabelVisible(ControlPaused);
    ShowCursor(ControlPaused);
    SetCursorPos(ScreenCenterX, ScreenCenterY);
  }

  if (Pressed(vk::Return) && WindowLink()->ChatBoxFocused()) {
    SendChat();
    WindowLink()->SetChatText("");
  }

  if (!ControlPaused) {
    if (Held(Options.FireKey)) Action = 10;
    if (Health != 0) {
      for (int k = 1; k <= 5; ++k)
        if (Pressed(WeaponKey(k))) Action = static_cast<uint8_t>(k);
      if (ViewIndex == SelfIndex) MoveLocalPlayer();
    }
    if (Pressed(Options.SpectateKey)) Action = 11;
    if (Pressed(Options.SpyKey)) CycleSpyView();
  }

  // Only someone outside the game may borrow another player's eyes, and only those of a
  // slot that has a body; a ViewIndex of 0 reads as the empty slot and comes back here too.
  if (Clients[SelfIndex].State >= 2 || Clients[ViewIndex].State <= 1) ViewIndex = SelfIndex;
}

void MoveLocalPlayer() {
  uint8_t m = 0;
  if (Held(Options.ForwardKey)) m = 1;
  if (Held(Options.BackKey)) m = (m == 1) ? 0 : 5;
  if (Held(Options.StrafeLeftKey)) m = (m == 0) ? 3 : (m == 1) ? 2 : 4;
  if (Held(Options.StrafeRightKey)) m = (m == 0) ? 7 : (m == 1) ? 8 : (m == 5) ? 6 : 0;
  MoveCode = m;
  if (m == 0) return;

  const float theta =
      static_cast<float>(static_cast<long double>(ViewAngle - (m - 1) * 45) * DegToRad);
  TClient& self = Clients[SelfIndex];
  // Truncation toward zero and a 16-bit add: a step below unit 0 wraps to the top of the
  // range, where the grid reads as wall.
  const int stepX = static_cast<int>(std::cos(static_cast<long double>(theta)) * 11.0L);
  const int stepY = static_cast<int>(std::sin(static_cast<long double>(theta)) * 11.0L);
  MoveX = static_cast<uint16_t>(self.X + stepX);
  MoveY = static_cast<uint16_t>(self.Y + stepY);

  if (self.State == 1) {
    // A spectator flies through walls; the server is told where it is so that the
    // reconciliation finds that spot in the history.
    self.NetX = MoveX;
    self.NetY = MoveY;
    self.X = MoveX;
    self.Y = MoveY;
  } else if (self.State >= 3) {
    // Each axis on its own, X first, so that a move into a wall slides along it.
    if (IsFreeSpot(MoveX, self.Y))
      self.X = MoveX;
    else
      MoveX = self.X;
    if (IsFreeSpot(self.X, MoveY))
      self.Y = MoveY;
    else
      MoveY = self.Y;
  }
  PushHistory(self.X, self.Y);
}

void CycleSpyView() {
  // The own slot ends the search within one round of the 24 slots.
  for (int step = 0; step < MaxClients; ++step) {
    ViewIndex = (ViewIndex >= MaxClients) ? 1 : ViewIndex + 1;
    if (ViewIndex == SelfIndex || Clients[ViewIndex].State >= 2) break;
  }
}

void MouseTurn() {
  const TPoint cursor = GetCursorPos();
  LocalAngle = static_cast<float>(static_cast<long double>(LocalAngle) +
                                  static_cast<long double>(cursor.X - ScreenCenterX) *
                                      static_cast<long double>(MouseScale));
  if (LocalAngle < 0) LocalAngle = static_cast<float>(static_cast<long double>(LocalAngle) + 360);
  if (LocalAngle > 360) LocalAngle = static_cast<float>(static_cast<long double>(LocalAngle) - 360);
  SetCursorPos(ScreenCenterX, ScreenCenterY);
}
