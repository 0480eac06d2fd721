// Frame and tick timings on a busy scene, each also given as a multiple of the time it takes
// to clear the frame buffer and the depth buffer with memset (the "vs_memset" counter), so
// that figures from different machines can be compared.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QFont>
#include <QFontInfo>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/sound.h"
#include "input/control.h"
#include "net/protocol.h"
#include "net/udp.h"
#include "render/buffers.h"
#include "render/caster.h"
#include "render/frame.h"
#include "render/images.h"
#include "render/sprites.h"
#include "render_bench.h"
#include "shell/link.h"
#include "shell/state.h"
#include "shell/tick.h"
#include "world/map.h"
#include "world/players.h"

double MemsetNs = 1;  // one clear of both buffers, measured before the benchmarks run

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t ClearBytes = sizeof(uint32_t) * ViewWidth * ViewHeight + sizeof DepthBuffer;

void ClearBuffers() {
  std::memset(FrameBits, 0, sizeof(uint32_t) * ViewWidth * ViewHeight);
  std::memset(DepthBuffer, 0, sizeof DepthBuffer);
  benchmark::ClobberMemory();
}

double MeasureMemsetNs() {
  std::vector<double> samples;
  for (int s = 0; s < 201; ++s) {
    const auto t0 = Clock::now();
    for (int k = 0; k < 10; ++k) ClearBuffers();
    samples.push_back(std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / 10);
  }
  std::nth_element(samples.begin(), samples.begin() + 100, samples.end());
  return samples[100];
}

uint32_t Noise(uint32_t seed) {
  seed ^= seed << 13;
  seed ^= seed >> 17;
  seed ^= seed << 5;
  return seed & 0xFFFFFF;
}

void FillSprite(TSpriteImage& img, uint32_t seed) {
  img.Width = img.Height = 64;
  img.Lift = 0;
  for (int x = 0; x < 64; ++x)
    for (int y = 0; y < 64; ++y) img.Pixels[x][y] = Noise(seed + x * 64 + y + 1) | 0x010101;
  img.Pixels[0][0] = 0;  // the key: a ring of key pixels round a filled body, as drawn art has
  for (int x = 0; x < 64; ++x)
    for (int y = 0; y < 64; ++y) {
      const int dx = x - 32, dy = y - 32;
      if (dx * dx + dy * dy > 30 * 30) img.Pixels[x][y] = 0;
    }
}

// The camera at (8.5, 32.5) looks along +x down a walled hall 10..56 cells long with
// pillars; every object of the scene stands inside the view cone in front of it.
void BuildScene() {
  ResetClientStateForTests();
  ResetWorld();
  for (int c = 'A'; c <= 'Z'; ++c) {
    TWallTexture& t = WallTextures[c];
    t.Width = t.Height = 64;
    for (int x = 0; x < 64; ++x)
      for (int y = 0; y < 64; ++y) {
        t.Pixels[x][y] = Noise(c * 4096 + x * 64 + y + 7);
        t.DarkPixels[x][y] = (t.Pixels[x][y] >> 1) & 0x7F7F7F;
      }
  }
  for (int x = 1; x < 63; ++x) {
    Cell(x, 12) = char('A' + x % 26);
    Cell(x, 52) = char('A' + (x + 5) % 26);
  }
  for (int y = 12; y <= 52; ++y) Cell(60, y) = 'Q';
  for (int p = 0; p < 6; ++p) Cell(30 + 5 * p, 20 + (p % 2) * 24) = char('C' + p);

  for (int c = 'a'; c <= 'z'; ++c) FillSprite(DecorImages[c], c * 100);
  for (int c = '0'; c <= '9'; ++c) FillSprite(ItemImages[c], c * 200);
  for (int t = 0; t < 4; ++t)
    for (int f = 0; f < 30; ++f) FillSprite(SkinImages[t][f], t * 3000 + f * 97);
  for (int k = 0; k < 3; ++k)
    for (int f = 0; f < 4; ++f) FillSprite(EffectImages[k][f], k * 5000 + f * 31);

  auto inView = [](int i, int n, float& x, float& y) {
    x = 12.0f + 30.0f * float(i) / float(n) + float(i % 3) * 0.37f;
    const float reach = (x - 8.5f) * 0.7f;
    y = 32.5f + reach * (float((i * 37) % 101) / 50.0f - 1.0f);
  };
  for (int i = 1; i <= MaxStatics; ++i) {
    inView(i, MaxStatics, Statics[i].X, Statics[i].Y);
    Statics[i].Kind = char('a' + i % 26);
  }
  for (int i = 1; i <= MaxItems; ++i) {
    inView(i * 2 + 1, 2 * MaxItems + 2, Items[i].X, Items[i].Y);
    Items[i].Kind = char('0' + i % 10);
    Items[i].Present = true;
  }
  for (int e = 0; e < MaxEffects; ++e) {
    inView(e * 3 + 2, 3 * MaxEffects, Effects[e].X, Effects[e].Y);
    Effects[e].Kind = uint8_t(e % 3);
    Effects[e].Frame = uint8_t(e % 4);
    Effects[e].Lift = uint8_t(e % 50);
  }
  for (int i = 1; i <= MaxClients; ++i) {
    TClient& c = Clients[i];
    c.Name = "Player" + std::to_string(i);
    c.State = c.PrevState = 3;
    c.Team = uint8_t(i % 4);
    c.Weapon = uint8_t(1 + i % 5);
    c.Frame = uint8_t(i % 20);
    c.Mirror = i % 2 == 0;
    c.Ping = uint8_t(i);
    if (i == 1) {
      c.FX = 8.5f, c.FY = 32.5f;
    } else {
      inView(i * 5, 5 * MaxClients + 3, c.FX, c.FY);
    }
    c.X = c.NetX = c.AnimX = uint16_t(c.FX * 64);
    c.Y = c.NetY = c.AnimY = uint16_t(c.FY * 64);
  }
  SelfIndex = ViewIndex = 1;
  LocalAngle = 0;
  TintR = 255, TintG = 200, TintB = 200;  // a tint in progress: the mask pass runs too
  FpsFrames = 5;
}

