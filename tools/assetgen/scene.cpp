// Renders hand-placed scenes through the client's own image loader and renderer, to look at
// the art the way a player sees it: walls, decorations, pickups, soldiers of every team from
// every side (walking, firing, dying), the effects and the heads-up panel. Not part of the
// normal build (target vorlen-scene).
//
//   QT_QPA_PLATFORM=offscreen vorlen-scene RUN_FOLDER MAP_FILE OUTPUT_FOLDER
//
// RUN_FOLDER is the one holding sprites/ (the build's game folder); the pictures are PNG
// files, the view doubled in size, with the overlay laid over its lower half.
#include <unistd.h>

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "render/buffers.h"
#include "render/frame.h"
#include "render/hud.h"
#include "render/images.h"
#include "shell/link.h"
#include "shell/state.h"
#include "world/map.h"
#include "world/players.h"

namespace {

QString OutDir;

bool ReadShowcaseMap(const std::string& path) {
  std::ifstream in(path);
  if (!in) return false;
  std::memset(MapGrid, ' ', sizeof MapGrid);
  std::string line;
  int y = 0;
  while (y < MapSize && std::getline(in, line)) {
    if (line.empty() || line[0] == '#' || line.rfind("name:", 0) == 0 ||
        line.rfind("teams:", 0) == 0)
      continue;
    for (int x = 0; x < MapSize && x < int(line.size()); ++x) Cell(x, y) = uint8_t(line[x]);
    ++y;
  }
  return y == MapSize;
}

void ClearPlayers() {
  for (int i = 1; i <= MaxClients; ++i) Clients[i] = TClient{};
  for (TEffect& e : Effects) e.Frame = 8;
}

void PlaceViewer(float x, float y, uint16_t angle, uint8_t team = 0, uint8_t weapon = 2) {
  SelfIndex = 1;
  ViewIndex = 1;
  TClient& c = Clients[1];
  c.State = 3;
  c.PrevState = 3;
  c.FX = x;
  c.FY = y;
  c.Angle = angle;
  c.Team = team;
  c.Weapon = weapon;
  c.Name = "me";
  LocalAngle = angle;
  Health = 100;
  Armor = 50;
  Ammo[0] = 40;
  Ammo[1] = 12;
}

// A soldier in slot i facing `angle`, drawn with walking step w, or firing, or dying frame d.
void PlaceSoldier(int i, float x, float y, uint16_t angle, uint8_t team, int w, bool firing,
                  int dying = -1) {
  TClient& c = Clients[i];
  c.State = dying >= 0 ? 2 : 3;
  c.PrevState = c.State;
  c.FX = x;
  c.FY = y;
  c.Angle = angle;
  c.Team = team;
  c.Weapon = 2;
  c.Name = "bot";
  uint8_t s = 0;
  ViewSector(Clients[ViewIndex].Angle, angle, s, c.Mirror);
  c.Frame = dying >= 0 ? uint8_t(25 + dying) : firing ? uint8_t(20 + s) : uint8_t(4 * s + w);
}

// The view as the window shows it: the frame, and the overlay over its lower half with
// white left out.
QImage Shot() {
  RenderFrame();
  QImage view = FrameImage.convertToFormat(QImage::Format_RGB32);
  QImage hud = HudImage.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < hud.height(); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(hud.scanLine(y));
    for (int x = 0; x < hud.width(); ++x)
      if ((row[x] & 0xFFFFFF) == 0xFFFFFF) row[x] = 0;
  }
  QPainter p(&view);
  p.drawImage(QRect(0, 150, 400, 150), hud);
  p.end();
  return view.scaled(800, 600);
}

void Save(const QImage& img, const QString& name) {
  img.save(OutDir + "/" + name + ".png", "PNG");
  std::printf("%s/%s.png\n", OutDir.toLocal8Bit().constData(), name.toLocal8Bit().constData());
}

// Several shots side by side, `cols` to a row, each drawn w by h (half size by default).
QImage Sheet(const std::vector<QImage>& shots, int cols, int w = 400, int h = 300) {
  const int rows = int((shots.size() + cols - 1) / cols);
  QImage sheet(cols * w, rows * h, QImage::Format_RGB32);
  sheet.fill(Qt::black);
  QPainter p(&sheet);
  for (size_t i = 0; i < shots.size(); ++i)
    p.drawImage(QRect(int(i % cols) * w, int(i / cols) * h, w, h), shots[i]);
  p.end();
  return sheet;
}

// One shot from each of perWall places facing the north wall, then as many facing the south
// wall: from x0 east in steps of step, at northY and at southY.
std::vector<QImage> AlongTheWalls(int perWall, float x0, float step, float northY, float southY) {
  std::vector<QImage> shots;
  for (int k = 0; k < 2 * perWall; ++k) {
    ClearPlayers();
    const bool north = k < perWall;
    PlaceViewer(x0 + step * (k % perWall), north ? northY : southY, north ? 270 : 90);
    shots.push_back(Shot());
  }
  return shots;
}

