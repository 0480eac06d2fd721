// The heads-up pictures: the panel, the guns held in first person, the weapon icons, and
// the side views of the guns that the pickups share. Nothing here may be pure white,
// which the overlay shows through.
#include <QPainterPath>
#include <cmath>
#include <cstring>

#include "assetgen.h"
#include "canvas.h"

namespace {

using P = QPainter;

const TRgbF kSteel = Rgb(64, 66, 74), kBlued = Rgb(46, 48, 56), kWalnut = Rgb(120, 70, 36),
            kSkin = Rgb(214, 160, 120), kSleeve = Rgb(70, 76, 62);

// ---- side views, in a 48 by 28 design box, pointing right ---------------------------

void SideKnife(P& p) {
  Fill(p, QColor(80, 50, 30));
  p.drawRoundedRect(QRectF(4, 12, 14, 5), 2, 2);
  Fill(p, QColor(150, 150, 150));
  p.drawRect(QRectF(17, 10, 2.5, 9));
  p.setBrush(QColor(190, 196, 204));
  p.drawPath(Poly({{19.5, 12}, {40, 12.5}, {46, 14.5}, {40, 17}, {19.5, 17}}));
  Fill(p, QColor(230, 234, 240));
  p.drawRect(QRectF(20, 12.5, 20, 1));
}

void SidePistol(P& p) {
  Fill(p, ToColor(kBlued));
  p.drawRect(QRectF(10, 8, 30, 6));
  p.drawPath(Poly({{12, 13}, {22, 13}, {20, 26}, {11, 26}}));
  Fill(p, ToColor(Scale(kWalnut, 0.8f)));
  p.drawPath(Poly({{13, 15}, {20, 15}, {18.5, 24}, {12.5, 24}}));
  Fill(p, ToColor(Scale(kSteel, 1.5f)));
  p.drawRect(QRectF(10, 8, 30, 1.5));
  p.setPen(QPen(ToColor(kBlued), 1.5));
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRectF(20, 11, 7, 7), 180 * 16, 180 * 16);
}

void SideMp40(P& p) {
  Fill(p, ToColor(kBlued));
  p.drawRect(QRectF(12, 8, 24, 6));                            // receiver
  p.drawRect(QRectF(36, 9.5, 11, 2.5));                        // barrel
  p.drawRect(QRectF(22, 14, 4, 13));                           // magazine
  p.drawPath(Poly({{14, 13}, {19, 13}, {17, 21}, {13, 21}}));  // grip
  p.setPen(QPen(ToColor(kSteel), 1.4));
  p.setBrush(Qt::NoBrush);
  p.drawPolyline(QPolygonF({QPointF(12, 10), QPointF(1, 10), QPointF(1, 15), QPointF(12, 13)}));
  Fill(p, ToColor(Scale(kSteel, 1.5f)));
  p.drawRect(QRectF(12, 8, 24, 1.2));
}

void SideChaingun(P& p) {
  Fill(p, ToColor(kBlued));
  p.drawRoundedRect(QRectF(4, 6, 22, 14), 2, 2);
  for (float y : {8.0f, 11.0f, 14.0f}) {
    p.setBrush(ToColor(Scale(kSteel, y == 11.0f ? 1.3f : 1.0f)));
    p.drawRect(QRectF(26, y, 20, 2.6));
  }
  p.setBrush(ToColor(kSteel));
  p.drawRect(QRectF(30, 6.5, 3, 12));
  p.drawRect(QRectF(40, 6.5, 3, 12));
  p.setBrush(ToColor(Scale(kWalnut, 0.8f)));
  p.drawPath(Poly({{9, 19}, {15, 19}, {13, 26}, {8, 26}}));
  p.setBrush(QColor(180, 150, 60));
  p.drawRect(QRectF(14, 20, 8, 3));
}

