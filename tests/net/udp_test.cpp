#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>

#include "net_fixture.h"
#include "shell/log.h"

namespace {

class UdpInitTest : public ::testing::Test {
 protected:
  ScratchDir scratch;
  void SetUp() override {
    HeadlessWindow() = THeadlessWindow{};
    SetWindowLink(nullptr);
  }
  void TearDown() override { UdpClose(); }
  static const std::vector<std::string>& Log() { return HeadlessWindow().Items; }
  static std::string OutLog() { return ReadFileBytes("outlog.txt"); }
};

TEST_F(UdpInitTest, TakenPortIsLoggedToFileAndListThenTheNextIsBound) {
  TLoopPeer holder("0.0.0.0");
  const uint16_t taken = holder.Port;
  LocalPort = taken;
  ASSERT_TRUE(UdpInit());
  ASSERT_GT(LocalPort, taken);  // usually taken + 1, unless that one is held too

  ASSERT_EQ(Log().size(), static_cast<size_t>(LocalPort - taken + 1));
  for (uint16_t p = taken; p < LocalPort; ++p) {
    const std::string line = "Port " + std::to_string(p) + " blocked, try next...";
    EXPECT_EQ(Log()[p - taken], line);
    EXPECT_NE(OutLog().find(line + "\r\n"), std::string::npos);
  }
  const std::string success = "UDP initialiazed! Socket port " + std::to_string(LocalPort);
  EXPECT_EQ(Log().back(), success);
  EXPECT_EQ(OutLog().find("initialiazed"), std::string::npos) << "the success line is list-only";

  // The socket is really bound there and does not block.
  TLoopPeer peer;
  peer.Send("x");
  EXPECT_EQ(ReceivePacket(), 1);
  EXPECT_EQ(ReceivePacket(), -1);
}

TEST_F(UdpInitTest, ProbingWrapsFromTheLastPortToZero) {
  // Whoever holds 65535, it is taken for the client.
  TLoopPeer holder("0.0.0.0", 65535, false);
  LocalPort = 65535;
  ASSERT_TRUE(UdpInit());
  EXPECT_EQ(LocalPort, 0);
  ASSERT_EQ(Log().size(), 2u);
  EXPECT_EQ(Log()[0], "Port 65535 blocked, try next...");
  EXPECT_EQ(Log()[1], "UDP initialiazed! Socket port 0");
}

// A refusal that is not a taken port ends the probing at once instead of walking through
// every port. A privileged port refuses an unprivileged process, so the check runs in a child
// that gives up root first.
TEST_F(UdpInitTest, BindRefusedForAnotherReasonFailsAfterOneTry) {
  std::ifstream f("/proc/sys/net/ipv4/ip_unprivileged_port_start");
  int firstFree = 0;
  if (!(f >> firstFree) || firstFree <= 1) GTEST_SKIP() << "no privileged ports here";

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0) {
      chmod(".", 0777);
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
    }
    LocalPort = 1;
    const bool opened = UdpInit();
    int code = 0;
    if (opened)
      code = 1;
    else if (Sock != -1)
      code = 2;
    else if (Log().size() != 1 || Log()[0] != "UDP initialization failed! [ bind() ]")
      code = 3;
    else if (OutLog().find("UDP initialization failed! [ bind() ]\r\n") == std::string::npos)
      code = 4;
    else if (LocalPort != 1)
      code = 5;
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

class ReceiveTest : public NetTest {};

TEST_F(ReceiveTest, DatagramFillsTheBufferFromItsStartAndTheRestReadsZero) {
  server.Send(std::string("0123456789"));
  PacketPos = 77;
  Packet[500] = 1;
  ASSERT_EQ(ReceivePacket(), 10);
  EXPECT_EQ(PacketPos, 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(Packet + 1), 10), "0123456789");
  PacketPos = 11;
  EXPECT_EQ(ReadByte(), 0);
  EXPECT_EQ(ReadWord(), 0);
  EXPECT_EQ(PacketPos, 14);
  EXPECT_EQ(Packet[500], 0);
  EXPECT_EQ(PeerIpText(), "127.0.0.1");
  EXPECT_EQ(PeerPort(), server.Port);
}

TEST_F(ReceiveTest, EmptyMissingAndOversizedDatagramsAreNotPositive) {
  EXPECT_EQ(ReceivePacket(), -1);  // nothing waiting, and no wait for it
  server.Send(std::string());
  EXPECT_EQ(ReceivePacket(), 0);

  // One byte too long: thrown away whole, nothing of it is left to parse.
  server.Send(std::string(PacketSize + 1, 'L'));
  server.Send(std::string(PacketSize, 'F'));
  EXPECT_EQ(ReceivePacket(), -1);
  EXPECT_EQ(Packet[1], 0);
  EXPECT_EQ(Packet[PacketSize], 0);
  // The next datagram, filling the buffer exactly, is taken.
  EXPECT_EQ(ReceivePacket(), PacketSize);
  EXPECT_EQ(Packet[PacketSize], 'F');
}

// Two thousand small datagrams from a stranger within one tick, then the server's: the
// server's is still there to be read, which the kernel's default buffer would not allow.
TEST_F(ReceiveTest, ABurstOfForeignDatagramsDoesNotPushOutTheServers) {
  std::ifstream f("/proc/sys/net/core/rmem_max");
  int most = 0;
  if (!(f >> most) || most < (1 << 20)) GTEST_SKIP() << "the system grants less than 1 MiB";
  TLoopPeer stranger;
  for (int i = 0; i < 2000; ++i) stranger.Send(std::string(12, 'x'));
  server.Send(std::string("last"));
  int count = 0;
  bool last = false;
  while (ReceivePacket() > 0) {
    ++count;
    last = PeerPort() == server.Port;
  }
  EXPECT_EQ(count, 2001);
  EXPECT_TRUE(last);
}

TEST_F(ReceiveTest, SenderOnAnotherAddressIsReported) {
  TLoopPeer other("127.0.0.2");
  other.Send(std::string("z"));
  ASSERT_EQ(ReceivePacket(), 1);
  EXPECT_EQ(PeerIpText(), "127.0.0.2");
  EXPECT_EQ(PeerPort(), other.Port);
}

TEST_F(ReceiveTest, SendPacketSendsTheWrittenBytes) {
  PacketReset();
  WriteByte(1);
  WriteWord(0x0302);
  SendPacket("127.0.0.1", server.Port);
  PacketReset();
  PacketPos = PacketSize + 1;  // a full buffer goes out whole
  Packet[PacketSize] = 9;
  SendPacket("127.0.0.1", server.Port);
  SendPacket("not an address", server.Port);  // silently lost

  const auto got = server.Drain();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], std::string("\1\2\3", 3));
  ASSERT_EQ(got[1].size(), static_cast<size_t>(PacketSize));
  EXPECT_EQ(got[1].back(), 9);
}

}  // namespace
