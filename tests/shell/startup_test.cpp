/*
 * Runs the window's start-up, its ticks, the connect button and closing against actual files in a
 * scratch folder and actual UDP sockets. A typical test calls FormCreate through RunGuarded, stops
 * Timer1 so that ticks happen only when it calls Timer1Timer itself, then puts the address of a
 * TUdp into Edit1 and clicks SpeedButton1. That TUdp plays the server: what the client sent is
 * read back with Drain and recognised by its first byte. The rate tests put fakeNow in place of
 * the clock, and the last test repeats a whole start-up for each damaged file.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sys/stat.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <initializer_list>

#include "audio/wave_files.h"
#include "net/protocol.h"
#include "render/buffers.h"
#include "shell/form.h"
#include "shell/log.h"
#include "shell_fixture.h"

namespace {

// Matches a whole list line, not a part of one, so callers must pass the complete text.
bool Contains(const std::vector<std::string>& items, const std::string& s) {
  return std::find(items.begin(), items.end(), s) != items.end();
}

// A UDP socket bound on all interfaces (as the client binds), or on loopback with a port
// the system picks.
struct TUdp {
  // Member initialisers run before the constructor's body, so the descriptor is there when bind
  // needs it.
  int Fd = socket(AF_INET, SOCK_DGRAM, 0);
  uint16_t Port = 0;
  bool Bound = false;
  explicit TUdp(uint16_t port, bool anyAddress) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = anyAddress ? htonl(INADDR_ANY) : htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    // A failed bind is only recorded: WaitForFreePorts treats it as a busy port, and a test that
    // needs the port must check Bound itself.
    Bound = bind(Fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    socklen_t len = sizeof a;
    // Reads the port back in place of the one asked for: with port 0 the system has chosen one,
    // and tests need the number to build the address for Edit1.
    getsockname(Fd, reinterpret_cast<sockaddr*>(&a), &len);
    Port = ntohs(a.sin_port);
  }
  ~TUdp() { close(Fd); }
  // The first bytes of every datagram waiting now.
  std::vector<std::string> Drain() {
    std::vector<std::string> got;
    char buf[2048];
    for (;;) {
      // MSG_DONTWAIT makes recv return -1 once the queue is empty, which ends the loop. An empty
      // datagram gives 0 and is kept as an empty string. Anything beyond 2048 bytes of a datagram
      // is cut off.
      const ssize_t n = recv(Fd, buf, sizeof buf, MSG_DONTWAIT);
      if (n < 0) break;
      got.emplace_back(buf, static_cast<size_t>(n));
    }
    return got;
  }
};

// Waits a little for a port that another program on this machine may be holding.
bool WaitForFreePorts(std::initializer_list<uint16_t> ports) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    bool all = true;
    // The temporary closes its socket at the end of the expression, so the probe itself does not
    // keep the port busy. After the first busy port the && skips the rest of this attempt.
    for (uint16_t p : ports) all = all && TUdp(p, true).Bound;
    if (all) return true;
    // 50 attempts with 100 ms between them give up after about five seconds.
    usleep(100000);
  }
  return false;
}

// Both runs need the fixed first port, so they share one test and run one after the other.
TEST_F(TShell, StartUpBindsTheFirstFreePortFrom35500) {
  if (!WaitForFreePorts({35500, 35501}))
    GTEST_SKIP() << "ports 35500/35501 are held by another program on this machine";
  {
    LocalPort = 35500;
    RunGuarded(FormCreate);
    ASSERT_FALSE(form->StartFailed);
    EXPECT_TRUE(Contains(ListItems(), "UDP initialiazed! Socket port 35500"));
    EXPECT_EQ(ReadFileBytes("outlog.txt").find("UDP initialiazed"), std::string::npos)
        << "the success goes to the list only";
    EXPECT_TRUE(form->Timer1->isActive());
    EXPECT_EQ(form->Timer1->interval(), 30);
  }
  MakeForm();  // the first window closes its socket
  {
    // Holds the port while FormCreate runs and until the block ends, so the client has to move on
    // to a later one.
    TUdp holder(35500, true);
    ASSERT_TRUE(holder.Bound) << "35500 must be free for this test";
    LocalPort = 35500;
    RunGuarded(FormCreate);
    ASSERT_FALSE(form->StartFailed);
    const std::string log = ReadFileBytes("outlog.txt");
    // Usually 35501; another program may have been handed that one as a port of its own
    // since it was seen free, and then every port passed over says so, as 35500 does.
    ASSERT_GT(LocalPort, 35500);
    // Covers the ports passed over, not the one taken: with LocalPort 35501 only 35500 is checked.
    for (int port = 35500; port < LocalPort; ++port) {
      const std::string blocked = "Port " + std::to_string(port) + " blocked, try next...";
      // The file's line has something before the text, hence the leading space, and ends in CR LF;
      // the list holds the bare text.
      EXPECT_NE(log.find(" " + blocked + "\r\n"), std::string::npos) << log;
      EXPECT_TRUE(Contains(ListItems(), blocked));
    }
    EXPECT_TRUE(
        Contains(ListItems(), "UDP initialiazed! Socket port " + std::to_string(LocalPort)));
  }
}

TEST_F(TShell, SuccessfulStartUpSetsVersionHelpPageAndOptions) {
  std::filesystem::create_directory("help");
  WriteFileBytes("help/index.html", "<p>help</p>");
  RunGuarded(FormCreate);
  ASSERT_FALSE(form->StartFailed);
  EXPECT_EQ(form->Label15->text(), "v24");
  EXPECT_EQ(form->WebBrowser1->source().toLocalFile().toStdString(),
            (dir.Path() / "help" / "index.html").string());
  EXPECT_EQ(OptionsPlayerName(), "VorlenPlayer") << "defaults, then the (missing) config";
  // SetDefaultOptions leaves 100, which the failed start-up in the next test still shows; a
  // completed start-up ends at 49.
  EXPECT_EQ(Options.VolumeLevel, 49) << "the volume bar brought the default into its range";
  EXPECT_EQ(form->ChatBox->maxLength(), 80);
  EXPECT_EQ(form->PageControl1->currentIndex(), 0) << "starts on the About page";
  // The version label got its text after start-up's layout; showing the window lays it out
  // again, so it ends right-aligned like any other text.
  form->show();
  QCoreApplication::processEvents();
  // QRect::right() is left + width - 1, so one is added to get the edge itself.
  EXPECT_EQ(form->Label15->geometry().right() + 1, 790);
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(TShell, FailedTransportClosesTheWindowAndLeavesConfigAlone) {
  // Content that could not pass as options: had start-up read it, the log would hold "incorrect
  // file", and the check for that text below relies on this.
  WriteFileBytes("config", "not the options");
  FailSocket = true;
  RunGuarded(FormCreate);
  FailSocket = false;
  EXPECT_TRUE(form->StartFailed);
  EXPECT_FALSE(form->Timer1->isActive());
  EXPECT_EQ(form->Label15->text(), "v24") << "the version label is set in every case";
  EXPECT_FALSE(form->WebBrowser1->toPlainText().isEmpty());
  EXPECT_EQ(ReadFileBytes("config"), "not the options");
  const std::string log = ReadFileBytes("outlog.txt");
  EXPECT_NE(log.find("UDP initialization failed! [ socket() ]"), std::string::npos);
  EXPECT_EQ(log.find("incorrect file"), std::string::npos) << "config was never read";
  EXPECT_EQ(Options.VolumeLevel, 100) << "no option was loaded or pushed to the page";
}

// At namespace scope so that the tick source lambdas can read it without a capture. It keeps its
// value between tests, so each test sets it before use.
uint32_t fakeNow = 0;

TEST_F(TShell, TickStepsAnimPhaseAndShowsTheRateOfEach33Ticks) {
  SetTickSource([] { return fakeNow; });
  fakeNow = 5000;
  RunGuarded(FormCreate);
  ASSERT_FALSE(form->StartFailed);
  form->Timer1->stop();  // ticks are driven by hand here
  EXPECT_EQ(FpsLastTick, 5000u);
  ASSERT_EQ(AnimPhase, 1);
  // The phase runs 0 to 3 and wraps; it stands at 1 after start-up, so the first tick gives 2 and
  // the third gives 0.
  const uint8_t phases[] = {2, 3, 0, 1, 2, 3, 0, 1};
  for (int tick = 1; tick <= 33; ++tick) {
    // 32 ticks of 30 ms and one of 40 make 960 + 40 = 1000 ms.
    fakeNow += tick < 33 ? 30 : 40;  // 1000 ms for the whole group
    Timer1Timer();
    if (tick <= 8) {
      EXPECT_EQ(AnimPhase, phases[tick - 1]) << "tick " << tick;
    }
    if (tick < 33) {
      EXPECT_EQ(FpsFrames, tick);
      EXPECT_EQ(form->Label6->text(), "FPS:") << "tick " << tick;
    }
  }
  EXPECT_EQ(form->Label6->text(), "FPS:34");  // 1033 / 1000 * 33 = 34.089
  EXPECT_EQ(FpsFrames, 0);
  EXPECT_EQ(FpsAccumMs, 0u);
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(TShell, EveryPageTicksButOnlyTheGamePageDrawsAFrame) {
  RunGuarded(FormCreate);
  ASSERT_FALSE(form->StartFailed);
  form->Timer1->stop();
  TUdp server(0, false);
  form->Edit1->setText(QString::fromStdString("127.0.0.1:" + std::to_string(server.Port)));
  form->SpeedButton1->click();
  const auto unchanged = [] {
    return std::all_of(FrameBits, FrameBits + ViewWidth * ViewHeight,
                       [](uint32_t p) { return p == 0x123456u; });
  };
  // A marker colour in every pixel: as long as all of them still hold it, no frame was drawn.
  std::fill(FrameBits, FrameBits + ViewWidth * ViewHeight, 0x123456u);
  for (int page : {0, 1, 3}) {
    form->PageControl1->setCurrentIndex(page);
    const uint8_t phase = AnimPhase;
    Timer1Timer();
    EXPECT_NE(AnimPhase, phase) << "page " << page;
    EXPECT_TRUE(unchanged()) << "no frame on page " << page;
  }
  const std::vector<std::string> sent = server.Drain();
  // Three ticks have run by now, one for each page, yet only one request went out.
  ASSERT_EQ(sent.size(), 1u) << "the first tick of a group sends the connect request";
  EXPECT_EQ(static_cast<uint8_t>(sent[0][0]), msgConnect);
  EXPECT_EQ(FpsFrames, 3) << "the meter counts ticks on every page";

  form->PageControl1->setCurrentIndex(2);
  Timer1Timer();
  EXPECT_FALSE(unchanged()) << "the Game page draws";
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(TShell, FpsMeterSurvivesTheCounterWrapAndAnEmptyGroup) {
  SetTickSource([] { return fakeNow; });
  // 512 ms before the 32-bit counter wraps, so the 17th step of 31 ms crosses zero (17 * 31 =
  // 527). The elapsed time must still come to 33 * 31 = 1023.
  fakeNow = 0xFFFFFE00u;
  // FormCreate is not run here, so the meter's starting point is set by hand.
  FpsLastTick = fakeNow;
  for (int i = 0; i < 33; ++i) {
    fakeNow += 31;  // crosses 2^32 on the way
    UpdateFpsMeter();
  }
  EXPECT_EQ(form->Label6->text(), "FPS:33");  // 1033 / 1023 * 33 = 33.32
  // A group of 33 ticks within one millisecond has no finite rate: the label keeps its value.
  for (int i = 0; i < 33; ++i) UpdateFpsMeter();
  EXPECT_EQ(form->Label6->text(), "FPS:33");
  EXPECT_EQ(FpsFrames, 0);
  // The whole 990 ms passes before the first tick of the group and none after it: only the group's
  // total counts.
  fakeNow += 33 * 30;
  for (int i = 0; i < 33; ++i) UpdateFpsMeter();
  EXPECT_EQ(form->Label6->text(), "FPS:34");  // 1033 / 990 * 33 = 34.43
}

TEST_F(TShell, ConnectThenDisconnectSendsOneDisconnectAndLogsToTheListOnly) {
  RunGuarded(FormCreate);
  ASSERT_FALSE(form->StartFailed);
  form->Timer1->stop();
  TUdp server(0, false);
  form->Edit1->setText(QString::fromStdString("127.0.0.1:" + std::to_string(server.Port)));
  // Values other than 0, so that the reset by the connect click can be seen.
  MapId = 7;
  ServerMapId = 7;
  EXPECT_EQ(form->SpeedButton1->text(), "Connect!");
  EXPECT_TRUE(form->Edit1->isEnabled());

  form->SpeedButton1->click();
  EXPECT_EQ(form->SpeedButton1->text(), "Disconnect!");
  EXPECT_FALSE(form->Edit1->isEnabled());
  EXPECT_EQ(ConnState, csConnecting);
  EXPECT_EQ(ServerHost, "127.0.0.1");
  EXPECT_EQ(ServerPort, server.Port);
  EXPECT_EQ(MapId, 0) << "the session was reset";
  EXPECT_EQ(ServerMapId, 0);
  EXPECT_TRUE(server.Drain().empty()) << "the button itself sends no request";

  // Taken after connecting, so that an equal file afterwards shows the disconnect line went to the
  // list alone.
  const std::string logBefore = ReadFileBytes("outlog.txt");
  form->SpeedButton1->click();
  EXPECT_EQ(form->SpeedButton1->text(), "Connect!");
  EXPECT_TRUE(form->Edit1->isEnabled());
  EXPECT_EQ(ConnState, csIdle);
  EXPECT_EQ(ListItems().back(), "Disconnect!");
  EXPECT_EQ(ReadFileBytes("outlog.txt"), logBefore) << "not written to the file";
  const std::vector<std::string> sent = server.Drain();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(static_cast<uint8_t>(sent[0][0]), msgDisconnect);
}

TEST_F(TShell, ClosingTellsTheServerOnlyWhenNotIdle) {
  TUdp server(0, false);
  const QString address = QString::fromStdString("127.0.0.1:" + std::to_string(server.Port));
  RunGuarded(FormCreate);
  form->Timer1->stop();
  form->Edit1->setText(address);
  form.reset();  // idle
  EXPECT_TRUE(server.Drain().empty());

  MakeForm();
  RunGuarded(FormCreate);
  form->Timer1->stop();
  form->Edit1->setText(address);
  form->SpeedButton1->click();
  form.reset();  // connecting
  // The datagram waits in the server's own socket, so it can be read after the client's is closed.
  const std::vector<std::string> sent = server.Drain();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(static_cast<uint8_t>(sent[0][0]), msgDisconnect);
  EXPECT_EQ(Sock, -1) << "the socket is closed after the message went out";
}

}  // namespace

namespace {

// Encodes a valid picture in memory, for the cases to cut short or patch.
std::string BmpBytes(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(0x336699u);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "BMP");
  return bytes.toStdString();
}

// A header that declares 100000 x 100000 pixels of 24 bits, followed by a few bytes only.
std::string HugeBmp() {
  std::string b = BmpBytes(2, 2);
  const auto put32 = [&b](size_t at, uint32_t v) {
    // Lowest byte first, as BMP stores numbers: 100000 is 0x000186A0 and becomes A0 86 01 00.
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i) & 0xFF);
  };
  // Width is at byte 18 and height at byte 22 of a BMP file; the pixel data stays that of a 2 x 2
  // picture.
  put32(18, 100000);
  put32(22, 100000);
  return b;
}

struct TBadFileCase {
  const char* What;
  std::function<void()> Make;
  std::string Line;  // the line that must reach the list
  // False where outlog.txt itself cannot be written: the line is then looked for in the list only,
  // and one error box is expected.
  bool LogFileWorks = true;
};

TEST_F(TShell, StartUpSurvivesBadFilesAndTheGameWorksAfterwards) {
  using wavefiles::Wave;
  const auto file = [](const char* name, std::string bytes) {
    // Only builds the maker, which runs later inside the case's own folder; the bytes are captured
    // by value because the parameter is gone by then.
    return [name, bytes] {
      std::filesystem::create_directories(std::filesystem::path(name).parent_path());
      WriteFileBytes(name, bytes);
    };
  };
  const std::string bmp = BmpBytes(16, 16);
  const std::string wav = Wave(1, 16, 22050, "abcd");
  // Files are made with forward slashes, while the expected lines name them with backslashes, as
  // the program reports them.
  const std::vector<TBadFileCase> cases = {
      {"empty picture", file("sprites/hudpanel.bmp", ""),
       "sprites\\hudpanel.bmp not a usable image!"},
      {"picture cut inside its header", file("sprites/wA.bmp", bmp.substr(0, 20)),
       "sprites\\wA.bmp not a usable image!"},
      {"picture cut in its pixels", file("sprites/da.bmp", bmp.substr(0, bmp.size() / 2)),
       "sprites\\da.bmp not a usable image!"},
      {"picture of a huge declared size", file("sprites/hud_w1.bmp", HugeBmp()),
       "sprites\\hud_w1.bmp not a usable image!"},
      {"picture that is a folder",
       [] { std::filesystem::create_directories("sprites/hud_g1_0.bmp"); },
       "sprites\\hud_g1_0.bmp not a usable image!"},
      {"config that is a folder", [] { std::filesystem::create_directory("config"); },
       "Error occuring at loading config: incorrect file!"},
      {"config that is a pipe", [] { ASSERT_EQ(mkfifo("config", 0600), 0); },
       "Error occuring at loading config: incorrect file!"},
      {"outlog.txt that is a folder", [] { std::filesystem::create_directory("outlog.txt"); },
       "sounds\\snd_ammo.wav not found!", false},
      {"sound without RIFF", file("sounds/snd_chat.wav", "RIFX" + wav.substr(4)),
       "sounds\\snd_chat.wav not a usable sound!"},
      {"sound without WAVE", file("sounds/snd_g1.wav", wav.substr(0, 8) + "WAVF" + wav.substr(12)),
       "sounds\\snd_g1.wav not a usable sound!"},
      {"sound of format tag 3",
       file("sounds/snd_g2.wav", wav.substr(0, 20) + wavefiles::U16(3) + wav.substr(22)),
       "sounds\\snd_g2.wav not a usable sound!"},
      {"sound at rate 0", file("sounds/snd_spawn.wav", Wave(1, 16, 0, "abcd")),
       "sounds\\snd_spawn.wav not a usable sound!"},
      {"sound that is a pipe",
       [] {
         // mkfifo does not create parent folders. Opening a pipe that has no writer would normally
         // block a reader, so this case also shows that start-up does not hang.
         std::filesystem::create_directory("sounds");
         ASSERT_EQ(mkfifo("sounds/snd_score.wav", 0600), 0);
       },
       "sounds\\snd_score.wav not a usable sound!"},
  };
  for (const TBadFileCase& c : cases) {
    SCOPED_TRACE(c.What);
    // Must come before Make, which uses relative paths: each case then starts in an empty folder
    // with no file left from the last one.
    ScratchDir caseDir;
    c.Make();
    // SetUp runs once for the whole test, so its resets are repeated here for each case.
    ResetClientStateForTests();
    ResetKeysForTests();
    SetDefaultOptions();
    LocalPort = 0;
    MakeForm();
    Boxes.clear();
    RunGuarded(FormCreate);
    ASSERT_FALSE(form->StartFailed);
    EXPECT_TRUE(Contains(ListItems(), c.Line));
    if (c.LogFileWorks) {
      // The message is evaluated only when the check fails, so front() is not called on an empty
      // list.
      EXPECT_TRUE(Boxes.empty()) << Boxes.front();
      EXPECT_NE(ReadFileBytes("outlog.txt").find(c.Line + "\r\n"), std::string::npos);
    } else {
      ASSERT_EQ(Boxes.size(), 1u) << "one box for the log file, however many lines failed";
      EXPECT_NE(Boxes[0].find("outlog.txt"), std::string::npos);
    }
    EXPECT_TRUE(form->Timer1->isActive());
    EXPECT_EQ(form->Label15->text(), "v24");
    EXPECT_TRUE(form->WebBrowser1->toPlainText().endsWith("help/index.html not found!"));

    form->Timer1->stop();
    TUdp server(0, false);
    form->Edit1->setText(QString::fromStdString("127.0.0.1:" + std::to_string(server.Port)));
    form->SpeedButton1->click();
    Timer1Timer();
    const std::vector<std::string> sent = server.Drain();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(static_cast<uint8_t>(sent[0][0]), msgConnect);
    // Closes the window while its folder still exists, since caseDir is removed at the end of this
    // pass.
    form.reset();
  }
}

}  // namespace