// The busy scene made ready for its next frame: the effects back at their frames, the tint as
// it was, and the viewed player on the other of two neighbouring positions, so that every
// frame casts its walls anew, as a view that moves does (a camera that stands still has them
// kept from the frame before).
void NextBusyFrame() {
  for (int e = 0; e < MaxEffects; ++e) Effects[e].Frame = uint8_t(e % 4);
  TintG = TintB = 200;
  static int frame = 0;
  Clients[ViewIndex].FX = ++frame % 2 ? std::nextafter(8.5f, 99.0f) : 8.5f;
}

void BM_Memset(benchmark::State& state) {
  Timed(state, ClearBuffers);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(ClearBytes));
}

void BM_RenderFrame(benchmark::State& state) {
  BuildScene();
  Timed(state, [] {
    NextBusyFrame();
    RenderFrame();
  });
}

void BM_RenderFrameWithScoreboard(benchmark::State& state) {
  BuildScene();
  FpsFrames = 0;  // once in 33 ticks the scoreboard is rebuilt as well
  Timed(state, [] {
    NextBusyFrame();
    RenderFrame();
  });
}

void BM_CastWalls(benchmark::State& state) {
  BuildScene();
  TimeCastWalls(state);
}

void BM_DrawSprites(benchmark::State& state) {
  BuildScene();
  TimeDrawSprites(state, nullptr);
}

void BM_Tick(benchmark::State& state) {
  BuildScene();
  // Connected to a port where nobody listens: every tick polls the socket and sends its
  // update, as in a game, without anything answering.
  if (Sock < 0) UdpInit();
  ConnState = csConnected;
  ServerHost = "127.0.0.1";
  ServerPort = 9;
  HeadlessWindow().Page = 2;
  Timed(state, [] {
    NextBusyFrame();
    RunTickStages();
    FpsFrames = uint8_t((FpsFrames + 1) % 33);
  });
}

}  // namespace

void TimeCastWalls(benchmark::State& state) {
  UpdateCamera();
  // Two neighbouring positions in turn.
  const float x[2] = {CamX, std::nextafter(CamX, 99.0f)};
  int n = 0;
  Timed(state, [&] {
    CamX = x[++n & 1];
    CastWalls();
  });
}

void TimeDrawSprites(benchmark::State& state, void (*eachFrame)()) {
  UpdateCamera();
  CastWalls();
  std::vector<uint16_t> walls(&DepthBuffer[0][0],
                              &DepthBuffer[0][0] + ViewWidth * (ViewHeight + 1));
  Timed(state, [&] {
    // Each frame starts from the caster's depths, so the copy back is part of the figure.
    std::memcpy(DepthBuffer, walls.data(), sizeof DepthBuffer);
    if (eachFrame) eachFrame();
    DrawSprites();
  });
}

BENCHMARK(BM_Memset);
BENCHMARK(BM_CastWalls);
BENCHMARK(BM_DrawSprites);
BENCHMARK(BM_RenderFrame);
BENCHMARK(BM_RenderFrameWithScoreboard);
BENCHMARK(BM_Tick);

int main(int argc, char** argv) {
  // The socket logs to "outlog.txt" in the working directory: keep that out of the caller's.
  const std::filesystem::path home = std::filesystem::current_path();
  std::string scratch = (std::filesystem::temp_directory_path() / "vorlen-bench-XXXXXX").string();
  if (!mkdtemp(scratch.data())) return 1;
  std::filesystem::current_path(scratch);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  QApplication app(qtArgc, qtArgv);
  InitFrameBuffer();
  MemsetNs = MeasureMemsetNs();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::AddCustomContext("memset_ns", std::to_string(MemsetNs));
  benchmark::AddCustomContext(
      "hud_font", QFontInfo(QFont("bookman old style", 12, QFont::Bold)).family().toStdString());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (Sock >= 0) UdpClose();
  std::filesystem::current_path(home);
  std::filesystem::remove_all(scratch);
  return 0;
}
