// The pickups 0..9: ammunition, health, armour and the three guns, each over a patch of
// shadow, and the same pictures enlarged for the help pages.
#include <QPainterPath>
#include <algorithm>

#include "assetgen.h"
#include "canvas.h"

namespace {

using P = QPainter;

// The parts are fractions of len measured up from bottom, so one routine serves every size. The
// tip is painted after the case and overlaps it by 0.15 of len, which leaves no gap under its
// rounded end.
void Cartridge(P& p, float x, float bottom, float len, float w) {
  Fill(p, QColor(190, 150, 60));
  p.drawRect(QRectF(x, bottom - len * 0.65f, w, len * 0.65f));
  Fill(p, QColor(150, 100, 60));
  p.drawEllipse(QRectF(x, bottom - len, w, len * 0.5f));
  Fill(p, QColor(240, 210, 120));
  p.drawRect(QRectF(x + w * 0.2f, bottom - len * 0.6f, w * 0.2f, len * 0.5f));
}

QImage Clip() {
  return KeyedArt(12, 12, KeyCyan, [&](P& p) {
    Cartridge(p, 3.5f, 5, 5, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(Cylinder(2, 10, Rgb(70, 72, 80)));
    // Painted after the cartridge, whose base reaches y 5, so the body hides its last row and the
    // round seems to sit inside.
    p.drawRect(QRectF(2, 4, 8, 8));
    Fill(p, QColor(40, 40, 44));
    p.drawRect(QRectF(2, 10, 8, 2));
  });
}

QImage AmmoBox() {
  return KeyedArt(22, 14, KeyCyan, [&](P& p) {
    for (float x : {4.0f, 8.0f, 12.0f}) Cartridge(p, x, 6, 6, 3.2f);
    p.setPen(Qt::NoPen);
    p.setBrush(ToColor(Rgb(86, 96, 56)));
    p.drawRect(QRectF(0, 4, 22, 10));
    p.setBrush(ToColor(Rgb(110, 122, 72)));
    p.drawRect(QRectF(0, 4, 22, 2));
    Fill(p, QColor(220, 200, 90));
    p.drawRect(QRectF(4, 8, 14, 3));
  });
}

QImage RifleRounds() {
  return KeyedArt(20, 12, KeyCyan, [&](P& p) {
    // The last round starts at 1.5 + 3 * 4.4 = 14.7 and ends at 17.9, inside the 20 columns.
    for (int i = 0; i < 4; ++i) Cartridge(p, 1.5f + i * 4.4f, 12, 11, 3.2f);
    Fill(p, QColor(60, 60, 64));
    p.drawRect(QRectF(0.5, 8, 19, 2));
  });
}

QImage Medkit(int w, int h) {
  return KeyedArt(w, h, KeyCyan, [&](P& p) {
    float top = h * 0.15f;
    p.setPen(Qt::NoPen);
    Fill(p, QColor(120, 120, 116));
    // The handle runs one unit below top; the case, painted later, covers that overlap.
    p.drawRect(QRectF(w * 0.35f, 0, w * 0.3f, top + 1));
    QLinearGradient g(0, top, 0, h);
    g.setColorAt(0, QColor(236, 236, 230));
    g.setColorAt(1, QColor(170, 170, 164));
    p.setBrush(g);
    p.drawRect(QRectF(0, top, w, h - top));
    Fill(p, QColor(30, 150, 60));
    // The cross is sized from the case height alone, so its arms stay equal at either width: for h
    // = 12, top is 1.8, arm about 3.7 and t about 1.65.
    float cx = w / 2.0f, cy = top + (h - top) / 2.0f, arm = (h - top) * 0.36f, t = arm * 0.45f;
    p.drawRect(QRectF(cx - t, cy - arm, 2 * t, 2 * arm));
    p.drawRect(QRectF(cx - arm, cy - t, 2 * arm, 2 * t));
  });
}

QImage Vest() {
  return KeyedArt(24, 22, KeyCyan, [&](P& p) {
    const QPainterPath v =
        Poly({{2, 4}, {8, 0}, {10, 4}, {14, 4}, {16, 0}, {22, 4}, {22, 22}, {2, 22}});
    p.setPen(QPen(QColor(30, 34, 30), 1));
    p.setBrush(Cylinder(2, 22, Rgb(80, 96, 70)));
    p.drawPath(v);
    p.setPen(QPen(QColor(50, 60, 44), 1));
    for (float y : {9.0f, 14.0f, 19.0f}) p.drawLine(QPointF(3, y), QPointF(21, y));
    p.drawLine(QPointF(12, 5), QPointF(12, 22));
  });
}

QImage Helmet() {
  return KeyedArt(22, 13, KeyCyan, [&](P& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(Cylinder(1, 21, Rgb(84, 96, 74)));
    // Qt counts angles in sixteenths of a degree, so this is the upper half of the ellipse, with
    // its flat edge at y 11 under the brim.
    p.drawChord(QRectF(3, 1, 16, 20), 0, 180 * 16);
    p.setBrush(Cylinder(0, 22, Rgb(70, 80, 60)));
    p.drawRect(QRectF(0, 10, 22, 3));
  });
}

}  // namespace

// Side views of the guns, shared with the weapon icons of the panel.
void DrawGunSide(QPainter& p, int weapon, QRectF box);

namespace {

QImage GunPickup(int weapon, int w, int h) {
  return KeyedArt(w, h, KeyCyan, [&](P& p) { DrawGunSide(p, weapon, QRectF(0, 0, w, h)); });
}

// A pickup gets a soft dark patch of floor under it, two rows deep and a little wider than
// it, so that it sits on the floor instead of floating just above it.
QImage WithShadow(const QImage& keyed) {
  // The top left pixel must be background, since its colour is taken as the key for the whole
  // picture.
  const QRgb key = keyed.pixel(0, 0);
  const int w = keyed.width(), h = keyed.height();
  // Starts as an empty range; if x1 is still -1 after the scan, nothing was drawn and no shadow is
  // added.
  int x0 = w, x1 = -1;
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y)
      if (keyed.pixel(x, y) != key) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
      }
  QImage out(w + 4, h + 2, QImage::Format_RGB32);
  out.fill(key);
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y) out.setPixel(x + 2, y, keyed.pixel(x, y));
  if (x1 < 0) return out;
  // The 2 matches the shift of the copied picture. Drawn columns 2..9 give cx 7.5 and rx 6, so the
  // shadow spans 2..13 in out, two columns past the item on each side. The added 2.5 also keeps rx
  // above zero for an item one column wide.
  const float cx = (x0 + x1) / 2.0f + 2, rx = (x1 - x0) / 2.0f + 2.5f;
  for (int y = h - 2; y < h + 2; ++y)
    for (int x = 0; x < w + 4; ++x) {
      // The ellipse is widest at row h, the first below the picture, and narrows on the rows next
      // to it; at row h - 2 only a pixel exactly at cx can pass.
      const float dx = (x - cx) / rx, dy = (y - (h + 0.0f)) / 2.0f;
      const float r = dx * dx + dy * dy;
      // Only background is darkened, so the item's own pixels stay in front.
      if (r > 1 || out.pixel(x, y) != key) continue;
      const int shade = r < 0.5f ? 52 : 72;
      out.setPixel(x, y, qRgb(shade, shade, shade + 2));
    }
  return out;
}

}  // namespace

void MakeItems(const QString& dir) {
  // The position here becomes the number in the file name, so reordering the entries changes which
  // picture each number shows.
  QImage items[10] = {
      Clip(), AmmoBox(), RifleRounds(),        Medkit(16, 12),       Medkit(28, 19),
      Vest(), Helmet(),  GunPickup(3, 36, 14), GunPickup(4, 44, 16), GunPickup(5, 54, 12)};
  for (int i = 0; i < 10; ++i) {
    // Replaced in place so that the sprite and the help picture both carry the shadow; the 12 by
    // 12 clip becomes 16 by 14.
    items[i] = WithShadow(items[i]);
    SaveBmp(items[i], dir + "/sprites/it" + QString::number(i) + ".bmp");
    SavePng(KeyedToAlpha(items[i], 2), dir + "/help/img/it" + QString::number(i) + ".png");
  }
}
