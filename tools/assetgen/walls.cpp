// The 26 wall textures, 64 by 64. Every base pattern is computed modulo 64 so the edges
// meet their neighbours without a seam; painted details stay clear of the borders.
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <vector>

#include "assetgen.h"
#include "canvas.h"

namespace {

// Not freely changeable: the painted scenes use coordinates out of 64, and each TileNoise or
// TileFractal call passes 64 over its x divisor as the third argument, such as 8 with x / 8.
constexpr int N = 64;

// One course of stones: its height and where the joints between stones fall.
struct TCourse {
  // Courses run from top to bottom. The height lists handed to Masonry each add up to 64, so the
  // courses cover every row.
  int Top, Height;
  std::vector<int> Cuts;  // x of each vertical joint, 0..63, increasing
};

// Courses of masonry with joints from a seeded pattern, so every wall of the kind differs.
std::vector<TCourse> MakeCourses(const std::vector<int>& heights, int minW, int maxW,
                                 uint32_t seed) {
  TRng rng{seed};
  std::vector<TCourse> courses;
  int top = 0;
  for (int h : heights) {
    TCourse c{top, h, {}};
    int x = static_cast<int>(RngRange(rng, 0, maxW));
    int start = x;
    c.Cuts.push_back(x % N);
    for (;;) {
      x += static_cast<int>(RngRange(rng, float(minW), float(maxW) + 0.99f));
      // Stops when the gap back to the first joint would be under minW. With minW 14 and start 10,
      // a joint at 60 still leaves 14, one at 61 is refused. The closing stone can thus be wider
      // than maxW, up to maxW + minW - 1.
      if (x >= start + N - minW + 1) break;
      c.Cuts.push_back(x % N);
    }
    // Wrapping can put a later joint before an earlier one, and StoneAt pairs neighbours in the
    // list.
    std::sort(c.Cuts.begin(), c.Cuts.end());
    courses.push_back(c);
    top += h;
  }
  return courses;
}

struct TStone {
  int Id;      // distinct per stone
  int Lx, Ly;  // position inside the stone
  int W, H;    // the stone's size
};

TStone StoneAt(const std::vector<TCourse>& courses, int x, int y) {
  for (size_t r = 0; r < courses.size(); ++r) {
    const TCourse& c = courses[r];
    if (y < c.Top || y >= c.Top + c.Height) continue;
    int n = static_cast<int>(c.Cuts.size());
    for (int i = 0; i < n; ++i) {
      // The last joint is paired with the first, so one stone can cross the edge. With a joint at
      // 54 followed by one at 6, w is (6 - 54 + 64) % 64 = 16, and x = 2 gives lx 12, inside that
      // stone.
      int a = c.Cuts[i], b = c.Cuts[(i + 1) % n];
      int w = (b - a + N) % N;
      // A single joint pairs with itself: the stone fills the whole course.
      if (w == 0) w = N;
      int lx = (x - a + N) % N;
      // Steps of 32 per course keep the ids distinct as long as no course has more than 32 stones.
      if (lx < w) return {static_cast<int>(r) * 32 + i, lx, y - c.Top, w, c.Height};
    }
  }
  // Rows that no course covers count as one wall-sized stone.
  return {0, x, y, N, N};
}

struct TMasonry {
  TRgbF Base, Mortar;
  float Variation;  // how much stones differ in brightness
  float Tint;       // how much they differ in hue
  float Grain;      // surface noise
  int MortarWidth;
  float Bevel;
  // Masonry passes it to MakeCourses as well, so one number fixes both the joints and the colours.
  uint32_t Seed;
};

void PaintMasonry(QImage& img, const std::vector<TCourse>& courses, const TMasonry& m) {
  for (int y = 0; y < N; ++y) {
    for (int x = 0; x < N; ++x) {
      TStone s = StoneAt(courses, x, y);
      float n1 = TileFractal(x / 8.0f, y / 8.0f, 8, 4, m.Seed);
      float n2 = Hash01(x, y, m.Seed + 7);
      TRgbF c;
      // Each stone owns the mortar on its left and top only; the neighbours to the right and below
      // supply the rest.
      if (s.Lx < m.MortarWidth || s.Ly < m.MortarWidth) {
        c = Scale(m.Mortar, 0.8f + 0.35f * n1 + 0.1f * n2);
      } else {
        // The hash depends on the stone, not the pixel, so the whole stone shares one brightness.
        // A Variation of 0.18 spreads it from 0.82 to 1.18.
        float v = 1.0f + m.Variation * (Hash01(s.Id, 3, m.Seed) - 0.5f) * 2;
        float t = m.Tint * (Hash01(s.Id, 5, m.Seed) - 0.5f) * 2;
        c = {m.Base.R * v * (1 + t), m.Base.G * v, m.Base.B * v * (1 - t)};
        float grain = 1 + m.Grain * ((n1 - 0.5f) * 1.6f + (n2 - 0.5f) * 0.5f);
        c = Scale(c, grain);
        int lx = s.Lx - m.MortarWidth, ly = s.Ly - m.MortarWidth;
        int w = s.W - m.MortarWidth, h = s.H - m.MortarWidth;
        // Light from the top left: a lit upper edge, a shadowed lower one.
        if (ly == 0 || lx == 0)
          c = Scale(c, 1 + 0.35f * m.Bevel);
        else if (ly == 1)
          c = Scale(c, 1 + 0.12f * m.Bevel);
        // A separate test, so a pixel can be on a lit and a shadowed edge at once. With Bevel 1
        // the top right corner gets 1.35 * 0.6 = 0.81.
        if (ly == h - 1 || lx == w - 1)
          c = Scale(c, 1 - 0.4f * m.Bevel);
        else if (ly == h - 2)
          c = Scale(c, 1 - 0.15f * m.Bevel);
        c = Scale(c, 1.06f - 0.12f * float(ly) / float(h));
      }
      img.setPixel(x, y, ToQRgb(c));
    }
  }
}

QImage Masonry(const std::vector<int>& heights, int minW, int maxW, const TMasonry& m) {
  QImage img(N, N, QImage::Format_RGB32);
  PaintMasonry(img, MakeCourses(heights, minW, maxW, m.Seed), m);
  return img;
}

QImage GreyStone(uint32_t seed) {
  return Masonry({11, 10, 11, 10, 11, 11}, 14, 26,
                 {Rgb(128, 128, 124), Rgb(62, 60, 58), 0.18f, 0.03f, 0.22f, 1, 1.0f, seed});
}

QImage BlueStone(uint32_t seed) {
  return Masonry({16, 16, 16, 16}, 20, 34,
                 {Rgb(70, 86, 140), Rgb(30, 34, 56), 0.16f, 0.05f, 0.2f, 2, 1.0f, seed});
}

QImage Brick(TRgbF base, TRgbF mortar, uint32_t seed) {
  QImage img(N, N, QImage::Format_RGB32);
  std::vector<TCourse> courses;
  // Odd rows start 8 px later, half of a 16 px brick, and their last brick runs from 56 round to
  // 8. The joints are fixed; the seed only changes the colours.
  for (int r = 0; r < 8; ++r)
    courses.push_back(
        {r * 8, 8, {(r % 2) * 8 + 0, (r % 2) * 8 + 16, (r % 2) * 8 + 32, (r % 2) * 8 + 48}});
  PaintMasonry(img, courses, {base, mortar, 0.15f, 0.06f, 0.18f, 1, 0.8f, seed});
  return img;
}

void Vignette(QImage& img, float amount, uint32_t seed) {
  // Uneven soot and wear over the whole face, tileable.
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      float n = TileFractal(x / 16.0f, y / 16.0f, 4, 3, seed);
      QRgb p = img.pixel(x, y);
      // Noise above 0.35 darkens and noise below it brightens. With amount 0.35, n = 0.75 gives 1
      // - 0.14 = 0.86.
      float f = 1 - amount * (n - 0.35f);
      img.setPixel(x, y, ToQRgb(Scale(Rgb(qRed(p), qGreen(p), qBlue(p)), f)));
    }
}