void SideRifle(P& p) {
  Fill(p, ToColor(kWalnut));
  p.drawPath(Poly({{0, 12}, {8, 11}, {16, 12}, {36, 12}, {36, 15}, {16, 15}, {10, 19}, {0, 18}}));
  Fill(p, ToColor(kBlued));
  p.drawRect(QRectF(14, 10, 34, 2.2));
  p.drawRect(QRectF(16, 9, 10, 3));
  Fill(p, ToColor(kSteel));
  p.drawRect(QRectF(23, 12, 1.5, 3));
  p.drawEllipse(QRectF(22.5, 14, 3, 3));
  Fill(p, ToColor(Scale(kWalnut, 1.3f)));
  p.drawRect(QRectF(1, 12, 34, 1));
}

void DrawSide(P& p, int weapon) {
  switch (weapon) {
    case 1:
      SideKnife(p);
      break;
    case 2:
      SidePistol(p);
      break;
    case 3:
      SideMp40(p);
      break;
    case 4:
      SideChaingun(p);
      break;
    default:
      SideRifle(p);
      break;
  }
}

// The part of the 48 by 28 design box each gun really uses, so that it can be fitted.
QRectF SideBounds(int weapon) {
  switch (weapon) {
    case 1:
      return {4, 10, 42, 9};
    case 2:
      return {10, 8, 30, 18};
    case 3:
      return {0.5, 8, 47, 19};
    case 4:
      return {4, 6, 42, 20};
    default:
      return {0, 9, 48, 10};
  }
}

}  // namespace

void DrawGunSide(QPainter& p, int weapon, QRectF box) {
  QRectF b = SideBounds(weapon);
  float s = std::min(box.width() / b.width(), box.height() / b.height());
  p.save();
  // Centred across, resting on the box's bottom edge.
  p.translate(box.center().x() - b.center().x() * s, box.bottom() - b.bottom() * s);
  p.scale(s, s);
  DrawSide(p, weapon);
  p.restore();
}

