// The Game page as the window shows it, pixel for pixel: a fixed scene with walls, sprites,
// a tint, the HUD with its gun, panel, face, icon and numbers, the log and scoreboard
// labels, the FPS label and the pause label, compared with game_page.png. That picture was
// made by the window whose view, HUD and labels were separate stretched widgets; whatever
// the window does to draw them more cheaply, it must show exactly this.
//
// VORLEN_WRITE_GAME_PAGE=file writes the picture the window shows to file instead, for a
// deliberate change of the scene.
#include <QApplication>
#include <QImage>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "render/frame.h"
#include "render/hud.h"
#include "render/images.h"
#include "shell/form.h"
#include "shell/log.h"
#include "shell_fixture.h"
#include "world/map.h"

namespace {

// Low-entropy pictures, so that the reference stays a small file.
void StripedWall(TWallTexture& t, uint32_t a, uint32_t b) {
  t.Width = t.Height = 64;
  for (int x = 0; x < 64; ++x)
    for (int y = 0; y < 64; ++y) {
      t.Pixels[x][y] = ((x / 8 + y / 16) % 2) ? a : b;
      t.DarkPixels[x][y] = (t.Pixels[x][y] >> 1) & 0x7F7F7Fu;
    }
}

// A disc of colour c on a key-coloured ground, optionally hanging from the ceiling.
void DiscSprite(TSpriteImage& s, int size, uint32_t c, uint8_t lift) {
  std::memset(&s, 0, sizeof s);
  s.Width = s.Height = static_cast<uint8_t>(size);
  s.Lift = lift;
  const int r = size / 2;
  for (int x = 0; x < size; ++x)
    for (int y = 0; y < size; ++y) {
      const int dx = x - r, dy = y - r;
      s.Pixels[x][y] =
          dx * dx + dy * dy < r * r - 4 ? (y % 6 < 3 ? c : c ^ 0x303030u) : 0x0000FFFFu;
    }
}

QImage Block(int w, int h, QRgb fill, QRgb edge) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(edge);
  for (int y = 2; y < h - 2; ++y)
    for (int x = 2; x < w - 2; ++x) image.setPixel(x, y, fill);
  return image;
}