QImage Wood(TRgbF base, int plank, uint32_t seed) {
  QImage img(N, N, QImage::Format_RGB32);
  for (int y = 0; y < N; ++y) {
    for (int x = 0; x < N; ++x) {
      // Planks run vertically. `plank` has to divide 64, or the last one would be cut off at the
      // seam; the callers pass 8, 16 and 64.
      int p = x / plank, lx = x % plank;
      // One butt joint per plank, at its own height. ly is the wrapped distance below it, so a
      // joint on the last row still gets its light row, on row 0.
      int joint = static_cast<int>(Hash01(p, 1, seed) * N);
      int ly = (y - joint + N) % N;
      // The warp shifts the sine by a few pixels so that the grain lines bend; seed + p gives each
      // plank its own bends.
      float warp = TileFractal(x / 16.0f, y / 16.0f, 4, 3, seed + p) * 6;
      float grain = 0.5f + 0.5f * std::sin((x + warp) * 1.9f + p * 1.3f);
      float fine = TileNoise(x / 1.0f, y / 8.0f, 64, seed + 3);
      float v = 0.78f + 0.3f * Hash01(p, 2, seed);
      TRgbF c = Scale(base, v * (0.8f + 0.18f * grain + 0.12f * fine));
      if (lx == 0)
        c = Scale(base, 0.3f);
      else if (lx == 1)
        c = Scale(c, 1.2f);
      else if (lx == plank - 1)
        c = Scale(c, 0.7f);
      if (ly == 0)
        c = Scale(base, 0.35f);
      else if (ly == 1)
        c = Scale(c, 1.15f);
      // A knot here and there.
      float kx = Hash01(p, 4, seed) * (plank - 4) + 2, ky = Hash01(p, 5, seed) * N;
      float dy = std::fabs(y - ky);
      // Distance round the ring: a knot at y = 2 is 4 rows from y = 62, not 60.
      dy = std::min(dy, N - dy);
      float d = std::hypot((lx - kx) * 1.6f, dy);
      // Darkest at the centre, 0.55, and 0.88 at the rim. The 1.6 on x makes the knot taller than
      // wide.
      if (d < 2.2f) c = Scale(c, 0.55f + 0.15f * d);
      img.setPixel(x, y, ToQRgb(c));
    }
  }
  return img;
}

