// A frame as the live client makes it: a shipped map with its shipped pictures, three
// players and a few effects in view, the HUD with its bitmaps and numbers, the log lines,
// map line and scoreboard of the overlay, and then the window's paint of the Game page's
// view into an offscreen surface at the window's size, as the window repaints it each tick.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QRegion>
#include <filesystem>
#include <memory>
#include <string>

#include "game/maps.h"
#include "render/buffers.h"
#include "render/frame.h"
#include "render/images.h"
#include "render/sprites.h"
#include "render_bench.h"
#include "shell/form.h"
#include "shell/form_widgets.h"
#include "shell/link.h"
#include "shell/log.h"
#include "shell/state.h"
#include "world/map.h"

namespace {

const std::filesystem::path GameDir = VORLEN_GAME_DIR;

// The Great Hall from inside its pillared hall, looking north past the L pillar.
bool BuildLiveScene() {
  TMapFile map;
  std::string error;
  if (!LoadMapFile((GameDir / "maps" / "greathall.map").string(), map, error)) return false;
  ResetClientStateForTests();
  ResetWorld();
  for (int y = 0; y < MapSize; ++y)
    for (int x = 0; x < MapSize; ++x) Cell(x, y) = static_cast<uint8_t>(map.Rows[y][x]);
  ScanMapObjects();
  for (int i = 1; i <= MaxItems; ++i) Items[i].Present = Items[i].Kind != 0;
  // The pictures are read relative to the working directory, a scratch folder here.
  std::error_code ignored;
  std::filesystem::create_directory_symlink(GameDir / "sprites", "sprites", ignored);
  LoadImages();

  const float at[4][2] = {{31.5f, 28.5f}, {28.5f, 24.0f}, {34.5f, 23.5f}, {30.0f, 25.5f}};
  const char* names[4] = {"VorlenPlayer", "Bot Ansgar", "Bot Brielle", "Bot Corvin"};
  for (int i = 1; i <= 4; ++i) {
    TClient& c = Clients[i];
    c.Name = names[i - 1];
    c.State = c.PrevState = 3;
    c.Team = 0;
    c.Weapon = 2;
    c.Frame = static_cast<uint8_t>(i * 3);
    c.Frags = static_cast<uint8_t>(i);
    c.Ping = 1;
    c.FX = at[i - 1][0];
    c.FY = at[i - 1][1];
  }
  Clients[1].Angle = 270;
  SelfIndex = ViewIndex = 1;
  LocalAngle = 270;
  Health = 100;
  Ammo[0] = 24;
  Options.ShowOverlay = 1;
  ControlPaused = false;  // playing: no pause label
  WindowLink()->SetPauseLabelVisible(false);
  for (int e = 0; e < 4; ++e)
    Effects[e] = {29.0f + e * 1.3f, 23.0f + e * 0.4f, 0, uint8_t(e % 2), 90};
  WindowLink()->SetMapLine("scorelimit: 0, map: Great Hall, teams: no");
  for (int i = 0; i < 10; ++i) AddLogLine("Bot Ansgar fragged Bot Brielle " + std::to_string(i));
  return true;
}

// The window on the Game page over the live scene, and a surface of its size to paint into.
struct TLiveWindow {
  std::unique_ptr<TForm1> Form;
  QImage Surface;
  QPoint Page;
  QRegion View;

  bool Open(benchmark::State& state) {
    Form = std::make_unique<TForm1>();
    if (!BuildLiveScene()) {
      state.SkipWithError("greathall.map not found in the run folder");
      return false;
    }
    FormResize();
    Form->PageControl1->setCurrentIndex(2);
    Form->show();
    QApplication::processEvents();
    Surface = QImage(Form->size(), QImage::Format_RGB32);
    Page = Form->TabSheet4->mapTo(Form.get(), QPoint(0, 0));
    View = QRegion(Form->Image1->geometry());
    FpsFrames = 0;
    return true;
  }
  void Paint() { Form->TabSheet4->render(&Surface, Page, View); }
};

// A frame of the live-like scene as the tick makes it, with the window's paint or without
// (RenderFrame alone still ends with the window's row compare, which BM_LiveFrameCompare
// has by itself), and with a camera that stands still or one that moves a little every
// frame, so that every frame casts its walls anew, as a walking player's view does.
void LiveFrames(benchmark::State& state, bool moving, bool paint) {
  TLiveWindow window;
  if (!window.Open(state)) return;
  int frame = 0;
  Timed(state, [&] {
    for (int e = 0; e < 4; ++e) Effects[e].Frame = uint8_t(e % 4);
    if (moving) Clients[1].FX = 31.5f + 0.01f * float(++frame % 2);
    RenderFrame();
    if (paint) window.Paint();
    FpsFrames = uint8_t((FpsFrames + 1) % 33);
  });
  ConnState = csIdle;
}

void BM_LiveFrameAndPaint(benchmark::State& state) {
  LiveFrames(state, false, true);
}
void BM_LiveFrameAndPaintMoving(benchmark::State& state) {
  LiveFrames(state, true, true);
}
void BM_LiveFrame(benchmark::State& state) {
  LiveFrames(state, false, false);
}
void BM_LiveFrameMoving(benchmark::State& state) {
  LiveFrames(state, true, false);
}

// The walls of the live-like scene, and its sprites on the walls' depths.
void BM_LiveCastWalls(benchmark::State& state) {
  TLiveWindow window;
  if (!window.Open(state)) return;
  TimeCastWalls(state);
  ConnState = csIdle;
}

void BM_LiveDrawSprites(benchmark::State& state) {
  TLiveWindow window;
  if (!window.Open(state)) return;
  TimeDrawSprites(state, [] {
    for (int e = 0; e < 4; ++e) Effects[e].Frame = uint8_t(e % 4);
  });
  ConnState = csIdle;
}

// The window's paint alone, of the same frame again and again: the cost of composing the
// view's picture apart from the renderer's.
void BM_LivePaint(benchmark::State& state) {
  TLiveWindow window;
  if (!window.Open(state)) return;
  RenderFrame();
  Timed(state, [&] { window.Paint(); });
  ConnState = csIdle;
}

// The window's look at a new frame for the rows it changed: with a frame that changed
// nothing (0), and with one that changed every row at its last pixel (1), the most that
// comparing the rows can take, as in a view that turns, where it buys nothing.
void BM_LiveFrameCompare(benchmark::State& state) {
  TLiveWindow window;
  if (!window.Open(state)) return;
  RenderFrame();
  const bool everyRow = state.range(0) != 0;
  Timed(state, [&] {
    if (everyRow)
      for (int y = 0; y < ViewHeight; ++y) FrameBits[y * ViewWidth + ViewWidth - 1] ^= 1;
    WindowLink()->FrameChanged();
  });
  ConnState = csIdle;
}

}  // namespace

BENCHMARK(BM_LiveFrameAndPaint);
BENCHMARK(BM_LiveFrameAndPaintMoving);
BENCHMARK(BM_LiveFrame);
BENCHMARK(BM_LiveFrameMoving);
BENCHMARK(BM_LiveCastWalls);
BENCHMARK(BM_LiveDrawSprites);
BENCHMARK(BM_LivePaint);
BENCHMARK(BM_LiveFrameCompare)->Arg(0)->Arg(1);