// Facings that give every view sector for a viewer looking along angle 0: behind, 1, side,
// 3, front, then the mirrored 3, side and 1.
const uint16_t kSectorAngles[8] = {0, 315, 270, 225, 180, 135, 90, 45};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: vorlen-scene RUN_FOLDER MAP_FILE OUTPUT_FOLDER\n");
    return 2;
  }
  QGuiApplication app(argc, argv);
  const std::string mapFile = QDir().absoluteFilePath(argv[2]).toStdString();
  OutDir = QDir().absoluteFilePath(argv[3]);
  QDir().mkpath(OutDir);
  if (chdir(argv[1]) != 0) {
    std::fprintf(stderr, "vorlen-scene: cannot enter %s\n", argv[1]);
    return 1;
  }
  ResetClientStateForTests();
  ResetWorld();
  ClearHistory();
  InitFrameBuffer();
  LoadImages();
  if (!ReadShowcaseMap(mapFile)) {
    std::fprintf(stderr, "vorlen-scene: cannot read the map %s\n", argv[2]);
    return 1;
  }
  ScanMapObjects();
  // The server tells which pickups lie on the map; here they all do.
  for (int i = 1; i <= MaxItems; ++i) Items[i].Present = Items[i].Kind != 0;
  FpsFrames = 1;  // no scoreboard refresh

  // Walls: the north wall (A..M, two cells of each letter) and the south wall (N..Z), seen
  // from three and a half cells.
  Save(Sheet(AlongTheWalls(5, 4.0f, 5.5f, 3.5f, 24.5f), 3), "walls_north");
  // Close up, across the seam between the two cells of one letter.
  Save(Sheet(AlongTheWalls(13, 2.0f, 2.0f, 1.6f, 26.4f), 6), "walls_close");
  // Decorations, at about three cells, and the pickups.
  {
    std::vector<QImage> shots;
    for (int k = 0; k < 10; ++k) {
      ClearPlayers();
      PlaceViewer(4.0f + 5.5f * (k % 5), k < 5 ? 10.5f : 23.5f, 270);
      shots.push_back(Shot());
    }
    Save(Sheet(shots, 3), "decorations");
    shots.clear();
    // One at a time from two cells, by a spectator, so nothing of the panel is in the way.
    for (int k = 0; k < 26; ++k) {
      ClearPlayers();
      PlaceViewer(2.5f + 2.0f * (k % 13), k < 13 ? 9.5f : 22.5f, 270);
      Clients[1].State = 1;
      shots.push_back(Shot().copy(200, 0, 400, 600));
    }
    Save(Sheet(shots, 9, 200, 300), "decorations_close");
    shots.clear();
    for (int k = 0; k < 5; ++k) {
      ClearPlayers();
      PlaceViewer(5.0f + 4.0f * k, 16.0f, 270);
      Clients[1].State = 1;
      shots.push_back(Shot().copy(0, 300, 800, 300));
    }
    Save(Sheet(shots, 1, 800, 300), "pickups");
  }
  // Soldiers: per team, four in a row facing so that sectors 0..3 show, then four more for
  // 4 and the mirrored 3, 2 and 1; walking steps 0..3, firing, and the five dying frames.
  // Seen by a spectator, so no gun or panel is in the way; only the band they stand in.
  for (uint8_t team = 0; team < 4; ++team) {
    std::vector<QImage> shots;
    for (int pose = 0; pose < 5; ++pose)
      for (int half = 0; half < 2; ++half) {
        ClearPlayers();
        PlaceViewer(3.5f, 16.5f, 0, team);
        Clients[1].State = 1;
        for (int k = 0; k < 4; ++k)
          PlaceSoldier(2 + k, 5.7f, 16.5f + 0.85f * (k - 1.5f), kSectorAngles[4 * half + k], team,
                       pose < 4 ? pose : 0, pose == 4);
        shots.push_back(Shot().copy(0, 170, 800, 300));
      }
    ClearPlayers();
    PlaceViewer(3.5f, 16.5f, 0, team);
    Clients[1].State = 1;
    for (int k = 0; k < 5; ++k)
      PlaceSoldier(2 + k, 7.0f, 16.5f + 1.2f * (k - 2.0f), 90, team, 0, false, k);
    shots.push_back(Shot().copy(0, 170, 800, 300));
    Save(Sheet(shots, 2, 800, 300), "soldiers_team" + QString::number(team));
  }
  // Up close, one soldier of each team from the front and from the side.
  {
    std::vector<QImage> shots;
    for (uint8_t team = 0; team < 4; ++team)
      for (uint16_t angle : {180, 270, 0}) {
        ClearPlayers();
        PlaceViewer(3.5f, 16.5f, 0, team);
        Clients[1].State = 1;
        PlaceSoldier(2, 5.0f, 16.5f, angle, team, 0, false);
        shots.push_back(Shot().copy(200, 60, 400, 540));
      }
    Save(Sheet(shots, 6, 400, 540), "soldiers_close");
  }
  // Effects: blood at its falling lifts, wall dust, the spawn flash round a soldier.
  {
    std::vector<QImage> shots;
    const uint8_t hitLift[4] = {120, 85, 50, 15};
    for (int f = 0; f < 4; ++f) {
      ClearPlayers();
      PlaceViewer(3.5f, 16.5f, 0);
      PlaceSoldier(2, 6.5f, 15.8f, 180, 1, 0, false);
      Effects[0] = {6.45f, 15.8f, uint8_t(f), 0, hitLift[f]};
      Effects[1] = {6.0f, 17.4f, uint8_t(f), 1, 110};
      PlaceSoldier(3, 8.5f, 18.2f, 180, 2, 0, false);
      Effects[2] = {8.5f, 18.2f, uint8_t(f), 2, 0};
      shots.push_back(Shot());
    }
    Save(Sheet(shots, 2), "effects");
  }
  // The heads-up panel: each team's face, each weapon resting and firing.
  {
    std::vector<QImage> shots;
    for (uint8_t w = 1; w <= 5; ++w)
      for (int firing = 0; firing < 2; ++firing) {
        ClearPlayers();
        PlaceViewer(13.5f, 23.5f, 90, uint8_t(w % 4), w);
        Clients[1].FireTicks = uint8_t(firing ? 3 : 0);
        Clients[1].Frags = 12;
        shots.push_back(Shot());
      }
    Save(Sheet(shots, 2), "hud");
  }
  return 0;
}