QImage Metal(TRgbF base, int plate, uint32_t seed) {
  QImage img(N, N, QImage::Format_RGB32);
  for (int y = 0; y < N; ++y) {
    for (int x = 0; x < N; ++x) {
      int lx = x % plate, ly = y % plate;
      int id = (x / plate) + 8 * (y / plate);
      // Both noises change slowly along x but on every row along y, which draws fine horizontal
      // streaks.
      float brushed = TileNoise(x / 16.0f, y / 1.0f, 4, seed) * 0.5f +
                      TileNoise(x / 4.0f, y / 1.0f, 16, seed + 1) * 0.5f;
      float stain = TileFractal(x / 16.0f, y / 16.0f, 4, 3, seed + 2);
      TRgbF c = Scale(base, 0.85f + 0.15f * brushed + 0.12f * Hash01(id, 0, seed) -
                                0.18f * std::max(0.0f, stain - 0.55f) * 3);
      c = Scale(c, 1.08f - 0.16f * float(ly) / plate);
      if (lx == 0 || ly == 0)
        c = Scale(base, 0.35f);
      else if (lx == 1 || ly == 1)
        c = Scale(c, 1.3f);
      else if (lx == plate - 1 || ly == plate - 1)
        c = Scale(c, 0.62f);
      img.setPixel(x, y, ToQRgb(c));
    }
  }
  return img;
}

// A dark disc shifted down and right, then the head, then a highlight up and left, to match the
// light on the walls. It leaves the painter with no pen and its own last brush, so callers set
// theirs again.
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
        // k counts the corners of a plate: k % 2 picks left or right, k / 2 top or bottom, at 5
        // and 27 px inside the 32 px plate that Metal was given.
        float x = px * 32 + 5 + (k % 2) * 22, y = py * 32 + 5 + (k / 2) * 22;
        Rivet(p, x, y, base);
      }
  return img;
}

QImage Door() {
  TRgbF wood = Rgb(120, 78, 40);
  QImage img = Wood(wood, 8, 51);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  TRgbF iron = Rgb(70, 72, 76);
  // Iron frame and bands.
  p.setPen(Qt::NoPen);
  for (int band : {8, 50}) {
    // Each band is painted three times: dark at full height, then 5 px of iron that leave a dark
    // bottom row, then a light top row.
    p.setBrush(ToColor(Scale(iron, 0.6f)));
    p.drawRect(0, band, 64, 6);
    p.setBrush(ToColor(iron));
    p.drawRect(0, band, 64, 5);
    p.setBrush(ToColor(Scale(iron, 1.4f)));
    p.drawRect(0, band, 64, 1);
    for (int x = 4; x < 64; x += 12) Rivet(p, x, band + 2.5f, iron);
  }
  p.setBrush(ToColor(Scale(iron, 0.5f)));
  p.drawRect(0, 0, 2, 64);
  p.drawRect(62, 0, 2, 64);
  // A ring handle.
  p.setBrush(Qt::NoBrush);
  // The dark ring sits half a pixel lower and has a wider stroke, so it shows as a shadow round
  // the brass one.
  p.setPen(QPen(ToColor(Rgb(40, 38, 36)), 2.2));
  p.drawEllipse(QPointF(50, 34), 3.4, 3.4);
  p.setPen(QPen(ToColor(Rgb(176, 150, 80)), 1.4));
  p.drawEllipse(QPointF(50, 33.5), 3.4, 3.4);
  p.setPen(Qt::NoPen);
  p.setBrush(ToColor(Rgb(60, 56, 50)));
  p.drawRect(48, 28, 4, 3);
  return img;
}

