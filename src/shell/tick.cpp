/*
 * Runs one tick over the shared state, taking in received messages before local control and player
 * updates, and sending after them.
 */
#include "shell/tick.h"

#include "audio/sound.h"
#include "input/control.h"
#include "net/protocol.h"
#include "render/frame.h"
#include "shell/link.h"
#include "shell/state.h"
#include "world/players.h"

void RunTickStages() {
  AnimPhase = static_cast<uint8_t>(AnimPhase + 1);
  // The phase cycles through 0, 1, 2, 3.
  if (AnimPhase > 3) AnimPhase = 0;
  SampleKeys();
  ReceiveMessages();
  LocalControl();
  UpdatePlayers();
  SoundUpdate();
  SendMessages();
  if (WindowLink()->ActivePage() == 2) RenderFrame();
}