void BuildScene() {
  ResetWorld();
  for (int i = 0; i < MapSize; ++i) {
    Cell(i, 0) = Cell(i, MapSize - 1) = 'A';
    Cell(0, i) = Cell(MapSize - 1, i) = 'B';
  }
  for (int y = 4; y <= 14; ++y) Cell(14, y) = 'B';
  Cell(9, 6) = 'A';
  StripedWall(WallTextures['A'], 0x00806040u, 0x00A08050u);
  StripedWall(WallTextures['B'], 0x00405070u, 0x00607090u);
  FloorColor = 0x00303030u;
  CeilingColor = 0x00505868u;

  DiscSprite(DecorImages['c'], 32, 0x0040C040u, 0);
  DiscSprite(DecorImages['d'], 16, 0x00E0E040u, 180);
  Statics[1] = {10.5f, 12.0f, 'c'};
  Statics[2] = {11.5f, 10.0f, 'd'};
  DiscSprite(ItemImages['3'], 20, 0x00C04040u, 0);
  Items[1] = {'3', true, 8.0f, 11.0f};
  DiscSprite(SkinImages[1][2], 64, 0x004060D0u, 0);
  DiscSprite(EffectImages[0][1], 12, 0x00FFFFFFu, 0);
  Effects[0] = {9.0f, 9.8f, 1, 0, 80};

  // The HUD bitmaps, placed the way the loader places them.
  PanelBitmap = Block(320, 32, qRgb(90, 90, 100), qRgb(160, 160, 170));
  for (int t = 0; t < 4; ++t) FaceBitmaps[t] = Block(24, 16, qRgb(200, 150, 110), qRgb(40, 40, 40));
  for (int w = 1; w <= 5; ++w) {
    for (int p = 0; p < 2; ++p) {
      QImage gun = Block(60, 50, qRgb(70, 70, 70 + 20 * p), qRgb(0, 255, 255));
      gun = gun.convertToFormat(QImage::Format_ARGB32);
      for (int y = 0; y < gun.height(); ++y)
        for (int x = 0; x < gun.width(); ++x)
          if (x < 2 || y < 2 || x >= 58 || y >= 48 || (x > 20 && x < 40 && y < 20))
            gun.setPixel(x, y, 0x0000FFFFu);
      GunBitmaps[w][p] = gun;
    }
    GunX[w] = static_cast<uint16_t>(160 - 60 / 2);
    GunY[w] = static_cast<uint16_t>(120 - 50);
    WeaponIcons[w] = Block(36, 14, qRgb(30, 60, 30), qRgb(220, 220, 220));
  }
  PlaceHudOnPanel();

  // Ten log lines and every slot filled: the scoreboard reaches down to the HUD's panel,
  // the score columns under it, the team scores over it.
  const char* names[] = {"", "Me", "Ann", "Bob", "Cy"};
  for (int i = 1; i <= MaxClients; ++i) {
    TClient& c = Clients[i];
    c.Name = i <= 4 ? names[i] : "Bot" + std::to_string(i);
    c.State = c.PrevState = 3;
    c.Team = static_cast<uint8_t>(i % 2);
    c.Frags = static_cast<uint8_t>(3 * i);
    c.Ping = static_cast<uint8_t>(i);
    c.Weapon = 2;
    c.Frame = 2;
  }
  Clients[1].FX = 5.5f;
  Clients[1].FY = 10.5f;
  Clients[1].Angle = 10;
  Clients[2].FX = 11.0f;
  Clients[2].FY = 11.5f;
  Clients[3].State = 1;  // a spectator: listed, not drawn
  Clients[4].FX = 12.5f;
  Clients[4].FY = 8.0f;
  for (int i = 5; i <= MaxClients; ++i) Clients[i].State = 0 == i % 5 ? 2 : 1;  // out of sight
  SelfIndex = ViewIndex = 1;
  LocalAngle = 10;
  Health = 87;
  Armor = 40;
  for (auto& a : Ammo) a = 25;
  TeamGame = true;
  Options.ShowOverlay = 1;
  TintR = 255, TintG = 180, TintB = 220;
  FpsFrames = 0;  // the scoreboard is refilled in this frame
}

TEST_F(TShell, GamePageShowsTheSceneExactlyAsTheStretchedWidgetsDid) {
  InitFrameBuffer();
  BuildScene();
  FormResize();
  form->PageControl1->setCurrentIndex(2);
  form->show();
  QApplication::processEvents();
  AddLogLine("Ann joined the game");
  for (int i = 0; i < 9; ++i) AddLogLine("Bob fragged Cy" + std::string(i, '!'));
  WindowLink()->SetMapLine("limit 20 map arena ");
  SetLabelText(form->Label6, "FPS:33");
  ASSERT_TRUE(ControlPaused) << "the pause label is part of the picture";
  RenderFrame();
  QApplication::processEvents();
  // Into a picture of the window's own format: the frame's pixels carry no alpha byte,
  // which a grab's premultiplied pixmap would read as clear.
  QImage shown(form->TabSheet4->size(), QImage::Format_RGB32);
  shown.fill(Qt::magenta);
  form->TabSheet4->render(&shown);

  if (const char* out = std::getenv("VORLEN_WRITE_GAME_PAGE")) {
    ASSERT_TRUE(shown.save(out, "PNG"));
    GTEST_SKIP() << "picture written to " << out;
  }
  const QString path =
      QString::fromStdString((BuiltSourceDir() / "tests/shell/game_page.png").string());
  const QImage expected = QImage(path).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(expected.isNull()) << path.toStdString();
  ASSERT_EQ(shown.size(), expected.size());
  int wrong = 0;
  QPoint first(-1, -1);
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x)
      if (shown.pixel(x, y) != expected.pixel(x, y) && wrong++ == 0) first = QPoint(x, y);
  const std::string saved =
      (std::filesystem::temp_directory_path() / "game_page_shown.png").string();
  if (wrong) shown.save(QString::fromStdString(saved), "PNG");
  EXPECT_EQ(wrong, 0) << "first at " << first.x() << "," << first.y() << ": shown " << std::hex
                      << shown.pixel(first) << ", expected " << expected.pixel(first)
                      << " (whole picture: " << saved << ")";
}

}  // namespace
