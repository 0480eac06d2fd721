// The whole game: the real client window (offscreen) against the real server with bots,
// started as a child process on a port of the system's choosing. The client connects,
// takes the map, sees the bots, draws frames, reads a frag, says something, picks
// something up and disconnects.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "audio/sound.h"
#include "net/udp.h"
#include "platform/errors.h"
#include "platform/keys.h"
#include "render/buffers.h"
#include "server_process.h"
#include "shell/form.h"
#include "shell/form_widgets.h"
#include "shell/state.h"
#include "support/scratch.h"

namespace {

// A small walled arena: bots meet at once, and every floor cell of its middle has bullet
// clips on all four sides, so any step of the player crosses one.
std::string ArenaMap() {
  std::vector<std::string> rows(64, std::string(64, 'A'));
  for (int y = 20; y <= 33; ++y)
    for (int x = 20; x <= 33; ++x) rows[y][x] = ' ';
  for (int y = 22; y <= 31; ++y)
    for (int x = 22; x <= 31; ++x)
      if ((x + y) % 2) rows[y][x] = '0';
  rows[20][20] = '5';
  rows[33][33] = 'e';
  std::string text = "name: Arena\nteams: 0\n";
  for (const std::string& r : rows) text += r + "\n";
  return text;
}

int AmmoSounds = 0;
void CountAmmoSound(unsigned buffer, int source) {
  if (buffer == SndAmmo && source == 0) ++AmmoSounds;
}

class Game : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    for (const char* d : {"sprites", "sounds", "help"})
      if (fs::exists(BuiltGameDir() / d)) fs::create_directory_symlink(BuiltGameDir() / d, d);
    WriteFileBytes("arena.map", ArenaMap());
    ResetClientStateForTests();
    ResetKeysForTests();
    SetDefaultOptions();
    LocalPort = 0;
    AmmoSounds = 0;
    SoundPlayHook = CountAmmoSound;
  }
  void TearDown() override {
    form.reset();
    SoundPlayHook = nullptr;
    SetErrorBox(nullptr);
  }

  // Lets the window's timer run until done() holds or the time is up.
  bool RunUntil(const std::function<bool()>& done, int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      QTest::qWait(15);
    }
    return done();
  }
  bool LogHas(const std::function<bool(const std::string&)>& match) {
    for (int i = 0; i < form->ListCount(); ++i)
      if (match(form->ListItem(i))) return true;
    return false;
  }
  bool LogHasLine(const std::string& line) {
    return LogHas([&](const std::string& s) { return s == line; });
  }
  std::string LogText() {
    std::string t;
    for (int i = 0; i < form->ListCount(); ++i) t += form->ListItem(i) + "\n";
    return t;
  }

  ScratchDir dir;
  std::unique_ptr<TForm1> form;
  std::vector<std::string> Boxes;
};

TEST_F(Game, ConnectPlayChatPickUpAndLeave) {
  TServerProcess server;
  ASSERT_TRUE(
      server.Start({BuiltGameDir().string() + "/vorlen-server", "--port", "0", "--bots", "3",
                    "--maps", "arena.map", "--seed", "5", "--scorelimit", "0", "--timeout", "5"}));
  uint16_t port = server.Port();
  ASSERT_NE(port, 0) << server.Log;

  form = std::make_unique<TForm1>();
  SetErrorBox([this](const std::string& reason) { Boxes.push_back(reason); });
  RunGuarded(FormCreate);
  ASSERT_FALSE(form->StartFailed);
  form->show();
  QApplication::setActiveWindow(form.get());
  SetMainWindowActive(true);

  // Connect to the server's port.
  form->Edit1->setText(QString("127.0.0.1:%1").arg(port));
  QTest::mouseClick(form->SpeedButton1, Qt::LeftButton);
  ASSERT_TRUE(RunUntil([] { return ConnState == csConnected; }, 5000)) << LogText();
  ASSERT_TRUE(RunUntil([] { return MapId != 0 && MapId == ServerMapId; }, 5000)) << LogText();
  EXPECT_TRUE(LogHasLine("Map: Arena"));
  EXPECT_EQ(MapName, "Arena");

  // The three bots are in the snapshots, under the names of the roster.
  int bots = 0;
  for (int i = 1; i <= 24; ++i)
    bots += Clients[i].State >= 1 && Clients[i].Name.rfind("Bot ", 0) == 0;
  EXPECT_EQ(bots, 3);
  // The join line is the first event: it waits until every copy of the map message must
  // have arrived, ten seconds.
  EXPECT_TRUE(RunUntil([this] { return LogHasLine("VorlenPlayer connected!"); }, 13000))
      << LogText();

  // On the Game page frames are drawn: walls, floor and ceiling, not one flat colour.
  form->PageControl1->setCurrentIndex(2);
  RunUntil([] { return false; }, 300);
  std::set<uint32_t> colours(FrameBits, FrameBits + 400 * 300);
  EXPECT_GT(colours.size(), 20u);

  // A frag between the bots reaches the log.
  EXPECT_TRUE(RunUntil(
      [this] {
        return LogHas([](const std::string& s) { return s.find(" > ") != std::string::npos; });
      },
      30000))
      << LogText();

  // The own chat line comes back from the server.
  form->ChatBox->setFocus();
  form->ChatBox->setText("hello from the test");
  QTest::keyClick(form->ChatBox, Qt::Key_Return);
  EXPECT_TRUE(RunUntil([this] { return LogHasLine("VorlenPlayer: hello from the test"); }, 5000))
      << LogText();
  EXPECT_TRUE(form->ChatBox->text().isEmpty());

  // Out of the control pause, walk about until a bullet clip is taken.
  form->setFocus();
  QTest::keyClick(form.get(), Qt::Key_Escape);
  ASSERT_TRUE(RunUntil([] { return !ControlPaused; }, 2000));
  const Qt::Key keys[] = {Qt::Key_W, Qt::Key_S, Qt::Key_A, Qt::Key_D};
  for (int round = 0; round < 24 && AmmoSounds == 0; ++round) {
    QTest::keyPress(form.get(), keys[round % 4]);
    RunUntil([] { return AmmoSounds > 0; }, 400);
    QTest::keyRelease(form.get(), keys[round % 4]);
  }
  EXPECT_GT(AmmoSounds, 0) << "no pickup in " << LogText();

  // Disconnect: the client says so and the server lets the slot go.
  QTest::keyClick(form.get(), Qt::Key_Escape);
  QTest::mouseClick(form->SpeedButton1, Qt::LeftButton);
  EXPECT_EQ(ConnState, csIdle);
  EXPECT_TRUE(LogHasLine("Disconnect!"));
  RunUntil(
      [&] {
        server.Read();
        return server.Log.find("VorlenPlayer disconnected") != std::string::npos;
      },
      3000);
  EXPECT_EQ(server.Stop(), 0);
  EXPECT_NE(server.Log.find("VorlenPlayer: hello from the test"), std::string::npos) << server.Log;
  EXPECT_NE(server.Log.find("VorlenPlayer disconnected"), std::string::npos) << server.Log;
  EXPECT_TRUE(Boxes.empty());
}

}  // namespace