QImage Banner(TRgbF cloth, TRgbF trim, QImage stone) {
  QPainter p(&stone);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.moveTo(17, 5);
  shape.lineTo(47, 5);
  shape.lineTo(47, 55);
  shape.lineTo(32, 47);
  shape.lineTo(17, 55);
  shape.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 90));
  p.drawPath(shape.translated(2, 2));
  QLinearGradient folds(17, 0, 47, 0);
  // Seven stops alternate 1.08 and 0.78, starting and ending light, which reads as vertical folds.
  for (int i = 0; i <= 6; ++i)
    folds.setColorAt(i / 6.0, ToColor(Scale(cloth, i % 2 ? 0.78f : 1.08f)));
  p.setBrush(folds);
  p.drawPath(shape);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(ToColor(trim), 1.6));
  QPainterPath inner;
  inner.moveTo(20, 8);
  inner.lineTo(44, 8);
  inner.lineTo(44, 50);
  inner.lineTo(32, 44);
  inner.lineTo(20, 50);
  inner.closeSubpath();
  p.drawPath(inner);
  // The house emblem: a ring around a tower.
  p.setPen(QPen(ToColor(trim), 2.0));
  p.drawEllipse(QPointF(32, 25), 8, 8);
  p.setPen(Qt::NoPen);
  p.setBrush(ToColor(trim));
  p.drawRect(QRectF(29, 20, 6, 10));
  p.drawRect(QRectF(28, 18, 2, 3));
  p.drawRect(QRectF(31, 18, 2, 3));
  p.drawRect(QRectF(34, 18, 2, 3));
  // Rod it hangs from.
  p.setBrush(ToColor(Rgb(60, 44, 26)));
  // Painted after the cloth so that it covers the top edge: the rod spans y 3 to 6, the cloth
  // starts at 5.
  p.drawRect(QRectF(14, 3, 36, 3));
  p.setBrush(ToColor(trim));
  p.drawEllipse(QPointF(14, 4.5), 2, 2);
  p.drawEllipse(QPointF(50, 4.5), 2, 2);
  return stone;
}

QImage Picture() {
  QImage img = Wood(Rgb(96, 60, 34), 16, 77);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QRectF outer(11, 10, 42, 36), inner(15, 14, 34, 28);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 100));
  p.drawRect(outer.translated(2, 2));
  QLinearGradient gold(0, 10, 0, 46);
  gold.setColorAt(0, QColor(236, 200, 100));
  gold.setColorAt(0.5, QColor(170, 124, 40));
  gold.setColorAt(1, QColor(110, 76, 24));
  p.setBrush(gold);
  p.drawRect(outer);
  // The painting: an evening valley with a castle on the hill.
  p.setClipRect(inner);
  QLinearGradient sky(0, 14, 0, 34);
  sky.setColorAt(0, QColor(60, 80, 150));
  sky.setColorAt(1, QColor(230, 150, 90));
  p.setBrush(sky);
  p.drawRect(inner);
  p.setBrush(QColor(250, 220, 130));
  p.drawEllipse(QPointF(40, 28), 3.5, 3.5);
  // Back to front: far hills, near meadow, then the castle. Both hill shapes run down to y 42, the
  // bottom of the clip, so no sky shows underneath.
  QPainterPath far;
  far.moveTo(15, 34);
  far.cubicTo(22, 26, 28, 30, 34, 31);
  far.cubicTo(40, 32, 44, 27, 49, 30);
  far.lineTo(49, 42);
  far.lineTo(15, 42);
  p.setBrush(QColor(80, 96, 110));
  p.drawPath(far);
  QPainterPath near;
  near.moveTo(15, 38);
  near.cubicTo(24, 33, 32, 36, 49, 36);
  near.lineTo(49, 42);
  near.lineTo(15, 42);
  p.setBrush(QColor(52, 92, 48));
  p.drawPath(near);
  p.setBrush(QColor(50, 50, 60));
  p.drawRect(QRectF(21, 26, 6, 8));
  p.drawRect(QRectF(20, 24, 2, 3));
  p.drawRect(QRectF(23, 24, 2, 3));
  p.drawRect(QRectF(26, 24, 2, 3));
  // The clip has to go first: the outline straddles the inner edge and the highlight lies on the
  // outer frame.
  p.setClipping(false);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(90, 60, 20), 1));
  p.drawRect(inner);
  p.setPen(QPen(QColor(255, 230, 150), 0.8));
  p.drawLine(QPointF(11.5, 10.5), QPointF(52.5, 10.5));
  return img;
}

