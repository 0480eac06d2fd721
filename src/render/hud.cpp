#include "render/hud.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QString>

#include "render/buffers.h"
#include "render/images.h"
#include "shell/link.h"
#include "shell/state.h"
#include "world/weapons.h"

QImage HudImage;
QColor HudFontColor;
uint32_t HudRevision = 0;
const char* const TeamTags[4] = {"SS", "MU", "SO", "OF"};
uint8_t TeamFrags[4];

namespace {

// The overlay's canvas stays open on HudImage for the whole run, with its font and colour
// set once, so a frame pays for no painter set-up. It is never deleted: it must not outlive
// the application's font machinery at exit.
QPainter* HudCanvas = nullptr;
int HudAscent = 0;  // text is placed by its top-left corner, the painter wants the baseline

// Closes the canvas at exit before HudImage (defined earlier, so destroyed later) goes.
struct TCanvasCloser {
  ~TCanvasCloser() {
    if (HudCanvas && HudCanvas->isActive()) HudCanvas->end();
  }
} CanvasCloser;

// What the overlay shows, from every input of its drawing. The same inputs paint the same
// picture, so the overlay is drawn again only when one of them changed.
struct THudInputs {
  bool Drawn = false;
  int State = 0, Weapon = 0, Team = 0, Frags = 0, Health = 0, Armor = 0, Ammo = 0;
  bool Firing = false, Own = false;
  qint64 Gun = 0, Panel = 0, Face = 0, Icon = 0, Canvas = 0;
  int GunX = 0, GunY = 0, PanelY = 0, FaceX = 0, FaceY = 0, PanelH = 0;
  int Pos[5][2] = {};
  bool operator==(const THudInputs&) const = default;
};
THudInputs HudShown;

THudInputs HudInputs() {
  THudInputs in;
  const TClient& v = Clients[ViewIndex];
  in.Drawn = true;
  in.Canvas = HudImage.cacheKey();
  if (v.State <= 1) return in;  // a clear overlay
  const int w = v.Weapon;
  in.State = v.State > 2 ? 3 : 2;
  in.Weapon = w;
  in.Firing = v.State > 2 && v.FireTicks > 0;
  in.Team = v.Team;
  in.Frags = v.Frags;
  in.Own = ViewIndex == SelfIndex;
  if (in.Own) {
    in.Health = Health;
    in.Armor = Armor;
    in.Ammo = Ammo[WeaponAmmoKind[w]];
  }
  if (in.State > 2) in.Gun = GunBitmaps[w][in.Firing ? 1 : 0].cacheKey();
  in.Panel = PanelBitmap.cacheKey();
  in.Face = FaceBitmaps[v.Team].cacheKey();
  in.Icon = WeaponIcons[w].cacheKey();
  in.GunX = GunX[w], in.GunY = GunY[w], in.PanelY = PanelY, in.FaceX = FaceX, in.FaceY = FaceY;
  in.PanelH = PanelBitmap.height();
  for (int k = 0; k < 5; ++k) in.Pos[k][0] = HudPos[k].X, in.Pos[k][1] = HudPos[k].Y;
  return in;
}

void HudText(int x, int y, const QString& text) {
  HudCanvas->drawText(QPoint(x, y + HudAscent), text);
}

}  // namespace

void PrepareHud() {
  HudFontColor = QColor(200, 220, 200);
  if (HudCanvas) HudCanvas->end();
  HudImage = QImage(320, 120, QImage::Format_RGB32);
  HudImage.setDotsPerMeterX(3780);  // 96 dots per inch: 12 points are 16 pixels
  HudImage.setDotsPerMeterY(3780);
  HudImage.fill(Qt::white);
  if (!HudCanvas) HudCanvas = new QPainter;
  HudCanvas->begin(&HudImage);
  QFont font(QStringLiteral("bookman old style"), 12, QFont::Bold);
  HudCanvas->setFont(font);
  HudCanvas->setPen(HudFontColor);
  HudCanvas->setBrush(Qt::NoBrush);
  HudCanvas->setBackgroundMode(Qt::TransparentMode);
  HudAscent = HudCanvas->fontMetrics().ascent();
  HudShown = THudInputs{};
  ++HudRevision;
}