namespace {

// ---- first person ---------------------------------------------------------------------

void Flash(P& p, QPointF c, float r, uint32_t seed) {
  TRng rng{seed};
  StarFlash(p, c, r, 10, 0.8f, [&rng](int) { return RngRange(rng, 0.75f, 1.0f); });
}

void Arm(P& p, QPointF from, QPointF to, float width) {
  // A sleeve from the screen's lower edge up to the wrist.
  QPointF d = to - from;
  float len = std::hypot(d.x(), d.y());
  QPointF n(-d.y() / len * width / 2, d.x() / len * width / 2);
  QPainterPath s = Poly({from + n * 1.2, to + n, to - n, from - n * 1.2});
  QLinearGradient g(from + n, from - n);
  g.setColorAt(0, ToColor(Scale(kSleeve, 1.2f)));
  g.setColorAt(1, ToColor(Scale(kSleeve, 0.6f)));
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawPath(s);
}

void Hand(P& p, QRectF r) {
  QLinearGradient g(r.left(), 0, r.right(), 0);
  g.setColorAt(0, ToColor(Scale(kSkin, 1.1f)));
  g.setColorAt(1, ToColor(Scale(kSkin, 0.65f)));
  p.setPen(QPen(ToColor(Scale(kSkin, 0.45f)), 0.8));
  p.setBrush(g);
  p.drawRoundedRect(r, 4, 4);
  p.setPen(QPen(ToColor(Scale(kSkin, 0.55f)), 0.8));
  for (int i = 1; i < 4; ++i) {
    float y = float(r.top() + r.height() * i / 4.0);
    p.drawLine(QPointF(r.left() + 1, y), QPointF(r.left() + r.width() * 0.55, y));
  }
}

QLinearGradient MetalAcross(float x0, float x1, TRgbF c) {
  QLinearGradient g(x0, 0, x1, 0);
  g.setColorAt(0, ToColor(Scale(c, 0.7f)));
  g.setColorAt(0.35, ToColor(Scale(c, 1.7f)));
  g.setColorAt(0.6, ToColor(Scale(c, 1.0f)));
  g.setColorAt(1, ToColor(Scale(c, 0.5f)));
  return g;
}

void KnifeFP(P& p, bool firing) {
  if (firing) {
    // The stroke: the blade sweeps to the left, with a trail; the arm still comes up from
    // the lower edge to the turned hand.
    p.setPen(QPen(QColor(200, 210, 220, 150), 3, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(6, 14, 64, 60), 100 * 16, 70 * 16);
    p.setPen(QPen(QColor(200, 210, 220, 90), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(12, 22, 56, 52), 105 * 16, 60 * 16);
    QTransform turn;
    turn.translate(-14, 2);
    turn.rotate(-28);
    turn.translate(-14, 20);
    Arm(p, {62, 84}, turn.map(QPointF(48, 60)), 18);
    p.setTransform(turn, true);
  } else {
    Arm(p, {60, 82}, {48, 60}, 18);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(170, 176, 186));
  p.drawPath(Poly({{42, 46}, {34, 14}, {33, 6}, {38, 12}, {47, 45}}));
  p.setBrush(QColor(230, 234, 240));
  p.drawPath(Poly({{42, 45}, {34, 12}, {35, 10}, {44, 45}}));
  p.setBrush(QColor(150, 150, 150));
  p.drawRoundedRect(QRectF(37, 44, 14, 4), 1.5, 1.5);
  p.setBrush(QColor(80, 50, 30));
  p.drawRoundedRect(QRectF(41, 47, 7, 12), 2, 2);
  Hand(p, QRectF(38, 50, 16, 14));
}

void PistolFP(P& p, bool firing) {
  float dy = firing ? 0 : 5;
  p.translate(0, dy);
  if (firing) Flash(p, {40, 17}, 9.5f, 4001);
  Arm(p, {40, 86}, {40, 66}, 24);
  // Seen from behind and a little above: the slide's flat top runs away from the eye and
  // narrows only a little, its lit left flank shows, and its back face sits over the hand.
  // A strong taper would read as a cone rather than a gun.
  p.setPen(Qt::NoPen);
  p.setBrush(ToColor(Scale(kBlued, 1.3f)));
  p.drawPath(Poly({{31, 45}, {33.5, 45}, {36.5, 21}, {35.5, 21}}));  // left flank
  p.setBrush(MetalAcross(33, 47, kBlued));
  p.drawPath(Poly({{33, 45}, {47, 45}, {44, 20}, {36, 20}}));  // top
  p.setPen(QPen(ToColor(Scale(kBlued, 0.55f)), 0.8));
  for (int i = 0; i < 5; ++i) {
    float y = 40.5f - i * 1.6f;  // grip serrations at the rear of the slide
    p.drawLine(QPointF(34 + i * 0.15f, y), QPointF(46 - i * 0.15f, y));
  }
  p.setPen(QPen(ToColor(Scale(kBlued, 2.0f)), 0.8));
  p.drawLine(QPointF(40, 44), QPointF(40, 22));  // the sighting rib catches the light
  p.setPen(Qt::NoPen);
  p.setBrush(ToColor(Scale(kBlued, 0.7f)));
  p.drawRect(QRectF(31, 45, 18, 8));  // back face of the slide
  p.setBrush(ToColor(Scale(kBlued, 0.3f)));
  p.drawRect(QRectF(38, 44, 4, 4));  // rear sight notch
  p.setBrush(ToColor(Scale(kSteel, 1.4f)));
  p.drawRect(QRectF(39, 17, 2, 4));  // front sight
  p.setBrush(ToColor(Scale(kBlued, 0.45f)));
  p.drawRect(QRectF(35, 52, 10, 5));  // frame above the grip
  Hand(p, QRectF(29, 54, 23, 20));
}

void Mp40FP(P& p, bool firing) {
  float dy = firing ? 0 : 5;
  p.translate(0, dy);
  if (firing) Flash(p, {48, 10}, 14, 4002);
  // The magazine sticks out below and to the left, the left hand around it.
  p.setPen(Qt::NoPen);
  p.setBrush(MetalAcross(22, 34, kBlued));
  p.drawPath(Poly({{34, 40}, {40, 42}, {28, 70}, {20, 66}}));
  Arm(p, {6, 86}, {22, 62}, 18);
  Hand(p, QRectF(16, 50, 18, 16));
  // The receiver is a tube: it narrows only a little into the distance, or it reads as a
  // cone. A lit line runs along its top and the bolt knob stands off its left side.
  p.setBrush(MetalAcross(39, 57, kBlued));
  p.drawPath(Poly({{39, 72}, {57, 72}, {54, 22}, {42, 22}}));
  p.setPen(QPen(ToColor(Scale(kBlued, 2.0f)), 0.8));
  p.drawLine(QPointF(45.5, 70), QPointF(46.5, 24));
  p.setPen(Qt::NoPen);
  p.setBrush(ToColor(Scale(kSteel, 1.2f)));
  p.drawRoundedRect(QRectF(35, 50, 5, 3), 1, 1);
  p.setBrush(MetalAcross(45, 51, kSteel));
  p.drawRect(QRectF(46, 10, 4, 13));
  p.setBrush(ToColor(Scale(kSteel, 1.3f)));
  p.drawRect(QRectF(47, 8, 2, 3));
  p.setBrush(QColor(24, 24, 28));
  p.drawRect(QRectF(45.5, 60, 5, 5));  // rear sight
  p.setPen(QPen(ToColor(Scale(kBlued, 0.5f)), 1));
  for (float y : {30.0f, 38.0f, 46.0f}) p.drawLine(QPointF(42.5, y), QPointF(54.5, y));
  Arm(p, {62, 86}, {56, 70}, 20);
  Hand(p, QRectF(46, 64, 20, 16));
}

void ChaingunFP(P& p, bool firing) {
  float dy = firing ? 0 : 5;
  p.translate(0, dy);
  float cx = 60;
  if (firing) Flash(p, {cx, 10}, 18, 4003);
  p.setPen(Qt::NoPen);
  // Six barrels converging into the distance.
  for (int i = 0; i < 6; ++i) {
    float a = i * 3.14159f / 3 + 0.3f;
    float bx = cx + std::cos(a) * 13, by = 50 + std::sin(a) * 5;
    float tx = cx + std::cos(a) * 6, ty = 16 + std::sin(a) * 2;
    bool front = std::sin(a) > 0;
    p.setBrush(MetalAcross(std::min(bx, tx) - 4, std::max(bx, tx) + 4,
                           Scale(kSteel, front ? 1.1f : 0.7f)));
    p.drawPath(Poly({{bx - 4, by}, {bx + 4, by}, {tx + 2, ty}, {tx - 2, ty}}));
  }
  p.setBrush(MetalAcross(cx - 12, cx + 12, kSteel));
  p.drawRect(QRectF(cx - 11, 26, 22, 4));
  p.drawRect(QRectF(cx - 7, 16, 14, 3));
  // The body and its two handles.
  p.setBrush(MetalAcross(cx - 30, cx + 30, kBlued));
  p.drawRoundedRect(QRectF(cx - 28, 50, 56, 30), 6, 6);
  p.setBrush(QColor(180, 150, 60));
  p.drawRect(QRectF(cx + 18, 56, 22, 6));  // the belt of rounds
  p.setBrush(QColor(140, 110, 40));
  for (float x = cx + 20; x < cx + 40; x += 4) p.drawRect(QRectF(x, 56, 1.5, 6));
  Arm(p, {14, 88}, {28, 72}, 20);
  Arm(p, {106, 88}, {92, 72}, 20);
  Hand(p, QRectF(18, 58, 20, 18));
  Hand(p, QRectF(82, 58, 20, 18));
}

void RifleFP(P& p, bool firing) {
  float dy = firing ? 0 : 6;
  p.translate(0, dy);
  if (firing) Flash(p, {52, 8}, 14, 4004);
  p.setPen(Qt::NoPen);
  p.setBrush(MetalAcross(49, 55, kBlued));
  p.drawRect(QRectF(49.5, 8, 5, 30));
  p.setBrush(ToColor(Scale(kSteel, 1.3f)));
  p.drawRect(QRectF(51, 6, 2, 3));
  // The long fore-end and stock.
  p.setBrush(Cylinder(38, 66, kWalnut));
  p.drawPath(Poly({{38, 80}, {66, 80}, {57, 30}, {47, 30}}));
  p.setBrush(MetalAcross(44, 60, kBlued));
  p.drawPath(Poly({{44, 74}, {60, 74}, {56, 48}, {48, 48}}));
  p.setBrush(ToColor(Scale(kSteel, 1.6f)));
  p.drawRect(QRectF(58, 60, 10, 2.5));  // bolt handle
  p.drawEllipse(QRectF(66, 58, 5, 5));
  Arm(p, {14, 88}, {40, 50}, 16);
  Hand(p, QRectF(36, 40, 16, 14));
  Arm(p, {84, 88}, {62, 74}, 20);
  Hand(p, QRectF(54, 68, 18, 14));
}

QImage FirstPerson(int weapon, bool firing, int designW) {
  // Drawn in a narrower design box and widened, which makes the guns look close and heavy;
  // the short knife and pistol are also brought nearer (enlarged about the lower edge and
  // moved down so their tips stay in the picture).
  const float widen = 1.35f;
  const float zoom[6] = {1, 1.25f, 1.25f, 1, 1, 1};
  const float lower[6] = {0, 14, 8, 0, 0, 0};
  int w = static_cast<int>(designW * widen * zoom[weapon]);
  return NoWhite(KeyedArt(w, 80, KeyCyan, [&](P& p) {
    p.translate(w / 2.0, 80);
    p.scale(widen * zoom[weapon], zoom[weapon]);
    p.translate(-designW / 2.0, -80 + lower[weapon]);
    switch (weapon) {
      case 1:
        KnifeFP(p, firing);
        break;
      case 2:
        PistolFP(p, firing);
        break;
      case 3:
        Mp40FP(p, firing);
        break;
      case 4:
        ChaingunFP(p, firing);
        break;
      default:
        RifleFP(p, firing);
        break;
    }
  }));
}

// ---- the panel ------------------------------------------------------------------------

// A 3 by 5 pixel alphabet, just the letters the panel's labels need.
const char* Glyph(char c) {
  switch (c) {
    case 'A':
      return "010101111101101";
    case 'E':
      return "111100110100111";
    case 'F':
      return "111100110100100";
    case 'G':
      return "011100101101011";
    case 'H':
      return "101101111101101";
    case 'L':
      return "100100100100111";
    case 'M':  // five wide: at three an M reads as an N
      return "1000111011101011000110001";
    case 'O':
      return "010101101101010";
    case 'R':
      return "110101110101101";
    case 'S':
      return "011100010001110";
    case 'T':
      return "111010010010010";
    default:
      return "000000000000000";
  }
}

// Glyphs are five rows high and as wide as their pattern says; one column between them.
int GlyphWidth(char c) {
  return int(std::strlen(Glyph(c))) / 5;
}

void Label(QImage& img, const char* text, int centreX, int top, QRgb colour) {
  int width = -1;
  for (const char* c = text; *c; ++c) width += GlyphWidth(*c) + 1;
  int x = centreX - width / 2;
  for (const char* c = text; *c; ++c) {
    const char* g = Glyph(*c);
    const int gw = GlyphWidth(*c);
    for (int gy = 0; gy < 5; ++gy)
      for (int gx = 0; gx < gw; ++gx)
        if (g[gy * gw + gx] == '1') img.setPixel(x + gx, top + gy, colour);
    x += gw + 1;
  }
}

QImage Panel() {
  const int w = 320, h = 40;
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float n = TileFractal(x / 16.0f, y / 16.0f, 20, 3, 5001);
      TRgbF c = Scale(Rgb(54, 64, 84), 0.8f + 0.3f * n + 0.04f * Hash01(x, y, 5002));
      c = Scale(c, 1.1f - 0.25f * float(y) / h);
      if (y == 0)
        c = Rgb(150, 160, 180);
      else if (y == 1)
        c = Rgb(100, 110, 130);
      else if (y == h - 1)
        c = Rgb(20, 24, 32);
      img.setPixel(x, y, ToQRgb(c));
    }
  struct TBox {
    int X0, X1, Y0, Y1;
    const char* Text;
  };
  const TBox boxes[] = {{6, 52, 11, 35, "FRAGS"},    {55, 110, 11, 35, "HEALTH"},
                        {113, 163, 11, 35, "ARMOR"}, {165, 212, 11, 35, "AMMO"},
                        {215, 269, 4, 37, ""},       {275, 313, 11, 39, ""}};
  for (const TBox& b : boxes) {
    for (int y = b.Y0; y <= std::min(b.Y1, h - 1); ++y)
      for (int x = b.X0; x <= b.X1; ++x) {
        TRgbF c = Scale(Rgb(18, 22, 34), 0.9f + 0.2f * Hash01(x, y, 5003));
        if (y == b.Y0 || x == b.X0) c = Rgb(10, 12, 18);  // recessed: dark above and left
        if (y == b.Y1 || x == b.X1) c = Rgb(120, 130, 150);
        img.setPixel(x, y, ToQRgb(c));
      }
    if (b.Text[0]) Label(img, b.Text, (b.X0 + b.X1) / 2, 4, qRgb(170, 190, 170));
  }
  // Screw heads in the corners of the panel.
  for (int x : {2, 317})
    for (int y : {4, 34}) {
      img.setPixel(x, y, qRgb(170, 176, 190));
      img.setPixel(x + 1, y, qRgb(90, 96, 110));
      img.setPixel(x, y + 1, qRgb(90, 96, 110));
      img.setPixel(x + 1, y + 1, qRgb(40, 44, 54));
    }
  return img;
}

QImage Icon(int weapon) {
  QImage img(48, 28, QImage::Format_ARGB32);
  img.fill(QColor(18, 22, 34));
  P p(&img);
  p.setRenderHint(P::Antialiasing);
  // The gun in a lighter, slightly warm tone so it reads on the dark box.
  DrawGunSide(p, weapon, QRectF(3, 3, 42, 22));
  p.end();
  QImage out = img.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < 28; ++y)
    for (int x = 0; x < 48; ++x) {
      QRgb q = out.pixel(x, y);
      if (q == qRgb(18, 22, 34)) continue;
      TRgbF c = FromQRgb(q);
      out.setPixel(x, y, ToQRgb(Mix(Scale(c, 1.7f), Rgb(200, 210, 190), 0.25f)));
    }
  return NoWhite(out);
}

}  // namespace

void MakeHud(const QString& dir) {
  SaveBmp(NoWhite(Panel()), dir + "/sprites/hudpanel.bmp");
  const int widths[6] = {0, 80, 80, 96, 120, 96};
  for (int w = 1; w <= 5; ++w) {
    QString n = QString::number(w);
    SaveBmp(FirstPerson(w, false, widths[w]), dir + "/sprites/hud_g" + n + "_0.bmp");
    SaveBmp(FirstPerson(w, true, widths[w]), dir + "/sprites/hud_g" + n + "_1.bmp");
    SaveBmp(Icon(w), dir + "/sprites/hud_w" + n + ".bmp");
  }
}