void Moss(QImage& img, float amount, uint32_t seed) {
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      float n = TileFractal(x / 8.0f, y / 8.0f, 8, 4, seed);
      // The height term shifts the noise by up to a quarter of `amount` either way. Amount 1 adds
      // nearly 0.25 at the bottom and takes 0.25 off at the top, so moss gathers low; a negative
      // amount, as for wall R, turns that round.
      float want = n + amount * (float(y) / N - 0.5f) * 0.5f;
      if (want < 0.56f) continue;
      // Moss fades in from nothing at 0.56 to full strength at about 0.70, which gives the patches
      // soft edges.
      float t = std::min(1.0f, (want - 0.56f) * 7);
      QRgb p = img.pixel(x, y);
      TRgbF green = Scale(Rgb(62, 104, 38), 0.75f + 0.5f * Hash01(x, y, seed + 9));
      img.setPixel(x, y, ToQRgb(Mix(Rgb(qRed(p), qGreen(p), qBlue(p)), green, t * 0.9f)));
    }
}

void Cracks(QImage& img, int count, uint32_t seed) {
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  TRng rng{seed};
  for (int c = 0; c < count; ++c) {
    QPointF at(RngRange(rng, 10, 54), RngRange(rng, 8, 30));
    // Radians with y pointing down: pi / 2 is straight down, so a crack sets out downwards and
    // then turns by up to 0.6 at each 4 px step.
    float dir = RngRange(rng, 1.1f, 2.0f);
    QPainterPath path(at);
    for (int s = 0; s < 7; ++s) {
      dir += RngRange(rng, -0.6f, 0.6f);
      at += QPointF(std::cos(dir) * 4, std::sin(dir) * 4);
      // Keeps the crack 3 px off the border, where it would break off at the next wall.
      at.setX(std::clamp(at.x(), 3.0, 61.0));
      at.setY(std::clamp(at.y(), 3.0, 61.0));
      path.lineTo(at);
    }
    p.setPen(QPen(QColor(200, 200, 196, 70), 1.0));
    p.drawPath(path.translated(0.7, 0.7));
    p.setPen(QPen(QColor(24, 22, 20), 1.1));
    p.drawPath(path);
  }
}

QImage BarredWindow() {
  QImage img = GreyStone(91);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath arch;
  arch.moveTo(20, 50);
  arch.lineTo(20, 24);
  // A negative sweep runs clockwise in Qt, here from the left end at (20, 24) over the top to (44,
  // 24).
  arch.arcTo(QRectF(20, 12, 24, 24), 180, -180);
  arch.lineTo(44, 50);
  arch.closeSubpath();
  p.setPen(QPen(QColor(170, 168, 160), 3));
  p.setBrush(Qt::NoBrush);
  // Half of the 3 px stroke lies inside the arch and is covered by the sky painted next, so 1.5 px
  // of frame remain.
  p.drawPath(arch);
  QLinearGradient night(0, 12, 0, 50);
  night.setColorAt(0, QColor(14, 18, 44));
  night.setColorAt(1, QColor(40, 44, 80));
  p.setPen(Qt::NoPen);
  p.setBrush(night);
  p.drawPath(arch);
  p.setBrush(QColor(230, 230, 200));
  p.drawEllipse(QPointF(37, 22), 2.5, 2.5);
  p.setPen(QPen(QColor(36, 34, 32), 2));
  for (int x = 25; x < 44; x += 5) p.drawLine(x, 12, x, 50);
  p.drawLine(20, 31, 44, 31);
  p.setPen(QPen(QColor(110, 106, 100), 3));
  p.drawLine(18, 51, 46, 51);
  return img;
}

QImage Plaque(QImage stone) {
  QPainter p(&stone);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath shield;
  shield.moveTo(20, 14);
  shield.lineTo(44, 14);
  shield.lineTo(44, 32);
  shield.quadTo(44, 46, 32, 52);
  shield.quadTo(20, 46, 20, 32);
  shield.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 110));
  p.drawPath(shield.translated(2, 2));
  QLinearGradient metal(20, 14, 44, 52);
  metal.setColorAt(0, QColor(220, 200, 120));
  metal.setColorAt(1, QColor(120, 90, 30));
  p.setBrush(metal);
  p.drawPath(shield);
  QPainterPath field;
  field.moveTo(23, 17);
  field.lineTo(41, 17);
  field.lineTo(41, 32);
  field.quadTo(41, 43, 32, 48);
  field.quadTo(23, 43, 23, 32);
  field.closeSubpath();
  p.setBrush(QColor(140, 26, 30));
  p.drawPath(field);
  // A gold chevron over three roundels.
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(230, 210, 130), 3.2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
  p.drawPolyline(QPolygonF({QPointF(24, 34), QPointF(32, 24), QPointF(40, 34)}));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(230, 210, 130));
  p.drawEllipse(QPointF(27, 21), 2, 2);
  p.drawEllipse(QPointF(37, 21), 2, 2);
  p.drawEllipse(QPointF(32, 40), 2, 2);
  return stone;
}

