// The real client's code driven tick by tick against a real server, with its receive stage
// watched: every event it applies, in order, and every map message it takes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/sound.h"
#include "input/control.h"
#include "net/packet.h"
#include "net/protocol.h"
#include "net/udp.h"
#include "platform/keys.h"
#include "shell/link.h"
#include "shell/state.h"
#include "support/scratch.h"
#include "world/players.h"

class WatchedClient : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetClientStateForTests();
    ResetKeysForTests();
    SetDefaultOptions();
    HeadlessWindow() = THeadlessWindow{};
    SetWindowLink(nullptr);
    LocalPort = 0;
  }
  void TearDown() override { UdpClose(); }

  // One tick of the client, as the window's timer runs it: a batch that moved the client's
  // number was applied.
  void ClientTick() {
    AnimPhase = uint8_t((AnimPhase + 1) % 4);
    SampleKeys();
    PacketReset();
    while (ReceivePacket() > 0) {
      const uint8_t code = Packet[1];
      const uint16_t before = EventSeq;
      ApplyDatagram();
      if (code == msgMap) ++Maps;
      if (code == msgEvents && EventSeq != before) {
        PacketPos = 4;
        const int n = ReadByte();
        for (int i = 0; i < n; ++i) Applied.push_back(ReadString());
      }
    }
    LocalControl();
    UpdatePlayers();
    SoundUpdate();
    SendMessages();
    FpsFrames = uint8_t((FpsFrames + 1) % 33);
  }

  ScratchDir dir;
  std::vector<std::string> Applied;
  int Maps = 0;
};
