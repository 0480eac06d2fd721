// libFuzzer target for everything the client does with what arrives from the network: each
// input is a short session of datagrams applied in a chosen connection state, from the server
// or from a stranger, and of bare event strings. After each datagram the later stages of the
// tick use what it wrote, as in the game: placement and animation and the sound update (no
// device); after the last, the renderer draws one frame into the frame buffer with the
// pictures of the run folder. One frame per input, not per datagram: drawing costs far more
// than reading, and whatever a datagram leaves for the renderer is also the end of the
// shorter input that stops after it.
// Built and run by scripts/fuzz.
//
// Input layout: one mode byte, then chunks of a two-byte little-endian length and that many
// bytes (a chunk longer than the buffer or than what is left is cut).
//   mode bits 0..1: connection state 0..2; 3 feeds every chunk to HandleEvent instead
//   mode bit 2:     the datagrams come from a stranger's port
//   mode bit 3:     the client already holds the server's current map (events are taken)
#include <arpa/inet.h>
#include <unistd.h>

#include <QGuiApplication>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "audio/sound.h"
#include "net/events.h"
#include "net/packet.h"
#include "net/protocol.h"
#include "net/udp.h"
#include "render/frame.h"
#include "render/images.h"
#include "shell/link.h"
#include "shell/state.h"
#include "world/map.h"
#include "world/players.h"

namespace {

bool Pictures = false;

// The later stages of a tick but the frame.
void RunLaterStages() {
  UpdatePlayers();
  SoundUpdate();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The heads-up display paints text: Qt needs its application, on no screen.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "receive_fuzz";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  (void)app;
  InitFrameBuffer();
  // The pictures come from the run folder of the normal build, read once.
  char here[4096];
  if (getcwd(here, sizeof here) != nullptr && chdir("build/game") == 0) {
    try {
      LoadImages();
      Pictures = true;
    } catch (...) {
    }
    if (chdir(here) != 0) return 0;
  }
  if (!Pictures) std::fprintf(stderr, "receive_fuzz: no pictures in build/game, no frames\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  ResetClientStateForTests();
  SetDefaultOptions();
  ResetWorld();
  HeadlessWindow() = THeadlessWindow{};
  SetWindowLink(nullptr);

  const uint8_t mode = data[0];
  const bool eventsOnly = (mode & 3) == 3;
  ConnState = eventsOnly ? csConnected : (mode & 3);
  if (mode & 8) MapId = ServerMapId = 1;

  PeerAddr = sockaddr_in{};
  PeerAddr.sin_family = AF_INET;
  PeerAddr.sin_addr.s_addr = inet_addr("127.0.0.1");
  PeerAddr.sin_port = htons((mode & 4) ? ServerPort + 1 : ServerPort);

  size_t at = 1;
  while (at + 2 <= size) {
    size_t n = data[at] | (size_t(data[at + 1]) << 8);
    at += 2;
    n = std::min(n, size - at);
    if (eventsOnly) {
      HandleEvent(std::string(reinterpret_cast<const char*>(data + at), n));
    } else {
      // As ReceivePacket leaves it: the datagram from byte 1 on, zeros after it.
      PacketReset();
      std::memcpy(Packet + 1, data + at, std::min<size_t>(n, PacketSize));
      ApplyDatagram();
    }
    RunLaterStages();
    at += n;
  }
  // The frame only with the pictures loaded, as in the game.
  if (Pictures) RenderFrame();
  return 0;
}