QImage Vent() {
  TRgbF base = Rgb(84, 88, 92);
  QImage img = Metal(base, 64, 61);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(20, 20, 22));
  p.drawRect(QRectF(8, 8, 48, 48));
  // Each slat is 1.5 px lit and 1.5 px shaded; the remaining 2 px of the 5 px step stay dark.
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

QImage CaveRock() {
  QImage img(N, N, QImage::Format_RGB32);
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      float n = TileFractal(x / 16.0f, y / 16.0f, 4, 5, 303);
      float m = TileFractal(x / 8.0f, y / 8.0f, 8, 3, 304);
      // Fake relief: compare with the neighbour up-left for light and shadow.
      float nl = TileFractal((x - 1) / 16.0f, (y - 1) / 16.0f, 4, 5, 303);
      // The difference is a slope only because nl uses the same settings and seed as n. At x or y
      // 0 its arguments are negative, so TileFractal has to accept those too.
      float relief = (n - nl) * 14;
      TRgbF c = Mix(Rgb(96, 74, 52), Rgb(140, 116, 84), m);
      c = Scale(c, 0.7f + 0.6f * n + relief);
      img.setPixel(x, y, ToQRgb(c));
    }
  return img;
}

QImage Marble() {
  QImage img(N, N, QImage::Format_RGB32);
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      int lx = x % 32, ly = y % 32;
      int id = (x / 32) + 2 * (y / 32);
      // The id in the seed gives each of the four slabs its own veins, so the pattern breaks at
      // the joints.
      float warp = TileFractal(x / 16.0f, y / 16.0f, 4, 4, 404 + id) * 8;
      float vein = std::fabs(std::sin((x + y) * 0.2f + warp));
      TRgbF c = Scale(Rgb(206, 204, 196), 0.85f + 0.15f * vein);
      if (vein < 0.12f) c = Rgb(120, 120, 126);
      // With ids 0 to 3 this is true only for id 1, the top right slab.
      if ((id % 3) == 1) c = Scale(c, 0.9f);
      if (lx == 0 || ly == 0)
        c = Rgb(70, 70, 74);
      else if (lx == 1 || ly == 1)
        c = Scale(c, 1.1f);
      else if (lx == 31 || ly == 31)
        c = Scale(c, 0.75f);
      img.setPixel(x, y, ToQRgb(c));
    }
  return img;
}

QImage HazardSteel() {
  TRgbF base = Rgb(96, 100, 108);
  QImage img = Metal(base, 32, 505);
  for (int y = 48; y < 60; ++y)
    for (int x = 0; x < N; ++x) {
      // Diagonal stripes 8 px wide; the pair repeats every 16 px, which goes into 64 four times,
      // so they join at the left and right edges.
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

QImage Wallpaper() {
  QImage img(N, N, QImage::Format_RGB32);
  TRgbF wood = Rgb(110, 70, 40);
  QImage panel = Wood(wood, 16, 606);
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      TRgbF c;
      if (y >= 40) {
        QRgb p = panel.pixel(x, y);
        c = Rgb(qRed(p), qGreen(p), qBlue(p));
        if (y == 40 || y == 41) c = Rgb(70, 44, 24);
        if (y == 42) c = Rgb(170, 120, 70);
      } else {
        bool stripe = (x % 16) < 8;
        c = stripe ? Rgb(74, 108, 74) : Rgb(94, 130, 88);
        // Small diamonds in the light stripes.
        int lx = x % 16 - 12, ly = y % 12 - 6;
        // The diamonds are centred on x 12 of each 16, the middle of the light stripe, and on rows
        // 6, 18 and 30; the panelling takes the place of the one at 42.
        if (!stripe && std::abs(lx) + std::abs(ly) < 3) c = Rgb(170, 150, 80);
        c = Scale(c, 0.85f + 0.2f * TileFractal(x / 16.0f, y / 16.0f, 4, 3, 607));
      }
      img.setPixel(x, y, ToQRgb(c));
    }
  return img;
}

QImage GreenTiles() {
  QImage img(N, N, QImage::Format_RGB32);
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      int lx = x % 16, ly = y % 16, id = x / 16 + 4 * (y / 16);
      TRgbF c = Scale(Rgb(50, 130, 100), 0.8f + 0.3f * Hash01(id, 1, 707));
      // Glaze: a soft highlight in each tile's upper left.
      float d = std::hypot(lx - 5.0f, ly - 5.0f);
      c = Scale(c, 1.2f - 0.03f * d);
      c = Scale(c, 0.95f + 0.08f * Hash01(x, y, 708));
      if (lx == 0 || ly == 0)
        c = Rgb(190, 190, 180);
      else if (lx == 15 || ly == 15)
        c = Scale(c, 0.7f);
      img.setPixel(x, y, ToQRgb(c));
    }
  return img;
}

