// A loopback stand-in for the game server, a byte builder for crafted datagrams, and a
// fixture that gives every test a fresh client with its socket open.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "audio/sound.h"
#include "net/packet.h"
#include "net/protocol.h"
#include "net/udp.h"
#include "shell/link.h"
#include "shell/state.h"
#include "support/scratch.h"
#include "world/map.h"

// Wire bytes, built the way the server writes them.
struct TBytes {
  std::string Data;
  TBytes& B(int v) {
    Data.push_back(static_cast<char>(static_cast<uint8_t>(v)));
    return *this;
  }
  TBytes& W(int v) { return B(v & 0xFF).B((v >> 8) & 0xFF); }
  TBytes& S(const std::string& s) {
    B(static_cast<int>(s.size()));
    Data += s;
    return *this;
  }
  TBytes& Raw(const std::string& s) {
    Data += s;
    return *this;
  }
};

// A UDP socket on a loopback address; port 0 lets the system choose a free one.
struct TLoopPeer {
  int Fd = -1;
  uint16_t Port = 0;

  // required: a failed bind fails the test (otherwise the port is simply held by another).
  explicit TLoopPeer(const char* ip = "127.0.0.1", uint16_t port = 0, bool required = true) {
    Fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = inet_addr(ip);
    a.sin_port = htons(port);
    if (bind(Fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      if (required) ADD_FAILURE() << "peer cannot bind " << ip << ":" << port;
      return;
    }
    socklen_t len = sizeof a;
    getsockname(Fd, reinterpret_cast<sockaddr*>(&a), &len);
    Port = ntohs(a.sin_port);
  }
  ~TLoopPeer() {
    if (Fd >= 0) close(Fd);
  }
  TLoopPeer(const TLoopPeer&) = delete;
  TLoopPeer& operator=(const TLoopPeer&) = delete;

  // To the client's socket (bound on all interfaces at LocalPort).
  void Send(const std::string& bytes) const {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = inet_addr("127.0.0.1");
    to.sin_port = htons(LocalPort);
    ASSERT_EQ(
        sendto(Fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
        static_cast<ssize_t>(bytes.size()));
  }
  void Send(const TBytes& b) const { Send(b.Data); }

  // Every datagram waiting for the peer, oldest first.
  std::vector<std::string> Drain() const {
    std::vector<std::string> got;
    char buf[70000];
    for (;;) {
      const ssize_t n = recv(Fd, buf, sizeof buf, MSG_DONTWAIT);
      if (n < 0) break;
      got.emplace_back(buf, static_cast<size_t>(n));
    }
    return got;
  }
};

// A local port that nothing holds at the moment, picked by the system.
inline uint16_t FreeLocalPort() {
  TLoopPeer probe("0.0.0.0");
  return probe.Port;
}

// What SoundPlay was asked to play, in order.
inline std::vector<std::pair<unsigned, int>> SoundsPlayed;
inline void RecordSound(unsigned buffer, int source) {
  SoundsPlayed.emplace_back(buffer, source);
}

// A fresh client state, headless window, scratch folder and open socket for each test, and a
// server peer that ServerHost:ServerPort names.
class NetTest : public ::testing::Test {
 protected:
  ScratchDir scratch;
  TLoopPeer server;

  void SetUp() override {
    ResetClientStateForTests();
    SetDefaultOptions();
    HeadlessWindow() = THeadlessWindow{};
    SetWindowLink(nullptr);
    ResetWorld();
    PacketReset();
    // Distinct buffer names so that a test can tell the sounds apart without a device.
    SndAmmo = 901, SndArmor = 902, SndHealth = 903, SndChat = 904, SndScore = 905;
    for (int w = 1; w <= 5; ++w) SndWeapon[w] = 910 + w;
    SoundsPlayed.clear();
    SoundPlayHook = RecordSound;

    LocalPort = FreeLocalPort();
    ASSERT_TRUE(UdpInit());
    ServerHost = "127.0.0.1";
    ServerPort = server.Port;
    Log().clear();
  }
  void TearDown() override {
    UdpClose();
    SoundPlayHook = nullptr;
    // The running commentary of a game belongs on the list, never in the log file.
    EXPECT_EQ(ReadFileBytes("outlog.txt"), "");
  }

  static std::vector<std::string>& Log() { return HeadlessWindow().Items; }

  // One game tick as far as the network sees it: receive, send, then the frame counter.
  static void Tick() {
    ReceiveMessages();
    SendMessages();
    if (++FpsFrames == 33) FpsFrames = 0;
  }

  // Brings the client into csConnected with a first snapshot naming own slot `self`.
  void Connect(uint8_t self = 1, uint8_t serverMap = 0) {
    ConnState = csConnecting;
    server.Send(
        TBytes().B(msgSnapshot).W(90).B(serverMap).B(0).B(0).B(self).B(100).B(0).B(0).B(0).B(1));
    ReceiveMessages();
    ASSERT_EQ(ConnState, csConnected);
    server.Drain();
    Log().clear();
  }
};