void DrawHud() {
  // The tint is a bitwise mask, not a scaling. Like a filled rectangle without outline it
  // spares the two last columns and rows of the view.
  if (TintR == 255 && TintG == 255 && TintB == 255) {
    FrameBits[0] = 0;
  } else {
    const uint32_t mask = uint32_t(TintR) << 16 | uint32_t(TintG) << 8 | TintB;
    // Local bounds: the pixel stores could otherwise alias ViewRect and be re-read.
    const TViewRect r = ViewRect;
    uint32_t* const frame = FrameBits;
    for (int y = r.Top; y < r.Bottom - 1; ++y) {
      uint32_t* row = frame + y * ViewWidth;
      for (int x = r.Left; x < r.Right - 1; ++x) row[x] &= mask;
    }
  }

  const THudInputs inputs = HudInputs();
  if (inputs == HudShown) {
    if (FpsFrames == 0) UpdateScoreboard();
    return;
  }
  HudCanvas->fillRect(0, 0, 320, 160, Qt::white);
  const TClient& v = Clients[ViewIndex];
  const int w = v.Weapon;
  if (v.State > 1) {
    if (v.State > 2)
      HudCanvas->drawImage(GunX[w], GunY[w] - PanelBitmap.height(),
                           GunBitmaps[w][v.FireTicks > 0 ? 1 : 0]);
    HudCanvas->drawImage(0, PanelY, PanelBitmap);
    HudCanvas->drawImage(FaceX, FaceY, FaceBitmaps[v.Team]);
    HudCanvas->drawImage(HudPos[4].X, HudPos[4].Y, WeaponIcons[w]);
    HudText(HudPos[0].X, HudPos[0].Y, QString::number(v.Frags));
    if (ViewIndex == SelfIndex) {
      HudText(HudPos[1].X, HudPos[1].Y, QString::number(Health));
      HudText(HudPos[2].X, HudPos[2].Y, QString::number(Armor));
      HudText(HudPos[3].X, HudPos[3].Y, QString::number(Ammo[WeaponAmmoKind[w]]));
    } else {
      const QString none = QStringLiteral("----");
      for (int k = 1; k <= 3; ++k) HudText(HudPos[k].X, HudPos[k].Y, none);
    }
  }

  HudShown = inputs;
  HudShown.Canvas = HudImage.cacheKey();  // as the drawing left it
  ++HudRevision;
  if (FpsFrames == 0) UpdateScoreboard();
}

void UpdateScoreboard() {
  for (uint8_t& f : TeamFrags) f = 0;
  std::string score = "score\r", ping = "ping\r", name = "name\r";
  for (int i = 1; i <= MaxClients; ++i) {
    const TClient& c = Clients[i];
    if (c.State == 0) continue;
    if (c.State == 1) {
      score += "spec\r";
    } else {
      score += std::to_string(c.Frags) + '\r';
      TeamFrags[c.Team] = static_cast<uint8_t>(TeamFrags[c.Team] + c.Frags);
    }
    ping += std::to_string(c.Ping * 33) + '\r';
    std::string n = c.Name;
    if (TeamGame) n = std::string(TeamTags[c.Team]) + "_" + n;
    n = i == ViewIndex ? " " + n + " " : "[" + n + "]";
    name += n + '\r';
  }
  std::string teams = "teams scores:\r";
  for (int t = 0; t < 4; ++t)
    teams += std::string(TeamTags[t]) + " : " + std::to_string(TeamFrags[t]) + '\r';
  WindowLink()->SetScoreboard(score, ping, name, teams);
  WindowLink()->LayoutOverlay();
}