QImage Logs() {
  QImage img(N, N, QImage::Format_RGB32);
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      int ly = y % 16, id = y / 16;
      // Half a sine over the 16 rows rounds the log: with the scale below, about 0.47 at its edges
      // and 1.1 in the middle.
      float round = std::sin((ly + 0.5f) / 16.0f * 3.14159f);
      float grain = TileNoise(x / 8.0f, y / 1.0f, 8, 808 + id);
      TRgbF c = Scale(Rgb(124, 84, 48), 0.4f + 0.7f * round);
      c = Scale(c, 0.85f + 0.25f * grain);
      if (ly == 0) c = Rgb(30, 20, 12);
      img.setPixel(x, y, ToQRgb(c));
    }
  return img;
}

QImage TimberFrame() {
  QImage img(N, N, QImage::Format_RGB32);
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      TRgbF c =
          Scale(Rgb(196, 186, 160), 0.88f + 0.18f * TileFractal(x / 8.0f, y / 8.0f, 8, 4, 909));
      bool post = x < 6;
      bool beam = y >= 29 && y < 35;
      int dx = x - 6, dy = y - 35;
      // Starts in the corner under the beam beside the post and goes down at 45 degrees; the test
      // makes it up to 7 px wide along a row.
      bool brace = x >= 6 && y >= 35 && std::abs(dx - dy) < 4;
      if (post || beam || brace) {
        float g = TileNoise(x / 1.0f, y / 6.0f, 64, 910);
        c = Scale(Rgb(84, 54, 30), 0.8f + 0.3f * g);
        if (x == 5 || y == 34) c = Scale(c, 0.6f);
      }
      img.setPixel(x, y, ToQRgb(c));
    }
  return img;
}

QImage LiftDoor() {
  TRgbF base = Rgb(120, 126, 134);
  QImage img = Metal(base, 64, 1001);
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      QRgb q = img.pixel(x, y);
      TRgbF c = Rgb(qRed(q), qGreen(q), qBlue(q));
      // Raised ribs on the two leaves, and the seam in the middle.
      int lx = x % 32;
      // A lit row above a dark one every 12 rows makes a raised rib; the x limits keep it off the
      // leaf edges and the seam.
      if (lx > 6 && lx < 26 && (y % 12) == 3) c = Scale(c, 1.35f);
      if (lx > 6 && lx < 26 && (y % 12) == 4) c = Scale(c, 0.65f);
      if (x == 31) c = Rgb(20, 20, 22);
      if (x == 32) c = Scale(c, 1.3f);
      img.setPixel(x, y, ToQRgb(c));
    }
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(40, 40, 40));
  p.drawRoundedRect(QRectF(26, 2, 12, 6), 2, 2);
  p.setBrush(QColor(60, 200, 80));
  p.drawEllipse(QPointF(32, 5), 1.8, 1.8);
  return img;
}

QImage Bookshelf() {
  QImage img = Wood(Rgb(90, 56, 30), 64, 1101);
  TRng rng{1102};
  for (int shelf = 0; shelf < 4; ++shelf) {
    // Of each 16 rows, the first 2 are a dark gap, the next 11 are for books and the last 3 are
    // the board.
    int top = shelf * 16 + 2, bottom = shelf * 16 + 13;
    int x = 0;
    while (x < N) {
      int w = 2 + static_cast<int>(RngRange(rng, 0, 3));
      // Cut to a whole number from 7 to 11, so the tallest book reaches exactly to `top`.
      int h = static_cast<int>(RngRange(rng, 7, 11.9f));
      static const TRgbF kinds[] = {Rgb(130, 30, 30),  Rgb(40, 60, 120), Rgb(40, 100, 50),
                                    Rgb(140, 110, 50), Rgb(90, 40, 90),  Rgb(60, 50, 40)};
      TRgbF c = kinds[RngNext(rng) % 6];
      // The last book may be wider than the space left, so it is clipped at the right edge.
      for (int bx = x; bx < std::min(N, x + w); ++bx)
        for (int by = bottom - h; by < bottom; ++by) {
          float f = bx == x ? 0.6f : (bx == x + 1 ? 1.2f : 1.0f);
          if (by == bottom - h + 2) f *= 1.4f;  // a gilt band on the spine
          img.setPixel(bx, by, ToQRgb(Scale(c, f * (0.9f + 0.2f * Hash01(bx, by, 1103)))));
        }
      x += w;
    }
    for (int bx = 0; bx < N; ++bx) {
      img.setPixel(bx, bottom, qRgb(140, 96, 56));
      img.setPixel(bx, bottom + 1, qRgb(100, 66, 36));
      img.setPixel(bx, bottom + 2, qRgb(40, 24, 14));
      for (int by = shelf * 16; by < top; ++by) img.setPixel(bx, by, qRgb(34, 22, 14));
    }
  }
  return img;
}

