// The metal walls: plates, the riveted wall, the vent grate, the hazard stripe and the lift
// door.

#include "canvas.h"
#include "walls.h"

namespace {

// Square plates of the given size, which should divide N so that whole plates meet at the edges;
// 32 gives four plates and 64 a single one.
QImage Metal(TRgbF base, int plate, uint32_t seed) {
  return EveryTexel([&](int x, int y) {
    int lx = x % plate, ly = y % plate;
    int id = (x / plate) + 8 * (y / plate);
    // x is divided by 16 and 4 but y by 1, so the noise is stretched sideways into brushed
    // streaks.
    float brushed = TileNoise(x / 16.0f, y / 1.0f, 4, seed) * 0.5f +
                    TileNoise(x / 4.0f, y / 1.0f, 16, seed + 1) * 0.5f;
    float stain = TileFractal(x / 16.0f, y / 16.0f, 4, 3, seed + 2);
    // A stain darkens the steel once it exceeds 0.55: at 0.75 it takes 0.18 * 0.2 * 3, about 0.11,
    // off the factor.
    TRgbF c = Scale(base, 0.85f + 0.15f * brushed + 0.12f * Hash01(id, 0, seed) -
                              0.18f * std::max(0.0f, stain - 0.55f) * 3);
    c = Scale(c, 1.08f - 0.16f * float(ly) / plate);
    // The groove starts from base, not c, so it carries no noise, and being tested first it wins
    // at the corners.
    if (lx == 0 || ly == 0)
      c = Scale(base, 0.35f);
    else if (lx == 1 || ly == 1)
      c = Scale(c, 1.3f);
    else if (lx == plate - 1 || ly == plate - 1)
      c = Scale(c, 0.62f);
    return c;
  });
}

}  // namespace

// Light comes from the upper left: a dark disc shifted down and right, the head, then a small
// glint shifted up and left. The pen is left off and the brush changed, so callers must set their
// own afterwards.
void Rivet(QPainter& p, float x, float y, TRgbF base) {
  p.setPen(Qt::NoPen);
  p.setBrush(ToColor(Scale(base, 0.35f)));
  p.drawEllipse(QPointF(x + 0.6f, y + 0.6f), 1.7, 1.7);
  p.setBrush(ToColor(Scale(base, 1.25f)));
  p.drawEllipse(QPointF(x, y), 1.4, 1.4);
  p.setBrush(ToColor(Scale(base, 1.7f)));
  p.drawEllipse(QPointF(x - 0.5f, y - 0.5f), 0.6, 0.6);
}

QImage RivetedMetal() {
  TRgbF base = Rgb(112, 118, 122);
  QImage img = Metal(base, 32, 41);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  for (int py = 0; py < 2; ++py)
    for (int px = 0; px < 2; ++px)
      for (int k = 0; k < 4; ++k) {
        // k % 2 picks the column and k / 2 the row, 5 or 27 texels into the plate; px 1, py 0, k 3
        // gives (59, 27).
        float x = px * 32 + 5 + (k % 2) * 22, y = py * 32 + 5 + (k / 2) * 22;
        Rivet(p, x, y, base);
      }
  return img;
}

QImage Vent() {
  TRgbF base = Rgb(84, 88, 92);
  QImage img = Metal(base, 64, 61);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(20, 20, 22));
  p.drawRect(QRectF(8, 8, 48, 48));
  for (int y = 10; y < 56; y += 5) {
    p.setBrush(ToColor(Scale(base, 1.3f)));
    p.drawRect(QRectF(9, y, 46, 1.5));
    p.setBrush(ToColor(Scale(base, 0.8f)));
    p.drawRect(QRectF(9, y + 1.5, 46, 1.5));
  }
  for (float x : {5.0f, 59.0f})
    for (float y : {5.0f, 59.0f}) Rivet(p, x, y, base);
  return img;
}

QImage HazardSteel() {
  TRgbF base = Rgb(96, 100, 108);
  QImage img = Metal(base, 32, 505);
  for (int y = 48; y < 60; ++y)
    for (int x = 0; x < N; ++x) {
      // x + y is constant along a stripe, which makes it slant; the pattern repeats after 16
      // texels, a divisor of 64, so it joins across the side edges.
      bool yellow = ((x + y) / 8) % 2 == 0;
      float n = 0.85f + 0.15f * Hash01(x, y, 506);
      TRgbF c = yellow ? Rgb(210, 170, 30) : Rgb(30, 30, 30);
      if (y == 48) c = Scale(c, 1.3f);
      if (y == 59) c = Scale(c, 0.5f);
      img.setPixel(x, y, ToQRgb(Scale(c, n)));
    }
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  for (float x : {8.0f, 24.0f, 40.0f, 56.0f}) Rivet(p, x, 42, base);
  return img;
}

QImage LiftDoor() {
  TRgbF base = Rgb(120, 126, 134);
  QImage img = Metal(base, 64, 1001);
  RecolourTexels(img, [](int x, int y, TRgbF c) {
    // Raised ribs on the two leaves, and the seam in the middle.
    int lx = x % 32;
    if (lx > 6 && lx < 26 && (y % 12) == 3) c = Scale(c, 1.35f);
    if (lx > 6 && lx < 26 && (y % 12) == 4) c = Scale(c, 0.65f);
    // Column 31 is the gap and column 32 the lit edge of the right leaf; both lie outside the
    // ribs.
    if (x == 31) c = Rgb(20, 20, 22);
    if (x == 32) c = Scale(c, 1.3f);
    return c;
  });
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(40, 40, 40));
  p.drawRoundedRect(QRectF(26, 2, 12, 6), 2, 2);
  p.setBrush(QColor(60, 200, 80));
  p.drawEllipse(QPointF(32, 5), 1.8, 1.8);
  return img;
}