QImage Torch() {
  QImage img = GreyStone(1201);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // Warm glow on the stones around the flame.
  QRadialGradient glow(QPointF(32, 22), 20);
  glow.setColorAt(0, QColor(255, 170, 60, 120));
  // Fully transparent at 20 px, the radius of the disc below, so no rim shows.
  glow.setColorAt(1, QColor(255, 140, 40, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(glow);
  p.drawEllipse(QPointF(32, 22), 20, 20);
  p.setBrush(QColor(50, 40, 34));
  p.drawRect(QRectF(29, 28, 6, 16));
  p.drawRect(QRectF(26, 40, 12, 3));
  p.setBrush(QColor(90, 74, 60));
  p.drawRect(QRectF(29, 28, 2, 16));
  QPainterPath flame;
  flame.moveTo(32, 10);
  flame.cubicTo(36, 16, 38, 22, 35, 28);
  flame.lineTo(29, 28);
  flame.cubicTo(26, 22, 29, 17, 32, 10);
  p.setBrush(QColor(240, 120, 30));
  p.drawPath(flame);
  p.setBrush(QColor(255, 220, 90));
  p.drawEllipse(QRectF(30, 18, 4, 9));
  return img;
}

}  // namespace

void MakeWalls(const QString& dir) {
  // The slot is the letter's distance from A, and the loop at the end turns it back into the
  // letter for the file name: slot 2 becomes wC.bmp. A slot left unset would reach SaveBmp as a
  // null image.
  QImage walls[26];
  walls['A' - 'A'] = GreyStone(11);
  walls['B' - 'A'] = Brick(Rgb(150, 58, 40), Rgb(150, 140, 124), 21);
  walls['C' - 'A'] = BlueStone(31);
  walls['D' - 'A'] = Wood(Rgb(140, 96, 54), 16, 41);
  walls['E' - 'A'] = RivetedMetal();
  walls['F' - 'A'] = Door();
  walls['G' - 'A'] = Banner(Rgb(150, 24, 28), Rgb(224, 186, 80), GreyStone(71));
  walls['H' - 'A'] = Picture();
  walls['I' - 'A'] = GreyStone(81);
  Moss(walls['I' - 'A'], 1.0f, 82);
  walls['J' - 'A'] = GreyStone(83);
  // Soot first, cracks second, so that the crack lines keep their own colours.
  Vignette(walls['J' - 'A'], 0.35f, 84);
  Cracks(walls['J' - 'A'], 3, 85);
  walls['K' - 'A'] = BarredWindow();
  walls['L' - 'A'] = Plaque(BlueStone(92));
  walls['M' - 'A'] = Vent();
  walls['N' - 'A'] = CaveRock();
  walls['O' - 'A'] = Marble();
  walls['P' - 'A'] =
      Masonry({13, 13, 13, 12, 13}, 12, 24,
              {Rgb(110, 74, 130), Rgb(40, 28, 48), 0.2f, 0.06f, 0.22f, 1, 1.0f, 1301});
  walls['Q' - 'A'] =
      Masonry({21, 22, 21}, 24, 40,
              {Rgb(186, 156, 104), Rgb(120, 96, 64), 0.1f, 0.04f, 0.18f, 1, 0.9f, 1401});
  walls['R' - 'A'] = Brick(Rgb(120, 62, 46), Rgb(110, 104, 94), 1501);
  Moss(walls['R' - 'A'], -0.6f, 1502);
  walls['S' - 'A'] = HazardSteel();
  walls['T' - 'A'] = Wallpaper();
  walls['U' - 'A'] = GreenTiles();
  walls['V' - 'A'] = Logs();
  walls['W' - 'A'] = TimberFrame();
  walls['X' - 'A'] = LiftDoor();
  walls['Y' - 'A'] = Bookshelf();
  walls['Z' - 'A'] = Torch();
  for (int i = 0; i < 26; ++i) SaveBmp(walls[i], dir + "/sprites/w" + QChar('A' + i) + ".bmp");
}
